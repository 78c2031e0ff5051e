#include "host/engine/script_gate.h"

#include "host/engine/host_text.h"
#include "host/engine/sent_messages.h"
#include "host/engine/spin_flags.h"
#include "host/engine/startup.h"

namespace {
// The gate word (script_gate_core.h): every change by compare-exchange.
volatile LONG gateWord;
// Set by the window's thread while it holds commands.
volatile LONG commandsHeld;
volatile LONG scriptRun;
// Scripts' screen requests (host function 8) posted and not yet carried out or dropped.
volatile LONG screenRequests;
// 1 while the window's move loop runs.
volatile LONG dragLoop;
// Switches nobody asked for by host function 8, taken by the window's thread and not yet done.
volatile LONG displaySwitches;
// The requests on their way, guarded by requestLock, which is held across the post so that
// the log's order is the queue's.
SpinFlag requestLock;
RequestLog requests;
uint32_t requestNumber;

uint32_t gateNow() {
    return uint32_t(InterlockedCompareExchange(&gateWord, 0, 0));
}

template <class Step> GateStep changeGate(Step step) {
    for (;;) {
        const uint32_t word = gateNow();
        const GateStep next = step(word);
        if (!next.allowed) return next;
        if (uint32_t(InterlockedCompareExchange(&gateWord, LONG(next.next), LONG(word))) == word) return next;
    }
}

template <class Step> uint32_t setGate(Step step) {
    for (;;) {
        const uint32_t word = gateNow();
        const uint32_t next = step(word);
        if (uint32_t(InterlockedCompareExchange(&gateWord, LONG(next), LONG(word))) == word) return next;
    }
}

void postRelease() {
    if (startupState.mainWindow) PostMessageA(startupState.mainWindow, kReleaseHeldMessage, 0, 0);
}

bool onWindowThread() {
    return startupState.mainWindow &&
           GetWindowThreadProcessId(startupState.mainWindow, nullptr) == GetCurrentThreadId();
}

// Loops open on the window's thread besides one that is ending: another one's loop is under it.
void postWakeIfNested(uint32_t loopsBesides) {
    if (loopsBesides != 0 && onWindowThread()) PostMessageA(startupState.mainWindow, WM_NULL, 0, 0);
}
} // namespace

bool enterModalLoop() {
    return changeGate(gateOpenLoop).allowed;
}

void leaveModalLoop() {
    const uint32_t word = setGate(gateCloseLoop);
    // Either this thread sees the held commands or the holder sees the loop closed.
    if (gateLoops(word) == 0 && InterlockedCompareExchange(&commandsHeld, 0, 0)) postRelease();
    // A loop that opened inside another one on the window's thread, from a message sent while
    // the outer one waited (a script's name entry over a question), may have taken the message
    // with which the outer loop's end wakes it (the player answered the question meanwhile):
    // wake it again, or it waits for whatever message comes next, which it then drops.
    postWakeIfNested(gateLoops(word));
}

bool enterWindowLoop() {
    return changeGate(gateOpenWindowLoop).allowed;
}

void wakeOuterLoop() {
    const uint32_t loops = gateLoops(gateNow());
    postWakeIfNested(loops > 0 ? loops - 1 : 0);
}

void noteDragLoop(bool open) {
    InterlockedExchange(&dragLoop, open ? 1 : 0);
}

bool dragLoopOpen() {
    return InterlockedCompareExchange(&dragLoop, 0, 0) != 0;
}

void waitForDrop() {
    if (onWindowThread()) return;
    waitHandlingSent([] { return !dragLoopOpen() || gateStopping(gateNow()); });
}

bool modalLoopOpen() {
    return gateLoops(gateNow()) != 0;
}

int hostMessageBox(HWND owner, const char *text, const char *caption, UINT style) {
    if (!enterModalLoop()) return 0;
    const int answer = showTextBox(owner, text, caption, style);
    leaveModalLoop();
    return answer;
}

int hostMessageBoxThen(HWND owner, const char *text, const char *caption, UINT style,
                       void (*onAnswer)(int answer, void *context), void *context) {
    if (!enterModalLoop()) return 0;
    const int answer = showTextBox(owner, text, caption, style);
    onAnswer(answer, context);
    leaveModalLoop();
    return answer;
}

namespace {
// A script's screen request is carried out, its switch complete, before the calls the script
// makes after it, and so is a switch nobody asked for that the window's thread has taken: the
// display change lets messages sent from other threads in, and a name entry or a movie sent
// meanwhile would run inside the switch. A stop (which waits for no call that
// has not been admitted) ends the wait; what this thread is sent meanwhile is handled.
void waitForScreenRequests() {
    if (onWindowThread()) return;
    waitHandlingSent([] {
        return (!screenRequestsOnTheirWay() && InterlockedCompareExchange(&displaySwitches, 0, 0) <= 0) ||
               gateStopping(gateNow());
    });
}
} // namespace

void screenRequestPosted() {
    InterlockedIncrement(&screenRequests);
}

void screenRequestHandled() {
    // Never below 0: a test may hand the screen command in without host function 8.
    for (;;) {
        const LONG now = InterlockedCompareExchange(&screenRequests, 0, 0);
        if (now <= 0 || InterlockedCompareExchange(&screenRequests, now - 1, now) == now) return;
    }
}

void displaySwitchTaken() {
    InterlockedIncrement(&displaySwitches);
}

void displaySwitchDone() {
    if (InterlockedDecrement(&displaySwitches) < 0) InterlockedExchange(&displaySwitches, 0);
}

bool screenRequestsOnTheirWay() {
    return InterlockedCompareExchange(&screenRequests, 0, 0) > 0;
}

bool admitHostCall() {
    waitForScreenRequests();
    return changeGate(gateAdmitCall).allowed;
}

void endHostCall() {
    setGate(gateEndCall);
}

StopStart beginStop() {
    for (;;) {
        const uint32_t word = gateNow();
        const StopStep step = gateBeginStop(word);
        if (step.result != StopStart::begun) return step.result;
        if (uint32_t(InterlockedCompareExchange(&gateWord, LONG(step.next), LONG(word))) == word) return step.result;
    }
}

void beginFinalStop() {
    setGate(gateFinalStop);
}

void endStop() {
    const uint32_t word = setGate(gateEndStop);
    // What was held during the stop runs now, unless a loop is open (whose end releases it).
    if (!gateStopping(word) && gateLoops(word) == 0 && InterlockedCompareExchange(&commandsHeld, 0, 0)) postRelease();
}

bool stopUnderWay() {
    return gateStopping(gateNow());
}

bool finalStopBegun() {
    return (gateNow() & kGateFinal) != 0;
}

bool hostCallsUnderWay() {
    return gateCalls(gateNow()) != 0;
}

void waitForHostCalls() {
    waitHandlingSent([] { return gateCalls(gateNow()) == 0; });
}

void noteCommandsHeld() {
    InterlockedExchange(&commandsHeld, 1);
    if (!modalLoopOpen()) postRelease();
}

void noteCommandsReleased() {
    InterlockedExchange(&commandsHeld, 0);
}

bool commandsAreHeld() {
    return InterlockedCompareExchange(&commandsHeld, 0, 0) != 0;
}

uint32_t currentScriptRun() {
    return uint32_t(InterlockedCompareExchange(&scriptRun, 0, 0));
}

void advanceScriptRun() {
    InterlockedIncrement(&scriptRun);
}

bool postScriptRequest(UINT command, LPARAM lParam) {
    acquireFlag(&requestLock);
    const PostedRequest request{uint32_t(command), int32_t(lParam), currentScriptRun(), ++requestNumber};
    // Logged first, so that the window's thread finds it whenever the message comes.
    logRequest(requests, request);
    const bool posted = PostMessageA(startupState.mainWindow, kScriptRequestMessage, command, LPARAM(request.number));
    if (!posted) {
        PostedRequest dropped;
        takeRequest(requests, request.number, &dropped);
    }
    releaseFlag(&requestLock);
    return posted;
}

bool takeScriptRequest(LPARAM number, PostedRequest *out) {
    acquireFlag(&requestLock);
    const bool found = takeRequest(requests, uint32_t(number), out);
    releaseFlag(&requestLock);
    return found;
}

void resetScriptGate() {
    InterlockedExchange(&gateWord, 0);
    InterlockedExchange(&commandsHeld, 0);
    InterlockedExchange(&scriptRun, 0);
    InterlockedExchange(&screenRequests, 0);
    InterlockedExchange(&dragLoop, 0);
    InterlockedExchange(&displaySwitches, 0);
    acquireFlag(&requestLock);
    requests = RequestLog{};
    requestNumber = 0;
    releaseFlag(&requestLock);
}

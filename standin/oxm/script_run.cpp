#include "standin/oxm/script_run.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "standin/oxm/display.h"
#include "standin/oxm/host_calls.h"
#include "standin/oxm/script_parse.h"
#include "standin/oxm/sound.h"
#include "standin/oxm/strict.h"
#include "standin/oxm/trace_log.h"
#include "standin/oxm/variables.h"

volatile uint32_t soundStatus;
volatile uint32_t displayStatus;

namespace {
constexpr DWORD kMaxScriptBytes = 4u << 20;
constexpr size_t kMaxText = 1u << 20; // a doubling loop stops here instead of exhausting memory

HANDLE runEvent; // manual reset: clear while suspended
LONG suspendCount;
LONG runCounter; // the last run number given, for the life of the DLL

struct Run;

// A host call that a script's thread hands to the worker and waits for.
struct Job {
    Run *run = nullptr;
    int32_t id = 0;
    bool hasArgument = false;
    Value argument;
    Value result;
    CallResult outcome = CallResult::None;
    bool kept = false;
};

// Strict mode's second engine thread, which makes host calls for the scripts.
struct Worker {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    HANDLE ready = nullptr; // semaphore: one count per job handed over, one for the end
    std::mutex lock;        // guards the fields below
    std::deque<Job *> jobs;
    Job *busy = nullptr;
    bool ending = false; // no more jobs are taken
};

// One started script. Its thread reads it; the record is deleted only after the thread ended.
struct Run {
    uint32_t number = 0;
    std::vector<Statement> program;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    HANDLE stop = nullptr;     // manual reset: set to end the script
    HANDLE callDone = nullptr; // auto reset: the worker made this run's call
    bool strict = false;
    DWORD delayMs = 0;
    RunRandom random; // used on the run's own thread only
    Worker *worker = nullptr;
    volatile LONG inCall = 0; // inside host function callId
    volatile LONG callId = 0;
    bool waitedOn = false; // under runsLock: a stop is waiting for the thread
};

std::mutex runsLock;     // guards the four below
std::vector<Run *> runs; // every live record: the current run, runs being stopped, abandoned runs
Run *current;
Worker *worker;                   // between a strict OXM_Initialize and OXM_Finalize
std::vector<Worker *> oldWorkers; // ended or left to end, kept while a run may still hand over to them

enum class Outcome { Next, Jump, End, Stop, Error };

struct RunState {
    Run *run = nullptr;
    size_t next = 0;
    std::string error;
};

// " run <r>" in strict mode, nothing otherwise.
std::string runSuffix(const Run &run) {
    return run.strict ? " run " + std::to_string(run.number) : std::string();
}

std::string callSuffix(const Run &run, bool onWorker) {
    if (!run.strict) return {};
    return runSuffix(run) + (onWorker ? " on worker" : " on script");
}

DWORD WINAPI workerMain(void *parameter) {
    Worker &self = *static_cast<Worker *>(parameter);
    for (;;) {
        WaitForSingleObject(self.ready, INFINITE);
        Job *job = nullptr;
        {
            std::lock_guard<std::mutex> hold(self.lock);
            if (self.jobs.empty()) {
                if (self.ending) break;
                continue;
            }
            job = self.jobs.front();
            self.jobs.pop_front();
            self.busy = job;
        }
        job->outcome = callHostFunction(job->id, job->hasArgument, job->argument, job->result,
                                        callSuffix(*job->run, true), job->kept);
        Run *run = job->run;
        {
            std::lock_guard<std::mutex> hold(self.lock);
            self.busy = nullptr;
        }
        SetEvent(run->callDone); // the job is gone once its thread goes on
    }
    return 0;
}

// Queues the job; false when the worker takes no more.
bool handOver(Worker &target, Job &job) {
    {
        std::lock_guard<std::mutex> hold(target.lock);
        if (target.ending) return false;
        target.jobs.push_back(&job);
    }
    ReleaseSemaphore(target.ready, 1, nullptr);
    return true;
}

// Makes the call on the worker or on this thread. The script's thread waits for the worker
// without handling anything, as a plain engine would.
CallResult callOn(Run &run, bool onWorker, int32_t id, bool hasArgument, const Value &argument, Value &result,
                  bool &kept) {
    if (onWorker && run.worker) {
        Job job;
        job.run = &run;
        job.id = id;
        job.hasArgument = hasArgument;
        job.argument = argument;
        if (handOver(*run.worker, job)) {
            WaitForSingleObject(run.callDone, INFINITE);
            result = job.result;
            kept = job.kept;
            return job.outcome;
        }
        // Only a stopped run meets an ending worker; its call stays here.
    }
    return callHostFunction(id, hasArgument, argument, result, callSuffix(run, false), kept);
}

Value valueOf(const Operand &operand) {
    Value value;
    switch (operand.kind) {
    case OperandKind::Integer: value.number = operand.number; break;
    case OperandKind::Variable: value = getVariable(operand.number); break;
    case OperandKind::Text:
    case OperandKind::Word:
        value.isText = true;
        value.text = operand.text;
        break;
    }
    return value;
}

bool integerOf(const Operand &operand, int32_t &out, RunState &state) {
    Value value = valueOf(operand);
    if (value.isText) {
        state.error = "not an integer: " + traceText(value.text);
        return false;
    }
    out = value.number;
    return true;
}

bool integersOf(const Statement &statement, int32_t *out, RunState &state) {
    for (size_t i = 0; i < statement.operands.size(); ++i)
        if (!integerOf(statement.operands[i], out[i], state)) return false;
    return true;
}

// Waits for one of the events or the stop; true when the event came.
bool waitFor(const Run &run, HANDLE event, DWORD milliseconds) {
    HANDLE both[2] = {run.stop, event};
    DWORD result =
        event ? WaitForMultipleObjects(2, both, FALSE, milliseconds) : WaitForSingleObject(run.stop, milliseconds);
    return result == WAIT_OBJECT_0 + 1 || (!event && result == WAIT_TIMEOUT);
}

bool stopAsked(const Run &run) {
    return WaitForSingleObject(run.stop, 0) == WAIT_OBJECT_0;
}

bool arithmetic(const Statement &statement, RunState &state) {
    Value target = getVariable(statement.target);
    if (target.isText) {
        state.error = "not an integer: v" + std::to_string(statement.target);
        return false;
    }
    int32_t operand;
    if (!integerOf(statement.operands[0], operand, state)) return false;
    // Counters wrap around as 32-bit numbers.
    uint32_t a = uint32_t(target.number), b = uint32_t(operand);
    switch (statement.op) {
    case ScriptOp::Add: target.number = int32_t(a + b); break;
    case ScriptOp::Sub: target.number = int32_t(a - b); break;
    case ScriptOp::Mul: target.number = int32_t(a * b); break;
    case ScriptOp::Div:
    case ScriptOp::Mod:
        if (operand == 0) {
            state.error = "division by zero";
            return false;
        }
        if (operand == -1) target.number = statement.op == ScriptOp::Div ? int32_t(0u - a) : 0;
        else target.number = statement.op == ScriptOp::Div ? target.number / operand : target.number % operand;
        break;
    default: break;
    }
    setVariable(statement.target, target);
    return true;
}

bool compare(const Statement &statement, bool &holds, RunState &state) {
    Value a = valueOf(statement.operands[0]), b = valueOf(statement.operands[1]);
    int order;
    if (a.isText != b.isText) {
        if (statement.compare != Compare::Equal && statement.compare != Compare::NotEqual) {
            state.error = "cannot order a text and an integer";
            return false;
        }
        holds = statement.compare == Compare::NotEqual;
        return true;
    }
    if (a.isText) order = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    else order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    switch (statement.compare) {
    case Compare::Equal: holds = order == 0; break;
    case Compare::NotEqual: holds = order != 0; break;
    case Compare::Less: holds = order < 0; break;
    case Compare::LessEqual: holds = order <= 0; break;
    case Compare::Greater: holds = order > 0; break;
    case Compare::GreaterEqual: holds = order >= 0; break;
    }
    return true;
}

Outcome execute(const Statement &statement, RunState &state) {
    int32_t n[7] = {};
    Run &run = *state.run;
    switch (statement.op) {
    case ScriptOp::Set: setVariable(statement.target, valueOf(statement.operands[0])); return Outcome::Next;
    case ScriptOp::Add:
    case ScriptOp::Sub:
    case ScriptOp::Mul:
    case ScriptOp::Div:
    case ScriptOp::Mod: return arithmetic(statement, state) ? Outcome::Next : Outcome::Error;
    case ScriptOp::Append: {
        Value target = getVariable(statement.target);
        Value joined;
        joined.isText = true;
        joined.text = valueText(target);
        std::string tail = valueText(valueOf(statement.operands[0]));
        if (joined.text.size() + tail.size() > kMaxText) {
            state.error = "text longer than " + std::to_string(kMaxText) + " bytes";
            return Outcome::Error;
        }
        joined.text += tail;
        setVariable(statement.target, joined);
        return Outcome::Next;
    }
    case ScriptOp::Call: {
        // Drawn first, so that a run's draws do not depend on what the call gives.
        bool onWorker = run.strict && (nextRandom(run.random) & 1) != 0;
        int32_t id;
        if (!integerOf(statement.operands[0], id, state)) return Outcome::Error;
        bool hasArgument = statement.operands.size() > 1;
        Value argument = hasArgument ? valueOf(statement.operands[1]) : Value{};
        Value result;
        bool kept = false;
        InterlockedExchange(&run.callId, id);
        InterlockedExchange(&run.inCall, 1);
        CallResult outcome = callOn(run, onWorker, id, hasArgument, argument, result, kept);
        InterlockedExchange(&run.inCall, 0);
        if (kept && run.strict) strictFault("host function %d kept its argument", int(id));
        // No result leaves the variable as it was.
        if (outcome == CallResult::Value && statement.target >= 0) setVariable(statement.target, result);
        return Outcome::Next;
    }
    case ScriptOp::Goto: state.next = size_t(statement.jump); return Outcome::Jump;
    case ScriptOp::If: {
        bool holds = false;
        if (!compare(statement, holds, state)) return Outcome::Error;
        if (!holds) return Outcome::Next;
        state.next = size_t(statement.jump);
        return Outcome::Jump;
    }
    case ScriptOp::Wait:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        waitFor(run, nullptr, n[0] > 0 ? DWORD(n[0]) : 0);
        return Outcome::Next;
    case ScriptOp::WaitClick: waitFor(run, clickEvent, INFINITE); return Outcome::Next;
    case ScriptOp::WaitKey:
        if (waitFor(run, keyEvent, INFINITE) && statement.target >= 0) {
            Value key;
            key.number = InterlockedCompareExchange(&lastKey, 0, 0);
            setVariable(statement.target, key);
        }
        return Outcome::Next;
    case ScriptOp::Trace: {
        std::string line = "trace";
        for (const Operand &operand : statement.operands) line += " " + valueText(valueOf(operand));
        traceLine(line);
        return Outcome::Next;
    }
    case ScriptOp::Fill:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        drawFill(n[0], n[1], n[2]);
        return Outcome::Next;
    case ScriptOp::Rect:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        drawRect(n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
        return Outcome::Next;
    case ScriptOp::Text: {
        for (size_t i = 0; i < 6; ++i)
            if (!integerOf(statement.operands[i], n[i], state)) return Outcome::Error;
        drawText(n[0], n[1], n[2], n[3], n[4], n[5], valueText(valueOf(statement.operands[6])));
        return Outcome::Next;
    }
    case ScriptOp::Image: {
        if (!integerOf(statement.operands[0], n[0], state) || !integerOf(statement.operands[1], n[1], state))
            return Outcome::Error;
        std::string path = valueText(valueOf(statement.operands[2]));
        if (!drawImage(n[0], n[1], path)) traceFormat("image %s failed", traceText(path).c_str());
        return Outcome::Next;
    }
    case ScriptOp::Play: {
        Decoded decoded = decodeSound(valueText(valueOf(statement.operands[0])));
        if (statement.target >= 0) {
            Value bytes;
            bytes.number = decoded.bytes;
            setVariable(statement.target, bytes);
        }
        return Outcome::Next;
    }
    case ScriptOp::Status:
        if (statement.target >= 0) {
            Value word;
            const std::string &which = statement.operands[0].text;
            word.number =
                which == "run" ? int32_t(run.number) : int32_t(which == "sound" ? soundStatus : displayStatus);
            setVariable(statement.target, word);
        }
        return Outcome::Next;
    case ScriptOp::End: return Outcome::End;
    }
    return Outcome::Next;
}

DWORD WINAPI scriptMain(void *parameter) {
    Run &run = *static_cast<Run *>(parameter);
    RunState state;
    state.run = &run;
    size_t pc = 0;
    const char *ending = "end";
    while (pc < run.program.size()) {
        // Strict: a seeded delay before every statement, drawn even when it is 0; a stop ends it.
        if (run.strict) {
            DWORD delay = DWORD(nextRandom(run.random) % (uint64_t(run.delayMs) + 1));
            if (delay) WaitForSingleObject(run.stop, delay);
        }
        // Between statements: a stop ends the script, a suspension holds it here.
        if (stopAsked(run) || !waitFor(run, runEvent, INFINITE)) {
            ending = "stop";
            break;
        }
        const Statement &statement = run.program[pc];
        Outcome outcome = execute(statement, state);
        if (outcome == Outcome::Error) {
            traceFormat("script error %d: %s%s", statement.line, state.error.c_str(), runSuffix(run).c_str());
            ending = nullptr;
            break;
        }
        if (outcome == Outcome::End) break;
        pc = outcome == Outcome::Jump ? state.next : pc + 1;
    }
    // A stop that cut short the last statement (a wait) is still a stop.
    if (ending && ending[0] == 'e' && stopAsked(run)) ending = "stop";
    if (ending) traceFormat("script %s%s", ending, runSuffix(run).c_str());
    return 0;
}

bool readFile(const char *name, std::string &bytes) {
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxScriptBytes;
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    return ok;
}

void makeEvents() {
    if (!runEvent) runEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

bool threadEnded(HANDLE thread) {
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

void destroyRun(Run *run) {
    if (run->thread) CloseHandle(run->thread);
    if (run->stop) CloseHandle(run->stop);
    if (run->callDone) CloseHandle(run->callDone);
    delete run;
}

void destroyWorker(Worker *gone) {
    if (gone->thread) CloseHandle(gone->thread);
    if (gone->ready) CloseHandle(gone->ready);
    delete gone;
}

// Under runsLock: whether the calling thread is one of the engine's own. The id of a thread
// that ended may already belong to another.
bool onEngineThreadLocked() {
    DWORD self = GetCurrentThreadId();
    for (const Run *run : runs)
        if (run->threadId == self && !threadEnded(run->thread)) return true;
    if (worker && worker->threadId == self && !threadEnded(worker->thread)) return true;
    for (const Worker *old : oldWorkers)
        if (old->threadId == self && !threadEnded(old->thread)) return true;
    return false;
}

// Deletes the records of runs whose threads ended, and of workers that ended and that no
// live run may still hand a call to.
void reapEnded() {
    std::vector<Run *> goneRuns;
    std::vector<Worker *> goneWorkers;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        for (auto at = runs.begin(); at != runs.end();) {
            Run *run = *at;
            if (run != current && !run->waitedOn && threadEnded(run->thread)) {
                goneRuns.push_back(run);
                at = runs.erase(at);
            } else {
                ++at;
            }
        }
        for (auto at = oldWorkers.begin(); at != oldWorkers.end();) {
            Worker *old = *at;
            bool used = std::any_of(runs.begin(), runs.end(), [old](const Run *run) { return run->worker == old; });
            if (!used && threadEnded(old->thread)) {
                goneWorkers.push_back(old);
                at = oldWorkers.erase(at);
            } else {
                ++at;
            }
        }
    }
    for (Run *run : goneRuns) destroyRun(run);
    for (Worker *old : goneWorkers) destroyWorker(old);
}
} // namespace

bool startScript(const char *name) {
    bool own;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        own = onEngineThreadLocked();
    }
    if (own) {
        traceLine("script error 0: started from its own thread");
        return false;
    }
    stopScript();
    reapEnded();
    makeEvents();
    std::string source;
    if (!name || !readFile(name, source)) {
        traceFormat("script error 0: cannot read %s", traceText(name).c_str());
        return false;
    }
    Run *run = new Run;
    ScriptError error;
    if (!parseScript(source, variableCount(), run->program, error)) {
        traceFormat("script error %d: %s", error.line, error.message.c_str());
        destroyRun(run);
        return false;
    }
    if (clickEvent) ResetEvent(clickEvent);
    if (keyEvent) ResetEvent(keyEvent);
    run->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    run->callDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    run->strict = strictSettings.on;
    run->delayMs = strictSettings.delayMs;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        run->worker = worker;
    }
    // Held until it has its number and record, so that its first line comes after the start's.
    if (run->stop && run->callDone)
        run->thread = CreateThread(nullptr, 0, scriptMain, run, CREATE_SUSPENDED, &run->threadId);
    if (!run->thread) {
        traceFormat("script start %s %u", traceText(name).c_str(), unsigned(run->program.size()));
        traceLine("script error 0: no thread");
        destroyRun(run);
        return false;
    }
    run->number = uint32_t(InterlockedIncrement(&runCounter));
    run->random = runRandom(strictSettings.seed, run->number);
    traceFormat("script start %s %u%s", traceText(name).c_str(), unsigned(run->program.size()),
                runSuffix(*run).c_str());
    std::vector<uint32_t> stillRunning;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        for (const Run *earlier : runs)
            if (!threadEnded(earlier->thread)) stillRunning.push_back(earlier->number);
        runs.push_back(run);
        current = run;
    }
    if (run->strict)
        for (uint32_t earlier : stillRunning)
            strictFault("run %u started while run %u still runs", unsigned(run->number), unsigned(earlier));
    ResumeThread(run->thread);
    return true;
}

void stopScript() {
    Run *run = nullptr;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        if (!current) return;
        SetEvent(current->stop);
        // A host function (on the script's thread or the worker) may only ask.
        if (onEngineThreadLocked()) return;
        run = current;
        current = nullptr;
        run->waitedOn = true;
    }
    bool ended = false;
    if (run->strict) {
        // A plain wait: nothing sent to this thread is handled meanwhile.
        DWORD limit = strictSettings.stopMs;
        ended = WaitForSingleObject(run->thread, limit) == WAIT_OBJECT_0;
        if (!ended) {
            if (InterlockedCompareExchange(&run->inCall, 0, 0))
                strictFault("stop timed out after %lu ms, run %u in host function %d",
                            static_cast<unsigned long>(limit), unsigned(run->number),
                            int(InterlockedCompareExchange(&run->callId, 0, 0)));
            else
                strictFault("stop timed out after %lu ms, run %u between statements", static_cast<unsigned long>(limit),
                            unsigned(run->number));
        }
    } else {
        for (;;) {
            // Handle what other threads sent to this one, then wait for the thread or the next send.
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            DWORD result = MsgWaitForMultipleObjects(1, &run->thread, FALSE, INFINITE, QS_SENDMESSAGE);
            if (result != WAIT_OBJECT_0 + 1) {
                ended = result == WAIT_OBJECT_0;
                break;
            }
        }
    }
    {
        // An abandoned run stays listed until its thread has ended by itself.
        std::lock_guard<std::mutex> hold(runsLock);
        run->waitedOn = false;
        if (ended) runs.erase(std::find(runs.begin(), runs.end(), run));
    }
    if (ended) destroyRun(run);
}

void startWorker() {
    Worker *made = new Worker;
    made->ready = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
    if (made->ready) made->thread = CreateThread(nullptr, 0, workerMain, made, 0, &made->threadId);
    if (!made->thread) {
        // Without it every call stays on the script's thread.
        destroyWorker(made);
        return;
    }
    std::lock_guard<std::mutex> hold(runsLock);
    worker = made;
}

void endWorker() {
    Worker *ending = nullptr;
    {
        std::lock_guard<std::mutex> hold(runsLock);
        ending = worker;
        worker = nullptr;
        if (!ending) return;
        oldWorkers.push_back(ending);
    }
    {
        std::lock_guard<std::mutex> hold(ending->lock);
        ending->ending = true;
    }
    // The worker makes the calls already handed over, then ends.
    ReleaseSemaphore(ending->ready, 1, nullptr);
    if (GetCurrentThreadId() != ending->threadId) {
        DWORD limit = strictSettings.stopMs;
        if (WaitForSingleObject(ending->thread, limit) != WAIT_OBJECT_0) {
            bool stuck;
            {
                // Only a host function can hold the worker; left in one, it is left to end by itself.
                std::lock_guard<std::mutex> hold(ending->lock);
                stuck = ending->busy || !ending->jobs.empty();
                if (ending->busy)
                    strictFault("worker end timed out after %lu ms, run %u in host function %d",
                                static_cast<unsigned long>(limit), unsigned(ending->busy->run->number),
                                int(ending->busy->id));
                else if (stuck) strictFault("worker end timed out after %lu ms", static_cast<unsigned long>(limit));
            }
            if (!stuck) WaitForSingleObject(ending->thread, INFINITE);
        }
    }
    reapEnded();
}

std::vector<DWORD> engineThreads() {
    std::vector<DWORD> threads;
    std::lock_guard<std::mutex> hold(runsLock);
    // Ended threads' ids may already belong to others.
    for (const Run *run : runs)
        if (!threadEnded(run->thread)) threads.push_back(run->threadId);
    if (worker && !threadEnded(worker->thread)) threads.push_back(worker->threadId);
    for (const Worker *old : oldWorkers)
        if (!threadEnded(old->thread)) threads.push_back(old->threadId);
    return threads;
}

void suspendScript() {
    makeEvents();
    if (InterlockedIncrement(&suspendCount) == 1) ResetEvent(runEvent);
}

void resumeScript() {
    makeEvents();
    LONG count = InterlockedDecrement(&suspendCount);
    if (count <= 0) {
        InterlockedExchange(&suspendCount, 0);
        SetEvent(runEvent);
    }
}

void resetScriptState() {
    stopScript();
    reapEnded();
    InterlockedExchange(&suspendCount, 0);
    if (runEvent) SetEvent(runEvent);
    soundStatus = 0;
    displayStatus = 0;
}

#include "host/window/commands.h"

#include <cstring>

#include "host/engine/game_facts.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/display.h"
#include "host/window/held_commands.h"
#include "host/window/name_entry.h"
#include "host/window/options.h"
#include "host/window/slot_menu.h"
#include "host/window/window_core.h"
#include "vesk_version.h"

namespace {
constexpr int32_t kHostVersion[4] = {VESK_VERSION_MAJOR, VESK_VERSION_MINOR, VESK_VERSION_PATCH, VESK_VERSION_BUILD};

// The commands held while a modal loop is open, oldest first. Window's thread only.
HeldCommands heldCommands;
// Set by the root before the main window's first command.
MovieCommandHandler movieCommandHandler;

// A display switch that no script asked for by host function 8; host calls wait for it from
// the moment it is taken until it is done.
bool unaskedSwitch(const HeldCommand &command) {
    if (command.command == kHeldReturnToFullScreen) return true;
    const CommandKind kind = classifyCommand(command.command).kind;
    return (kind == CommandKind::ScreenWindow || kind == CommandKind::ScreenFull) &&
           !isScriptScreenRequest(command.command, command.lParam);
}

// A screen switch that is never carried out no longer keeps host calls waiting.
void dropped(const HeldCommand &command) {
    if (isScriptScreenRequest(command.command, command.lParam)) screenRequestHandled();
    else if (unaskedSwitch(command)) displaySwitchDone();
}

// Where a held command waits: ahead of the others when it was taken already (a restart or
// close that found a loop opened meanwhile), else behind them.
enum class HoldAt { front, back };

void hold(const HeldCommand &command, HoldAt place) {
    // A full queue (32 waiting already) drops the command.
    const bool queued =
        place == HoldAt::front ? queuePushFront(heldCommands, command) : queuePushBack(heldCommands, command);
    if (queued) noteCommandsHeld();
    else dropped(command);
}

// A command that arrives while others are held waits behind them.
bool mustWait() {
    return modalLoopOpen() || heldCommands.count > 0;
}

bool asks(HWND window, const char *text, const char *caption) {
    return hostMessageBox(window, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void titleCommand(HWND window, LPARAM lParam, uint32_t run) {
    if (lParam == 0 && !asks(window, "タイトルへ戻りますか？", "確認")) return;
    // Does nothing unless the engine is ready. A question opened on the engine's thread in the
    // meantime holds it, asked already.
    if (restartScript(-1) == Restart::held) hold({uint32_t(CMD_TITLE), 1, run}, HoldAt::front);
}

void loadCommand(uint32_t command, const CommandAction &action, uint32_t run) {
    if (restartIntoSlot(action.number, action.kind == CommandKind::LoadAutoNth) == Restart::held)
        hold({command, 0, run}, HoldAt::front);
}

void versionCommand(HWND window) {
    // No box opens during a stop: the engine is not asked for a text nobody sees.
    if (stopUnderWay()) return;
    uint8_t record[kVersionRecordSize] = {};
    engine.getDLLVersion(record);
    char text[kVersionTextCapacity];
    formatVersionText(kGameTitle, kHostVersion, readVersionRecord(record), text, sizeof text);
    hostMessageBox(window, text, "バージョン情報", MB_OK | MB_ICONINFORMATION);
}

// After a failed start (or once the teardown began) the engine hears of no display change;
// inside a restart's stop the switch waits for its end.
void screenSwitch(const HeldCommand &command, CommandKind kind) {
    if (finalStopBegun()) {
        dropped(command);
        return;
    }
    if (stopUnderWay()) {
        hold(command, HoldAt::back);
        return;
    }
    if (command.command == kHeldReturnToFullScreen) returnFromOtherApplication(startupState.mainWindow);
    else if (kind == CommandKind::ScreenWindow) screenWindowCommand();
    else screenCommand(command.lParam);
    if (unaskedSwitch(command)) displaySwitchDone();
}

// A request whose script has been stopped since it asked.
void dropStale(const HeldCommand &command) {
    // The script's exit never came: a later one may post again.
    if (command.command == uint32_t(CMD_EXIT) || command.command == kHeldClose) engineState.quitPosted = 0;
    dropped(command);
}

void carryOut(HWND window, const HeldCommand &command) {
    if (command.command == kHeldClose) {
        closeMainWindow(window, command.lParam, command.run);
        return;
    }
    if (command.command == kHeldReturnToFullScreen) {
        screenSwitch(command, CommandKind::ScreenFull);
        return;
    }
    const CommandAction action = classifyCommand(command.command);
    switch (action.kind) {
    case CommandKind::Exit: closeMainWindow(window, command.lParam, command.run); break;
    case CommandKind::Title: titleCommand(window, command.lParam, command.run); break;
    case CommandKind::LoadSlot:
    case CommandKind::LoadAuto:
    case CommandKind::LoadAutoNth: loadCommand(command.command, action, command.run); break;
    case CommandKind::SaveSlot:
        saveSlot(action.number, window, SaveOrigin::fromMenu);
        relabelSlotMenu();
        break;
    case CommandKind::NameEntry: RunNameEntry(command.lParam); break;
    case CommandKind::Version: versionCommand(window); break;
    case CommandKind::Movie:
        if (movieCommandHandler) movieCommandHandler(window, command.command);
        break;
    case CommandKind::ScreenWindow:
    case CommandKind::ScreenFull: screenSwitch(command, action.kind); break;
    default: break;
    }
}

void takeHeldOrCarryOut(HWND window, const HeldCommand &command) {
    if (unaskedSwitch(command)) displaySwitchTaken();
    if (requestStale(command.run, currentScriptRun())) dropStale(command);
    else if (mustWait()) hold(command, HoldAt::back);
    else carryOut(window, command);
}
} // namespace

void closeMainWindow(HWND window, LPARAM lParam, uint32_t run) {
    // Inside a restart's stop (a loop some engine runs there dispatched it) no question can open
    // and no second stop begin: the close waits for the stop's end.
    if (stopUnderWay() && !finalStopBegun()) {
        hold({kHeldClose, int32_t(lParam), run}, HoldAt::front);
        return;
    }
    if (lParam == 0 && !asks(window, "終了しますか？", "終了確認")) {
        engineState.quitPosted = 0;
        return;
    }
    switch (beginStop()) {
    case StopStart::begun: DestroyWindow(window); break;
    case StopStart::held:
        // A question opened on the engine's thread meanwhile: the exit, agreed to, waits for it.
        hold({kHeldClose, 1, run}, HoldAt::front);
        return;
    case StopStart::refused:
        // The teardown's stop refuses it for good; a restart's ends, and the close follows.
        if (!finalStopBegun()) {
            hold({kHeldClose, 1, run}, HoldAt::front);
            return;
        }
        break;
    }
    // A refused close lets a later script exit post again.
    engineState.quitPosted = 0;
}

void activateApplication(HWND window, bool active) {
    // Leaving happens at once, loop or not: the player has gone to another application. The
    // return is a switch to full screen like the others: it waits for the host's loops.
    if (!active) leaveFullScreenForOtherApplication(window);
    else noteGameActive();
    if (active && displayState.awayForOtherApplication) takeHeldOrCarryOut(window, {kHeldReturnToFullScreen, 0, 0});
}

void requestClose(HWND window, LPARAM lParam) {
    takeHeldOrCarryOut(window, {kHeldClose, int32_t(lParam), 0});
}

void releaseHeldCommands(HWND window) {
    HeldCommand next;
    // Not during a stop, whose end releases them (a screen switch would only be held again, and
    // again): a loop that someone else runs inside the stop may dispatch the release.
    while (!modalLoopOpen() && !stopUnderWay() && queuePopFront(heldCommands, &next)) {
        if (requestStale(next.run, currentScriptRun())) dropStale(next);
        else carryOut(window, next);
    }
    if (heldCommands.count == 0) noteCommandsReleased();
}

void dropHeldCommands() {
    HeldCommand next;
    while (queuePopFront(heldCommands, &next)) dropped(next);
    noteCommandsReleased();
}

void setMovieCommandHandler(MovieCommandHandler handler) {
    movieCommandHandler = handler;
}

LRESULT DispatchCommand(HWND window, WPARAM command, LPARAM lParam) {
    return dispatchFrom(window, command, lParam, 0);
}

void dispatchScriptRequest(HWND window, LPARAM number) {
    PostedRequest request;
    // A message that no host function posted asks for nothing.
    if (takeScriptRequest(number, &request)) dispatchFrom(window, request.command, request.lParam, request.run);
}

LRESULT dispatchFrom(HWND window, WPARAM command, LPARAM lParam, uint32_t run) {
    const CommandAction action = classifyCommand(uint32_t(command));
    if (heldWhileModal(action.kind)) {
        takeHeldOrCarryOut(window, {uint32_t(command), int32_t(lParam), run});
        return 0;
    }
    switch (action.kind) {
    case CommandKind::Music: musicCommand(action.number); break;
    case CommandKind::Voice: voiceCommand(action.number); break;
    case CommandKind::Version:
        // Not inside a drag, whose drop the box would take.
        if (dragLoopOpen()) hold({uint32_t(command), int32_t(lParam), 0}, HoldAt::back);
        else versionCommand(window);
        break;
    case CommandKind::NameEntry:
        // A script's request (host function 15) is sent and waits for its own answer: it opens
        // at once, over whatever is open, except a drag, whose drop the dialog would take: the
        // script sends it again after the drop. One posted from outside waits until no loop is
        // open.
        if (InSendMessage() && dragLoopOpen()) return kNameEntryAfterDrop;
        if (InSendMessage() || !mustWait()) RunNameEntry(int32_t(lParam));
        else hold({uint32_t(command), int32_t(lParam), 0}, HoldAt::back);
        break;
    case CommandKind::Movie:
        // Not inside a drag, whose drop the graph's own message loops could take. The whole
        // wParam: the module holds what arrives while another of its commands runs.
        if (dragLoopOpen()) hold({uint32_t(command), int32_t(lParam), 0}, HoldAt::back);
        else if (movieCommandHandler) movieCommandHandler(window, command);
        break;
    default: break;
    }
    return 0;
}

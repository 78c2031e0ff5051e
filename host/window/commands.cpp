#include "host/window/commands.h"

#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/startup.h"
#include "host/functions/movie.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/display.h"
#include "host/window/name_entry.h"
#include "host/window/window_rules.h"

const int32_t SCREEN_GROUP[] = {CMD_SCREEN_WINDOW, CMD_SCREEN_FULL, 0};
const int32_t BGM_GROUP[] = {CMD_BGM_OFF, CMD_BGM_ON, 0};
const int32_t VOICE_GROUP[] = {CMD_VOICE_1, CMD_VOICE_2, CMD_VOICE_3, 0};

namespace {
constexpr char kTitle[] = "Zovanna!";
constexpr int32_t kHostVersion[4] = {1, 1, 0, 643};
constexpr UINT kHelpPosition = 2;
constexpr UINT kScreenPosition = 1;

bool asks(HWND window, const char *text, const char *caption) {
    return MessageBoxA(window, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void exitCommand(HWND window, LPARAM lParam) {
    SendMessageA(window, WM_CLOSE, CMD_EXIT, lParam);
}

void titleCommand(HWND window, LPARAM lParam) {
    if (lParam == 0 && !asks(window, "タイトルへ戻りますか？", "確認")) return;
    // Does nothing unless the engine is ready.
    restartScript(-1);
}

void versionCommand(HWND window) {
    uint8_t record[kVersionRecordSize] = {};
    engine.getDLLVersion(record);
    char text[kVersionTextCapacity];
    formatVersionText(kTitle, kHostVersion, readVersionRecord(record), text, sizeof text);
    MessageBoxA(window, text, "バージョン情報", MB_OK | MB_ICONINFORMATION);
}
} // namespace

void SetMenuChecks(const int32_t *group, int32_t selected) {
    for (const int32_t *member = group; *member; ++member)
        CheckMenuItem(mainMenu, UINT(*member), MF_BYCOMMAND | (*member == selected ? MF_CHECKED : MF_UNCHECKED));
    if (menuBarShown) {
        // Attaching the menu again redraws the bar.
        SetMenu(mainWindow, mainMenu);
        EnableMenuItem(mainMenu, kHelpPosition, MF_BYPOSITION | MF_ENABLED);
        EnableMenuItem(mainMenu, kScreenPosition, MF_BYPOSITION | MF_ENABLED);
    }
}

LRESULT DispatchCommand(HWND window, WPARAM command, LPARAM lParam) {
    const CommandAction action = classifyCommand(uint32_t(command));
    switch (action.kind) {
    case CommandKind::Exit: exitCommand(window, lParam); break;
    case CommandKind::Music: musicCommand(action.number); break;
    case CommandKind::Voice: voiceCommand(action.number); break;
    case CommandKind::ScreenWindow: screenWindowCommand(); break;
    case CommandKind::ScreenFull: screenCommand(); break;
    case CommandKind::NoAction: break;
    case CommandKind::LoadSlot:
    case CommandKind::LoadAuto: restartIntoSlot(action.number, false); break;
    case CommandKind::LoadAutoNth: restartIntoSlot(action.number, true); break;
    case CommandKind::SaveSlot: saveSlot(action.number, window, 1); break;
    case CommandKind::Title: titleCommand(window, lParam); break;
    case CommandKind::Version: versionCommand(window); break;
    case CommandKind::NameEntry: RunNameEntry(int32_t(lParam)); break;
    case CommandKind::Other: handleMovieCommand(window, command); break;
    }
    return 0;
}

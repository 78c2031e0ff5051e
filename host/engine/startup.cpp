#include "host/engine/startup.h"

#include <cstdio>
#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/window/main_window.h"

HINSTANCE appInstance;
HWND mainWindow;
char scriptName[kPathCapacity];
UINT wheelMessage;

namespace {
constexpr char kClassName[] = "ZOVA";
constexpr char kTitle[] = "Zovanna!";
constexpr int kMainMenuId = 101;

bool otherCopyRunning() {
    // The handle stays open until the process ends.
    CreateMutexA(nullptr, TRUE, kClassName);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (HWND other = FindWindowA(kClassName, kTitle)) {
        ShowWindow(other, SW_RESTORE);
        SetForegroundWindow(other);
    }
    return true;
}

// Makes the program folder current and binds the engine. False when an entry point is missing,
// after telling the player which one.
bool bindProgramFolderAndEngine() {
    char folder[kPathCapacity];
    if (programFolder(GetCommandLineA(), folder, sizeof folder) && folder[0]) SetCurrentDirectoryA(folder);
    HMODULE library = LoadLibraryA("OXM.DLL");
    const char *missing = bindEngine(library);
    if (!missing) return true;
    char text[160];
    snprintf(text, sizeof text, "OXM.DLLに関数 %s が見つかりません", missing);
    MessageBoxA(nullptr, text, "エラー", MB_OK | MB_ICONERROR);
    return false;
}

int screenDepth() {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

bool registerMainClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "GAME_ICON");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = MAKEINTRESOURCEA(kMainMenuId);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}
} // namespace

bool depthAccepted(int bitsPerPixel) {
    return bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

int hostMain(HINSTANCE instance, int showCommand) {
    if (otherCopyRunning()) return 0;
    if (!bindProgramFolderAndEngine()) return -1;

    appInstance = instance;
    strcpy(scriptName, "SYSTEM.OXM");
    engineReady = 0;

    if (!depthAccepted(screenDepth())) {
        MessageBoxA(nullptr,
                    "画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい",
                    "エラー", MB_OK | MB_ICONERROR);
        return -1;
    }

    fixSaveFolder();
    wheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    registerMainClass(instance);

    mainWindow = CreateWindowExA(0, kClassName, kTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 instance, nullptr);
    if (!mainWindow) return -1;
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);

    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) return -1;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}

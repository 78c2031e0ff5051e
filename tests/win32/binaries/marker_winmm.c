// A winmm.dll that tells when it is loaded: it appends the loading program's path to
// winmm-loaded.txt beside itself. Put beside a program, it shows whether the system searched
// the program's folder for winmm.dll.
// Lean: without mmsystem.h, whose timeGetTime is an import.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

DWORD WINAPI timeGetTime(void) {
    return GetTickCount();
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 32];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    while (n > 0 && path[n - 1] != L'\\') --n;
    lstrcpyW(path + n, L"winmm-loaded.txt");
    char program[MAX_PATH + 2];
    DWORD length = GetModuleFileNameA(NULL, program, MAX_PATH);
    program[length++] = '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, program, length, &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}

// An OXM.DLL planted outside the game folder: it leaves "OXM.DLL.loaded" beside itself the moment
// any process loads it, so that a test sees whether the host took it for the engine. It has the
// one entry an import of the engine would need, and none of the others.
#include <windows.h>

#include <cstdint>

extern "C" {
void WINAPI OXM_RegisterFunction(void *, int32_t) {}
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void *) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8];
    const DWORD units = GetModuleFileNameW(self, path, MAX_PATH);
    if (units == 0 || units >= MAX_PATH) return TRUE;
    const wchar_t suffix[] = L".loaded";
    for (size_t i = 0; i < sizeof suffix / sizeof suffix[0]; ++i) path[units + i] = suffix[i];
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}

// An engine library that lacks most of its entry points: the host must refuse it by name.
// It has the entry the host imports at load time and the first two it looks up by name.
#include <windows.h>

#include <cstdint>

extern "C" {
void WINAPI OXM_RegisterFunction(void *, int32_t) {}
HLOCAL WINAPI OXM_SetExternalVariables(int32_t, int32_t, HLOCAL) {
    return nullptr;
}
HLOCAL WINAPI OXM_GetExternalVariables(int32_t, int32_t, HLOCAL) {
    return nullptr;
}
}

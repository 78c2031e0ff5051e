// The test's view of the fake engine library loaded as OXM.DLL.
#pragma once
#include <windows.h>

#include <cstring>

#include "host/engine/oxm_api.h"

struct FakeEngineLibrary {
    int32_t (*registrationCount)();
    int32_t (*registrationId)(int32_t n);
    HostFunction (*registrationFunction)(int32_t n);
    HostFunction (*registeredFunction)(int32_t id);
    void (*forgetRegistrations)();
    OxmRegisterFunction registerFunction; // what the host's engine record is to hold
};

// Looks the fake's entries up in the OXM.DLL beside the test program, loaded by its full path as
// the host loads the engine; all null when that library is not the fake.
template <typename T> T fakeEntry(HMODULE library, const char *name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

inline FakeEngineLibrary fakeEngineLibrary() {
    FakeEngineLibrary fake{};
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return fake;
    char *slash = strrchr(path, '\\');
    if (!slash || size_t(slash - path) + sizeof "\\OXM.DLL" > MAX_PATH) return fake;
    strcpy(slash, "\\OXM.DLL");
    HMODULE library = LoadLibraryA(path);
    if (!library) return fake;
    fake.registerFunction = fakeEntry<OxmRegisterFunction>(library, "OXM_RegisterFunction");
    fake.registrationCount = fakeEntry<int32_t (*)()>(library, "fakeRegistrationCount");
    fake.registrationId = fakeEntry<int32_t (*)(int32_t)>(library, "fakeRegistrationId");
    fake.registrationFunction = fakeEntry<HostFunction (*)(int32_t)>(library, "fakeRegistrationFunction");
    fake.registeredFunction = fakeEntry<HostFunction (*)(int32_t)>(library, "fakeRegisteredFunction");
    fake.forgetRegistrations = fakeEntry<void (*)()>(library, "fakeForgetRegistrations");
    return fake;
}

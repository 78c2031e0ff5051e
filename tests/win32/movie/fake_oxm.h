// The test's view of the fake engine library loaded as OXM.DLL.
#pragma once
#include <windows.h>

#include "host/engine/oxm_api.h"

struct FakeEngineLibrary {
    int32_t (*registrationCount)();
    int32_t (*registrationId)(int32_t n);
    HostFunction (*registrationFunction)(int32_t n);
    HostFunction (*registeredFunction)(int32_t id);
    void (*forgetRegistrations)();
};

// Looks the fake's entries up in the OXM.DLL that the test program imports; all null when
// the loaded library is not the fake.
template <typename T> T fakeEntry(HMODULE library, const char *name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

inline FakeEngineLibrary fakeEngineLibrary() {
    FakeEngineLibrary fake{};
    HMODULE library = GetModuleHandleA("OXM.DLL");
    if (!library) return fake;
    fake.registrationCount = fakeEntry<int32_t (*)()>(library, "fakeRegistrationCount");
    fake.registrationId = fakeEntry<int32_t (*)(int32_t)>(library, "fakeRegistrationId");
    fake.registrationFunction = fakeEntry<HostFunction (*)(int32_t)>(library, "fakeRegistrationFunction");
    fake.registeredFunction = fakeEntry<HostFunction (*)(int32_t)>(library, "fakeRegisteredFunction");
    fake.forgetRegistrations = fakeEntry<void (*)()>(library, "fakeForgetRegistrations");
    return fake;
}

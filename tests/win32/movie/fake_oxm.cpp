// A fake engine library for the Win32 unit tests: it only keeps what the host registers
// through the entry point bound at load time, for the test to look at and call.
#include <windows.h>

#include <iterator>

#include "host/engine/oxm_api.h"

namespace {
struct Registration {
    int32_t id;
    HostFunction function;
};
Registration registrations[64];
int32_t registrationCount;
} // namespace

extern "C" void WINAPI OXM_RegisterFunction(HostFunction function, int32_t id) {
    if (registrationCount < int32_t(std::size(registrations))) registrations[registrationCount++] = {id, function};
}

extern "C" int32_t fakeRegistrationCount() {
    return registrationCount;
}

extern "C" int32_t fakeRegistrationId(int32_t n) {
    return n >= 0 && n < registrationCount ? registrations[n].id : -1;
}

extern "C" HostFunction fakeRegistrationFunction(int32_t n) {
    return n >= 0 && n < registrationCount ? registrations[n].function : nullptr;
}

// The function last registered under the id, as the engine would call it.
extern "C" HostFunction fakeRegisteredFunction(int32_t id) {
    for (int32_t n = registrationCount - 1; n >= 0; --n)
        if (registrations[n].id == id) return registrations[n].function;
    return nullptr;
}

extern "C" void fakeForgetRegistrations() {
    registrationCount = 0;
}

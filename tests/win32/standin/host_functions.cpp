/*
 * Gives scripts a set of callbacks to call through the engine, and registers them by id in two
 * groups. A value travels in a movable local block: a four-byte tag, 1 for an integer or 2 for a
 * text, then the value at offset 4. The helpers build and read such blocks, and the callbacks
 * differ in whether they release, keep or return the one they get. What a callback saw reaches the
 * tests through the globals. The engine must be loaded before registering, since that goes through
 * its function pointers.
 */
#include "tests/win32/standin/host_functions.h"

#include <cstring>

#include "tests/win32/standin/engine_fixture.h"

HWND hostMainWindow;
HANDLE hostInside;
volatile LONG hostCalls;
HLOCAL keptArgument;
std::vector<RecordedBlock> recordedArguments;
std::vector<ThreadCall> threadCalls;
HANDLE hostRelease;

namespace {
HLOCAL makeInt(int32_t value) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 8);
    auto *p = static_cast<uint8_t *>(LocalLock(block));
    uint32_t tag = 1;
    memcpy(p, &tag, 4);
    memcpy(p + 4, &value, 4);
    LocalUnlock(block);
    return block;
}

HLOCAL makeText(const std::string &text) {
    // The size allows 4 bytes of tag, the text, its terminator and 3 spare zero bytes: "got abc"
    // takes 15.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, text.size() + 8);
    auto *p = static_cast<uint8_t *>(LocalLock(block));
    uint32_t tag = 2;
    memcpy(p, &tag, 4);
    memcpy(p + 4, text.c_str(), text.size() + 1);
    LocalUnlock(block);
    return block;
}

int32_t readInt(HLOCAL block) {
    if (!block) return 0;
    int32_t value;
    memcpy(&value, static_cast<uint8_t *>(LocalLock(block)) + 4, 4);
    LocalUnlock(block);
    return value;
}

std::string readText(HLOCAL block) {
    if (!block) return "";
    // The copy must be made before the unlock, as the address of a movable block holds only while
    // it is locked.
    std::string text = reinterpret_cast<const char *>(LocalLock(block)) + 4;
    LocalUnlock(block);
    return text;
}

void release(HLOCAL block) {
    if (block) LocalFree(block);
}

HLOCAL __cdecl plusOne(HLOCAL argument) {
    // The result is allocated while the argument still exists, so the two handles cannot be equal
    // and be mistaken for a returned argument.
    HLOCAL result = makeInt(readInt(argument) + 1);
    release(argument);
    return result;
}

HLOCAL __cdecl echo(HLOCAL argument) {
    HLOCAL result = makeText("got " + readText(argument));
    release(argument);
    return result;
}

HLOCAL __cdecl keeps(HLOCAL argument) {
    keptArgument = argument;
    return nullptr;
}

HLOCAL __cdecl returnsArgument(HLOCAL argument) {
    return argument;
}

HLOCAL __cdecl nothing(HLOCAL argument) {
    release(argument);
    return nullptr;
}

HLOCAL __cdecl badResult(HLOCAL argument) {
    HLOCAL result = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 2);
    release(argument);
    return result;
}

HLOCAL __cdecl sends(HLOCAL argument) {
    // Signals first, because SendMessageA returns only when the window's thread has handled the
    // message.
    SetEvent(hostInside);
    LRESULT answer = SendMessageA(hostMainWindow, WM_APP, 0, 0);
    HLOCAL result = makeInt(int32_t(answer));
    release(argument);
    return result;
}

HLOCAL __cdecl counter(HLOCAL argument) {
    HLOCAL result = makeInt(InterlockedIncrement(&hostCalls));
    release(argument);
    return result;
}

HLOCAL __cdecl records(HLOCAL argument) {
    RecordedBlock record;
    if (argument) {
        record.present = true;
        // Looked at before the LocalLock below, which would itself raise the lock count.
        record.locked = (LocalFlags(argument) & LMEM_LOCKCOUNT) != 0;
        void *p = LocalLock(argument);
        // For a fixed block the handle is the address itself; a movable one locks to a different
        // address.
        record.movable = p != static_cast<void *>(argument);
        LocalUnlock(argument);
        record.bytes = blockBytes(argument);
    }
    recordedArguments.push_back(record);
    release(argument);
    return nullptr;
}

HLOCAL __cdecl suspends(HLOCAL argument) {
    release(argument);
    oxm.suspend();
    return nullptr;
}

HLOCAL __cdecl stops(HLOCAL argument) {
    release(argument);
    oxm.stopScript();
    return nullptr;
}

// The engine makes one call at a time and waits for it, so the calls come one after another.
HLOCAL __cdecl threads(HLOCAL argument) {
    threadCalls.push_back({readInt(argument), GetCurrentThreadId()});
    release(argument);
    return nullptr;
}

HLOCAL __cdecl box(HLOCAL argument) {
    // Released after the box: the box's own allocations may reuse a handle released before.
    MessageBoxA(nullptr, "strict test", readText(argument).c_str(), MB_OK);
    release(argument);
    return nullptr;
}

HLOCAL __cdecl blocks(HLOCAL argument) {
    release(argument);
    SetEvent(hostInside);
    WaitForSingleObject(hostRelease, 10000);
    return nullptr;
}
} // namespace

void registerTestFunctions() {
    static const struct {
        int32_t id;
        HostFunction function;
    } table[] = {
        {ID_PLUS_ONE, plusOne}, {ID_ECHO, echo},
        {ID_KEEPS, keeps},      {ID_RETURNS_ARGUMENT, returnsArgument},
        {ID_NOTHING, nothing},  {ID_BAD_RESULT, badResult},
        {ID_SENDS, sends},      {ID_COUNTER, counter},
        {ID_RECORDS, records},  {ID_SUSPENDS, suspends},
        {ID_STOPS, stops},
    };
    for (const auto &entry : table) oxm.registerFunction(entry.function, entry.id);
}

void registerStrictTestFunctions() {
    oxm.registerFunction(threads, ID_THREADS);
    oxm.registerFunction(box, ID_BOX);
    oxm.registerFunction(blocks, ID_BLOCKS);
}

/*
 * Stands in for the script engine and supplies the folders, files, times, threads and windows that
 * the save tests run on. installFakeEngine puts four functions behind the `engine` record; they
 * answer from the global fake, note what they were asked, and take its mutex because host code may
 * call them from the thread onEngineThread starts. A test fills the fake first, runs host code,
 * then reads back the recorded calls, handed blocks and files. SaveFolder points the host's global
 * save folder at a temporary one until it is destroyed.
 */
#include "tests/win32/saves/saves_fixture.h"

#include "host/engine/script_gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/saves/saves.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/temp_folder.h"

FakeEngine fake;

// Each variable takes five bytes: a tag of 1, then the value with its low byte first. 256
// variables therefore make 1280 bytes, and 150 is stored as 1, 150, 0, 0, 0.
Bytes integerVariables(size_t count, int32_t first) {
    Bytes block;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(first + int32_t(i));
        block.insert(block.end(), {1, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    return block;
}

// The seed fixes the whole block, so a test can build the same one again to compare with what was
// loaded. Two integers are made even when count is below 2.
Bytes mixedVariables(size_t count, int32_t a, int32_t b, unsigned seed) {
    std::mt19937 random(seed);
    Bytes block = integerVariables(2, 0);
    for (int i = 0; i < 4; ++i) {
        // The tags sit at bytes 0 and 5, so a overwrites bytes 1 to 4 and b bytes 6 to 9.
        block[1 + i] = uint8_t(uint32_t(a) >> (8 * i));
        block[6 + i] = uint8_t(uint32_t(b) >> (8 * i));
    }
    for (size_t i = 2; i < count; ++i) {
        if (random() % 7 == 0) {
            const size_t length = random() % 20;
            // A text is a tag of 2, a two-byte length and the characters with no terminator. The
            // length stays below 20, so its high byte is 0.
            block.insert(block.end(), {2, uint8_t(length), 0});
            for (size_t k = 0; k < length; ++k) block.push_back(uint8_t('a' + random() % 26));
        } else {
            const uint32_t v = random();
            block.insert(block.end(), {1, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        }
    }
    return block;
}

namespace {
// Copies the block's bytes and its lock count at the moment of the call, so tests can check both
// after the host is done with the block.
void WINAPI fakeSet(int32_t first, int32_t count, HLOCAL block, int32_t zero) {
    std::lock_guard<std::mutex> hold(fake.mutex);
    recordEngineCall("OXM_SetExternalVariables %d %d %d", int(first), int(count), int(zero));
    fake.handed.push_back({first, count, blockBytes(block), LocalFlags(block) & LMEM_LOCKCOUNT});
}

// Ranges match by their first variable alone. The count is recorded but not checked, so the caller
// gets the whole stored range whatever it asked for.
HLOCAL WINAPI fakeGet(int32_t first, int32_t count, int32_t *size, int32_t flag) {
    std::lock_guard<std::mutex> hold(fake.mutex);
    recordEngineCall("OXM_GetExternalVariables %d %d %d", int(first), int(count), int(flag));
    // Only the slot range notes the flag, so the requests for the ranges at 0 and 256 that can
    // follow in the same save don't overwrite it.
    if (first == kSlotFirst) fake.readyDuringGet = engineState.engineReady;
    for (const auto &range : fake.ranges) {
        if (range.first != first) continue;
        *size = int32_t(range.second.size()) + fake.statedLengthDelta;
        HLOCAL block = blockOf(range.second);
        fake.givenOut.push_back(block);
        return block;
    }
    *size = 0;
    return nullptr;
}

HLOCAL WINAPI fakeSnapshot(int32_t *params, int32_t *output, int32_t flag) {
    std::lock_guard<std::mutex> hold(fake.mutex);
    recordEngineCall("OXM_GetScreenSnapshot %d %d %d %d %d", int(params[0]), int(params[1]), int(params[2]),
                     int(params[3]), int(flag));
    *output = 1440054;
    // The stated size, 54 + 800 * 600 * 3 = 1440054, is already set here, so a null answer still
    // comes with a length.
    if (fake.snapshot.empty()) return nullptr;
    HLOCAL block = blockOf(fake.snapshot);
    fake.givenOut.push_back(block);
    return block;
}

void WINAPI fakeStart(const char *name) {
    std::lock_guard<std::mutex> hold(fake.mutex);
    recordEngineCall("OXM_StartScript \"%s\"", name);
    fake.pendingAtStart = slotSaveState.pendingSlot;
}
} // namespace

// Replaces the bytes of a range already given, so a test can change the game between two saves.
void FakeEngine::give(int32_t first, Bytes bytes) {
    std::lock_guard<std::mutex> hold(mutex);
    for (auto &range : ranges) {
        if (range.first == first) {
            range.second = std::move(bytes);
            return;
        }
    }
    ranges.emplace_back(first, std::move(bytes));
}

// Takes no lock and returns a pointer into the fake's own list, good only until a new range is
// added or the fake is reset.
const Bytes *FakeEngine::range(int32_t first) {
    for (const auto &r : ranges)
        if (r.first == first) return &r.second;
    return nullptr;
}

void installFakeEngine() {
    {
        std::lock_guard<std::mutex> hold(fake.mutex);
        fake.ranges.clear();
        fake.statedLengthDelta = 0;
        fake.snapshot.clear();
        fake.handed.clear();
        fake.givenOut.clear();
        // -1 here and -2 below mean not called yet: the ready flag is 0 or 1, and -1 is already
        // the pending slot's value for none.
        fake.readyDuringGet = -1;
        fake.pendingAtStart = -2;
    }
    clearRecordedEngineCalls();
    // Replaces the whole record, so the four functions of the fake must be set after it.
    engine = recordingEngine();
    engine.setExternalVariables = fakeSet;
    engine.getExternalVariables = fakeGet;
    engine.getScreenSnapshot = fakeSnapshot;
    engine.startScript = fakeStart;
}

Bytes plainSnapshot(uint8_t blue, uint8_t green, uint8_t red) {
    return makeSnapshot([=](int, int, uint8_t *p) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    });
}

SaveFolder::SaveFolder() {
    folder_ = makeTempFolder("saves") + "\\";
    EXPECT_NE(GetFileAttributesA(folder_.c_str()), INVALID_FILE_ATTRIBUTES) << folder_;
    install();
}

void SaveFolder::install() const {
    strcpy(saveFolder, folder_.c_str());
}

// The host's save folder is reset before the tree it named is removed.
SaveFolder::~SaveFolder() {
    resetSaveFolder();
    removeTree(folder_);
}

std::string SaveFolder::path(const char *name) const {
    return folder_ + name;
}

std::string environmentText(const char *name) {
    const char *value = getenv(name);
    return value ? value : "";
}

std::string windowsPath(std::string path) {
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

Bytes readFileBlock(const std::string &path) {
    const std::string bytes = readFileBytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

bool fileExistsAt(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tries to create the file, which fails if anything has the name, and closing the handle deletes
// the probe again. Other failures, such as a missing folder, also answer false.
bool nameIsFree(const std::string &path) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::set<std::string> namesIn(const std::string &folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string leftoverLinksFolder() {
    return windowsPath(environmentText("VESK_LEFTOVER_LINKS"));
}

void writeFileBlock(const std::string &path, const Bytes &bytes) {
    ASSERT_TRUE(writeFileBytes(path, std::string(bytes.begin(), bytes.end()))) << path;
}

// Asks only for the right to change attributes and shares reading and writing, so others may have
// the file open. The time is split into its low and high 32 bits.
void setWriteTime(const std::string &path, uint64_t time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILETIME written{DWORD(time), DWORD(time >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
}

// Seconds stay zero. In these 100 ns units a minute is 600000000, which tests add to space files
// apart.
uint64_t fileTimeOf(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME parts{};
    parts.wYear = WORD(year);
    parts.wMonth = WORD(month);
    parts.wDay = WORD(day);
    parts.wHour = WORD(hour);
    parts.wMinute = WORD(minute);
    FILETIME time;
    SystemTimeToFileTime(&parts, &time);
    return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Seconds are cut off, not rounded. The conversion applies the UTC offset in force now, not the
// one at the date given.
std::string localMinute(uint64_t time) {
    FILETIME utc{DWORD(time), DWORD(time >> 32)}, local;
    SYSTEMTIME parts;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &parts);
    char text[32];
    snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u", parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
             parts.wMinute);
    return text;
}

namespace {
struct EngineWork {
    void (*work)(void *);
    void *context;
};

DWORD WINAPI runEngineWork(LPVOID parameter) {
    auto *work = static_cast<EngineWork *>(parameter);
    work->work(work->context);
    return 0;
}
} // namespace

// The work starts at once on the new thread. Waiting without handling sent messages would deadlock
// as soon as that work sent one to a window of this thread.
void onEngineThread(void (*work)(void *), void *context) {
    EngineWork start{work, context};
    HANDLE thread = CreateThread(nullptr, 0, runEngineWork, &start, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The signed difference in the loop keeps working when the tick count wraps: started at
    // 0xFFFFFFF0, the deadline is 59984 and the difference still begins at -60000.
    const DWORD deadline = GetTickCount() + 60000;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE) != WAIT_OBJECT_0 &&
           int32_t(GetTickCount() - deadline) < 0) {
        // Sent messages are handled inside the peek; posted commands stay queued for the test.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // The loop ends on the thread's end or on the deadline; a wait of zero tells which.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "engine thread did not finish";
    CloseHandle(thread);
}

// STATIC is a class the system registers itself, so none has to be registered here. The window is
// never shown, and the caller destroys it.
HWND makeTestWindow() {
    HWND window = CreateWindowExA(0, "STATIC", "saves test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    return window;
}

// Removes only script requests and leaves other messages queued. The second value of each pair
// comes from the logged request, not from the message's own lParam, and the command must agree in
// both.
std::vector<std::pair<WPARAM, LPARAM>> postedCommands(HWND window) {
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    MSG message;
    // A script's requests come as kScriptRequestMessage, naming the logged request.
    while (PeekMessageA(&message, window, kScriptRequestMessage, kScriptRequestMessage, PM_REMOVE)) {
        PostedRequest request{};
        EXPECT_TRUE(takeScriptRequest(message.lParam, &request));
        EXPECT_EQ(message.wParam, WPARAM(request.command));
        commands.emplace_back(request.command, request.lParam);
    }
    return commands;
}

// What the saves' Win32 tests share: an engine of our own behind the `engine` record, a save
// folder of its own per test, a watcher that answers the program's message boxes, file helpers.
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/files.h"
#include "tests/harness/blocks.h"
#include "tests/harness/file_holder.h"
#include "tests/harness/game.h"
#include "tests/harness/host_process.h"

// Variable blocks as the engine lays them out.
Bytes integerVariables(size_t count, int32_t first);
// count variables: integers, with a text now and then, the first two integers a and b.
Bytes mixedVariables(size_t count, int32_t a, int32_t b, unsigned seed);

struct HandedBlock {
    int32_t first, count;
    Bytes bytes;
    UINT lockCount;
};

// The engine the tests watch. Blocks it gives out are fresh movable blocks of the real heap.
struct FakeEngine {
    std::mutex mutex;
    // What OXM_GetExternalVariables answers, by first variable; a missing range answers null.
    std::vector<std::pair<int32_t, Bytes>> ranges;
    int32_t statedLengthDelta = 0; // added to the length the engine states
    Bytes snapshot;                // empty: OXM_GetScreenSnapshot answers null
    std::vector<HandedBlock> handed;
    std::vector<HLOCAL> givenOut; // every block handed to the host
    LONG readyDuringGet = -1;     // engineState.engineReady when the slot variables were asked for
    int32_t pendingAtStart = -2;  // slotSaveState.pendingSlot when the script was started

    void give(int32_t first, Bytes bytes);
    const Bytes *range(int32_t first);
};
extern FakeEngine fake;
// Resets the fake and points every operation of `engine` at it; what it is asked goes to the
// tests' engine recorder (tests/harness/engine_recorder.h).
void installFakeEngine();
// A snapshot whose screen pixel (x, y) from the top-left gets the colour paint gives.
template <class Paint> Bytes makeSnapshot(Paint paint);
Bytes plainSnapshot(uint8_t blue, uint8_t green, uint8_t red);

// A fresh folder under %TEMP%, made the save folder for the test's life; removed afterwards.
class SaveFolder {
  public:
    SaveFolder();
    ~SaveFolder();
    // Makes it the save folder again: a fixture's member is made before its SetUp resets the host.
    void install() const;
    std::string path(const char *name) const; // the folder and name
  private:
    std::string folder_; // ends in a backslash
};

// A variable of the test's environment (CTest sets them), empty when unset.
std::string environmentText(const char *name);
// A Unix path as CTest gives it under Z:, with backslashes.
std::string windowsPath(std::string path);

// A file as a block of bytes (tests/harness/files.h); empty when missing.
Bytes readFileBlock(const std::string &path);
bool fileExistsAt(const std::string &path);
// Whether nothing holds the name, not even a link to nothing (which no attribute query sees).
bool nameIsFree(const std::string &path);
// The names in a folder (ending in a backslash), "." and ".." left out.
std::set<std::string> namesIn(const std::string &folder);
// The folder of links that the fixture leftover_links.sh made from the Linux side (no backslash
// at its end); empty when not run through CTest.
std::string leftoverLinksFolder();
void writeFileBlock(const std::string &path, const Bytes &bytes);
// Sets the file's last-write time (UTC, 100 ns units).
void setWriteTime(const std::string &path, uint64_t time);
uint64_t fileTimeOf(int year, int month, int day, int hour, int minute);
// "YYYY/MM/DD hh:mm" of a file time in local time, as labels show it.
std::string localMinute(uint64_t time);

// Runs work on a thread of its own, as the engine calls host functions, while this thread keeps
// handling the messages sent to its windows.
void onEngineThread(void (*work)(void *), void *context);

// A top-level window of this thread, to own questions and receive posted commands.
HWND makeTestWindow();
// The WM_COMMAND messages posted to window, as (wParam, lParam), removed from the queue.
std::vector<std::pair<WPARAM, LPARAM>> postedCommands(HWND window);

template <class Paint> Bytes makeSnapshot(Paint paint) {
    Bytes image(1440054, 0);
    image[0] = 'B';
    image[1] = 'M';
    const uint32_t values[][2] = {{2, 1440054}, {10, 54}, {14, 40}, {18, 800}, {22, 600}, {34, 1440000}};
    for (const auto &v : values)
        for (int i = 0; i < 4; ++i) image[v[0] + i] = uint8_t(v[1] >> (8 * i));
    image[26] = 1;
    image[28] = 24;
    for (int y = 0; y < 600; ++y) {
        uint8_t *row = image.data() + 54 + size_t(599 - y) * 2400;
        for (int x = 0; x < 800; ++x) paint(x, y, row + 3 * x);
    }
    return image;
}

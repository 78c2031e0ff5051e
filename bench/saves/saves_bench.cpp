// Speed of the saved games, measured where they run (a Windows program, under Wine here): a
// slot save of 5120 variables with its thumbnail and the catalogue rescan, without and with its
// checkpoint of the lasting variables (changed, and unchanged), a load through host
// function 1 and a catalogue scan of twenty files, each beside a plain write or read of the
// same bytes in the same way. Prints the median of each over the rounds and the ratios.
//
//   saves_bench.exe [rounds]      (default 31)
//
// The engine is a small one of our own: it hands out copies of a fixed game and screen, as the
// real one hands out fresh blocks, and takes variables back without looking at them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/saves.h"
#include "host/engine/command_numbers.h"
#include "host/window/display.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes gameBlock;   // the 5120 variables from 4352 on
Bytes systemBlock; // variables 0 to 255, the first changed by the rounds that want a change
Bytes subBlock;    // the 4096 from 256 on
Bytes screenImage; // 800 x 600 bitmap file image
// What the engine was asked for and given, to show that the work really happened.
int32_t variablesGiven, snapshotsGiven, variablesSet;

HLOCAL copyBlock(const Bytes &bytes) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    memcpy(LocalLock(block), bytes.data(), bytes.size());
    LocalUnlock(block);
    return block;
}

HLOCAL WINAPI benchGet(int32_t first, int32_t count, int32_t *size, int32_t) {
    if (first == kSystemFirst && count == kSystemCount) {
        *size = int32_t(systemBlock.size());
        return copyBlock(systemBlock);
    }
    if (first == kSubFirst && count == kSubCount) {
        *size = int32_t(subBlock.size());
        return copyBlock(subBlock);
    }
    if (first != kSlotFirst || count != kSlotCount) {
        *size = 0;
        return nullptr;
    }
    *size = int32_t(gameBlock.size());
    ++variablesGiven;
    return copyBlock(gameBlock);
}
void WINAPI benchSet(int32_t, int32_t count, HLOCAL block, int32_t) {
    if (block && LocalSize(block) == gameBlock.size()) variablesSet += count;
}
HLOCAL WINAPI benchSnapshot(int32_t *, int32_t *output, int32_t) {
    *output = int32_t(screenImage.size());
    ++snapshotsGiven;
    return copyBlock(screenImage);
}
void WINAPI benchNothing() {}

// Integers with a text now and then, as a game in progress holds them; about 30 KB.
Bytes makeGame() {
    Bytes block;
    uint32_t state = 12345;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        state = state * 1103515245u + 12345u;
        if (i > 1 && state % 9 == 0) {
            const uint8_t length = uint8_t(8 + state % 24);
            block.insert(block.end(), {2, length, 0});
            block.insert(block.end(), length, uint8_t(0x82));
        } else {
            block.insert(block.end(),
                         {1, uint8_t(state), uint8_t(state >> 8), uint8_t(state >> 16), uint8_t(state >> 24)});
        }
    }
    return block;
}

Bytes integers(int32_t count) {
    Bytes block;
    for (int32_t i = 0; i < count; ++i) block.insert(block.end(), {1, uint8_t(i), uint8_t(i >> 8), 0, 0});
    return block;
}

Bytes makeScreen() {
    Bytes image(kSnapshotSize, 0);
    const uint32_t fields[][2] = {
        {2, uint32_t(kSnapshotSize)}, {10, 54}, {14, 40}, {18, 800}, {22, 600}, {34, 1440000}};
    image[0] = 'B';
    image[1] = 'M';
    for (const auto &field : fields)
        for (int i = 0; i < 4; ++i) image[field[0] + i] = uint8_t(field[1] >> (8 * i));
    image[26] = 1;
    image[28] = 24;
    for (size_t i = kBitmapHeaderSize; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    return image;
}

void installEngine() {
    engine = EngineBinding{};
    engine.getExternalVariables = benchGet;
    engine.setExternalVariables = benchSet;
    engine.getScreenSnapshot = benchSnapshot;
    engine.suspend = benchNothing;
    engine.resume = benchNothing;
}

// The menu items that a scan labels, so that the scan does the work it does in the game.
HMENU makeSlotMenu() {
    HMENU menu = CreateMenu();
    for (int32_t i = 0; i < kManualSlots; ++i) {
        AppendMenuA(menu, MF_STRING, UINT_PTR(CMD_LOAD_SLOT + i), "load");
        AppendMenuA(menu, MF_STRING, UINT_PTR(CMD_SAVE_SLOT + i), "save");
        AppendMenuA(menu, MF_STRING, UINT_PTR(CMD_LOAD_AUTO_NTH + i), "auto");
    }
    return menu;
}

[[noreturn]] void fail(const char *what) {
    fprintf(stderr, "saves_bench: %s\n", what);
    exit(1);
}

Bytes readBytes(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    Bytes bytes(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

// Written the way the game writes, without the replacement: create, write, close.
bool bareWrite(const std::string &path, const Bytes &bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool whole = WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(file);
    return whole;
}

bool replacingWrite(const std::string &path, const Bytes &bytes) {
    const ByteSpan part{bytes.data(), bytes.size()};
    return writeFileReplacing(path.c_str(), &part, 1);
}

double nowMs() {
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

template <class Work> double medianMs(int rounds, Work work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double start = nowMs();
        work(round);
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string slotPath(int32_t slot) {
    char name[16];
    slotFileName(slot, name, sizeof name);
    return savePath(name).text;
}

std::string picturePath(int32_t slot) {
    char name[kThumbnailNameCapacity];
    thumbnailFileName(slot, name);
    return savePath(name).text;
}

void removeFolder(const std::string &folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

void printLine(const char *what, double ms, double baseMs, const char *baseName) {
    printf("  %-52s %9.3f ms   %6.2f x %s\n", what, ms, ms / baseMs, baseName);
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 31;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "vesk-saves-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    if (!CreateDirectoryA(folder.c_str(), nullptr)) fail("cannot make the save folder");
    strcpy(saveFolder, folder.c_str());

    gameBlock = makeGame();
    systemBlock = integers(kSystemCount);
    subBlock = integers(kSubCount);
    screenImage = makeScreen();
    installEngine();
    displayState.mainMenu = makeSlotMenu();
    startupState.mainWindow = nullptr;
    engineState.engineReady = 1;

    // Twenty slot files, so that every scan reads twenty headers.
    rescanSlotCatalogue();
    for (int32_t i = 0; i < kAutoSlots; ++i) saveSlot(kFirstAutoSlot + i, nullptr, SaveOrigin::byScript);
    for (int32_t i = 0; i < kManualSlots; ++i) saveSlot(i, nullptr, SaveOrigin::byScript);
    for (int32_t i = 0; i < kManualSlots; ++i)
        if (catalogueState.slotCatalogue.manualSlots[i].inUse != 1 ||
            catalogueState.slotCatalogue.autoSlots[i].inUse != 1)
            fail("the twenty slots were not saved");

    // Host function 10 with -1: the next automatic slot, the oldest by now; no question.
    const double save = medianMs(rounds, [](int) {
        const int32_t variables = variablesGiven, snapshots = snapshotsGiven;
        if (takeInt(saveToSlot(makeIntBlock(-1))) != 0) fail("host function 10 refused");
        if (variablesGiven != variables + 1 || snapshotsGiven != snapshots + 1) fail("the save did not happen");
    });
    // The same once this run owns the system saves: each save writes them too, with their earlier
    // copies, when a lasting variable changed, and only compares them when none did.
    if (takeInt(loadSystemSaves(nullptr)) != kLoadedNothing) fail("the save folder was not empty");
    const auto checkpointed = [](bool change) {
        return [change](int round) {
            if (change) systemBlock[1] = uint8_t(round + 1);
            if (takeInt(saveToSlot(makeIntBlock(-1))) != 0) fail("host function 10 refused");
        };
    };
    const double saveChanged = medianMs(rounds, checkpointed(true));
    if (readBytes(folder + "VESKSYS.SA2").empty()) fail("no earlier copies were kept");
    const double saveUnchanged = medianMs(rounds, checkpointed(false));
    const Bytes slotFile = readBytes(slotPath(kFirstAutoSlot));
    const Bytes picture = readBytes(picturePath(kFirstAutoSlot));
    if (slotFile.size() != kSlotHeaderSize + gameBlock.size() || picture.size() != kThumbnailFileSize)
        fail("unexpected file sizes");
    const std::string plainSlot = folder + "PLAIN.SAV", plainPicture = folder + "PLAIN.BMP";
    const double replacing = medianMs(rounds, [&](int) {
        if (!replacingWrite(plainSlot, slotFile) || !replacingWrite(plainPicture, picture)) fail("plain write failed");
    });
    const double bare = medianMs(rounds, [&](int) {
        if (!bareWrite(plainSlot, slotFile) || !bareWrite(plainPicture, picture)) fail("bare write failed");
    });

    // Host function 1 on a pending slot.
    const double load = medianMs(rounds, [](int round) {
        slotSaveState.pendingSlot = kFirstAutoSlot + round % kAutoSlots;
        const int32_t before = variablesSet;
        if (takeInt(loadPendingSlot(nullptr)) != 0 || variablesSet != before + kSlotCount)
            fail("host function 1 did not load");
    });
    const double read = medianMs(rounds, [](int round) {
        if (readBytes(slotPath(kFirstAutoSlot + round % kAutoSlots)).size() != kSlotHeaderSize + gameBlock.size())
            fail("plain read failed");
    });

    // Both tables, under the lock, as after every save.
    const double scan = medianMs(rounds, [](int) { rescanSlotCatalogue(); });
    const double probe = medianMs(rounds, [](int) {
        for (int32_t i = 0; i < kManualSlots + kAutoSlots; ++i) {
            const int32_t slot = i < kManualSlots ? i : kFirstAutoSlot + i - kManualSlots;
            HANDLE file =
                CreateFileA(slotPath(slot).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            FILETIME written;
            uint8_t header[kSlotHeaderSize];
            DWORD got = 0;
            if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, nullptr, nullptr, &written) ||
                !ReadFile(file, header, sizeof header, &got, nullptr) || got != sizeof header)
                fail("plain probe failed");
            CloseHandle(file);
        }
    });

    printf("saved games, %d rounds, medians (game block %u bytes, slot file %u, thumbnail %u)\n", rounds,
           unsigned(gameBlock.size()), unsigned(slotFile.size()), unsigned(picture.size()));
    printLine("slot save (host function 10, picture, rescan)", save, replacing, "replacing write");
    printLine("  with its checkpoint, lasting variables changed", saveChanged, save, "slot save");
    printLine("  with its checkpoint, nothing lasting changed", saveUnchanged, save, "slot save");
    printLine("replacing write of the same two files", replacing, bare, "bare write");
    printLine("bare write of the same two files", bare, bare, "bare write");
    printLine("load through host function 1", load, read, "plain read");
    printLine("plain read of the same slot file", read, read, "plain read");
    printLine("catalogue scan of twenty files (both tables)", scan, probe, "plain probe");
    printLine("plain probe (open, file time, 16 bytes) x 20", probe, probe, "plain probe");

    DestroyMenu(displayState.mainMenu);
    displayState.mainMenu = nullptr;
    saveFolder[0] = 0;
    removeFolder(folder);
    return 0;
}

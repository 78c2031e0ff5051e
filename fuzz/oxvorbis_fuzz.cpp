// Fuzz target: arbitrary bytes as the file behind the engine's file functions, read through
// the exports in arbitrary sizes, with arbitrary working sizes and misbehaving reads.
//
// Input: 4 control bytes, then the file.
//   0  working size: below 32 one of a table of sizes, else (byte - 32) * 64 + 4
//   1  seed of the read sizes; its low four bits also bound them (up to 2^bits bytes); bit 4
//      closes the stream (else Finalize does); bits 5 to 7 all set leave the stream after 1
//      to 64 reads, in the middle
//   2  file reads: 0 whole, else at most byte * 7 bytes per read
//   3  the file read that fails (returns -1): 0 none, else that read
// A violated invariant of the exports aborts, so that the fuzzer reports it. Null records,
// names and buffers go to every export on the way, and must be refused without effect.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/oxvorbis.h"

namespace {

const uint8_t *fileData;
size_t fileSize, filePosition;
int32_t readLimit;
int readsMade, failingRead;
int opens, closes;
bool fileOpen;

constexpr int32_t fileHandle = 7;

int32_t FILE_CALL fuzzOpen(const char *, int32_t mode) {
    if (mode != 0 || fileOpen) return -1;
    fileOpen = true;
    filePosition = 0;
    ++opens;
    return fileHandle;
}

int32_t FILE_CALL fuzzClose(int32_t file) {
    if (file != fileHandle || !fileOpen) abort(); // closed twice, or not ours
    fileOpen = false;
    ++closes;
    return 0;
}

int32_t FILE_CALL fuzzRead(int32_t file, void *destination, int32_t count) {
    if (file != fileHandle || !fileOpen || count <= 0) abort();
    if (++readsMade == failingRead) return -1;
    size_t n = fileSize - filePosition;
    if (n > size_t(count)) n = size_t(count);
    if (readLimit > 0 && n > size_t(readLimit)) n = size_t(readLimit);
    memcpy(destination, fileData + filePosition, n);
    filePosition += n;
    return int32_t(n);
}

int32_t FILE_CALL fuzzSeek(int32_t, int32_t, int32_t) {
    abort();
} // never called

const int32_t sizeTable[32] = {0,    -1,   4,     8,     56,    58,    60,    64,    100,   128,  255,
                               256,  500,  512,   777,   1001,  1024,  2048,  3000,  4096,  4097, 5000,
                               6000, 8192, 10000, 12288, 16384, 20000, 32768, 40000, 65536, 100};

uint32_t nextRandom(uint32_t &state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const int32_t workingSize = data[0] < 32 ? sizeTable[data[0]] : (data[0] - 32) * 64 + 4;
    uint32_t random = 0x9E3779B9u ^ (uint32_t(data[1]) * 0x01000193u);
    const uint32_t sizeBits = data[1] & 15;
    const bool leaveEarly = (data[1] >> 5) == 7;
    readLimit = data[2] * 7;
    failingRead = data[3];
    fileData = data + 4;
    fileSize = size - 4;
    readsMade = 0;
    opens = closes = 0;
    fileOpen = false;

    if (OXMPLUGIN_GetPluginInfo(nullptr) != -1) abort();
    if (OXMPLUGIN_GetSupportedExtensions(nullptr, workingSize) != -1) abort();
    // Refused without initialising: the Initialize below must still succeed.
    if (OXMPLUGIN_wave_Open(nullptr, 0) != -1) abort();
    if (OXMPLUGIN_wave_Initialize(2, workingSize) != 0) abort();
    const FileFunctions functions = {fuzzOpen, fuzzClose, fuzzRead, fuzzSeek};
    OXMPLUGIN_wave_SetFileFunctions(&functions);
    if (OXMPLUGIN_wave_Open(nullptr, 0) != -1 || opens != 0) abort();

    const int32_t handle = OXMPLUGIN_wave_Open("fuzz.ogg", 0);
    if (handle >= 0) {
        if (handle != 0) abort(); // the lowest free slot
        if (OXMPLUGIN_wave_GetFileInfo(handle, nullptr) != -1) abort();
        PcmFormat format;
        if (OXMPLUGIN_wave_GetFileInfo(handle, &format) != 0) abort();
        if (format.wFormatTag != 1 || format.wBitsPerSample != 16 || format.nChannels == 0 ||
            format.nBlockAlign != format.nChannels * 2)
            abort();
        std::vector<uint8_t> buffer;
        size_t decoded = 0;
        uint32_t readsLeft = leaveEarly ? nextRandom(random) % 64 + 1 : UINT32_MAX;
        // Bounded so that an input of endless silence still ends in good time.
        while (decoded < (size_t(8) << 20) && readsLeft-- > 0) {
            const int32_t count = int32_t(nextRandom(random) % (1u << sizeBits)) + 1;
            // Into no buffer: refused, and nothing is read or decoded.
            const int readsBefore = readsMade;
            if (OXMPLUGIN_wave_Read(handle, nullptr, count) != -1 || OXMPLUGIN_wave_Read(handle, nullptr, 0) != 0 ||
                readsMade != readsBefore)
                abort();
            buffer.assign(size_t(count) + 16, 0xA5);
            const int32_t got = OXMPLUGIN_wave_Read(handle, buffer.data(), count);
            if (got < 0 || got > count) abort();
            for (size_t i = size_t(got); i < buffer.size(); ++i)
                if (buffer[i] != 0xA5) abort(); // written beyond the result
            decoded += size_t(got);
            if (got < count) {
                uint8_t after[8];
                if (OXMPLUGIN_wave_Read(handle, after, sizeof after) != 0) abort(); // ended
                if (OXMPLUGIN_wave_Read(handle, nullptr, sizeof after) != -1) abort();
                break;
            }
        }
        if (OXMPLUGIN_wave_Lseek(handle, 0, 0) != -1) abort();
        // Half of the inputs leave the stream for Finalize to close.
        if (data[1] & 16) {
            if (OXMPLUGIN_wave_Close(handle) != 0) abort();
            if (fileOpen) abort();
        }
    } else {
        if (fileOpen) abort(); // a refused open closes what it opened
        if (OXMPLUGIN_wave_Read(0, nullptr, 1) != -1 || OXMPLUGIN_wave_GetFileInfo(0, nullptr) != -1) abort();
    }
    OXMPLUGIN_wave_Finalize();
    if (fileOpen || opens != closes) abort();
    OXMPLUGIN_wave_SetFileFunctions(nullptr);
    return 0;
}

// Decodes one generated 60-second stereo 44.1 kHz file, in one run, several ways: through the
// plug-in's exports in 4096-byte and 1-byte reads (and with the scalar conversion forced),
// through libvorbisfile's ov_read (16-bit signed little-endian, 4096 bytes) and as a bare
// synthesis loop without conversion (the floor). Prints the median of each over the rounds
// and the ratios. Natively the plug-in's sources are compiled in and the allocations of its
// reads are counted; in the win32 tree the shipped oxvorbis.dll is loaded and run under Wine,
// beside libvorbisfile and libvorbis cross-built with the same compiler.
//
// Before timing, the plug-in's bytes are checked against the same synthesis output converted
// by the reference conversion (fixtures.cpp), for both conversions and several read sizes;
// the program exits with 1 when they differ, or when the plug-in allocates in a read.
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "fixtures.h"
#include "plugin/fp_environment.h"
#include "plugin/oxvorbis.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include "bench/plugin/counting_malloc.h"
#endif

namespace {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr double seconds = 60.0;

using Clock = std::chrono::steady_clock;

// --- What differs between the two builds ------------------------------------------------------

struct Exports {
    WaveInitializeFn initialize;
    WaveFinalizeFn finalize;
    WaveOpenFn open;
    WaveReadFn read;
    WaveCloseFn close;
};

#if defined(_WIN32)

Exports loadExports(const char *path) {
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        fprintf(stderr, "cannot load %s (error %lu)\n", path, GetLastError());
        exit(2);
    }
    auto bind = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void *>(GetProcAddress(module, name)));
        if (fn == nullptr) {
            fprintf(stderr, "%s does not export %s\n", path, name);
            exit(2);
        }
    };
    Exports e{};
    bind(e.initialize, "OXMPLUGIN_wave_Initialize");
    bind(e.finalize, "OXMPLUGIN_wave_Finalize");
    bind(e.open, "OXMPLUGIN_wave_Open");
    bind(e.read, "OXMPLUGIN_wave_Read");
    bind(e.close, "OXMPLUGIN_wave_Close");
    return e;
}

void forceScalarConversion(bool forced) {
    SetEnvironmentVariableA("VESK_OXVORBIS_SCALAR", forced ? "1" : nullptr);
}

std::string makeFolder() {
    char base[MAX_PATH];
    if (GetTempPathA(sizeof base, base) == 0) abort();
    std::random_device entropy;
    for (;;) {
        const std::string folder = std::string(base) + "oxvorbis-bench-" + std::to_string(entropy());
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) abort();
    }
}
void removeFolder(const std::string &folder) {
    RemoveDirectoryA(folder.c_str());
}

// The floor reads the file as the plug-in's built-in file functions do.
struct RawFile {
    HANDLE handle;
};
RawFile openRaw(const std::string &path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) abort();
    return {h};
}
long readRaw(RawFile file, char *area, long count) {
    DWORD got = 0;
    if (!ReadFile(file.handle, area, DWORD(count), &got, nullptr)) return -1;
    return long(got);
}
void closeRaw(RawFile file) {
    CloseHandle(file.handle);
}

#else

Exports loadExports(const char *) {
    return {OXMPLUGIN_wave_Initialize, OXMPLUGIN_wave_Finalize, OXMPLUGIN_wave_Open, OXMPLUGIN_wave_Read,
            OXMPLUGIN_wave_Close};
}

void forceScalarConversion(bool forced) {
    if (forced) setenv("VESK_OXVORBIS_SCALAR", "1", 1);
    else unsetenv("VESK_OXVORBIS_SCALAR");
}

std::string makeFolder() {
    char folder[] = "/tmp/oxvorbis-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) abort();
    return folder;
}
void removeFolder(const std::string &folder) {
    rmdir(folder.c_str());
}

struct RawFile {
    int descriptor;
};
RawFile openRaw(const std::string &path) {
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) abort();
    return {file};
}
long readRaw(RawFile file, char *area, long count) {
    return long(read(file.descriptor, area, size_t(count)));
}
void closeRaw(RawFile file) {
    close(file.descriptor);
}

#endif

// --- The ways of decoding ----------------------------------------------------------------------

struct Run {
    double seconds;
    uint64_t bytes;
    uint64_t checksum;
};

// Keeps each read's bytes observed at no real cost, so that the timings are the decoders'.
uint64_t touch(const uint8_t *p, size_t n, uint64_t sum) {
    return n > 0 ? sum + p[n - 1] : sum;
}

#if defined(_WIN32)
struct PluginAllocations {};
#else
struct PluginAllocations {
    AllocationCounts open, reads, readsAfterFirstSecond, close;
};
#endif

// The conversion is chosen at Initialize, so the variable is set before it.
Run throughPlugin(const Exports &plugin, const std::string &path, int32_t readSize, bool scalar,
                  std::vector<uint8_t> *output, PluginAllocations *allocations = nullptr) {
    forceScalarConversion(scalar);
    std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
    const auto start = Clock::now();
#if !defined(_WIN32)
    const AllocationCounts beforeOpen = allocationCounts;
#endif
    if (plugin.initialize(1, 0) != 0) abort();
    const int32_t handle = plugin.open(path.c_str(), 0);
    if (handle != 0) abort();
#if !defined(_WIN32)
    const AllocationCounts beforeReads = allocationCounts;
    AllocationCounts afterFirstSecond{};
    bool firstSecondDone = false;
#endif
    Run run{0, 0, 0};
    for (;;) {
        const int32_t got = plugin.read(handle, buffer.data(), readSize);
        run.checksum = touch(buffer.data(), size_t(got), run.checksum);
        if (output) output->insert(output->end(), buffer.begin(), buffer.begin() + got);
        run.bytes += uint64_t(got);
#if !defined(_WIN32)
        if (!firstSecondDone && run.bytes >= uint64_t(rate) * channels * 2) {
            afterFirstSecond = allocationCounts;
            firstSecondDone = true;
        }
#endif
        if (got < readSize) break;
    }
#if !defined(_WIN32)
    const AllocationCounts afterReads = allocationCounts;
#endif
    plugin.close(handle);
    plugin.finalize();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
#if !defined(_WIN32)
    if (allocations)
        *allocations = {beforeReads - beforeOpen, afterReads - beforeReads, afterReads - afterFirstSecond,
                        allocationCounts - afterReads};
#else
    (void)allocations;
#endif
    forceScalarConversion(false);
    return run;
}

Run throughVorbisfile(const std::string &path, std::vector<uint8_t> *output) {
    std::vector<uint8_t> buffer(4096);
    const auto start = Clock::now();
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) abort();
    Run run{0, 0, 0};
    int section;
    for (;;) {
        const long got = ov_read(&vf, reinterpret_cast<char *>(buffer.data()), 4096, 0, 2, 1, &section);
        if (got <= 0) break;
        run.checksum = touch(buffer.data(), size_t(got), run.checksum);
        if (output) output->insert(output->end(), buffer.begin(), buffer.begin() + got);
        run.bytes += uint64_t(got);
    }
    ov_clear(&vf);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// libogg and libvorbis driven bare: samples taken, never converted.
Run bareSynthesis(const std::string &path) {
    const auto start = Clock::now();
    const RawFile file = openRaw(path);
    ogg_sync_state oy;
    ogg_stream_state os;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_sync_init(&oy);
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    bool started = false, ended = false;
    int headers = 0;
    Run run{0, 0, 0};
    while (!ended) {
        char *area = ogg_sync_buffer(&oy, 4096);
        const long got = readRaw(file, area, 4096);
        if (got <= 0) break;
        ogg_sync_wrote(&oy, got);
        ogg_page page;
        while (ogg_sync_pageout(&oy, &page) == 1) {
            if (!started) {
                ogg_stream_init(&os, ogg_page_serialno(&page));
                started = true;
            }
            ogg_stream_pagein(&os, &page);
            ogg_packet packet;
            while (ogg_stream_packetout(&os, &packet) == 1) {
                if (headers < 3) {
                    vorbis_synthesis_headerin(&vi, &vc, &packet);
                    if (++headers == 3) {
                        vorbis_synthesis_init(&vd, &vi);
                        vorbis_block_init(&vd, &vb);
                    }
                    continue;
                }
                if (vorbis_synthesis(&vb, &packet) == 0) vorbis_synthesis_blockin(&vd, &vb);
                float **pcm;
                int n;
                while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
                    run.checksum += uint64_t(pcm[0][n - 1] != 0.0f);
                    run.bytes += uint64_t(n) * channels * 2;
                    vorbis_synthesis_read(&vd, n);
                }
            }
            if (ogg_page_eos(&page)) ended = true;
        }
    }
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    ogg_stream_clear(&os);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ogg_sync_clear(&oy);
    closeRaw(file);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// The time of one entry into the default floating-point environment and back, as a decoding
// export call makes it, in seconds: the median of several runs of a million. otherMode: the
// caller's thread is in 24-bit x87 precision, toward zero, with denormals as zero.
double floatingPointSwitchSeconds(bool otherMode) {
    const bool withSse = true; // every processor that runs this benchmark has SSE
    uint16_t x87Before;
    uint32_t sseBefore;
    __asm__ volatile("fnstcw %0" : "=m"(x87Before));
    __asm__ volatile("stmxcsr %0" : "=m"(sseBefore));
    const uint16_t x87Other = uint16_t((x87Before & ~0x0F00) | 0x0C00);
    const uint32_t sseOther = sseBefore | 0xE040;
    if (otherMode) {
        __asm__ volatile("fldcw %0" : : "m"(x87Other) : "memory");
        __asm__ volatile("ldmxcsr %0" : : "m"(sseOther) : "memory");
    }
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 1000000; ++i) {
            SavedFpEnvironment saved;
            enterDefaultFpEnvironment(saved, withSse);
            leaveDefaultFpEnvironment(saved);
        }
        runs.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 1e6);
    }
    __asm__ volatile("fldcw %0" : : "m"(x87Before) : "memory");
    __asm__ volatile("ldmxcsr %0" : : "m"(sseBefore) : "memory");
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The plug-in's bytes against the reference decode's, for both conversions and reads that
// start blocks at even and odd bytes of the caller's buffer. Returns whether all agree.
bool checkBits(const Exports &plugin, const std::string &path, const std::vector<uint8_t> &expected) {
    bool same = true;
    for (const bool scalar : {false, true})
        for (const int32_t readSize : {4096, 4095, 1}) {
            std::vector<uint8_t> got;
            throughPlugin(plugin, path, readSize, scalar, &got);
            size_t differing = 0;
            for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i) differing += got[i] != expected[i];
            const bool ok = differing == 0 && got.size() == expected.size();
            printf("bits, %s conversion, %4d-byte reads: %zu bytes, %zu differ from the reference's%s\n",
                   scalar ? "scalar " : "default", readSize, got.size(), differing,
                   ok ? "" : "  NOT THE REFERENCE'S BYTES");
            same = same && ok;
        }
    return same;
}

// ov_read scales by 32768 and rounds; the reference conversion scales by 32767 and truncates,
// which moves a sample by at most 2. Not a bit reference, but a check that the same stream
// was decoded.
bool closeToVorbisfile(const std::vector<uint8_t> &ours, const std::vector<uint8_t> &vorbisfile) {
    size_t differing = 0;
    int largest = 0;
    const size_t common = std::min(ours.size(), vorbisfile.size()) / 2;
    for (size_t i = 0; i < common; ++i) {
        int16_t a, b;
        memcpy(&a, &ours[2 * i], 2);
        memcpy(&b, &vorbisfile[2 * i], 2);
        if (a != b) {
            ++differing;
            largest = std::max(largest, std::abs(a - b));
        }
    }
    printf("ov_read: %zu bytes; %zu of %zu samples differ from the reference's, by at most %d\n", vorbisfile.size(),
           differing, common, largest);
    const bool close = ours.size() == vorbisfile.size() && largest <= 2;
    if (!close) printf("  ov_read DECODED SOMETHING ELSE\n");
    return close;
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
#if defined(_WIN32)
    const char *library = argc > 2 ? argv[2] : OXVORBIS_LIBRARY;
    printf("plug-in: %s\n", library);
#else
    const char *library = "compiled in";
#endif
    const Exports plugin = loadExports(library);
    const std::string folder = makeFolder();
    const std::string path = folder + "/BENCH.OGG";
    Bytes file;
    {
        const auto start = Clock::now();
        file = encodeOgg({channels, rate, seconds, Signal::music});
        if (file.empty()) abort();
        FILE *out = fopen(path.c_str(), "wb");
        if (out == nullptr || fwrite(file.data(), 1, file.size(), out) != file.size()) abort();
        fclose(out);
        printf("file: %.0f s stereo 44100 Hz, %zu bytes (%.0f kbit/s), encoded in %.1f s\n", seconds, file.size(),
               file.size() * 8 / seconds / 1000, std::chrono::duration<double>(Clock::now() - start).count());
    }

    // Once outside the timing: the outputs checked, the allocations counted (in runs that keep
    // no output, whose growing vector would be counted too).
    const Decoded reference = referenceDecode(file);
    const bool sameBits = checkBits(plugin, path, reference.pcm);
    std::vector<uint8_t> vorbisfilePcm;
    throughVorbisfile(path, &vorbisfilePcm);
    const bool sameStream = closeToVorbisfile(reference.pcm, vorbisfilePcm);

#if !defined(_WIN32)
    findAllocatingCode();
    PluginAllocations big{}, small{};
    throughPlugin(plugin, path, 4096, false, nullptr, &big);
    throughPlugin(plugin, path, 1, false, nullptr, &small);
    auto printAllocations = [](const char *what, const PluginAllocations &a) {
        printf("allocations, %s: open %llu (plug-in %llu); reads %llu (plug-in %llu, libogg and libvorbis %llu, other "
               "%llu), of them after the first second %llu; close %llu\n",
               what, (unsigned long long)a.open.all, (unsigned long long)a.open.program,
               (unsigned long long)a.reads.all, (unsigned long long)a.reads.program, (unsigned long long)a.reads.codec,
               (unsigned long long)a.reads.other, (unsigned long long)a.readsAfterFirstSecond.all,
               (unsigned long long)a.close.all);
    };
    printAllocations("4096-byte reads", big);
    printAllocations("1-byte reads   ", small);
    const bool readsAllocateNothing = big.reads.program == 0 && small.reads.program == 0;
    if (!readsAllocateNothing) printf("  THE PLUG-IN ALLOCATES IN ITS READS\n");
#else
    printf("allocations: counted by the native build of this benchmark\n");
    const bool readsAllocateNothing = true;
#endif

    std::vector<double> plugin4096, plugin1, scalar4096, vorbisfile, floor;
    double decodedSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        // The order turns from round to round so that no way always goes first.
        for (int k = 0; k < 5; ++k) {
            switch ((round + k) % 5) {
            case 0: {
                const Run r = throughPlugin(plugin, path, 4096, false, nullptr);
                plugin4096.push_back(r.seconds);
                decodedSeconds = double(r.bytes) / (rate * channels * 2);
                break;
            }
            case 1: plugin1.push_back(throughPlugin(plugin, path, 1, false, nullptr).seconds); break;
            case 2: scalar4096.push_back(throughPlugin(plugin, path, 4096, true, nullptr).seconds); break;
            case 3: vorbisfile.push_back(throughVorbisfile(path, nullptr).seconds); break;
            case 4: floor.push_back(bareSynthesis(path).seconds); break;
            }
        }
    }
    const double p4096 = median(plugin4096), p1 = median(plugin1), s4096 = median(scalar4096), ov = median(vorbisfile),
                 fl = median(floor);
    // The fastest run beside the median: on a busy machine it shows how much of a median is
    // other programs' load.
    auto line = [&](const char *what, const std::vector<double> &times) {
        const double m = median(times);
        printf("  %-26s %8.1f ms  (fastest %.1f ms; %.2f ms per decoded second)\n", what, m * 1000,
               *std::min_element(times.begin(), times.end()) * 1000, m * 1000 / decodedSeconds);
    };
    printf("medians of %d rounds, %.2f s of audio decoded each time:\n", rounds, decodedSeconds);
    line("plug-in, 4096-byte reads", plugin4096);
    line("plug-in, 1-byte reads", plugin1);
    line("plug-in, scalar forced", scalar4096);
    line("ov_read, 4096 bytes", vorbisfile);
    line("bare synthesis (floor)", floor);
    printf("ratios:\n");
    printf("  plug-in / ov_read          %6.3f   (goal <= 0.95)\n", p4096 / ov);
    printf("  plug-in / floor            %6.3f   (goal <= 1.05)\n", p4096 / fl);
    printf("  1-byte / 4096-byte reads   %6.3f   (goal <= 3.00)\n", p1 / p4096);
    printf("  scalar forced / floor      %6.3f\n", s4096 / fl);
    // The default floating-point environment that Open and every Read that decodes put in place
    // and take away again: once per call, whatever it decodes.
    const double sameMode = floatingPointSwitchSeconds(false), otherMode = floatingPointSwitchSeconds(true);
    const double decodingReads = decodedSeconds * rate * channels * 2 / 4096;
    printf("floating-point environment, once per Open and per Read that decodes:\n");
    printf("  caller in the default mode %8.1f ns per call\n", sameMode * 1e9);
    printf("  caller in another mode     %8.1f ns per call (24-bit x87 precision, toward zero, DAZ)\n",
           otherMode * 1e9);
    printf("  4096-byte reads, %.0f calls: %.3f ms in another mode, %.3f %% of the plug-in's median\n", decodingReads,
           otherMode * decodingReads * 1000, 100 * otherMode * decodingReads / p4096);
    printf("  (1-byte reads decode as often; the carry serves the others without a switch)\n");
    remove(path.c_str());
    removeFolder(folder);
    return sameBits && sameStream && readsAllocateNothing ? 0 : 1;
}

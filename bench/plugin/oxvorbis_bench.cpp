// Decodes one generated 60-second stereo 44.1 kHz file, in one run, several ways: through the
// plug-in's exports in 4096-byte and 1-byte reads, through libvorbisfile's ov_read (16-bit
// signed little-endian), and as a bare synthesis loop without conversion (the floor). Prints
// the median of each over the rounds, the ratios, and the allocations that reads make.
#include <fcntl.h>
#include <ogg/ogg.h>
#include <unistd.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/plugin/counting_malloc.h"
#include "fixtures.h"
#include "plugin/oxvorbis.h"

namespace {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr double seconds = 60.0;

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds;
    uint64_t bytes;
    uint64_t checksum;
};

// Keeps each read's bytes observed at no real cost, so that the timings are the decoders'.
uint64_t touch(const uint8_t *p, size_t n, uint64_t sum) { return n > 0 ? sum + p[n - 1] : sum; }

struct PluginAllocations {
    AllocationCounts open, reads, readsAfterFirstSecond, close;
};

Run throughPlugin(const std::string &path, int32_t readSize, PluginAllocations *allocations,
                  std::vector<uint8_t> *output) {
    std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
    const auto start = Clock::now();
    const AllocationCounts beforeOpen = allocationCounts;
    if (OXMPLUGIN_wave_Initialize(1, 0) != 0) abort();
    const int32_t handle = OXMPLUGIN_wave_Open(path.c_str(), 0);
    if (handle != 0) abort();
    const AllocationCounts beforeReads = allocationCounts;
    AllocationCounts afterFirstSecond{};
    bool firstSecondDone = false;
    Run run{0, 0, 0};
    for (;;) {
        const int32_t got = OXMPLUGIN_wave_Read(handle, buffer.data(), readSize);
        run.checksum = touch(buffer.data(), size_t(got), run.checksum);
        if (output) output->insert(output->end(), buffer.begin(), buffer.begin() + got);
        run.bytes += uint64_t(got);
        if (!firstSecondDone && run.bytes >= uint64_t(rate) * channels * 2) {
            afterFirstSecond = allocationCounts;
            firstSecondDone = true;
        }
        if (got < readSize) break;
    }
    const AllocationCounts afterReads = allocationCounts;
    OXMPLUGIN_wave_Close(handle);
    OXMPLUGIN_wave_Finalize();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (allocations)
        *allocations = {beforeReads - beforeOpen, afterReads - beforeReads, afterReads - afterFirstSecond,
                        allocationCounts - afterReads};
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
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) abort();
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
        const ssize_t got = read(file, area, 4096);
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
    close(file);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    char folder[] = "/tmp/oxvorbis-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) abort();
    const std::string path = std::string(folder) + "/BENCH.OGG";
    {
        const auto start = Clock::now();
        const Bytes file = encodeOgg({channels, rate, seconds, Signal::music});
        if (file.empty()) abort();
        FILE *out = fopen(path.c_str(), "wb");
        if (out == nullptr || fwrite(file.data(), 1, file.size(), out) != file.size()) abort();
        fclose(out);
        printf("file: %.0f s stereo 44100 Hz, %zu bytes (%.0f kbit/s), encoded in %.1f s\n", seconds,
               file.size(), file.size() * 8 / seconds / 1000,
               std::chrono::duration<double>(Clock::now() - start).count());
    }

    // Once outside the timing: the outputs compared, the allocations counted (in runs that
    // keep no output, whose growing vector would be counted too).
    findAllocatingCode();
    std::vector<uint8_t> pluginPcm, vorbisfilePcm;
    throughPlugin(path, 4096, nullptr, &pluginPcm);
    throughVorbisfile(path, &vorbisfilePcm);
    PluginAllocations big{}, small{};
    throughPlugin(path, 4096, &big, nullptr);
    throughPlugin(path, 1, &small, nullptr);
    size_t differing = 0;
    int largest = 0;
    const size_t common = std::min(pluginPcm.size(), vorbisfilePcm.size()) / 2;
    for (size_t i = 0; i < common; ++i) {
        int16_t a, b;
        memcpy(&a, &pluginPcm[2 * i], 2);
        memcpy(&b, &vorbisfilePcm[2 * i], 2);
        if (a != b) {
            ++differing;
            largest = std::max(largest, std::abs(a - b));
        }
    }
    // ov_read scales by 32768 and rounds; the plug-in scales by 32767 and truncates, which
    // moves a sample by at most 2.
    printf("pcm: plug-in %zu bytes, ov_read %zu bytes; %zu of %zu samples differ, by at most %d\n",
           pluginPcm.size(), vorbisfilePcm.size(), differing, common, largest);
    const bool samePcm = pluginPcm.size() == vorbisfilePcm.size() && largest <= 2;
    if (!samePcm) printf("  THE PLUG-IN'S PCM IS NOT THAT OF ov_read\n");

    auto printAllocations = [](const char *what, const PluginAllocations &a) {
        printf("allocations, %s: open %llu (plug-in %llu); reads %llu (plug-in %llu, libogg and libvorbis %llu, other %llu), "
               "of them after the first second %llu; close %llu\n",
               what, (unsigned long long)a.open.all, (unsigned long long)a.open.program,
               (unsigned long long)a.reads.all,
               (unsigned long long)a.reads.program, (unsigned long long)a.reads.codec,
               (unsigned long long)a.reads.other, (unsigned long long)a.readsAfterFirstSecond.all,
               (unsigned long long)a.close.all);
    };
    printAllocations("4096-byte reads", big);
    printAllocations("1-byte reads   ", small);
    const bool readsAllocateNothing = big.reads.program == 0 && small.reads.program == 0;
    if (!readsAllocateNothing) printf("  THE PLUG-IN ALLOCATES IN ITS READS\n");

    std::vector<double> plugin4096, plugin1, vorbisfile, floor;
    double decodedSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        // The order turns from round to round so that no way always goes first.
        for (int k = 0; k < 4; ++k) {
            switch ((round + k) % 4) {
            case 0: {
                const Run r = throughPlugin(path, 4096, nullptr, nullptr);
                plugin4096.push_back(r.seconds);
                decodedSeconds = double(r.bytes) / (rate * channels * 2);
                break;
            }
            case 1:
                plugin1.push_back(throughPlugin(path, 1, nullptr, nullptr).seconds);
                break;
            case 2:
                vorbisfile.push_back(throughVorbisfile(path, nullptr).seconds);
                break;
            case 3:
                floor.push_back(bareSynthesis(path).seconds);
                break;
            }
        }
    }
    const double p4096 = median(plugin4096), p1 = median(plugin1), ov = median(vorbisfile), fl = median(floor);
    printf("medians of %d rounds, %.2f s of audio decoded each time:\n", rounds, decodedSeconds);
    printf("  plug-in, 4096-byte reads   %8.1f ms  (%.2f ms per decoded second)\n", p4096 * 1000, p4096 * 1000 / decodedSeconds);
    printf("  plug-in, 1-byte reads      %8.1f ms  (%.2f ms per decoded second)\n", p1 * 1000, p1 * 1000 / decodedSeconds);
    printf("  ov_read, 4096 bytes        %8.1f ms\n", ov * 1000);
    printf("  bare synthesis (floor)     %8.1f ms\n", fl * 1000);
    printf("ratios:\n");
    printf("  plug-in / ov_read          %6.3f   (goal <= 1.00)\n", p4096 / ov);
    printf("  plug-in / floor            %6.3f   (goal <= 1.10)\n", p4096 / fl);
    printf("  1-byte / 4096-byte reads   %6.3f   (goal <= 3.00)\n", p1 / p4096);
    remove(path.c_str());
    rmdir(folder);
    return samePcm && readsAllocateNothing ? 0 : 1;
}

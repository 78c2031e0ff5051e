/*
 * Builds Ogg Vorbis files in memory from synthetic signals and takes such files apart again into
 * PCM, packets or page offsets. The encoder feeds generated samples through libvorbisenc and
 * copies the finished pages into one byte vector, while the decoding and packet-listing functions
 * load the whole input into a sync state and follow the serial number of the first page they get.
 * Packets can also be put back on pages, either by libogg with a flush after each packet or by
 * hand with chosen page limits. Nothing is kept between calls: each function sets up its own
 * library state and clears it before returning.
 */
#include "fixtures.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// libvorbisenc loses a residue setup of some multichannel modes (it fills one residue slot
// twice); that leak is the encoder's, in the fixtures, and is kept out of the leak report.
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();
#else
// Empty bodies let encodeOgg call the pair unconditionally in builds where the macro is not
// defined.
static void __lsan_disable() {}
static void __lsan_enable() {}
#endif

namespace {

constexpr double pi = 3.14159265358979323846;

// A page from libogg only points into the stream's own storage, so its bytes have to be copied
// here before the next call on that stream.
void appendPage(Bytes &out, const ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The noise generator is shared by all channels and advances as samples are drawn, so the values
// depend on the order of the calls: frame by frame, and channel by channel within a frame.
float signalSample(Signal signal, int channel, long frame, int rate, std::mt19937 &noise) {
    const double t = double(frame) / rate;
    switch (signal) {
    case Signal::silence: return 0.0f;
    case Signal::sine: return float(0.5 * std::sin(2 * pi * (220.0 * (channel + 1)) * t));
    // The phase runs from 0 to 1 in each period, 110 Hz on channel 0 and 220 Hz on channel 1; the
    // first half is +1 and the second -1.
    case Signal::fullScaleSquare: return std::fmod(t * (110.0 * (channel + 1)), 1.0) < 0.5 ? 1.0f : -1.0f;
    case Signal::fullScaleNoise: return std::uniform_real_distribution<float>(-1.0f, 1.0f)(noise) < 0 ? -1.0f : 1.0f;
    case Signal::music: {
        static const double notes[] = {220.0, 261.63, 329.63, 392.0, 440.0, 523.25};
        // Moves to the next chord every two seconds and wraps after six, so chord + k is at most 4
        // and stays inside notes.
        const int chord = int(t / 2.0) % 3;
        // Jumps to 1.0 at each half second and decays to about 0.61 just before the next one.
        const double beat = 0.6 + 0.4 * std::exp(-8.0 * std::fmod(t, 0.5));
        double v = 0;
        for (int k = 0; k < 3; ++k) v += std::sin(2 * pi * notes[chord + k] * (1 + 0.002 * channel) * t);
        return float(0.25 * beat * v) + std::normal_distribution<float>(0.0f, 0.02f)(noise);
    }
    }
    return 0.0f;
}

// Clipping is counted only outside the 16-bit range: 1.0 gives exactly 32767 and -1.0 gives
// -32767, neither counted. 0.5 gives 16383.5, which truncates to 16383, and -0.5 gives -16383. NaN
// is handled first because it would pass both comparisons and reach the integer conversion, which
// is undefined for it.
int16_t referenceSample(float x, Decoded &out) {
    const double product = double(x) * 32767.0;
    if (std::isnan(product)) return 0;
    if (product > 32767.0) {
        ++out.clippedHigh;
        return 32767;
    }
    if (product < -32768.0) {
        ++out.clippedLow;
        return -32768;
    }
    return int16_t(std::trunc(product));
}

// The whole file written into a sync state at once.
void loadWhole(ogg_sync_state &oy, const Bytes &ogg) {
    // The caller owns the state and must clear it. With all bytes present from the start, a later
    // page request that returns 0 means the end of the input, not a wait for more.
    ogg_sync_init(&oy);
    char *area = ogg_sync_buffer(&oy, long(ogg.size()));
    memcpy(area, ogg.data(), ogg.size());
    ogg_sync_wrote(&oy, long(ogg.size()));
}

} // namespace

// The names are indexed by the enum's value, so they must keep the order of Signal. The length is
// left out: two shapes that differ only in seconds get the same text.
std::string describe(const FixtureShape &shape) {
    static const char *const names[] = {"silence", "sine", "square", "noise", "music"};
    return std::to_string(shape.channels) + "ch_" + std::to_string(shape.rate) + "Hz_" + names[int(shape.signal)];
}

Bytes encodeOgg(const FixtureShape &shape, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    __lsan_disable();
    const int setup = vorbis_encode_init_vbr(&vi, shape.channels, shape.rate, quality);
    __lsan_enable();
    if (setup != 0) {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", describe(shape).c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    Bytes out;
    ogg_packet header, comments, books;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &books);
    ogg_stream_packetin(&os, &header);
    ogg_page page;
    // The identification header alone on the first page, as every Vorbis file has it.
    while (ogg_stream_flush(&os, &page)) appendPage(out, page);
    ogg_stream_packetin(&os, &comments);
    // The comment and setup headers may share pages, but the flush after them makes the audio
    // start on a fresh page, as the Vorbis mapping requires.
    ogg_stream_packetin(&os, &books);
    while (ogg_stream_flush(&os, &page)) appendPage(out, page);

    // The fixed seed makes repeated calls with the same shape encode the same samples.
    std::mt19937 noise(7);
    const long frames = long(shape.seconds * shape.rate);
    const long chunk = 1024;
    for (long done = 0;;) {
        // Reaches zero once all frames are written. 11025 frames go in as ten chunks of 1024 and
        // one of 785, and the pass after that ends the stream.
        const long n = std::min(chunk, frames - done);
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < shape.channels; ++c)
                    buffer[c][i] = signalSample(shape.signal, c, done + i, shape.rate, noise);
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            // Writing zero samples tells the encoder that the input is over; it then releases its
            // remaining blocks and marks the last packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        }
        // One chunk may complete no block or several, so blocks are drained until none is ready,
        // and the packets of each before the next block is taken.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) appendPage(out, page);
            }
        }
        if (n <= 0) {
            while (ogg_stream_flush(&os, &page)) appendPage(out, page);
            break;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    // The DSP state refers to vi, so it is cleared before vi is.
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Decoded referenceDecode(const Bytes &ogg) {
    Decoded out;
    ogg_sync_state oy;
    loadWhole(oy, ogg);

    ogg_stream_state os;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    bool streamStarted = false, decoding = false, ended = false;
    int headers = 0;
    ogg_page page;
    int result;
    while (!ended && (result = ogg_sync_pageout(&oy, &page)) != 0) {
        if (result < 0) continue; // bytes skipped: no page was taken
        if (!streamStarted) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            streamStarted = true;
        }
        if (ogg_stream_pagein(&os, &page) != 0) continue; // another logical stream
        ogg_packet packet;
        while ((result = ogg_stream_packetout(&os, &packet)) != 0) {
            if (result < 0) continue; // a gap: the packets after it still come
            if (headers < 3) {
                // A rejected header ends the decode with no PCM; decoding is still false then, so
                // the cleanup leaves the block and DSP state alone.
                if (vorbis_synthesis_headerin(&vi, &vc, &packet) != 0) goto done;
                if (++headers == 3) {
                    // Synthesis can be set up only after the third header, since the codebooks and
                    // modes it needs arrive there.
                    vorbis_synthesis_init(&vd, &vi);
                    vorbis_block_init(&vd, &vb);
                    decoding = true;
                }
                continue;
            }
            // A packet that fails to decode is not handed on, and the loop goes on with the next
            // one.
            if (vorbis_synthesis(&vb, &packet) == 0) vorbis_synthesis_blockin(&vd, &vb);
            float **pcm;
            int n;
            while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < vi.channels; ++c) {
                        // The unsigned cast keeps the two's complement bits for the byte split: -2
                        // becomes 0xFFFE and is stored as FE, FF.
                        const uint16_t v = uint16_t(referenceSample(pcm[c][i], out));
                        out.pcm.push_back(uint8_t(v & 0xFF));
                        out.pcm.push_back(uint8_t(v >> 8));
                    }
                // Marks the samples as consumed; without it the same ones would be offered again
                // and the loop would not end.
                vorbis_synthesis_read(&vd, n);
            }
        }
        // Only pages accepted by the stream get here, so another stream's end flag does not stop
        // the decode.
        ended = ogg_page_eos(&page) != 0;
    }
done:
    // Copied out before vorbis_info_clear, which zeroes the structure.
    out.channels = vi.channels;
    out.rate = vi.rate;
    if (decoding) {
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
    }
    if (streamStarted) ogg_stream_clear(&os);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ogg_sync_clear(&oy);
    return out;
}

std::vector<size_t> pageOffsets(const Bytes &ogg) {
    std::vector<size_t> offsets;
    size_t at = 0;
    // The size test comes first so that the four-byte compare and the segment count at byte 26
    // stay inside the data.
    while (at + 27 <= ogg.size() && memcmp(&ogg[at], "OggS", 4) == 0) {
        const size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
        // Two lacing values of 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
        const size_t next = at + 27 + segments + body;
        if (next > ogg.size()) break;
        offsets.push_back(at);
        at = next;
    }
    // The result therefore has one more entry than there are whole pages, and is just {0} for
    // empty input.
    offsets.push_back(at);
    return offsets;
}

std::vector<Bytes> packetsOf(const Bytes &ogg) {
    std::vector<Bytes> packets;
    ogg_sync_state oy;
    loadWhole(oy, ogg);
    ogg_stream_state os;
    bool started = false;
    ogg_page page;
    int result;
    while ((result = ogg_sync_pageout(&oy, &page)) != 0) {
        if (result < 0) continue;
        if (!started) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            started = true;
        }
        if (ogg_stream_pagein(&os, &page) != 0) continue;
        ogg_packet packet;
        // A negative result marks a gap and is passed over; only 0 means that the page has no
        // further complete packet.
        while ((result = ogg_stream_packetout(&os, &packet)) != 0)
            if (result > 0) packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    if (started) ogg_stream_clear(&os);
    ogg_sync_clear(&oy);
    return packets;
}

Bytes oggOfPackets(const std::vector<Bytes> &packets, int serial) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    Bytes out;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        // libogg's field is not const, but ogg_stream_packetin copies the bytes and leaves the
        // caller's packet unchanged.
        packet.packet = const_cast<unsigned char *>(packets[i].data());
        packet.bytes = long(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        packet.granulepos = 0;
        packet.packetno = ogg_int64_t(i);
        ogg_stream_packetin(&os, &packet);
        // Flushing after each packet keeps two packets from sharing a page. The loop covers
        // packets over 65024 bytes, which need more than the 255 lacing values one page can hold.
        ogg_page page;
        while (ogg_stream_flush(&os, &page)) appendPage(out, page);
    }
    ogg_stream_clear(&os);
    return out;
}

std::vector<StreamPacket> vorbisPacketsOf(const Bytes &ogg) {
    std::vector<StreamPacket> packets;
    ogg_sync_state oy;
    loadWhole(oy, ogg);
    ogg_stream_state os;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&oy, &page) != 0) {
        if (!started) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            started = true;
        }
        if (ogg_stream_pagein(&os, &page) != 0) continue;
        ogg_packet packet;
        while (ogg_stream_packetout(&os, &packet) == 1) {
            StreamPacket out;
            out.data.assign(packet.packet, packet.packet + packet.bytes);
            out.pageGranule = packet.granulepos;
            if (packets.size() < 3) {
                // Fills vi, from which vorbis_packet_blocksize later looks up an audio packet's
                // mode.
                vorbis_synthesis_headerin(&vi, &vc, &packet);
            } else {
                out.blockSize = vorbis_packet_blocksize(&vi, &packet);
                // A packet's samples end halfway through its own window's overlap with the last.
                const StreamPacket &last = packets.back();
                // The first audio packet follows a header of block size 0 and stays at 0, as it
                // yields no samples. After that, a block of 256 followed by one of 2048 adds 64 +
                // 512 = 576.
                if (last.blockSize > 0)
                    out.countedGranule = last.countedGranule + last.blockSize / 4 + out.blockSize / 4;
            }
            packets.push_back(std::move(out));
        }
    }
    if (started) ogg_stream_clear(&os);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ogg_sync_clear(&oy);
    return packets;
}

// granules needs an entry for each packet laid out, and maxSegments must lie between 1 and 255:
// the count is stored in one byte, and zero would never advance the loop.
Bytes paginate(const std::vector<Bytes> &packets, const std::vector<int64_t> &granules,
               const std::vector<PageRun> &runs, int serial) {
    Bytes out;
    uint32_t sequence = 0;
    size_t next = 0;
    for (const PageRun &run : runs) {
        // The run's lacing values, each with the packet it belongs to and whether it ends it.
        struct Lace {
            uint8_t value;
            size_t packet;
            bool ends;
        };
        std::vector<Lace> laces;
        const size_t end = std::min(packets.size(), next + run.packets);
        for (size_t i = next; i < end; ++i) {
            size_t left = packets[i].size();
            // A value below 255 ends a packet, so 600 bytes give 255, 255, 90, while 510 give 255,
            // 255, 0 and an empty packet gives a single 0.
            for (; left >= 255; left -= 255) laces.push_back({255, i, false});
            laces.push_back({uint8_t(left), i, true});
        }
        size_t offset = 0; // into the packet that the page's first lacing value belongs to
        for (size_t first = 0; first < laces.size();) {
            const size_t count = std::min(laces.size() - first, size_t(run.maxSegments));
            Bytes header(27 + count, 0);
            memcpy(header.data(), "OggS", 4);
            const bool continued = first > 0 && !laces[first - 1].ends;
            // Bit 1 marks a page that continues a packet, 2 the first page and 4 the last. The
            // last is flagged only when the runs reach the final packet.
            header[5] = uint8_t((continued ? 1 : 0) | (sequence == 0 ? 2 : 0) |
                                (end == packets.size() && first + count == laces.size() ? 4 : 0));
            int64_t granule = -1;
            Bytes body;
            for (size_t k = first; k < first + count; ++k) {
                const Bytes &data = packets[laces[k].packet];
                body.insert(body.end(), data.begin() + long(offset), data.begin() + long(offset + laces[k].value));
                // Carries over to the next page when a packet is split: with two segments per
                // page, 600 bytes leave offset at 510 and granule at -1, and the next page takes
                // the other 90.
                offset += laces[k].value;
                header[27 + k - first] = laces[k].value;
                if (laces[k].ends) {
                    granule = granules[laces[k].packet];
                    offset = 0;
                }
            }
            for (int b = 0; b < 8; ++b) header[6 + b] = uint8_t(uint64_t(granule) >> (8 * b));
            for (int b = 0; b < 4; ++b) header[14 + b] = uint8_t(uint32_t(serial) >> (8 * b));
            for (int b = 0; b < 4; ++b) header[18 + b] = uint8_t(sequence >> (8 * b));
            header[26] = uint8_t(count);
            ogg_page page{header.data(), long(header.size()), body.data(), long(body.size())};
            // The checksum covers the whole page, so it is set once the other header fields and
            // the body are in place; it is written into header through the page's pointer.
            ogg_page_checksum_set(&page);
            appendPage(out, page);
            ++sequence;
            first += count;
        }
        next = end;
    }
    return out;
}

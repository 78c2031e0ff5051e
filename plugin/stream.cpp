// Decoding of one stream: libogg's framing and libvorbis's synthesis driven in a fixed order,
// the samples converted to 16-bit PCM and handed out in whatever byte counts are asked for.
#include "plugin/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugin/exports.h"
#include "plugin/pcm.h"

namespace {

// How far an open has got, so that a failure releases exactly what was set up.
enum class OpenStage { carry, fileAndSync, headers };

// The codec state, released once: at the end of the stream, or by a close before it.
void endStream(StreamSlot &slot) {
    ogg_stream_clear(&slot.oggStream);
    vorbis_block_clear(&slot.vorbisBlock);
    vorbis_dsp_clear(&slot.dspState);
    vorbis_comment_clear(&slot.vorbisComment);
    vorbis_info_clear(&slot.vorbisInfo);
    slot.state = SlotState::ended;
}

bool decoding(const StreamSlot &slot) {
    return slot.state == SlotState::decoding || slot.state == SlotState::samplesWaiting;
}

// One read of bufferSize bytes from the file into oggSync. Returns the count read: 0 at the
// end of the data, negative when the read failed. A failed read is never reported to oggSync,
// and neither is a count larger than what was asked for.
int32_t refill(StreamSlot &slot) {
    char *area = ogg_sync_buffer(&slot.oggSync, pluginState.bufferSize);
    if (area == nullptr) return -1;
    const int32_t got = pluginState.fileFunctions.read(slot.file, area, pluginState.bufferSize);
    if (got < 0 || got > pluginState.bufferSize) return -1;
    ogg_sync_wrote(&slot.oggSync, got);
    return got;
}

int32_t failOpen(StreamSlot &slot, OpenStage stage) {
    if (stage >= OpenStage::headers) {
        ogg_stream_clear(&slot.oggStream);
        vorbis_comment_clear(&slot.vorbisComment);
        vorbis_info_clear(&slot.vorbisInfo);
    }
    if (stage >= OpenStage::fileAndSync) ogg_sync_clear(&slot.oggSync);
    free(slot.carryBuffer);
    slot.carryBuffer = nullptr;
    if (stage >= OpenStage::fileAndSync) pluginState.fileFunctions.close(slot.file);
    slot.file = -1;
    return -1;
}

// The second and third header packets. Every header packet must be accepted, since a stream
// whose headers libvorbis refuses cannot be decoded. Ends, like every open, with one more read
// into oggSync after the third header.
bool readLaterHeaders(StreamSlot &slot) {
    int32_t headers = 0;
    while (headers < 2) {
        while (headers < 2) {
            const int pageResult = ogg_sync_pageout(&slot.oggSync, &slot.oggPage);
            if (pageResult == 0) break;
            if (pageResult < 0) continue; // bytes skipped before a page
            ogg_stream_pagein(&slot.oggStream, &slot.oggPage);
            while (headers < 2) {
                const int packetResult = ogg_stream_packetout(&slot.oggStream, &slot.oggPacket);
                if (packetResult == 0) break;
                if (packetResult < 0) return false;
                if (vorbis_synthesis_headerin(&slot.vorbisInfo, &slot.vorbisComment, &slot.oggPacket) < 0) return false;
                ++headers;
            }
        }
        const int32_t got = refill(slot);
        if (got < 0 || (got == 0 && headers < 2)) return false;
    }
    return true;
}

} // namespace

void makeFreeSlot(StreamSlot &slot) {
    memset(&slot, 0, sizeof slot);
    slot.file = -1;
    slot.state = SlotState::free;
}

bool holdsStream(const StreamSlot &slot) {
    return slot.state != SlotState::free;
}

int32_t openStream(StreamSlot &slot, const char *name) {
    if (!pluginState.initialised || holdsStream(slot)) return -1;

    // The carry: the rest of a block, when a read ends inside a frame.
    slot.carryBuffer = static_cast<int16_t *>(malloc(size_t(pluginState.bufferSize) * sizeof(int16_t)));
    slot.carryOffset = 0;
    slot.carryCount = 0;
    slot.file = -1;
    if (slot.carryBuffer == nullptr) return failOpen(slot, OpenStage::carry);

    const int32_t file = pluginState.fileFunctions.open(name, 0);
    if (file < 0) return failOpen(slot, OpenStage::carry);
    slot.file = file;

    // The first page must be complete after the first read: the file starts with it.
    ogg_sync_init(&slot.oggSync);
    if (refill(slot) < 0) return failOpen(slot, OpenStage::fileAndSync);
    if (ogg_sync_pageout(&slot.oggSync, &slot.oggPage) != 1) return failOpen(slot, OpenStage::fileAndSync);

    ogg_stream_init(&slot.oggStream, ogg_page_serialno(&slot.oggPage));
    vorbis_info_init(&slot.vorbisInfo);
    vorbis_comment_init(&slot.vorbisComment);
    // Here a file that is not Ogg Vorbis is refused.
    if (ogg_stream_pagein(&slot.oggStream, &slot.oggPage) < 0 ||
        ogg_stream_packetout(&slot.oggStream, &slot.oggPacket) != 1 ||
        vorbis_synthesis_headerin(&slot.vorbisInfo, &slot.vorbisComment, &slot.oggPacket) < 0)
        return failOpen(slot, OpenStage::headers);

    if (!readLaterHeaders(slot)) return failOpen(slot, OpenStage::headers);

    slot.channels = slot.vorbisInfo.channels;
    slot.rate = int32_t(slot.vorbisInfo.rate);
    slot.blockSamples = pluginState.bufferSize / slot.channels;
    // With more channels than the buffers hold samples, not one frame would fit.
    if (slot.blockSamples == 0) return failOpen(slot, OpenStage::headers);
    // A failing init clears the dsp state itself.
    if (vorbis_synthesis_init(&slot.dspState, &slot.vorbisInfo) != 0) return failOpen(slot, OpenStage::headers);
    vorbis_block_init(&slot.dspState, &slot.vorbisBlock);

    slot.state = SlotState::decoding;
    return 0;
}

bool readDecodes(const StreamSlot &slot, int32_t count) {
    // As readStream below: a carry longer than the read returns before any decoding.
    return count > 0 && decoding(slot) && slot.carryCount <= count;
}

int32_t readStream(StreamSlot &slot, void *destination, int32_t count) {
    if (count <= 0 || !decoding(slot)) return 0;

    ReadTarget target{static_cast<uint8_t *>(destination), count, 0};
    takeCarry(target, slot.carryBuffer, slot.carryOffset, slot.carryCount);
    if (slot.carryCount > 0) return target.delivered;

    // Even a read that the carry filled exactly goes on: it decodes until samples wait for the
    // next read, or finds the end of the stream.
    enum class Step { page, packet, samples, more, end };
    Step step = slot.state == SlotState::samplesWaiting ? Step::samples : Step::page;
    for (;;) {
        switch (step) {
        case Step::page: {
            const int pageResult = ogg_sync_pageout(&slot.oggSync, &slot.oggPage);
            if (pageResult == 0) {
                step = Step::more;
                break;
            }
            // Bytes skipped before a page: whole pages may still follow in oggSync, also when
            // the file has no more to give.
            if (pageResult < 0) break;
            // A page of another logical stream is passed over, its end flag with it: only the
            // end of our own stream ends the decoding.
            if (ogg_stream_pagein(&slot.oggStream, &slot.oggPage) < 0) break;
            step = Step::packet;
            break;
        }

        case Step::packet: {
            const int packetResult = ogg_stream_packetout(&slot.oggStream, &slot.oggPacket);
            // A gap in the page sequence: the packets after it are taken still, the last page's
            // too.
            if (packetResult < 0) break;
            if (packetResult == 0) {
                step = ogg_page_eos(&slot.oggPage) ? Step::end : Step::page;
                break;
            }
            // A packet that synthesis refuses is dropped.
            if (vorbis_synthesis(&slot.vorbisBlock, &slot.oggPacket) == 0)
                vorbis_synthesis_blockin(&slot.dspState, &slot.vorbisBlock);
            step = Step::samples;
            break;
        }

        case Step::samples: {
            slot.state = SlotState::decoding;
            float **pcm;
            int available;
            while ((available = vorbis_synthesis_pcmout(&slot.dspState, &pcm)) > 0) {
                const int32_t samples = std::min<int32_t>(available, slot.blockSamples);
                // Whole frames straight into the read; when it wants part of a frame, the
                // rest of the block goes to the carry.
                const Placed placed = convertIntoRead(target, pluginState.blockConversion, pcm, slot.channels, samples,
                                                      slot.carryBuffer, slot.carryOffset, slot.carryCount);
                // Consumed, whether their bytes went to the read or to the carry.
                vorbis_synthesis_read(&slot.dspState, placed.samples);
                if (placed.full) {
                    slot.state = SlotState::samplesWaiting;
                    return target.delivered;
                }
            }
            step = Step::packet;
            break;
        }

        case Step::more:
            // A failed read ends the stream as the end of the data does.
            step = refill(slot) <= 0 ? Step::end : Step::page;
            break;

        case Step::end: endStream(slot); return target.delivered;
        }
    }
}

int32_t closeStream(StreamSlot &slot) {
    if (!holdsStream(slot)) return -1;
    if (decoding(slot)) endStream(slot);
    ogg_sync_clear(&slot.oggSync);
    free(slot.carryBuffer);
    slot.carryBuffer = nullptr;
    pluginState.fileFunctions.close(slot.file);
    slot.file = -1;
    slot.state = SlotState::free;
    return 0;
}

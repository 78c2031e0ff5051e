// One decoding stream: the slot record with all of libogg's and libvorbis's state inside it,
// and the three operations behind Open, Read, Close and Finalize.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>

// A slot's lifecycle. An open stream is decoding, or holds samples that libvorbis already
// synthesised and the next read takes before any new packet. An ended one has released its
// codec state; its sync state, carry and file stay until the close.
enum class SlotState : int32_t { free, decoding, samplesWaiting, ended };

struct StreamSlot {
    ogg_stream_state oggStream;
    ogg_packet oggPacket;
    ogg_page oggPage;
    vorbis_dsp_state dspState;
    vorbis_block vorbisBlock;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment; // filled, never examined
    ogg_sync_state oggSync;
    int32_t blockSamples; // bufferSize / channels: samples per channel in one conversion step
    int16_t *carryBuffer; // bufferSize samples: converted bytes not yet delivered
    int32_t carryOffset;
    int32_t carryCount;
    int32_t file; // from the open file function; -1 while the slot is free
    SlotState state;
    int32_t channels;
    int32_t rate;
};

// Makes a slot free.
void makeFreeSlot(StreamSlot &slot);
// Whether a stream is open in the slot, decoding or ended.
bool holdsStream(const StreamSlot &slot);

// 0 when the stream is open in the slot; -1 with the slot free again.
int32_t openStream(StreamSlot &slot, const char *name);
// Bytes stored, 0 to count; fewer than count only when the stream ended during this read.
int32_t readStream(StreamSlot &slot, void *destination, int32_t count);
// Whether a read of count bytes reaches libvorbis: not when the carry alone serves it (or the
// stream is not open, or has ended).
bool readDecodes(const StreamSlot &slot, int32_t count);
// 0, or -1 when the slot holds no open stream.
int32_t closeStream(StreamSlot &slot);

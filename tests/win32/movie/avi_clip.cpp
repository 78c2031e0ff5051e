/*
 * Builds AVI and WAVE files in memory, byte by byte, so that tests need no media files on disk.
 * One writer appends everything to a single string; opening a chunk leaves a zero size, and
 * closing it fills in the real one, so chunks must be closed innermost first. The AVI path writes
 * the headers, then each frame with its share of sound while noting their offsets, and last the
 * index from those notes. Sizes given in the headers are computed up front and must agree with the
 * data written later.
 */
#include "avi_clip.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kSoundRate = 22050;

// Appends little-endian numbers whatever the machine's byte order, as RIFF wants them.
class Writer {
  public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
    }
    void u16(uint16_t v) {
        bytes.push_back(char(v & 0xFF));
        bytes.push_back(char(v >> 8));
    }
    void fourcc(const char *code) { bytes.append(code, 4); }
    void raw(const std::string &data) { bytes += data; }
    // Opens a chunk or list; returns the offset of its size field.
    size_t open(const char *code) {
        fourcc(code);
        const size_t at = bytes.size();
        u32(0);
        return at;
    }
    void close(size_t sizeAt) {
        if (bytes.size() % 2) bytes.push_back(0);
        // The 4 taken off is the size field itself. The size runs to the current end of the
        // buffer, so anything appended before the close counts as inside the chunk.
        const uint32_t size = uint32_t(bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i) bytes[sizeAt + i] = char((size >> (8 * i)) & 0xFF);
    }
    size_t size() const { return bytes.size(); }

    std::string bytes;
};

std::string frameBytes(const AviClip &clip, const FramePainter &paint, int frame) {
    // Rows are rounded up to four bytes: a width of 64 gives 192 as it is, a width of 30 gives 90
    // and so 92. The zero fill of rows supplies the padding.
    const int stride = (clip.width * 3 + 3) & ~3;
    std::string rows(size_t(stride) * clip.height, '\0');
    for (int y = 0; y < clip.height; ++y) {
        // Bottom-up: the file's first row is the picture's last.
        char *row = &rows[size_t(clip.height - 1 - y) * stride];
        for (int x = 0; x < clip.width; ++x) {
            const Rgb c = paint(frame, x, y);
            // 24-bit DIB pixels are stored blue, green, red.
            row[3 * x] = char(c.b);
            row[3 * x + 1] = char(c.g);
            row[3 * x + 2] = char(c.r);
        }
    }
    return rows;
}

// The sound's format record: 16-bit PCM, mono, at kSoundRate.
void writeSoundFormat(Writer &w) {
    w.u16(1); // PCM
    w.u16(1); // mono
    w.u32(kSoundRate);
    // Bytes per second, 44100; then the bytes of one sample and the bits of one sample.
    w.u32(kSoundRate * 2);
    w.u16(2);
    w.u16(16);
}

// The code is only pointed to, which suits the string literals stored here.
struct IndexEntry {
    const char *code;
    uint32_t offset;
    uint32_t size;
};

} // namespace

std::string makeAviClip(const AviClip &clip, const FramePainter &paint) {
    // The same rounding as in frameBytes, and the two must stay alike: the headers and the index
    // announce this size. 64 × 48 gives 192 * 48 = 9216.
    const uint32_t frameSize = uint32_t(((clip.width * 3 + 3) & ~3) * clip.height);
    // At 10 frames per second this is 2205 samples, or 4410 bytes. The division drops a remainder:
    // 12 frames per second gives 1837, not 1837.5. The rate must not be zero.
    const uint32_t samplesPerFrame = uint32_t(kSoundRate / clip.framesPerSecond);
    const uint32_t soundChunk = samplesPerFrame * 2;
    const uint32_t streams = clip.sound ? 2 : 1;

    Writer w;
    const size_t riff = w.open("RIFF");
    w.fourcc("AVI ");

    const size_t hdrl = w.open("LIST");
    w.fourcc("hdrl");
    const size_t avih = w.open("avih");
    w.u32(uint32_t(1000000 / clip.framesPerSecond));
    w.u32((frameSize + (clip.sound ? soundChunk : 0)) * uint32_t(clip.framesPerSecond));
    w.u32(0);
    w.u32(0x10); // has an index
    w.u32(uint32_t(clip.frames));
    w.u32(0);
    w.u32(streams);
    w.u32(frameSize);
    w.u32(uint32_t(clip.width));
    w.u32(uint32_t(clip.height));
    for (int i = 0; i < 4; ++i) w.u32(0);
    w.close(avih);

    const size_t videoList = w.open("LIST");
    w.fourcc("strl");
    const size_t videoHeader = w.open("strh");
    w.fourcc("vids");
    w.fourcc("DIB ");
    w.u32(0);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    // Scale 1 and the rate after it: rate divided by scale is frames per second, so the length
    // below counts frames.
    w.u32(1);
    w.u32(uint32_t(clip.framesPerSecond));
    w.u32(0);
    w.u32(uint32_t(clip.frames));
    w.u32(frameSize);
    w.u32(0xFFFFFFFF);
    w.u32(0);
    w.u16(0);
    w.u16(0);
    w.u16(uint16_t(clip.width));
    w.u16(uint16_t(clip.height));
    w.close(videoHeader);
    const size_t videoFormat = w.open("strf");
    w.u32(40);
    w.u32(uint32_t(clip.width));
    w.u32(uint32_t(clip.height)); // positive: bottom-up
    w.u16(1);
    w.u16(24);
    w.u32(0); // BI_RGB
    w.u32(frameSize);
    for (int i = 0; i < 4; ++i) w.u32(0);
    w.close(videoFormat);
    w.close(videoList);

    if (clip.sound) {
        const size_t soundList = w.open("LIST");
        w.fourcc("strl");
        const size_t soundHeader = w.open("strh");
        w.fourcc("auds");
        w.u32(0);
        w.u32(0);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        w.u32(1);
        w.u32(kSoundRate);
        w.u32(0);
        // The sound stream's rate is in samples per second, so its length counts samples, not
        // frames.
        w.u32(samplesPerFrame * uint32_t(clip.frames));
        w.u32(soundChunk);
        w.u32(0xFFFFFFFF);
        w.u32(2);
        for (int i = 0; i < 4; ++i) w.u16(0);
        w.close(soundHeader);
        const size_t soundFormat = w.open("strf");
        writeSoundFormat(w);
        w.u16(0); // no extra bytes
        w.close(soundFormat);
        w.close(soundList);
    }
    w.close(hdrl);

    std::vector<IndexEntry> index;
    const size_t movi = w.open("LIST");
    // Index offsets count from the 'movi' code, not from the start of the file, so the first chunk
    // lies at 4.
    const size_t moviCode = w.size();
    w.fourcc("movi");
    for (int frame = 0; frame < clip.frames; ++frame) {
        // Noted before the chunk is opened, so the offset is that of its code. With headersOnly
        // the chunk and its entry stay, with size 0.
        index.push_back({"00db", uint32_t(w.size() - moviCode), clip.headersOnly ? 0 : frameSize});
        const size_t chunk = w.open("00db");
        if (!clip.headersOnly) w.raw(frameBytes(clip, paint, frame));
        w.close(chunk);
        if (clip.sound) {
            index.push_back({"01wb", uint32_t(w.size() - moviCode), soundChunk});
            const size_t sound = w.open("01wb");
            w.raw(std::string(soundChunk, '\0'));
            w.close(sound);
        }
    }
    w.close(movi);

    const size_t idx1 = w.open("idx1");
    for (const IndexEntry &entry : index) {
        w.fourcc(entry.code);
        w.u32(0x10); // key frame
        w.u32(entry.offset);
        w.u32(entry.size);
    }
    w.close(idx1);
    w.close(riff);
    return w.bytes;
}

FramePainter quadrantPainter(const AviClip &clip, const Quadrants &body, const Quadrants &last) {
    const int width = clip.width, height = clip.height, lastFrame = clip.frames - 1;
    // Captures copies, so the painter may outlive the clip and the quadrants it was made from.
    return [=](int frame, int x, int y) {
        const Quadrants &q = frame == lastFrame ? last : body;
        // With an odd size the middle column or row goes right or down: of width 5, columns 2 to 4
        // are right.
        const bool right = x >= width / 2, bottom = y >= height / 2;
        if (!bottom) return right ? q.topRight : q.topLeft;
        return right ? q.bottomRight : q.bottomLeft;
    };
}

std::string makeWaveFile(int milliseconds) {
    // 1500 ms gives 33075 samples. The product is taken in 32 bits, which holds up to about 194
    // seconds.
    const uint32_t samples = uint32_t(kSoundRate) * uint32_t(milliseconds) / 1000;
    Writer w;
    const size_t riff = w.open("RIFF");
    w.fourcc("WAVE");
    const size_t format = w.open("fmt ");
    writeSoundFormat(w);
    w.close(format);
    const size_t data = w.open("data");
    w.raw(std::string(samples * 2, '\0'));
    w.close(data);
    w.close(riff);
    return w.bytes;
}

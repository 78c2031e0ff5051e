// Makes the demo game's pictures, music and movie, so that none of them is kept as a binary:
//   demo_assets OUTPUT_FOLDER
// writes TITLE.BMP and SCENE.BMP (800 x 600, 24-bit), MUSIC.OGG (8 s of stereo music at
// 44.1 kHz) and MOVIE.AVI (an uncompressed 160 x 120 clip of 3 s at 10 frames a second).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kPi = 3.14159265358979323846;

// Writes the low byte first by shifting, so the result does not depend on the machine's byte
// order; bits above the low 16 are dropped.
void put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, which with put16 gives little-endian order: 40 becomes the bytes 28 00 00 00 in
// hex.
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four; shorter
// names are padded with a space by the caller, as in "AVI ".
void putTag(Bytes &b, const char *tag) {
    b.insert(b.end(), tag, tag + 4);
}
// Overwrites four bytes already in the buffer and never grows it, so at + 4 must not pass its end.
// writeMovie uses it to fill in sizes that it knows only once the content is there.
void set32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

bool writeFile(const std::string &path, const Bytes &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; its result counts too, since
    // buffered bytes may fail to reach the disk only then.
    return fclose(f) == 0 && ok;
}

// A picture as rows of BGR pixels, top row first.
struct Picture {
    int width, height;
    // Holds width * height * 3 bytes without row padding; bmpFile adds the padding when it writes.
    Bytes bgr;
};

Picture makePicture(int width, int height) {
    // The cast makes the whole product size_t arithmetic. The bytes start at 0, a black picture.
    return Picture{width, height, Bytes(size_t(width) * height * 3)};
}

void setPixel(Picture &p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Points outside the picture are ignored, so callers may draw past an edge.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t *px = &p.bgr[(size_t(y) * p.width + x) * 3];
    px[0] = b;
    px[1] = g;
    px[2] = r;
}

Bytes bmpFile(const Picture &p) {
    // BMP rows take a multiple of four bytes: a width of 800 gives 2400 as it is, a width of 5
    // gives 15, rounded up to 16.
    const uint32_t row = uint32_t(p.width * 3 + 3) & ~3u;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    // The pixels start after 54 bytes, a 14-byte file header and a 40-byte info header; an 800 x
    // 600 picture makes 1440054 bytes in all.
    put32(b, 54 + row * p.height);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(p.width));
    put32(b, uint32_t(p.height)); // bottom-up
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, row * p.height);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // A positive height in the header promises the bottom row first, while Picture keeps the top
    // row first, hence the walk backwards.
    for (int y = p.height - 1; y >= 0; --y) {
        const uint8_t *src = &p.bgr[size_t(y) * p.width * 3];
        b.insert(b.end(), src, src + p.width * 3);
        // Appends the 0 to 3 zero bytes that fill the row up.
        b.resize(b.size() + (row - p.width * 3));
    }
    return b;
}

// Night sky with a moon and hills for the title; a room with a window for the scene.
Picture titlePicture() {
    Picture p = makePicture(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // The y of the hills' outline, from two waves of different length. It stays within 65
            // of 430; at x = 0 it is 430 + int(21.03) = 451.
            const int hill = 430 + int(40 * std::sin(x / 90.0) + 25 * std::sin(x / 37.0 + 1));
            if (y > hill) {
                setPixel(p, x, y, 20, uint8_t(60 + (y - hill) / 4), 30);
            } else {
                // The sky brightens downwards: at y = 300 shade is 20 + 40 = 60, giving the colour
                // 30, 30, 120.
                const uint8_t shade = uint8_t(20 + y * 80 / 600);
                setPixel(p, x, y, uint8_t(shade / 2), uint8_t(shade / 2), uint8_t(60 + shade));
            }
            const int dx = x - 620, dy = y - 130;
            // Must follow the sky, which it paints over. Comparing squares gives a disc of radius
            // 55 without a square root.
            if (dx * dx + dy * dy < 55 * 55) setPixel(p, x, y, 240, 230, 170);
        }
    for (int i = 0; i < 120; ++i) {
        // Fixed arithmetic instead of random numbers puts the stars in the same places on every
        // run: i = 1 gives 7950 % 800 = 750 and 3744 % 380 = 324.
        const int x = (i * 7919 + i * i * 31) % 800, y = (i * i * 173 + i * 3571) % 380;
        setPixel(p, x, y, 255, 255, 255);
    }
    return p;
}

Picture scenePicture() {
    Picture p = makePicture(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (y > 420) setPixel(p, x, y, 110, 70, 40);                                   // floor
            else setPixel(p, x, y, 200, 180, uint8_t(140 + (x % 40 < 2) * 30));            // papered wall
            if (x > 480 && x < 700 && y > 80 && y < 300) setPixel(p, x, y, 120, 180, 240); // window
            // The bars cross at the middle of the window, whose pixels run from 481 to 699 and
            // from 81 to 299. Drawn last, or the window would cover them.
            if ((x == 590 || y == 190) && x > 480 && x < 700 && y > 80 && y < 300) setPixel(p, x, y, 90, 60, 30);
        }
    return p;
}

// A short tune: two voices of decaying sine tones.
bool writeMusic(const std::string &path) {
    const int rate = 44100, seconds = 8;
    const double melody[] = {523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25, 392.00};
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, rate, 0.3f) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "demo theme");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 643);
    Bytes out;
    // Moves finished Ogg pages to out. Without force a page comes only when enough has gathered;
    // with force the waiting packets go out in a part-filled page. The page points into the
    // stream's own memory, so it is copied before the next call.
    auto flush = [&](bool force) {
        ogg_page page;
        while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, headerComment, headerCode;
    // A decoder needs these three packets first and in this order. The forced flush after them
    // makes the sound start on a page of its own.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    flush(true);

    // 352800 samples per channel make 86 full chunks, one of 544 and then the empty round.
    const int total = rate * seconds, chunk = 4096;
    for (int done = 0;; done += chunk) {
        // The last round writes 0 samples, which ends the stream.
        const int n = done >= total ? 0 : done + chunk <= total ? chunk : total - done;
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i) {
                const double t = double(done + i) / rate;
                const int note = int(t) % 8;
                const double within = t - std::floor(t);
                // Restarts at every whole second, when the next note begins: the lead falls from
                // full strength to about 0.05 of it.
                const double envelope = std::exp(-3.0 * within);
                const double lead = std::sin(2 * kPi * melody[note] * t) * envelope;
                // Plays the note four places on, two octaves lower, at a steady level without the
                // envelope: under the first note it is 659.25 / 4, about 165 Hz.
                const double bass = std::sin(2 * kPi * melody[(note + 4) % 8] / 4 * t) * 0.6;
                // The weights keep the sum below full scale, at most 0.47 on the left and 0.43 on
                // the right, so nothing clips.
                buffer[0][i] = float(0.35 * lead + 0.2 * bass);
                buffer[1][i] = float(0.25 * lead + 0.3 * bass);
            }
        }
        vorbis_analysis_wrote(&dsp, n);
        // One write may complete no block or several, so blocks and then packets are drained until
        // none is left.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                flush(false);
            }
        }
        // Leaves only after the drain above, which has collected the packets that the end of the
        // stream released.
        if (n == 0) break;
    }
    flush(true);
    ogg_stream_clear(&stream);
    // The block goes before the dsp state it belongs to, and info last, because the dsp state
    // refers to it.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return writeFile(path, out);
}

// An uncompressed AVI: a ball bouncing over a gradient.
bool writeMovie(const std::string &path) {
    const int w = 160, h = 120, frames = 30, fps = 10;
    // A row takes 480 bytes, already a multiple of four, so the frames need no padding.
    const uint32_t frameBytes = uint32_t(w * h * 3);
    Bytes b;
    putTag(b, "RIFF");
    // A placeholder at offset 4, filled in when the whole file is built.
    put32(b, 0);
    putTag(b, "AVI ");
    putTag(b, "LIST");
    const size_t hdrlSize = b.size();
    put32(b, 0);
    putTag(b, "hdrl");
    putTag(b, "avih");
    // The 14 values of four bytes that follow; adding or removing one means changing this size.
    put32(b, 56);
    put32(b, 1000000 / fps);
    put32(b, frameBytes * fps);
    put32(b, 0);
    put32(b, 0x10);
    put32(b, frames);
    put32(b, 0);
    put32(b, 1);
    put32(b, frameBytes);
    put32(b, w);
    put32(b, h);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    putTag(b, "LIST");
    // The strl tag, then strh and strf, each with 8 bytes of tag and size before its 56 or 40
    // bytes: 116.
    put32(b, 4 + 8 + 56 + 8 + 40);
    putTag(b, "strl");
    putTag(b, "strh");
    put32(b, 56);
    putTag(b, "vids");
    putTag(b, "DIB ");
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 1);
    put32(b, fps);
    put32(b, 0);
    put32(b, frames);
    put32(b, frameBytes);
    put32(b, 0xFFFFFFFF);
    put32(b, 0);
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    putTag(b, "strf");
    put32(b, 40);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, frameBytes);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    // A chunk's size leaves out its tag and the size field itself, hence the 4; here it comes to
    // 192.
    set32(b, hdrlSize, uint32_t(b.size() - hdrlSize - 4));

    putTag(b, "LIST");
    const size_t moviSize = b.size();
    put32(b, 0);
    const size_t moviStart = b.size();
    putTag(b, "movi");
    std::vector<uint32_t> offsets;
    for (int f = 0; f < frames; ++f) {
        // Index offsets count from the movi tag, not from the start of the file: 4 for the first
        // frame, 4 + 8 + 57600 = 57612 for the second.
        offsets.push_back(uint32_t(b.size() - moviStart));
        putTag(b, "00db");
        put32(b, frameBytes);
        // The centre stays within 20 to 139 across and 20 to 80 down, so a ball of radius 15 is
        // never cut off. It jumps back to the left at frame 14, where 126 % 120 = 6.
        const int bx = 20 + (f * 9) % 120, by = 20 + int(60 * std::fabs(std::sin(f / 4.0)));
        for (int y = h - 1; y >= 0; --y) // bottom-up rows
            for (int x = 0; x < w; ++x) {
                const bool ball = (x - bx) * (x - bx) + (y - by) * (y - by) < 15 * 15;
                b.push_back(ball ? 40 : uint8_t(120 + x / 2)); // blue
                b.push_back(ball ? 200 : uint8_t(40 + y));     // green
                b.push_back(ball ? 250 : uint8_t(30));         // red
            }
    }
    set32(b, moviSize, uint32_t(b.size() - moviSize - 4));
    putTag(b, "idx1");
    put32(b, uint32_t(16 * frames));
    for (uint32_t offset : offsets) {
        putTag(b, "00db");
        put32(b, 0x10);
        put32(b, offset);
        put32(b, frameBytes);
    }
    set32(b, 4, uint32_t(b.size() - 8));
    return writeFile(path, b);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: demo_assets OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The initialisers below do the work, in order and before the loop runs, so one failed file
    // does not keep the others from being made.
    struct Step {
        const char *name;
        bool ok;
    } steps[] = {
        {"TITLE.BMP", writeFile(folder + "/TITLE.BMP", bmpFile(titlePicture()))},
        {"SCENE.BMP", writeFile(folder + "/SCENE.BMP", bmpFile(scenePicture()))},
        {"MUSIC.OGG", writeMusic(folder + "/MUSIC.OGG")},
        {"MOVIE.AVI", writeMovie(folder + "/MOVIE.AVI")},
    };
    int status = 0;
    for (const Step &step : steps) {
        if (!step.ok) {
            fprintf(stderr, "demo_assets: could not write %s in %s\n", step.name, folder.c_str());
            status = 1;
        }
    }
    return status;
}

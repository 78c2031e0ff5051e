// Small uncompressed AVI clips for the movie tests: RGB24 frames, optionally a PCM sound track.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct Rgb {
    uint8_t r, g, b;
};

struct AviClip {
    int width = 64; // a multiple of 4 keeps the rows unpadded
    int height = 48;
    int frames = 10;
    int framesPerSecond = 10;
    bool sound = false;       // a 22050 Hz mono 16-bit track of the clip's length, silent
    bool headersOnly = false; // the headers tell of the frames, and no frame's data follows
};

// The colour of pixel (x, y), top row 0, in the given frame.
using FramePainter = std::function<Rgb(int frame, int x, int y)>;

// The bytes of an AVI file: RIFF 'AVI ' with the header list, the stream lists, the 'movi'
// list of '00db' frames (and '01wb' sound chunks) and the 'idx1' index.
std::string makeAviClip(const AviClip &clip, const FramePainter &paint);

// A WAVE file of silence, 22050 Hz mono 16-bit: sound and no video.
std::string makeWaveFile(int milliseconds);

// Four quadrants of solid colours: top left, top right, bottom left, bottom right.
struct Quadrants {
    Rgb topLeft, topRight, bottomLeft, bottomRight;
};
// Every frame but the last shows body; the last shows last.
FramePainter quadrantPainter(const AviClip &clip, const Quadrants &body, const Quadrants &last);

// Reading back what is really on the screen, and fixtures of files for the tests.
#pragma once
#include <windows.h>

#include <string>

#include "avi_clip.h"

// The pixel of the screen at (x, y) in screen coordinates.
Rgb screenPixel(int x, int y);
// Within 8 steps per channel: the picture may pass through a colour conversion.
bool sameColour(Rgb a, Rgb b);
std::string describe(Rgb c);

// A fresh folder under %TEMP%, removed with everything in it when the value goes.
class TempFolder {
  public:
    explicit TempFolder(const char *tag);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const char *name) const { return path_ + "\\" + name; }
    bool write(const char *name, const std::string &bytes) const;

  private:
    std::string path_;
};

/*
 * Accepts only the listed depths; 8, for example, gives false.
 */
#include "host/engine/startup_core.h"

bool depthAccepted(int bitsPerPixel) {
    return bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

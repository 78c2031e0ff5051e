/*
 * Forwards the Windows entry call to hostMain and returns its result.
 */
#include <windows.h>

#include "host/root/root.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return hostMain(instance, showCommand);
}

/*
 * The program's entry point: hands over to hostMain and exits with its result.
 */
#include <windows.h>

#include "host/engine/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return hostMain(instance, showCommand);
}

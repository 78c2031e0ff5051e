// Imports timeGetTime from winmm.dll at load time, as VESK.exe once did: the import check must
// reject it, and beside the marker winmm.dll it shows that the marker is loaded in that case.
#include <windows.h>
#include <mmsystem.h>

int main(void) {
    return timeGetTime() == 0 ? 1 : 0;
}

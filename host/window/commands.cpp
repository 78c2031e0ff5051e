// PLACEHOLDER until the dispatcher lands.
#include "host/window/commands.h"
#include "host/functions/movie.h"
const int32_t SCREEN_GROUP[] = {CMD_SCREEN_WINDOW, CMD_SCREEN_FULL, 0};
const int32_t BGM_GROUP[] = {CMD_BGM_OFF, CMD_BGM_ON, 0};
const int32_t VOICE_GROUP[] = {CMD_VOICE_1, CMD_VOICE_2, CMD_VOICE_3, 0};
void SetMenuChecks(const int32_t *, int32_t) {}
LRESULT DispatchCommand(HWND window, WPARAM command, LPARAM lParam) {
    if (command == WPARAM(CMD_EXIT)) SendMessageA(window, WM_CLOSE, CMD_EXIT, lParam);
    else handleMovieCommand(window, command);
    return 0;
}

// The command numbers of the main window's dispatcher, which every layer posts or handles.
// Pure: no windows.h, so that the pure rules can use them in vesk_core.
#pragma once
#include <cstdint>

#include "host/resources/resource_ids.h"

inline constexpr int32_t CMD_EXIT = RES_ITEM_EXIT;
inline constexpr int32_t CMD_BGM_ON = 40010;
inline constexpr int32_t CMD_BGM_OFF = 40011;
inline constexpr int32_t CMD_VOICE_1 = 40020;
inline constexpr int32_t CMD_VOICE_2 = 40021;
inline constexpr int32_t CMD_VOICE_3 = 40022;
inline constexpr int32_t CMD_SCREEN_WINDOW = 40030;
inline constexpr int32_t CMD_SCREEN_FULL = RES_ITEM_SCREEN;
inline constexpr int32_t CMD_COLOR_DEPTH = 40032;
inline constexpr int32_t CMD_LOAD_SLOT = 40100; // + 0..9
inline constexpr int32_t CMD_SAVE_SLOT = 40200; // + 0..9
inline constexpr int32_t CMD_TITLE = RES_ITEM_TITLE;
inline constexpr int32_t CMD_VERSION = RES_ITEM_HELP;
inline constexpr int32_t CMD_LOAD_AUTO = 40500;     // + 0..9
inline constexpr int32_t CMD_LOAD_AUTO_NTH = 40550; // + 0..9
inline constexpr int32_t CMD_NO_ACTION_1 = 40600;   // no menu item; does nothing
inline constexpr int32_t CMD_NO_ACTION_2 = 40601;   // no menu item; does nothing
inline constexpr int32_t CMD_NAME_ENTRY = 40700;
// The movie module's commands, sent to the movie window or the main window (low 16 bits).
inline constexpr int32_t CMD_MOVIE_PLAY = 59000;
inline constexpr int32_t CMD_MOVIE_STOP = 59001;
inline constexpr int32_t CMD_MOVIE_EVENT = 59002;

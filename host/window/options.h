// The option commands: each sets its menu check marks, stores the option and tells the
// engine or switches the display. Called by the dispatcher, window's thread only.
#pragma once
#include <cstdint>

// The music and voice commands do nothing unless the engine is ready.
void musicCommand(int32_t command);
void voiceCommand(int32_t command);
// The screen command: switches to the mode a script's request carries in lParam, or toggles
// (the menu's item), storing the mode first.
void screenCommand(int32_t lParam);
// Back to windowed mode from full screen (also after a failed switch); nothing when windowed.
void screenWindowCommand();

#include "host/window/slot_menu.h"

#include <windows.h>
#include <cstring>

#include "host/engine/command_numbers.h"
#include "host/saves/saves.h"
#include "host/window/display.h"

namespace {
struct Labels {
    bool manualInUse[kManualSlots], autoInUse[kAutoSlots];
    char manual[kManualSlots][kLabelCapacity], automatic[kAutoSlots][kLabelCapacity];
};

void setMenuText(int32_t command, const char *text) {
    ModifyMenuA(displayState.mainMenu, UINT(command), MF_BYCOMMAND | MF_STRING, UINT_PTR(command), text);
}
} // namespace

void relabelSlotMenu() {
    // Copied out under the lock, so that no menu call runs while it is held.
    Labels labels{};
    acquireFlag(&catalogueState.catalogueLock);
    for (int32_t i = 0; i < kManualSlots; ++i) {
        labels.manualInUse[i] = catalogueState.slotCatalogue.manualSlots[i].inUse != 0;
        strcpy(labels.manual[i], catalogueState.slotCatalogue.manualSlots[i].label);
    }
    for (int32_t k = 0; k < kAutoSlots; ++k) {
        labels.autoInUse[k] = catalogueState.slotCatalogue.autoSlots[k].inUse != 0;
        strcpy(labels.automatic[k], catalogueState.slotCatalogue.autoSlots[k].label);
    }
    releaseFlag(&catalogueState.catalogueLock);
    // Labels are never cleared: a slot that is not in use keeps its item's text.
    for (int32_t i = 0; i < kManualSlots; ++i) {
        if (!labels.manualInUse[i]) continue;
        setMenuText(CMD_LOAD_SLOT + i, labels.manual[i]);
        setMenuText(CMD_SAVE_SLOT + i, labels.manual[i]);
    }
    for (int32_t k = 0; k < kAutoSlots; ++k)
        if (labels.autoInUse[k]) setMenuText(CMD_LOAD_AUTO_NTH + k, labels.automatic[k]);
}

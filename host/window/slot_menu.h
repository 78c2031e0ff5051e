// The slots' menu items and their labels from the slot catalogue. Window's thread only: the
// player may be tracking the menu.
#pragma once

// The items of the slots in use get their labels (an item that menu 101 lacks is left as it
// is, so today nothing visible changes). Takes catalogueState.catalogueLock.
void relabelSlotMenu();

// The numbers that the resource script (vesk.rc) and the C++ share: the main menu, its items'
// commands and their places on the bar, and the name entry's controls. Plain #defines, since
// the resource compiler reads this file too; the C++ gives them their typed names
// (command_numbers.h, name_entry.cpp, display.cpp, root.cpp).
#pragma once

#define RES_MAIN_MENU 101

// The menu's items and the commands they send.
#define RES_ITEM_TITLE 40300
#define RES_ITEM_EXIT 40001
#define RES_ITEM_SCREEN 40031
#define RES_ITEM_HELP 40400
// The bar's places: the file menu, the screen item, the help item.
#define RES_BAR_FILE 0
#define RES_BAR_SCREEN 1
#define RES_BAR_HELP 2

// The name entry's dialog.
#define RES_NAME_OK 50200
#define RES_NAME_CANCEL 50201
#define RES_NAME_FAMILY 50101
#define RES_NAME_GIVEN 50102
#define RES_NAME_NICKNAME 50103
#define RES_LABEL_FAMILY 50001
#define RES_LABEL_GIVEN 50002
#define RES_LABEL_NICKNAME 50003
#define RES_LABEL_ASK 50004
#define RES_LABEL_LIMIT 50005

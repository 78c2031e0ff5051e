// PLACEHOLDER until the name entry lands.
#include "host/window/name_entry.h"
#include "host/engine/value_blocks.h"
char familyName[64], givenName[64], nickname[64];
LRESULT RunNameEntry(int32_t) { return 0; }
INT_PTR CALLBACK NameEntryDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
HLOCAL __cdecl nameEntryRequest(HLOCAL a) { freeBlock(a); return makeIntBlock(0); }

/* A program that XP cannot load, for the check's own test: one import that the headers gate
   (GetTickCount64, Vista), one from the C runtime of Vista (strcpy_s), and subsystem 6.0. */
#define _WIN32_WINNT 0x0600
#define MINGW_HAS_SECURE_API 1
#include <windows.h>
#include <string.h>

int main(void) {
  char text[8];
  strcpy_s(text, sizeof text, "vista");
  return (int)(GetTickCount64() & 1) + text[0] - 'v';
}

// A program linked without any of the hardening: the hardening check must reject it on every
// count. The buffer would take a stack protector if one were asked for.
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    char copy[64];
    strncpy(copy, argc > 1 ? argv[1] : "", sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    return (int)strlen(copy);
}

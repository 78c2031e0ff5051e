/*
 * Passes the command line to runTool, leaving out the program's name.
 */
#include "tools/saves/tool.h"

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runTool(arguments);
}

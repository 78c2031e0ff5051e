// vesk-saves.exe: Unicode arguments, handed on as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "tools/saves/tool.h"

int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A length of -1 makes the size count the ending null: "ab" gives 3 and a string of 2. A
        // failed conversion gives 0 and hands on an empty argument.
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size_t(size > 1 ? size - 1 : 0), '\0');
        if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &argument[0], size, nullptr, nullptr);
        arguments.push_back(argument);
    }
    return runTool(arguments);
}

// The commands of vesk-saves over the platform layer; the entry points hand in the arguments
// (without the program's name) as UTF-8.
#pragma once
#include <string>
#include <vector>

int runTool(const std::vector<std::string> &arguments);

// Whole files as bytes, for the tests.
#pragma once
#include <string>

// What the file holds; empty when it is missing or cannot be read.
std::string readFileBytes(const std::string &path);
// The file written anew with bytes; false when it could not be written whole.
bool writeFileBytes(const std::string &path, const std::string &bytes);

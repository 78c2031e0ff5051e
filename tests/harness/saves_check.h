// The game's save files read back in end-to-end tests, with the host's own decoders: slot
// variables, and whether the settings and the system saves are whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/game.h"

struct Variable {
    uint8_t kind; // 1 integer, 2 text
    int32_t number;
    std::string text;
};

// A variable block: per variable a kind byte and its value. False on a kind it does not know or
// a block that ends inside a variable.
bool decodeVariableBlock(const uint8_t *bytes, size_t size, std::vector<Variable> *variables);
// The variables of slot file "VESK%04d.SAV" in the folder, unscrambled; false when the file is
// missing or does not decode.
bool readSlotVariables(const GameFolder &folder, int32_t slot, std::vector<Variable> *variables);
// What is wrong with "VESK.ID", "VESKSYS.SAV" and "VESKSUB.SAV" (each present, of a size the
// game accepts, decoding to the whole range, the system save's trailer its checksum), and
// whether a temporary file of a replacing write was left behind; empty when all is well.
std::string savesProblem(const GameFolder &folder);

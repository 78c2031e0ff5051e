// The game's save files read back in end-to-end tests, with the host's own decoders: slot and
// system-save variables, and whether the settings and the system saves are whole.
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
// The variables of "VESKSYS.SAV" (sub false: the 256 from 0) or "VESKSUB.SAV" (the 4096 from
// 256), decoded as host function 0 decodes them. found: whether the file is there. Returns what
// is wrong with a file that is there (refused by the decoder, not the whole range, or, for
// "VESKSYS.SAV", a trailer that is not its checksum: the game never altered one), else "".
std::string readSystemVariables(const GameFolder &folder, bool sub, std::vector<Variable> *variables, bool *found);
// What is wrong with "VESK.ID" (present, values in their sets), with the system saves that are
// there (readSystemVariables; whether they should be there is the caller's to say), and whether a
// temporary file of a replacing write was left behind; empty when all is well.
std::string savesProblem(const GameFolder &folder);

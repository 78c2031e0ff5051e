// The engine's variables: a fixed number of them, each an integer or a text, shared by the
// script's thread and the host's calls, and their exchange as variable blocks (a kind byte
// per variable: 1 and a 32-bit integer, or 2, a 16-bit length and the text's bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Value {
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

constexpr uint8_t kVariableInteger = 1;
constexpr uint8_t kVariableText = 2;
// Longer texts are cut to this in a block; the length field has 16 bits.
constexpr size_t kMaxBlockText = 65535;

// Makes count variables, all integer 0 (count 0 removes them all).
void resetVariables(int32_t count);
int32_t variableCount();
// Out-of-range indices read as integer 0 and are not written.
Value getVariable(int32_t index);
void setVariable(int32_t index, const Value &value);

// The block bytes of variables first .. first + count - 1; false (and nothing) when the range
// is empty or not inside the variables. whileLocked(encoded) runs before the variables are
// released: a trace line written there comes after every change the bytes hold and before
// every change they miss.
bool encodeVariables(int32_t first, int32_t count, std::vector<uint8_t> &bytes,
                     const std::function<void(bool encoded)> &whileLocked = {});
// Sets variables from block bytes, in order, until count are set, the range ends or the bytes
// run out or make no sense; returns how many were set.
int32_t decodeVariables(int32_t first, int32_t count, const uint8_t *bytes, size_t size);

// The text of a value: an integer in decimal.
std::string valueText(const Value &value);

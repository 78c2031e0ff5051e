/*
 * Keeps the variables in one vector behind one mutex and copies values in and out, so callers hold
 * no reference into it. Encoding and decoding keep the lock for a whole block, so no other thread
 * can change a variable halfway through. Block numbers are little-endian: an integer takes 5
 * bytes, a text 3 plus its length. The unnamed namespace's helpers take no lock, and rangeInside
 * needs its caller to hold it.
 */
#include "standin/oxm/variables.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex variablesLock;
std::vector<Value> variables;

void putLittle(std::vector<uint8_t> &bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

uint32_t getLittle(const uint8_t *p, int width) {
    uint32_t value = 0;
    // Widened before the shift, since a byte of 0x80 or more moved up by 24 would not fit a signed
    // int.
    for (int i = 0; i < width; ++i) value |= uint32_t(p[i]) << (8 * i);
    return value;
}

bool rangeInside(int32_t first, int32_t count) {
    // Added in 64 bits, because first 2147483647 with count 1 would overflow an int32.
    return first >= 0 && count > 0 && int64_t(first) + count <= int64_t(variables.size());
}
} // namespace

void resetVariables(int32_t count) {
    std::lock_guard<std::mutex> hold(variablesLock);
    variables.assign(count > 0 ? size_t(count) : 0, Value{});
}

int32_t variableCount() {
    std::lock_guard<std::mutex> hold(variablesLock);
    return int32_t(variables.size());
}

Value getVariable(int32_t index) {
    std::lock_guard<std::mutex> hold(variablesLock);
    if (index < 0 || size_t(index) >= variables.size()) return Value{};
    return variables[size_t(index)];
}

void setVariable(int32_t index, const Value &value) {
    std::lock_guard<std::mutex> hold(variablesLock);
    if (index < 0 || size_t(index) >= variables.size()) return;
    variables[size_t(index)] = value;
}

// whileLocked must not call the functions here that take the lock: the mutex is not recursive. It
// also runs, with false, when the range is refused.
bool encodeVariables(int32_t first, int32_t count, std::vector<uint8_t> &bytes,
                     const std::function<void(bool encoded)> &whileLocked) {
    std::lock_guard<std::mutex> hold(variablesLock);
    bytes.clear();
    if (!rangeInside(first, count)) {
        if (whileLocked) whileLocked(false);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const Value &value = variables[size_t(first + i)];
        if (value.isText) {
            size_t length = value.text.size() < kMaxBlockText ? value.text.size() : kMaxBlockText;
            bytes.push_back(kVariableText);
            putLittle(bytes, uint32_t(length), 2);
            bytes.insert(bytes.end(), value.text.begin(), value.text.begin() + std::ptrdiff_t(length));
        } else {
            bytes.push_back(kVariableInteger);
            putLittle(bytes, uint32_t(value.number), 4);
        }
    }
    if (whileLocked) whileLocked(true);
    return true;
}

// Unlike encoding, a range that runs past the end is used as far as it goes: with 10 variables,
// first 8 and count 5 set at most two.
int32_t decodeVariables(int32_t first, int32_t count, const uint8_t *bytes, size_t size) {
    std::lock_guard<std::mutex> hold(variablesLock);
    if (first < 0 || count <= 0 || !bytes) return 0;
    size_t at = 0;
    int32_t set = 0;
    while (set < count && size_t(first) + size_t(set) < variables.size() && at < size) {
        Value value;
        uint8_t kind = bytes[at];
        if (kind == kVariableInteger) {
            // Comparing what is left, not at + 5 with size, cannot overflow, as the loop has made
            // sure that at is below size.
            if (size - at < 5) break;
            value.number = int32_t(getLittle(bytes + at + 1, 4));
            at += 5;
        } else if (kind == kVariableText) {
            if (size - at < 3) break;
            size_t length = getLittle(bytes + at + 1, 2);
            // The bytes 2, 2, 0, 'a', 'b' leave 5 - 0 - 3 = 2 for a length of 2, so the text is
            // taken and at moves to 5.
            if (size - at - 3 < length) break;
            value.isText = true;
            value.text.assign(reinterpret_cast<const char *>(bytes + at + 3), length);
            at += 3 + length;
        } else {
            break;
        }
        // Reached only by a complete record, so a cut or unknown one leaves its variable as it
        // was, while those set before it keep their new values.
        variables[size_t(first + set)] = value;
        ++set;
    }
    return set;
}

std::string valueText(const Value &value) {
    if (value.isText) return value.text;
    return std::to_string(value.number);
}

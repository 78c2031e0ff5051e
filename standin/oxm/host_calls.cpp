/*
 * Calls functions of the host by number, passing values in movable memory blocks that start with a
 * type tag. callHostFunction looks the function up, packs the argument, makes the call, finds out
 * what became of the argument block and unpacks the answer, with one trace line for the whole.
 * Registration and lookup share a table under a lock.
 */
#include "standin/oxm/host_calls.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "standin/oxm/trace_log.h"

namespace {
std::mutex tableLock;
std::map<int32_t, HostFunction> functions;

// A 4-byte tag, then the number or the text with its NUL. The text "abc" takes 3 + 8 = 11 bytes:
// tag, letters, NUL and three zero bytes.
HLOCAL makeBlock(const Value &value, std::string *made) {
    size_t size = value.isText ? value.text.size() + 8 : 8;
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
    if (!block) return nullptr;
    auto *bytes = static_cast<uint8_t *>(LocalLock(block));
    if (!bytes) {
        LocalFree(block);
        return nullptr;
    }
    uint32_t tag = value.isText ? 2 : 1;
    memcpy(bytes, &tag, 4);
    if (value.isText) memcpy(bytes + 4, value.text.c_str(), value.text.size() + 1);
    else memcpy(bytes + 4, &value.number, 4);
    // Copied at the size LocalSize reports, which may exceed the size asked for, because
    // stillTheArgument compares against that same measure.
    made->assign(reinterpret_cast<const char *>(bytes), LocalSize(block));
    LocalUnlock(block);
    return block;
}

bool validHandle(HLOCAL block) {
    return LocalFlags(block) != LMEM_INVALID_HANDLE;
}

// The argument is still the block the engine made: a host function that releases its argument
// and then allocates (a message box does) may get the same handle back, with other bytes,
// which must not count as the argument kept.
bool stillTheArgument(HLOCAL block, const std::string &made) {
    if (!validHandle(block) || LocalSize(block) != made.size()) return false;
    const auto *bytes = static_cast<const char *>(LocalLock(block));
    if (!bytes) return false;
    const bool same = made.compare(0, made.size(), bytes, made.size()) == 0;
    LocalUnlock(block);
    return same;
}

std::string describe(const Value &value) {
    return value.isText ? "str " + traceText(value.text) : "int " + std::to_string(value.number);
}

// Reads a result block: tag 1 an integer, tag 2 a text up to its NUL. Releases it.
std::string takeResult(HLOCAL block, Value &result, bool &isValue) {
    isValue = false;
    if (!block) return "none";
    // An invalid handle is only described: it can be neither read nor released.
    if (!validHandle(block)) return "invalid " + traceHandle(block);
    size_t size = LocalSize(block);
    auto *bytes = static_cast<const uint8_t *>(LocalLock(block));
    std::string text;
    if (!bytes) {
        text = "bad " + std::to_string(size);
    } else {
        uint32_t tag = 0;
        if (size >= 4) memcpy(&tag, bytes, 4);
        if (tag == 1 && size >= 8) {
            result = Value{};
            memcpy(&result.number, bytes + 4, 4);
            isValue = true;
        } else if (tag == 2 && size >= 5) {
            const char *start = reinterpret_cast<const char *>(bytes + 4);
            const void *nul = memchr(start, 0, size - 4);
            result = Value{};
            result.isText = true;
            // Without a NUL the text runs to the end of the block: 11 bytes give 7 characters.
            result.text.assign(start, nul ? static_cast<const char *>(nul) - start : size - 4);
            isValue = true;
        } else {
            text = "bad " + std::to_string(size);
        }
        LocalUnlock(block);
    }
    LocalFree(block);
    return isValue ? describe(result) : text;
}
} // namespace

void registerHostFunction(HostFunction function, int32_t id) {
    std::lock_guard<std::mutex> hold(tableLock);
    if (function) functions[id] = function;
    else functions.erase(id);
}

void clearHostFunctions() {
    std::lock_guard<std::mutex> hold(tableLock);
    functions.clear();
}

CallResult callHostFunction(int32_t id, bool hasArgument, const Value &argument, Value &result,
                            const std::string &suffix, bool &kept) {
    kept = false;
    HostFunction function = nullptr;
    {
        // Held for the lookup only. The host function runs without it, so it may itself register
        // functions without a deadlock.
        std::lock_guard<std::mutex> hold(tableLock);
        auto found = functions.find(id);
        if (found != functions.end()) function = found->second;
    }
    std::string argumentText = hasArgument ? describe(argument) : "none";
    if (!function) {
        traceFormat("call %d %s -> unregistered%s", int(id), argumentText.c_str(), suffix.c_str());
        return CallResult::Unregistered;
    }
    std::string made;
    HLOCAL block = hasArgument ? makeBlock(argument, &made) : nullptr;
    HLOCAL answer = function(block);
    // The host releases its argument; a handle that is reused for the result was released too.
    const char *ownership = "noarg";
    // Decided before takeResult, which releases the answer: afterwards a reused block would be
    // gone. A kept argument is not released here, only reported through kept.
    if (block) ownership = answer == block ? "reused" : stillTheArgument(block, made) ? "kept" : "freed";
    kept = strcmp(ownership, "kept") == 0;
    bool isValue = false;
    std::string resultText = takeResult(answer, result, isValue);
    traceFormat("call %d %s -> %s %s%s", int(id), argumentText.c_str(), resultText.c_str(), ownership, suffix.c_str());
    // None covers a null answer as well as an invalid or malformed one; result is then left as it
    // was.
    return isValue ? CallResult::Value : CallResult::None;
}

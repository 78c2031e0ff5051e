/*
 * Builds one log event as a bounded UTF-8 line, puts a time stamp before it and supplies the words
 * for result codes and enum values. Narrow text, wide text and numbers all reach the line through
 * appendBytes, which holds the size limit and the cut flag, so the first append that runs out of
 * room stops the later ones too. The caller must start a LogLine with length 0 and cut false,
 * since the struct gives its fields no initial values. formatLogLine then copies the finished line
 * behind its stamp, and logMustRotate decides by arithmetic alone.
 */
#include "host/engine/host_log_core.h"

#include <cstdio>
#include <cstring>

namespace {
// Appends one character's bytes whole, or nothing when they do not fit with the NUL.
bool appendBytes(LogLine &line, const char *bytes, size_t count) {
    // The flag is tested first, so a short character after a cut is refused even if it would fit.
    // The 1 is the NUL: at length 1020 a three-byte character needs exactly 1024 and goes in, at
    // 1021 it needs 1025 and cuts the line.
    if (line.cut || line.length + count + 1 > sizeof line.text) {
        line.cut = true;
        return false;
    }
    memcpy(line.text + line.length, bytes, count);
    line.length += count;
    line.text[line.length] = 0;
    return true;
}

bool appendCodePoint(LogLine &line, uint32_t point) {
    if (point < 0x20 || point == 0x7F) point = ' ';
    // Surrogates and values past U+10FFFF have no UTF-8 form, so the branches below see only
    // values they can encode.
    if ((point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) point = 0xFFFD;
    char bytes[4];
    size_t count;
    if (point < 0x80) {
        bytes[0] = char(point);
        count = 1;
    } else if (point < 0x800) {
        bytes[0] = char(0xC0 | point >> 6);
        bytes[1] = char(0x80 | (point & 0x3F));
        count = 2;
    } else if (point < 0x10000) {
        // The top 4 bits, then two groups of 6: U+3042 becomes 0xE3 0x81 0x82.
        bytes[0] = char(0xE0 | point >> 12);
        bytes[1] = char(0x80 | (point >> 6 & 0x3F));
        bytes[2] = char(0x80 | (point & 0x3F));
        count = 3;
    } else {
        bytes[0] = char(0xF0 | point >> 18);
        bytes[1] = char(0x80 | (point >> 12 & 0x3F));
        bytes[2] = char(0x80 | (point >> 6 & 0x3F));
        bytes[3] = char(0x80 | (point & 0x3F));
        count = 4;
    }
    return appendBytes(line, bytes, count);
}

// The length of the UTF-8 sequence that lead starts, 0 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and bytes from 0xF5 would pass
    // U+10FFFF, so they start nothing, like the continuation bytes 0x80 to 0xBF.
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}
} // namespace

void logAppend(LogLine &line, const char *utf8) {
    // Terminates the line even when utf8 is empty and the loop never runs.
    line.text[line.length] = 0;
    for (const char *at = utf8; *at;) {
        const unsigned char lead = static_cast<unsigned char>(*at);
        size_t length = sequenceLength(lead);
        // Setting length to 0 also ends this loop. A NUL is no continuation byte, so a sequence
        // broken off by the end of the text stops here before anything behind the NUL is read.
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) length = 0;
        if (length == 0) {
            // Not UTF-8: the byte stands for itself no more than a lone surrogate would.
            if (!appendCodePoint(line, 0xFFFD)) return;
            // Only the lead is skipped, so the bytes after it are judged afresh: 0xE3 followed by
            // "A" gives U+FFFD and then "A".
            ++at;
            continue;
        }
        // Single bytes go through appendCodePoint because control characters must become spaces
        // there; longer sequences are copied as they stand.
        if (length == 1) {
            if (!appendCodePoint(line, lead)) return;
        } else if (!appendBytes(line, at, length)) {
            return;
        }
        at += length;
    }
}

void logAppendWide(LogLine &line, const wchar_t *text) {
    line.text[line.length] = 0;
    for (const wchar_t *at = text; *at; ++at) {
        uint32_t point = uint32_t(*at);
        // at[1] may be the NUL, which is outside the low range, so a high surrogate at the end
        // stays alone and becomes U+FFFD in appendCodePoint.
        if (point >= 0xD800 && point < 0xDC00 && uint32_t(at[1]) >= 0xDC00 && uint32_t(at[1]) < 0xE000) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            point = 0x10000 + ((point - 0xD800) << 10) + (uint32_t(at[1]) - 0xDC00);
            ++at;
        }
        if (!appendCodePoint(line, point)) return;
    }
}

void logAppendNumber(LogLine &line, int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters and the NUL.
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    logAppend(line, digits);
}

void logAppendHex(LogLine &line, uint32_t value) {
    char digits[16];
    snprintf(digits, sizeof digits, "0x%08X", static_cast<unsigned>(value));
    logAppend(line, digits);
}

size_t formatLogLine(const LogClock &clock, const LogLine &event, char *out, size_t cap) {
    if (cap == 0) return 0;
    out[0] = 0;
    char stamp[32];
    const int stampLength = snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", clock.year,
                                     clock.month, clock.day, clock.hour, clock.minute, clock.second, clock.millisecond);
    // Clock fields far out of range can make the stamp longer than its buffer; snprintf then
    // returns the length it wanted, which must not be used for the copy below.
    if (stampLength <= 0 || size_t(stampLength) >= sizeof stamp) return 0;
    // The 2 is the line end. An ordinary stamp has 24 characters, so a 5-byte event gives 31 and
    // needs a cap of at least 32 for the NUL.
    const size_t length = size_t(stampLength) + event.length + 2;
    if (length + 1 > cap) return 0;
    memcpy(out, stamp, size_t(stampLength));
    memcpy(out + stampLength, event.text, event.length);
    // The third byte is the literal's NUL, which the returned length leaves out.
    memcpy(out + stampLength + event.length, "\r\n", 3);
    return length;
}

bool logMustRotate(uint64_t size, size_t adding, uint64_t capacity) {
    // Reaching the capacity exactly is allowed: with 262144, a log of 262100 bytes still takes 44
    // more, but 45 rotate it.
    return size > 0 && size + adding > capacity;
}

const char *displayChangeName(int32_t result) {
    switch (result) {
    case 0: return "DISP_CHANGE_SUCCESSFUL";
    case 1: return "DISP_CHANGE_RESTART";
    case -1: return "DISP_CHANGE_FAILED";
    case -2: return "DISP_CHANGE_BADMODE";
    case -3: return "DISP_CHANGE_NOTUPDATED";
    case -4: return "DISP_CHANGE_BADFLAGS";
    case -5: return "DISP_CHANGE_BADPARAM";
    case -6: return "DISP_CHANGE_BADDUALVIEW";
    default: return nullptr;
    }
}

const char *folderSkipText(FolderSkip skip) {
    switch (skip) {
    case FolderSkip::none: return "looked at";
    case FolderSkip::codePageMissing: return "passed by: the code page is missing or the path too long";
    case FolderSkip::sameAsEarlier: return "passed by: the same folder as one before";
    case FolderSkip::notNameable: return "passed by: the ANSI code page names neither it nor its short form";
    case FolderSkip::tooLong: return "passed by: no room for the save names";
    case FolderSkip::absent: return "passed by: not there";
    }
    // The switch has no default, so a compiler that checks enum switches can report an enumerator
    // without a text; a value outside the enumeration ends up here.
    return "?";
}

const char *folderReasonText(FolderReason reason) {
    switch (reason) {
    case FolderReason::newestSaves: return "it holds the newest saves";
    case FolderReason::documentsByVersion: return "no saves anywhere yet; Documents, as on Vista and later";
    case FolderReason::programBeforeVista: return "no saves anywhere yet; the program folder, as before Vista";
    case FolderReason::programWithoutDocuments: return "no saves anywhere yet; the shell gave no Documents folder";
    case FolderReason::programDocumentsUnusable:
        return "no saves anywhere yet; the Documents folder cannot be used, so the program folder";
    }
    return "?";
}

const char *writeStepName(WriteStep step) {
    switch (step) {
    case WriteStep::none: return "none";
    case WriteStep::name: return "name";
    case WriteStep::folder: return "folder in the way";
    case WriteStep::create: return "create";
    case WriteStep::write: return "write";
    case WriteStep::time: return "file time";
    case WriteStep::flush: return "flush";
    case WriteStep::move: return "move";
    }
    return "?";
}

/*
 * Turns script source into a flat list of statements whose goto and if targets are statement
 * indices. A line is split into typed tokens, then its first word picks the route: a label is
 * recorded, an if goes to its own parser, and other keywords are looked up in a table whose shape
 * string drives one shared matcher. Labels and jumps are gathered along the way and joined after
 * the last line, so a script may jump forward. The first fault ends the parse and empties the
 * list, so the caller gets a whole program or none.
 */
#include "standin/oxm/script_parse.h"

#include <map>

namespace {

// number holds the value of a Number and the index of a Variable. text keeps the word as written,
// except that a String loses its quotes.
struct Token {
    enum Kind { Word, Number, String, Variable, Arrow } kind;
    std::string text;
    int32_t number = 0;
};

// Takes an optional sign, then decimal or 0x digits. Out of range input is refused, not wrapped,
// and out is written only once the whole word has been accepted.
bool parseNumber(const std::string &word, int32_t &out) {
    size_t at = 0;
    bool negative = false;
    if (at < word.size() && (word[at] == '-' || word[at] == '+')) negative = word[at++] == '-';
    // An empty word or a lone sign has no digits and fails here.
    if (at >= word.size()) return false;
    uint64_t value = 0;
    // At least one digit must follow the prefix; a bare "0x" falls through to the decimal loop and
    // fails at the x.
    if (word.size() - at > 2 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X')) {
        at += 2;
        for (; at < word.size(); ++at) {
            char c = word[at];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return false;
            value = value * 16 + uint64_t(digit);
            // Checking after each digit keeps value within 32 bits, so the next multiplication
            // cannot overflow the 64-bit variable however long the word is.
            if (value > 0xFFFFFFFFu) return false;
        }
        // Hexadecimal gives the bit pattern: 0xFFFFFFFF is -1.
        out = int32_t(uint32_t(value));
        // Negating as unsigned avoids signed overflow for 0x80000000. -0xFFFFFFFF gives 1.
        if (negative) out = int32_t(0u - uint32_t(out));
        return true;
    }
    for (; at < word.size(); ++at) {
        char c = word[at];
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
        // The limit is one above the largest positive number so that -2147483648 can pass; the
        // check after the loop refuses 2147483648 without a minus.
        if (value > 2147483648u) return false;
    }
    if (!negative && value > 2147483647u) return false;
    out = negative ? int32_t(0u - uint32_t(value)) : int32_t(value);
    return true;
}

// Words such as "v" or "v1x" stay bare words, while "v1" becomes a variable and so cannot name a
// label.
bool isVariableWord(const std::string &word) {
    if (word.size() < 2 || word[0] != 'v') return false;
    for (size_t i = 1; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9') return false;
    return true;
}

// Splits a line into tokens; false with a message on an unterminated string or a bad name.
bool tokenize(const std::string &line, int32_t variableCount, std::vector<Token> &tokens, std::string &message) {
    size_t at = 0;
    while (at < line.size()) {
        char c = line[at];
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        if (c == '"') {
            // Shift-JIS trail bytes never take the value of '"', so the next quote ends the text.
            size_t end = line.find('"', at + 1);
            // There is no escape for a quote inside a text, and a text cannot run on to the next
            // line because tokenize sees one line at a time.
            if (end == std::string::npos) {
                message = "unterminated text";
                return false;
            }
            tokens.push_back({Token::String, line.substr(at + 1, end - at - 1)});
            at = end + 1;
            continue;
        }
        // A quote also ends a word, so a"b c" gives the word a and the text b c. Operators and ->
        // are not split off: they need a blank or a quote on each side.
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
        std::string word = line.substr(at, end - at);
        at = end;
        Token token{Token::Word, word};
        if (word == "->") {
            token.kind = Token::Arrow;
        } else if (isVariableWord(word)) {
            int32_t index;
            // The digits carry no sign, so index cannot be negative. With variableCount 10, v9
            // passes and v10 is refused; parseNumber itself refuses an index too large for 32
            // bits.
            if (!parseNumber(word.substr(1), index) || index >= variableCount) {
                message = "no variable " + word;
                return false;
            }
            token.kind = Token::Variable;
            token.number = index;
        } else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '+') {
            // A word that starts with a digit or a sign must be a number in full. "3d" is an error
            // here, as is "->v1" written without the blank.
            if (!parseNumber(word, token.number)) {
                message = "bad number " + word;
                return false;
            }
            token.kind = Token::Number;
        }
        tokens.push_back(token);
    }
    return true;
}

// How a statement's words are laid out: v a variable written, V any value, T a value or a
// bare word (trace), W a bare word, * the rest of the line as T, ? what follows is optional,
// > an optional "-> vN".
struct Form {
    const char *keyword;
    ScriptOp op;
    const char *shape;
};

// if and label are missing because parseScript handles them before the lookup. The shapes fix how
// many operands execute in script_run.cpp may index; its integer array has 7 places, so a longer
// all-integer shape needs that array enlarged too.
const Form forms[] = {
    {"set", ScriptOp::Set, "vV"},           {"add", ScriptOp::Add, "vV"},
    {"sub", ScriptOp::Sub, "vV"},           {"mul", ScriptOp::Mul, "vV"},
    {"div", ScriptOp::Div, "vV"},           {"mod", ScriptOp::Mod, "vV"},
    {"append", ScriptOp::Append, "vV"},     {"call", ScriptOp::Call, "V?V>"},
    {"goto", ScriptOp::Goto, "W"},          {"wait", ScriptOp::Wait, "V"},
    {"waitclick", ScriptOp::WaitClick, ""}, {"waitkey", ScriptOp::WaitKey, ">"},
    {"trace", ScriptOp::Trace, "*"},        {"fill", ScriptOp::Fill, "VVV"},
    {"rect", ScriptOp::Rect, "VVVVVVV"},    {"text", ScriptOp::Text, "VVVVVVV"},
    {"image", ScriptOp::Image, "VVV"},      {"play", ScriptOp::Play, "V>"},
    {"status", ScriptOp::Status, "W>"},     {"end", ScriptOp::End, ""},
};

Operand operandOf(const Token &token) {
    Operand operand;
    switch (token.kind) {
    case Token::Number:
        operand.kind = OperandKind::Integer;
        operand.number = token.number;
        break;
    case Token::String:
        operand.kind = OperandKind::Text;
        operand.text = token.text;
        break;
    case Token::Variable:
        operand.kind = OperandKind::Variable;
        operand.number = token.number;
        break;
    default:
        operand.kind = OperandKind::Word;
        operand.text = token.text;
        break;
    }
    return operand;
}

// Bare words are excluded, so a text used as a value has to be quoted.
bool isValue(const Token &token) {
    return token.kind == Token::Number || token.kind == Token::String || token.kind == Token::Variable;
}

// Reads the words after the keyword into the statement; false with a message when they do
// not fit the form.
bool applyForm(const Form &form, const std::vector<Token> &tokens, Statement &statement, std::string &label,
               std::string &message) {
    size_t at = 1;
    // Once set, this holds for the rest of the shape.
    bool optional = false;
    for (const char *shape = form.shape; *shape; ++shape) {
        char want = *shape;
        if (want == '?') {
            optional = true;
            continue;
        }
        if (want == '*') {
            for (; at < tokens.size(); ++at) {
                if (tokens[at].kind == Token::Arrow) {
                    message = "unexpected ->";
                    return false;
                }
                statement.operands.push_back(operandOf(tokens[at]));
            }
            continue;
        }
        if (want == '>') {
            if (at < tokens.size() && tokens[at].kind == Token::Arrow) {
                if (at + 1 >= tokens.size() || tokens[at + 1].kind != Token::Variable) {
                    message = "-> needs a variable";
                    return false;
                }
                // Without an arrow target keeps -1, which tells the runner to drop the result.
                statement.target = tokens[at + 1].number;
                at += 2;
            }
            continue;
        }
        // An arrow counts as a missing word and is not consumed. For "call 5 -> v2" the first V
        // takes 5, the optional V meets the arrow and is skipped, and > then stores 2 as the
        // target.
        if (at >= tokens.size() || tokens[at].kind == Token::Arrow) {
            if (optional) continue;
            message = "too few words for " + std::string(form.keyword);
            return false;
        }
        const Token &token = tokens[at++];
        if (want == 'v') {
            if (token.kind != Token::Variable) {
                message = "expected a variable, found " + token.text;
                return false;
            }
            statement.target = token.number;
        } else if (want == 'V') {
            if (!isValue(token)) {
                message = "expected a value, found " + token.text;
                return false;
            }
            statement.operands.push_back(operandOf(token));
        } else if (want == 'W') {
            if (token.kind != Token::Word) {
                message = "expected a name, found " + token.text;
                return false;
            }
            // A goto name is returned apart from the operands because it can become a statement
            // index only after all labels are known.
            if (form.op == ScriptOp::Goto) label = token.text;
            else statement.operands.push_back(operandOf(token));
        }
    }
    // This also catches an arrow after a statement whose shape has no >, such as "set v1 2 -> v3".
    if (at < tokens.size()) {
        message = "too many words for " + std::string(form.keyword);
        return false;
    }
    return true;
}

const struct {
    const char *text;
    Compare compare;
} comparisons[] = {
    {"==", Compare::Equal},     {"!=", Compare::NotEqual}, {"<", Compare::Less},
    {"<=", Compare::LessEqual}, {">", Compare::Greater},   {">=", Compare::GreaterEqual},
};

// The form is fixed at six tokens, keyword included: "if v1 >= 10 goto done". Written as "v1>=10"
// the condition is a single word and the count no longer fits.
bool parseIf(const std::vector<Token> &tokens, Statement &statement, std::string &label, std::string &message) {
    if (tokens.size() != 6 || !isValue(tokens[1]) || tokens[2].kind != Token::Word || !isValue(tokens[3]) ||
        tokens[4].kind != Token::Word || tokens[4].text != "goto" || tokens[5].kind != Token::Word) {
        message = "if takes: if VALUE OP VALUE goto LABEL";
        return false;
    }
    bool known = false;
    for (const auto &c : comparisons) {
        if (tokens[2].text == c.text) {
            statement.compare = c.compare;
            known = true;
        }
    }
    if (!known) {
        message = "unknown comparison " + tokens[2].text;
        return false;
    }
    // The left side must go in first, since the runner orders operand 0 against operand 1.
    statement.operands.push_back(operandOf(tokens[1]));
    statement.operands.push_back(operandOf(tokens[3]));
    label = tokens[5].text;
    return true;
}

} // namespace

bool parseScript(const std::string &source, int32_t variableCount, std::vector<Statement> &statements,
                 ScriptError &error) {
    statements.clear();
    std::map<std::string, int32_t> labels;
    std::vector<std::pair<size_t, std::string>> jumps; // statement, label
    size_t at = 0;
    int lineNumber = 0;
    // Reports whatever lineNumber holds at the time of the call, and clears statements so that no
    // partial program is left behind.
    auto fail = [&](const std::string &message) {
        error.line = lineNumber;
        error.message = message;
        statements.clear();
        return false;
    };
    while (at < source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Comment marks count only at the start of a line; "set v1 2 # note" fails with too many
        // words. Skipped lines are still counted, which keeps error lines true to the source.
        if (first == std::string::npos || line[first] == '#' || line[first] == ';') continue;

        std::vector<Token> tokens;
        std::string message;
        if (!tokenize(line, variableCount, tokens, message)) return fail(message);
        // The line has a character that is not blank, so a successful tokenize has given at least
        // one token.
        if (tokens[0].kind != Token::Word) return fail("a line must begin with a statement word");
        const std::string &keyword = tokens[0].text;
        if (keyword == "label") {
            if (tokens.size() != 2 || tokens[1].kind != Token::Word) return fail("label takes one name");
            // A label takes no statement of its own but points at the next one. At the end of the
            // script its index equals the statement count, and a jump there ends the run.
            if (!labels.emplace(tokens[1].text, int32_t(statements.size())).second)
                return fail("label " + tokens[1].text + " defined twice");
            continue;
        }
        Statement statement;
        statement.line = lineNumber;
        std::string label;
        if (keyword == "if") {
            statement.op = ScriptOp::If;
            if (!parseIf(tokens, statement, label, message)) return fail(message);
        } else {
            const Form *form = nullptr;
            for (const Form &f : forms)
                if (keyword == f.keyword) form = &f;
            if (!form) return fail("unknown statement " + keyword);
            statement.op = form->op;
            if (!applyForm(*form, tokens, statement, label, message)) return fail(message);
            // The name is checked here because the runner treats a name other than run or sound as
            // display.
            if (statement.op == ScriptOp::Status && statement.operands[0].text != "sound" &&
                statement.operands[0].text != "display" && statement.operands[0].text != "run")
                return fail("status takes sound or display"); // the message known before run came
        }
        // The size is the index this statement is about to get, so the jump must be noted before
        // the push.
        if (!label.empty()) jumps.emplace_back(statements.size(), label);
        statements.push_back(std::move(statement));
    }
    for (const auto &[index, label] : jumps) {
        auto found = labels.find(label);
        if (found == labels.end()) {
            // The loop has left lineNumber at the last line; it is set back to the jump's own
            // line, and read before fail clears statements.
            lineNumber = statements[index].line;
            return fail("no label " + label);
        }
        statements[index].jump = found->second;
    }
    return true;
}

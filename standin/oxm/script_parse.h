// The script language: one statement per line, parsed whole before the script runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ScriptOp {
    Set,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Append,
    Call,
    Goto,
    If,
    Wait,
    WaitClick,
    WaitKey,
    Trace,
    Fill,
    Rect,
    Text,
    Image,
    Play,
    Status,
    End,
};

enum class OperandKind { Integer, Text, Variable, Word };

struct Operand {
    OperandKind kind = OperandKind::Integer;
    int32_t number = 0; // the integer, or the variable's index
    std::string text;   // the text of a string literal or a bare word
};

enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct Statement {
    ScriptOp op = ScriptOp::End;
    int line = 0;                  // 1-based line of the file
    std::vector<Operand> operands; // in the order the statement takes them
    int32_t target = -1;           // the variable written, or -1
    Compare compare = Compare::Equal;
    int32_t jump = -1; // statement index of goto / if
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses the whole source; on a fault fills error and returns false. Variable indices must be
// below variableCount.
bool parseScript(const std::string &source, int32_t variableCount, std::vector<Statement> &statements,
                 ScriptError &error);

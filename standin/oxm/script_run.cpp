#include "standin/oxm/script_run.h"

#include <windows.h>

#include <string>
#include <vector>

#include "standin/oxm/display.h"
#include "standin/oxm/host_calls.h"
#include "standin/oxm/script_parse.h"
#include "standin/oxm/sound.h"
#include "standin/oxm/trace_log.h"
#include "standin/oxm/variables.h"

volatile uint32_t soundStatus;
volatile uint32_t displayStatus;

namespace {
constexpr DWORD kMaxScriptBytes = 4u << 20;
constexpr size_t kMaxText = 1u << 20; // a doubling loop stops here instead of exhausting memory

HANDLE scriptThread;
DWORD scriptThreadId;
HANDLE stopEvent;   // manual reset: set to end the script
HANDLE runEvent;    // manual reset: clear while suspended
LONG suspendCount;
std::vector<Statement> program;

enum class Outcome { Next, Jump, End, Stop, Error };

struct RunState {
    size_t next = 0;
    std::string error;
};

Value valueOf(const Operand &operand) {
    Value value;
    switch (operand.kind) {
    case OperandKind::Integer: value.number = operand.number; break;
    case OperandKind::Variable: value = getVariable(operand.number); break;
    case OperandKind::Text:
    case OperandKind::Word:
        value.isText = true;
        value.text = operand.text;
        break;
    }
    return value;
}

bool integerOf(const Operand &operand, int32_t &out, RunState &state) {
    Value value = valueOf(operand);
    if (value.isText) {
        state.error = "not an integer: " + traceText(value.text);
        return false;
    }
    out = value.number;
    return true;
}

bool integersOf(const Statement &statement, int32_t *out, RunState &state) {
    for (size_t i = 0; i < statement.operands.size(); ++i)
        if (!integerOf(statement.operands[i], out[i], state)) return false;
    return true;
}

// Waits for one of the events or the stop; true when the event came.
bool waitFor(HANDLE event, DWORD milliseconds) {
    HANDLE both[2] = {stopEvent, event};
    DWORD result = event ? WaitForMultipleObjects(2, both, FALSE, milliseconds)
                         : WaitForSingleObject(stopEvent, milliseconds);
    return result == WAIT_OBJECT_0 + 1 || (!event && result == WAIT_TIMEOUT);
}

bool stopAsked() { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }

bool arithmetic(const Statement &statement, RunState &state) {
    Value target = getVariable(statement.target);
    if (target.isText) {
        state.error = "not an integer: v" + std::to_string(statement.target);
        return false;
    }
    int32_t operand;
    if (!integerOf(statement.operands[0], operand, state)) return false;
    // Counters wrap around as 32-bit numbers.
    uint32_t a = uint32_t(target.number), b = uint32_t(operand);
    switch (statement.op) {
    case ScriptOp::Add: target.number = int32_t(a + b); break;
    case ScriptOp::Sub: target.number = int32_t(a - b); break;
    case ScriptOp::Mul: target.number = int32_t(a * b); break;
    case ScriptOp::Div:
    case ScriptOp::Mod:
        if (operand == 0) {
            state.error = "division by zero";
            return false;
        }
        if (operand == -1) target.number = statement.op == ScriptOp::Div ? int32_t(0u - a) : 0;
        else target.number = statement.op == ScriptOp::Div ? target.number / operand : target.number % operand;
        break;
    default: break;
    }
    setVariable(statement.target, target);
    return true;
}

bool compare(const Statement &statement, bool &holds, RunState &state) {
    Value a = valueOf(statement.operands[0]), b = valueOf(statement.operands[1]);
    int order;
    if (a.isText != b.isText) {
        if (statement.compare != Compare::Equal && statement.compare != Compare::NotEqual) {
            state.error = "cannot order a text and an integer";
            return false;
        }
        holds = statement.compare == Compare::NotEqual;
        return true;
    }
    if (a.isText) order = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    else order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    switch (statement.compare) {
    case Compare::Equal: holds = order == 0; break;
    case Compare::NotEqual: holds = order != 0; break;
    case Compare::Less: holds = order < 0; break;
    case Compare::LessEqual: holds = order <= 0; break;
    case Compare::Greater: holds = order > 0; break;
    case Compare::GreaterEqual: holds = order >= 0; break;
    }
    return true;
}

Outcome execute(const Statement &statement, RunState &state) {
    int32_t n[7] = {};
    switch (statement.op) {
    case ScriptOp::Set:
        setVariable(statement.target, valueOf(statement.operands[0]));
        return Outcome::Next;
    case ScriptOp::Add:
    case ScriptOp::Sub:
    case ScriptOp::Mul:
    case ScriptOp::Div:
    case ScriptOp::Mod:
        return arithmetic(statement, state) ? Outcome::Next : Outcome::Error;
    case ScriptOp::Append: {
        Value target = getVariable(statement.target);
        Value joined;
        joined.isText = true;
        joined.text = valueText(target);
        std::string tail = valueText(valueOf(statement.operands[0]));
        if (joined.text.size() + tail.size() > kMaxText) {
            state.error = "text longer than " + std::to_string(kMaxText) + " bytes";
            return Outcome::Error;
        }
        joined.text += tail;
        setVariable(statement.target, joined);
        return Outcome::Next;
    }
    case ScriptOp::Call: {
        int32_t id;
        if (!integerOf(statement.operands[0], id, state)) return Outcome::Error;
        bool hasArgument = statement.operands.size() > 1;
        Value argument = hasArgument ? valueOf(statement.operands[1]) : Value{};
        Value result;
        // No result leaves the variable as it was.
        if (callHostFunction(id, hasArgument, argument, result) == CallResult::Value && statement.target >= 0)
            setVariable(statement.target, result);
        return Outcome::Next;
    }
    case ScriptOp::Goto:
        state.next = size_t(statement.jump);
        return Outcome::Jump;
    case ScriptOp::If: {
        bool holds = false;
        if (!compare(statement, holds, state)) return Outcome::Error;
        if (!holds) return Outcome::Next;
        state.next = size_t(statement.jump);
        return Outcome::Jump;
    }
    case ScriptOp::Wait:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        waitFor(nullptr, n[0] > 0 ? DWORD(n[0]) : 0);
        return Outcome::Next;
    case ScriptOp::WaitClick:
        waitFor(clickEvent, INFINITE);
        return Outcome::Next;
    case ScriptOp::WaitKey:
        if (waitFor(keyEvent, INFINITE) && statement.target >= 0) {
            Value key;
            key.number = InterlockedCompareExchange(&lastKey, 0, 0);
            setVariable(statement.target, key);
        }
        return Outcome::Next;
    case ScriptOp::Trace: {
        std::string line = "trace";
        for (const Operand &operand : statement.operands) line += " " + valueText(valueOf(operand));
        traceLine(line);
        return Outcome::Next;
    }
    case ScriptOp::Fill:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        drawFill(n[0], n[1], n[2]);
        return Outcome::Next;
    case ScriptOp::Rect:
        if (!integersOf(statement, n, state)) return Outcome::Error;
        drawRect(n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
        return Outcome::Next;
    case ScriptOp::Text: {
        for (size_t i = 0; i < 6; ++i)
            if (!integerOf(statement.operands[i], n[i], state)) return Outcome::Error;
        drawText(n[0], n[1], n[2], n[3], n[4], n[5], valueText(valueOf(statement.operands[6])));
        return Outcome::Next;
    }
    case ScriptOp::Image: {
        if (!integerOf(statement.operands[0], n[0], state) || !integerOf(statement.operands[1], n[1], state))
            return Outcome::Error;
        std::string path = valueText(valueOf(statement.operands[2]));
        if (!drawImage(n[0], n[1], path)) traceFormat("image %s failed", traceText(path).c_str());
        return Outcome::Next;
    }
    case ScriptOp::Play: {
        Decoded decoded = decodeSound(valueText(valueOf(statement.operands[0])));
        if (statement.target >= 0) {
            Value bytes;
            bytes.number = decoded.bytes;
            setVariable(statement.target, bytes);
        }
        return Outcome::Next;
    }
    case ScriptOp::Status:
        if (statement.target >= 0) {
            Value word;
            word.number = int32_t(statement.operands[0].text == "sound" ? soundStatus : displayStatus);
            setVariable(statement.target, word);
        }
        return Outcome::Next;
    case ScriptOp::End:
        return Outcome::End;
    }
    return Outcome::Next;
}

DWORD WINAPI scriptMain(void *) {
    RunState state;
    size_t pc = 0;
    const char *ending = "end";
    while (pc < program.size()) {
        // Between statements: a stop ends the script, a suspension holds it here.
        if (stopAsked() || !waitFor(runEvent, INFINITE)) {
            ending = "stop";
            break;
        }
        const Statement &statement = program[pc];
        Outcome outcome = execute(statement, state);
        if (outcome == Outcome::Error) {
            traceFormat("script error %d: %s", statement.line, state.error.c_str());
            ending = nullptr;
            break;
        }
        if (outcome == Outcome::End) break;
        pc = outcome == Outcome::Jump ? state.next : pc + 1;
    }
    // A stop that cut short the last statement (a wait) is still a stop.
    if (ending && ending[0] == 'e' && stopAsked()) ending = "stop";
    if (ending) traceFormat("script %s", ending);
    return 0;
}

bool readFile(const char *name, std::string &bytes) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxScriptBytes;
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    return ok;
}

void makeEvents() {
    if (!stopEvent) stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!runEvent) runEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}
} // namespace

bool startScript(const char *name) {
    if (scriptThread && GetCurrentThreadId() == scriptThreadId) {
        traceLine("script error 0: started from its own thread");
        return false;
    }
    stopScript();
    makeEvents();
    std::string source;
    if (!name || !readFile(name, source)) {
        traceFormat("script error 0: cannot read %s", traceText(name).c_str());
        return false;
    }
    ScriptError error;
    if (!parseScript(source, variableCount(), program, error)) {
        traceFormat("script error %d: %s", error.line, error.message.c_str());
        return false;
    }
    ResetEvent(stopEvent);
    if (clickEvent) ResetEvent(clickEvent);
    if (keyEvent) ResetEvent(keyEvent);
    traceFormat("script start %s %u", traceText(name).c_str(), unsigned(program.size()));
    scriptThread = CreateThread(nullptr, 0, scriptMain, nullptr, 0, &scriptThreadId);
    if (!scriptThread) {
        traceLine("script error 0: no thread");
        return false;
    }
    return true;
}

void stopScript() {
    if (!scriptThread) return;
    SetEvent(stopEvent);
    if (GetCurrentThreadId() == scriptThreadId) return;
    for (;;) {
        // Handle what other threads sent to this one, then wait for the thread or the next send.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        DWORD result = MsgWaitForMultipleObjects(1, &scriptThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) break;
    }
    CloseHandle(scriptThread);
    scriptThread = nullptr;
    scriptThreadId = 0;
}

void suspendScript() {
    makeEvents();
    if (InterlockedIncrement(&suspendCount) == 1) ResetEvent(runEvent);
}

void resumeScript() {
    makeEvents();
    LONG count = InterlockedDecrement(&suspendCount);
    if (count <= 0) {
        InterlockedExchange(&suspendCount, 0);
        SetEvent(runEvent);
    }
}

void resetScriptState() {
    stopScript();
    program.clear();
    InterlockedExchange(&suspendCount, 0);
    if (runEvent) SetEvent(runEvent);
    soundStatus = 0;
    displayStatus = 0;
}

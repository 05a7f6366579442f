#pragma once

#include "foundation/ErrorCode.h"

#include <cstdint>
#include <string>

class ErrorTextSource;

// The error value thrown and returned by the interpreter, the motion chain and
// the back-ends: a negative code (0 = no error) and a detail number.
class Error_t {
public:
    Error_t() = default;
    Error_t(ErrorCode c) : code(CodeNumber(c)) {} // NOLINT: implicit by design, thrown as Error_t(ErrorCode::UserBreak)
    // A code that arrives as a number (a back-end's report, a caught error passed on).
    explicit Error_t(int32_t c) : code(c) {}

    Error_t& SetDetail(int32_t d)
    {
        detail = d;
        return *this;
    }
    int32_t GetCode() const { return code; }
    int32_t GetDetail() const { return detail; }
    bool Is(ErrorCode c) const { return code == CodeNumber(c); }

    // Operator text from the registered source, or "unknown system error #<code>".
    std::string GetText() const;

    // -107 .. -100: user break, switches, alarms, servo drives, door, arc signal.
    static bool IsMachineStop(int32_t c)
    {
        return c >= CodeNumber(ErrorCode::ArcSignalLost) && c <= CodeNumber(ErrorCode::UserBreak);
    }
    // A stop that comes from the machine or its link, never from the G-code
    // being run: the machine stops, the inputs, the drives, the safety
    // circuit, the lock, the module link.
    static bool IsMachineFault(int32_t c)
    {
        return IsMachineStop(c) || c == CodeNumber(ErrorCode::SoftwareLock) ||
               (c >= CodeNumber(ErrorCode::SafetyEstopStuckOn) && c <= CodeNumber(ErrorCode::SafetyCircuitNotReady)) ||
               c == CodeNumber(ErrorCode::NetworkError) || c == CodeNumber(ErrorCode::PositionLost);
    }
    // Code of a failed step of the safety-circuit test: -200 - step.
    static int32_t SafetyCircuitCode(int32_t step) { return CodeNumber(ErrorCode::SafetyCircuitNotReady) - step; }

    // The source stays registered until replaced; pass nullptr to remove it.
    // Process-wide on purpose: the code table is part of the text catalogue,
    // the same for every context, and a text is asked for wherever an error
    // ends up (log lines, any thread), where no context is at hand.
    static void SetTextSource(const ErrorTextSource* source);
    static const ErrorTextSource* GetTextSource();

    int32_t code = 0;
    int32_t detail = 0;
};

static_assert(sizeof(Error_t) == 8, "Error_t is two 32-bit fields");

/*
 * Stands in for the back-end in tests of the module I/O: calls that would act on the machine only
 * leave counts and last values in public fields, which a test reads directly, and the queries give
 * fixed answers except for the handwheel kind, which a test can set.
 */
#pragma once

#include "realmachine/ModuleIoHost.h"

#include <utility>
#include <vector>

// Records what the module I/O asks of the back-end.
class FakeModuleIoHost final : public ModuleIoHost {
public:
    void PrepareMachine(int32_t* counts, int n) override
    {
        // The machine is reported at zero on the requested axes.
        for (int i = 0; i < n; ++i)
            counts[i] = 0;
        ++prepared;
    }
    void StartTrace(int bufferLimit, uint16_t firstReference) override
    {
        traceLimit = bufferLimit;
        traceRef = firstReference;
        tracing = true;
    }
    // The limit and first reference stay readable after the trace has ended.
    void EndTrace() override { tracing = false; }
    // Kept in call order with repeats, so a test can check the sequence of switching.
    void SwitchOutput(int signal, bool on) override { switched.emplace_back(signal, on); }
    void ReadBack(int, uint16_t status) override
    {
        ++readBacks;
        lastStatus = status;
    }
    void SafetyStep(int, uint16_t) override { ++safetySteps; }
    bool IsHalted() const override { return false; }
    void ReportDriverFailure() override { ++failures; }
    void ServosOff() override { ++servosOff; }
    int HandwheelKind() const override { return handwheelKind; }
    void UsbHandwheel(int32_t values[3]) const override { values[0] = values[1] = values[2] = 0; }
    bool IsHandwheelJogActive() const override { return false; }

    int prepared = 0, readBacks = 0, safetySteps = 0, failures = 0, servosOff = 0;
    int handwheelKind = 0;
    int traceLimit = 0;
    uint16_t traceRef = 0;
    uint16_t lastStatus = 0;
    bool tracing = false;
    std::vector<std::pair<int, bool>> switched;
};

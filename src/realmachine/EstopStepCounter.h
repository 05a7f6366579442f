#pragma once

#include <cstdint>

// One step of the E-stop test: the controller's E-stop pin must show the
// requested state on consecutive polls. A pressed button opens its contact,
// so "pressed" reads as a 0 bit.
class EstopStepCounter {
public:
    // Polls in a row that pass a step.
    static constexpr int kTicksToPass = 4;

    // The E-stop pin of a controller module kind (the 50-pin breakout has its own).
    static int EstopPin(int moduleKind) { return moduleKind == 7 ? 20 : 11; }

    // Starts a step; the count starts again so no earlier step's ticks carry over.
    void BeginStep(bool expectPress);
    // One poll of the input word; inputBit < 0 means the module has no such
    // pin, which never matches. True once the step has passed.
    bool Tick(uint32_t inputWord, int inputBit);
    // A poll the module did not answer: the count stays, and the module
    // counts as silent until a poll is answered. True when it just fell silent.
    bool Unanswered();
    bool ModuleSilent() const { return m_silent; }

    bool ExpectsPress() const { return m_expectPress; }
    int Count() const { return m_count; }
    bool Passed() const { return m_count >= kTicksToPass; }

private:
    bool m_expectPress = false;
    int m_count = 0;
    bool m_silent = false;
};

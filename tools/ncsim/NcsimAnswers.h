#pragma once

#include "interpreter/OperatorPrompt.h"

#include <cstddef>
#include <string>
#include <vector>

// The operator's answers of a headless run, given one per prompt on the
// command line: "ok" (or "yes") keeps the offered values, "no", "cancel", or
// numbers separated by commas, one per field, confirmed with OK. For a
// confirmation a number is OK when not 0 and No when 0. M0 and M1 take an
// answer too.
class NcsimAnswers {
public:
    explicit NcsimAnswers(std::vector<std::string> answers) : m_answers(std::move(answers)) {}

    // Whether the text is an answer at all; the reason in error when not.
    static bool IsValid(const std::string& text, std::string& error);
    // The reply to the next prompt. False with the reason when no answer is
    // left or the answer does not fit the prompt; the run is then stopped.
    bool Next(const OperatorPrompt& prompt, OperatorPrompt::Reply& reply, std::string& error);

private:
    static bool ParseNumbers(const std::string& text, std::vector<double>& values);

    std::vector<std::string> m_answers;
    std::size_t m_next = 0;
};

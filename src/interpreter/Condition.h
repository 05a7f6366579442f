#pragma once

#include "interpreter/ConditionTerm.h"

#include <string>
#include <vector>

class ConditionSignals;
class MachineState;
class Parameters;

// A boolean condition of IF and UNTIL in postfix form.
class Condition {
public:
    // The deepest operand stack a parsed condition may need.
    static constexpr int MaxPending = 32;

    Condition() = default;
    virtual ~Condition() = default;

    void Clear();
    // kind 0 input, 1 output, 2 logic net; other kinds are ignored.
    void AddSignalTerm(int kind, int number, int state);
    void AddComparison(int number, double value, int op);
    void AddOperator(int op);

    // Against a machine state, the machine's signals (null: every signal reads
    // off) and the machine's position tolerance.
    bool Evaluate(const MachineState& view, const ConditionSignals* signals) const;
    // Every term is evaluated; the result is whether any bit is left set.
    bool Evaluate(const Parameters& view, const std::string& viewName, double tolerance,
                  const ConditionSignals* signals) const;
    // True with the signal and state when the condition is one input term.
    bool GetSingleInput(int& signal, int& state) const;

    const std::vector<ConditionTerm>& GetTerms() const { return m_terms; }
    // The most operands pending at once while the terms are evaluated in order.
    int GetMaxDepth() const { return m_maxDepth; }

private:
    void Push();

    std::vector<ConditionTerm> m_terms;
    int m_depth = 0;
    int m_maxDepth = 0;
};

// 0.5 divided by the largest axis resolution, at most 0.5: the tolerance of
// position and variable comparisons.
double PositionTolerance();

// One comparison term against the view's variable, within the tolerance.
bool EvaluateComp(const ConditionTerm& term, const Parameters& view, const std::string& viewName, double tolerance);

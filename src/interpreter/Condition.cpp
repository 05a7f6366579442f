/*
 * Stores a condition as postfix terms and evaluates them on a small stack of booleans. The Add
 * methods append terms and keep count of the pending operands, and Evaluate sizes its stack from
 * the highest count. Operands therefore have to be added before their operator. Comparisons read
 * variables from the view, signal terms ask the ConditionSignals object.
 */
#include "interpreter/Condition.h"

#include "foundation/LogMessage.h"
#include "interpreter/ConditionSignals.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisParameters.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// floor(v + 0.5) as a 32-bit integer; values outside that range saturate.
int32_t SaturatedRound(double v)
{
    // Halves go upwards: 2.5 becomes 3 and -2.5 becomes -2.
    const double r = std::floor(v + 0.5);
    // Written as a negated test so that NaN, which fails every ordered comparison, ends here too
    // and never reaches the cast.
    if (!(r >= INT32_MIN))
        return INT32_MIN;
    if (r > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(r);
}

} // namespace

void Condition::Clear()
{
    m_terms.clear();
    m_depth = 0;
    m_maxDepth = 0;
}

void Condition::Push()
{
    // Follows the stack that Evaluate will use. For A B AND C OR the depth runs 1, 2, 1, 2, 1, and
    // the maximum is 2.
    if (++m_depth > m_maxDepth)
        m_maxDepth = m_depth;
}

void Condition::AddSignalTerm(int kind, int number, int state)
{
    if (kind < ConditionTerm::Input || kind > ConditionTerm::Net)
        return;
    ConditionTerm t;
    t.kind = kind;
    t.number = number;
    // Reduced to 0 or 1, as GetSingleInput hands this number out unchanged.
    t.state = state != 0 ? 1 : 0;
    m_terms.push_back(t);
    Push();
}

void Condition::AddComparison(int number, double value, int op)
{
    ConditionTerm t;
    t.kind = ConditionTerm::Comparison;
    t.number = number;
    t.value = value;
    t.op = static_cast<int16_t>(op);
    m_terms.push_back(t);
    Push();
}

void Condition::AddOperator(int op)
{
    ConditionTerm t;
    t.kind = ConditionTerm::Operator;
    t.op = static_cast<int16_t>(op);
    m_terms.push_back(t);
    // NOT replaces one operand; AND and OR take two and leave one.
    if (op != ConditionTerm::Not && m_depth > 0)
        --m_depth;
}

double PositionTolerance()
{
    return ReadAxisParameters([](const AxisParameters& axes) {
        if (axes.PosTolerance > 0.0)
            return axes.PosTolerance;
        // Not validated yet: derive it the same way.
        double resolution = 0.0;
        for (const AxisParams& axis : axes.Axis)
            resolution = std::max(resolution, axis.Resolution);
        // With largest resolution 400 the tolerance is 0.5 / 400 = 0.00125. Resolutions of 1 or
        // less, zero included, give 0.5, which also avoids a division by zero.
        return resolution > 1.0 ? 0.5 / resolution : 0.5;
    });
}

bool Condition::Evaluate(const MachineState& view, const ConditionSignals* signals) const
{
    return Evaluate(view, view.GetName(), PositionTolerance(), signals);
}

bool Condition::Evaluate(const Parameters& view, const std::string& viewName, double tolerance,
                         const ConditionSignals* signals) const
{
    // The operand stack lives on the call stack: conditions the reader accepts
    // never pend more than MaxPending operands, and IF runs once a line in
    // tight loops. One more slot takes an operator applied to an empty stack.
    // A condition built deeper by hand falls back to the heap.
    std::array<bool, MaxPending + 1> fixed{};
    std::unique_ptr<bool[]> spill;
    bool* slots = fixed.data();
    // A maximum depth of 32 needs 33 slots and still fits the fixed array; 33 needs 34 and goes to
    // the heap.
    const size_t capacity = static_cast<size_t>(m_maxDepth) + 1;
    if (capacity > fixed.size()) {
        spill = std::make_unique<bool[]>(capacity);
        slots = spill.get();
    }
    size_t size = 0;
    auto push = [&](bool b) {
        if (size < capacity)
            slots[size++] = b;
    };
    // An empty stack yields false instead of reading outside the array, so a lone NOT results in
    // true.
    auto pop = [&] { return size == 0 ? false : slots[--size]; };
    for (const ConditionTerm& t : m_terms) {
        switch (t.kind) {
        case ConditionTerm::Input:
            // Compares the signal with the wanted state. Without a signals object, a term that
            // wants state 0 therefore holds and one that wants 1 does not.
            push((signals && signals->GetInput(t.number)) == (t.state != 0));
            break;
        case ConditionTerm::Output:
            push((signals && signals->GetOutputState(t.number)) == (t.state != 0));
            break;
        case ConditionTerm::Net:
            push((signals && signals->GetNet(t.number)) == (t.state != 0));
            break;
        case ConditionTerm::Comparison:
            push(EvaluateComp(t, view, viewName, tolerance));
            break;
        case ConditionTerm::Operator:
            if (t.op == ConditionTerm::Not) {
                push(!pop());
            } else {
                // Both operands are taken off before they are combined. With the pops written
                // inside the && or ||, short-circuiting could skip the second and leave a stray
                // operand behind.
                const bool a = pop();
                const bool b = pop();
                if (t.op == ConditionTerm::And)
                    push(a && b);
                else if (t.op == ConditionTerm::Or)
                    push(a || b);
                else
                    push(false);
            }
            break;
        default:
            break;
        }
    }
    // Operands left without an operator act as if joined by OR, and a condition without terms is
    // false.
    return std::any_of(slots, slots + size, [](bool b) { return b; });
}

bool Condition::GetSingleInput(int& signal, int& state) const
{
    // On false, signal and state are left as the caller set them.
    if (m_terms.size() != 1 || m_terms[0].kind != ConditionTerm::Input)
        return false;
    signal = m_terms[0].number;
    state = m_terms[0].state;
    return true;
}

bool EvaluateComp(const ConditionTerm& term, const Parameters& view, const std::string& viewName, double tolerance)
{
    const double v = view.GetVar(term.number);
    LogMessage(36, "EvaluateComp() actState=%s num=%d var=%f val=%f", viewName.c_str(), term.number, v, term.value);
    const double d = v - term.value;
    switch (term.op) {
    // Less and Greater are strict and ignore the tolerance, while the variants with equality widen
    // by it. With tolerance 0.00125, a variable of 9.999 against 10 is both Less and Equal, and
    // 10.001 still counts as LessEqual.
    case ConditionTerm::Less:
        return d < 0;
    case ConditionTerm::LessEqual:
        return d < tolerance;
    case ConditionTerm::Equal:
        return std::fabs(d) < tolerance;
    case ConditionTerm::GreaterEqual:
        return d > -tolerance;
    case ConditionTerm::Greater:
        return d > 0;
    case ConditionTerm::NotEqual:
        return std::fabs(d) > tolerance;
    // Both sides are rounded to integers and tested for a common bit: 5 with 4 is true, 5 with 2
    // is false.
    case ConditionTerm::BitAnd:
        return (SaturatedRound(v) & SaturatedRound(term.value)) != 0;
    default:
        return false;
    }
}

/*
 * Parses, runs and prints one line of user logic. Execute works out a result from the input terms,
 * flips it if the output is negated, and writes it to an output or a net; a line that returns
 * early writes nothing, so its target keeps the state it had. A delay line also carries a counter
 * from one run to the next.
 */
#include "io/LogicLine.h"

#include "foundation/LogMessage.h"
#include "io/BackEndSignals.h"
#include "io/LogicArray.h"

#include <cstdlib>

namespace {

constexpr int kLogLogicLine = 134;

} // namespace

void LogicLine::Parse(std::string& text, Operation operation, LogicArray& array)
{
    m_operation = operation;
    m_output.Parse(text, LogicTerm::OutputMode, array);
    m_inputCount = 0;
    // Runs at least once, so even an empty text gives one input; surplus terms are still parsed to
    // use up the text.
    do {
        LogicTerm term;
        term.Parse(text, LogicTerm::InputMode, array);
        if (m_inputCount < kMaxInputs)
            m_inputs[static_cast<size_t>(m_inputCount++)] = term;
        else
            LogMessage(kLogLogicLine, "LogicArray term %s beyond %d inputs dropped", term.GetText().c_str(),
                       kMaxInputs);
    } while (!text.empty());
}

void LogicLine::Execute(LogicArray& array, BackEndSignals& io)
{
    bool result = false;
    switch (m_operation) {
    case And: {
        result = m_inputCount > 0;
        for (int i = 0; i < m_inputCount; ++i) // every term is evaluated
            result = m_inputs[static_cast<size_t>(i)].Evaluate(array, io) && result;
        break;
    }
    case Or:
        for (int i = 0; i < m_inputCount; ++i)
            result = m_inputs[static_cast<size_t>(i)].Evaluate(array, io) || result;
        break;
    case Dff:
        if (!m_inputs[1].Evaluate(array, io))
            return;
        result = m_inputs[0].Evaluate(array, io);
        break;
    case Del: {
        // The delay counts runs, not time. With 3 and a counter at 0, a true input is held back
        // for three runs and written in the fourth, and a false one after it likewise. With -3,
        // true passes at once and only false waits three runs.
        const int32_t delay = m_inputs[1].m_number;
        if (m_inputs[0].Evaluate(array, io)) {
            if (m_counter < 0)
                m_counter = 0;
            if (m_counter < delay) {
                ++m_counter;
                return;
            }
            result = true;
        } else {
            if (m_counter > 0)
                m_counter = 0;
            if (m_counter > -std::abs(delay)) {
                --m_counter;
                return;
            }
            result = false;
        }
        break;
    }
    default:
        return;
    }
    result = result != m_output.m_negated;
    if (m_output.m_kind == LogicTerm::Output && m_output.IsSignalInRange()) {
        io.SetOutputUnbuffered(m_output.m_number, result);
        LogMessage(kLogLogicLine, "LogicArray Output #%d=%d", m_output.m_number, result ? 1 : 0);
    } else if (m_output.m_kind == LogicTerm::Net) {
        array.SetNet(m_output.m_number, result);
        LogMessage(kLogLogicLine, "LogicArray Net #%d=%d", m_output.m_number, result ? 1 : 0);
    }
}

std::string LogicLine::GetText() const
{
    // Indexed by m_operation, so the order has to match the Operation values from And to Del.
    static const char* const kOps[] = {"", "AND,", "OR,", "DFF,", "DEL,"};
    std::string text = m_operation >= And && m_operation <= Del ? kOps[m_operation] : "";
    text += m_output.GetText();
    for (int i = 0; i < m_inputCount; ++i)
        text += "," + m_inputs[static_cast<size_t>(i)].GetText();
    if (!m_comment.empty())
        text += " ;" + m_comment;
    return text;
}

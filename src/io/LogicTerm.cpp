/*
 * Turns one text field of a logic line into a typed operand, evaluates it and writes it back as
 * text. Parsing resets the term, strips the negation sign and the signal marker, and reserves net
 * numbers in the array. Evaluation then reads the state from that array or from the signals, and
 * the text form is rebuilt from the same three fields.
 */
#include "io/LogicTerm.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "io/BackEndSignals.h"
#include "io/LogicArray.h"
#include "io/Signal.h"

namespace {

constexpr int kLogLogicTerm = 134;

} // namespace

void LogicTerm::Parse(std::string& text, Mode mode, LogicArray& array)
{
    std::string field = Utils::NextListField(text);
    m_number = 0;
    m_kind = Plain;
    m_negated = false;
    // The sign goes first so that the marker starts the field: "!#N12" ends as negated net 12.
    if (!field.empty() && field[0] == '!') {
        m_negated = true;
        field.erase(0, 1);
    }
    if (mode != PlainMode) {
        const std::string marker = field.substr(0, 2);
        // "#I" counts only in input mode; in output mode it ends like an unknown marker, as plain
        // 0 with the negation kept.
        if (mode == InputMode && marker == "#I")
            m_kind = Input;
        else if (marker == "#O")
            m_kind = Output;
        else if (marker == "#N")
            m_kind = Net;
        else
            return;
        field.erase(0, 2);
    }
    m_number = Utils::TextToInt(field);
    if (m_kind == Net && !array.ReserveNet(m_number)) {
        LogMessage(kLogLogicTerm, "LogicArray net #N%d out of range", m_number);
        m_kind = Plain;
        m_number = 0;
    }
}

bool LogicTerm::IsSignalInRange() const
{
    return Signal::IsValidNumber(m_number);
}

bool LogicTerm::Evaluate(const LogicArray& array, const BackEndSignals& io) const
{
    bool state = false;
    switch (m_kind) {
    case Input:
        if (!IsSignalInRange())
            return false;
        state = io.GetInput(m_number);
        break;
    case Output:
        if (!IsSignalInRange())
            return false;
        state = io.GetOutputState(m_number);
        break;
    case Net:
        state = array.GetNet(m_number);
        break;
    default:
        break;
    }
    // Inequality works as exclusive-or. A plain term has state false, so it reads true only when
    // negated.
    return state != m_negated;
}

std::string LogicTerm::GetText() const
{
    std::string text = m_negated ? "!" : "";
    switch (m_kind) {
    case Input:
        text += "#I";
        break;
    case Output:
        text += "#O";
        break;
    case Net:
        text += "#N";
        break;
    default:
        break;
    }
    return text + std::to_string(m_number);
}

/*
 * Changes the signals of a mapping in place while an assignment session collects the operator's
 * choices. An edit copies the signal, takes its assignment out of the mapping, then loops: the
 * session fills in pin, name and range, the mapping accepts or refuses, and a refusal raises a
 * notice and asks again with the values last entered. Cancelling an edit assigns the copied values
 * again, while cancelling an add assigns nothing. Both assign helpers read the range from the
 * session, so they must run after its dialog returns.
 */
#include "io/IoSignalEditor.h"

#include "driver/SepralModule.h"
#include "io/IoAssignSession.h"
#include "io/IoMapping.h"

#include <utility>

IoSignalEditor::IoSignalEditor(IoMapping& mapping, SessionOpener opener, NoticeSink notice)
    : m_mapping(mapping), m_opener(std::move(opener)), m_notice(std::move(notice))
{}

// Input 1 may be edited only if the first module is a SepralModule; dynamic_cast of a null pointer
// yields null, so a null first module refuses too.
bool IoSignalEditor::MayEditInput(int n) const
{
    return n != kEstopInput || dynamic_cast<const SepralModule*>(m_mapping.FirstModule()) != nullptr;
}

// With a range the signal goes through AssignInputRange, which takes no polarity, so invert is not
// used in that case.
bool IoSignalEditor::AssignInput(IoAssignSession& session, int n, const IoPin& pin, bool invert,
                                 const std::string& name)
{
    if (!session.HasRange())
        return m_mapping.AssignInput(n, pin, invert, name);
    double valueMin = 0, valueMax = 1;
    int regMin = 0, regMax = 1;
    session.GetRange(valueMin, valueMax, regMin, regMax);
    return m_mapping.AssignInputRange(n, pin, valueMin, valueMax, regMin, regMax, name);
}

bool IoSignalEditor::AssignOutput(IoAssignSession& session, int n, const IoPin& pin, const std::string& name)
{
    if (!session.HasRange())
        return m_mapping.AssignOutput(n, pin, name);
    double valueMin = 0, valueMax = 1;
    int regMin = 0, regMax = 1;
    session.GetRange(valueMin, valueMax, regMin, regMax);
    return m_mapping.AssignOutputRange(n, pin, valueMin, valueMax, regMin, regMax, name);
}

bool IoSignalEditor::EditInput(int n)
{
    const InputSignal* input = m_mapping.GetInput(n);
    if (!input)
        return false;
    if (!MayEditInput(n)) {
        m_notice(Notice::EstopHardwired, Caption::EditInput);
        return false;
    }
    // A copy, because the removal below may end the life of the object behind the pointer, and a
    // cancel needs the old values.
    const InputSignal before = *input;
    // Released first, so the dialog offers the signal's own pin among the free ones.
    m_mapping.RemoveInput(n);
    const std::unique_ptr<IoAssignSession> session = m_opener();
    session->SetRange(before.m_hasRange, before.m_valueMin, before.m_valueMax, before.m_registerMin,
                      before.m_registerMax);
    int number = n;
    IoPin pin = before.m_pin;
    std::string name = before.m_name;
    bool invert = before.m_invert;
    for (;;) {
        // On cancel the old values come from the copy, since pin, name and invert may hold edits
        // from a refused attempt.
        if (!session->EditInput(false, number, pin, name, invert)) {
            if (before.m_hasRange)
                m_mapping.AssignInputRange(n, before.m_pin, before.m_valueMin, before.m_valueMax, before.m_registerMin,
                                           before.m_registerMax, before.m_name);
            else
                m_mapping.AssignInput(n, before.m_pin, before.m_invert, before.m_name);
            break;
        }
        // Assigns to n, not to number, so the signal keeps its number whatever the session writes
        // there.
        if (AssignInput(*session, n, pin, invert, name))
            break;
        m_notice(Notice::InputRefused, Caption::EditInput);
    }
    return true;
}

bool IoSignalEditor::AddInput(bool& assigned)
{
    assigned = false;
    int number = m_mapping.FindFreeInputNumber();
    IoPin pin;
    std::string name;
    bool invert = false;
    const std::unique_ptr<IoAssignSession> session = m_opener();
    while (session->EditInput(true, number, pin, name, invert)) {
        // The range check comes first, so only a number from 0 to kCount - 1 is looked up; a taken
        // one leads back to the dialog before anything is assigned.
        if (number >= 0 && number < IoMapping::kCount && m_mapping.GetInput(number)) {
            m_notice(Notice::SameInputNumber, Caption::AddInput);
            continue;
        }
        if (AssignInput(*session, number, pin, invert, name)) {
            assigned = true;
            break;
        }
        m_notice(Notice::InputRefused, Caption::AddInput);
    }
    return true;
}

bool IoSignalEditor::RemoveInput(int n)
{
    if (!MayRemoveInput(n))
        return false;
    m_mapping.RemoveInput(n);
    return true;
}

bool IoSignalEditor::EditOutputPin(int n, IoPin pin)
{
    const OutputSignal* output = m_mapping.GetOutput(n);
    if (!output)
        return false;
    const OutputSignal before = *output;
    const std::unique_ptr<IoAssignSession> session = m_opener();
    session->SetRange(before.m_hasRange, before.m_valueMin, before.m_valueMax, before.m_registerMin,
                      before.m_registerMax);
    // The mapping deletes a custom output left without pins; the assignment
    // below makes it anew.
    m_mapping.RemoveOutputPin(n, pin);
    int number = n;
    // The session changes this copy, while pin keeps the original for putting back on cancel.
    IoPin edited = pin;
    std::string name = before.m_name;
    for (;;) {
        // The safety level is read from the copy, as the output may already be gone from the
        // mapping.
        if (!session->EditOutput(false, number, edited, name, before.GetSafetyLevel())) {
            if (before.m_hasRange)
                m_mapping.AssignOutputRange(n, pin, before.m_valueMin, before.m_valueMax, before.m_registerMin,
                                            before.m_registerMax, before.m_name);
            else
                m_mapping.AssignOutput(n, pin, before.m_name);
            break;
        }
        if (AssignOutput(*session, n, edited, name))
            break;
        m_notice(Notice::OutputRefused, Caption::EditOutput);
    }
    // A recreated output would otherwise lose the state it keeps on a stop.
    if (const OutputSignal* after = m_mapping.GetOutput(n); after && after->GetSafetyLevel() != before.GetSafetyLevel())
        m_mapping.SetSafetyLevel(n, before.GetSafetyLevel());
    return true;
}

bool IoSignalEditor::AddOutput(int number, bool& assigned)
{
    assigned = false;
    IoPin pin;
    std::string name;
    const std::unique_ptr<IoAssignSession> session = m_opener();
    while (session->EditOutput(true, number, pin, name, 0)) {
        // Unlike AddInput there is no test for a taken number, because naming an existing output
        // adds a pin to it.
        if (AssignOutput(*session, number, pin, name)) {
            assigned = true;
            break;
        }
        m_notice(Notice::OutputRefused, Caption::AddOutput);
    }
    return true;
}

bool IoSignalEditor::RemoveOutputPin(int n, IoPin pin)
{
    m_mapping.RemoveOutputPin(n, pin);
    return true;
}

/*
 * Builds a question for the operator and turns the reply into parameters the program can read.
 * Fields are added first, since the setters and Accepts refer to them by index and ignore or
 * refuse an index outside the list. WriteReply then chooses the target by kind and takes its
 * numbers through ValueOf.
 */
#include "interpreter/OperatorPrompt.h"

#include "interpreter/TextCatalog.h"
#include "parameters/Parameters.h"
#include "parameters/SysVar.h"

#include <climits>
#include <cmath>

OperatorPrompt::OperatorPrompt(Kind kind, std::string title, std::string text)
    : m_kind(kind), m_title(std::move(title)), m_text(std::move(text))
{}

OperatorPrompt OperatorPrompt::Breakpoint()
{
    return OperatorPrompt(Kind::Message, TextCatalog::Translate("M0/M1 Breakpoint"),
                          TextCatalog::Translate("Press OK to continue or Cancel to abort."));
}

int OperatorPrompt::AddField(const std::string& label, bool integer)
{
    Field f;
    f.label = label;
    f.integer = integer;
    // Integer fields are bounded by the range of int; others keep the widest range of double set
    // in Field.
    if (integer) {
        f.minimum = INT_MIN;
        f.maximum = INT_MAX;
    }
    m_fields.push_back(f);
    return FieldCount() - 1;
}

void OperatorPrompt::SetMin(int index, double value)
{
    if (index >= 0 && index < FieldCount())
        m_fields[index].minimum = value;
}

void OperatorPrompt::SetMax(int index, double value)
{
    if (index >= 0 && index < FieldCount())
        m_fields[index].maximum = value;
}

void OperatorPrompt::SetValue(int index, double value)
{
    if (index >= 0 && index < FieldCount())
        m_fields[index].value = value;
}

bool OperatorPrompt::Accepts(int index, double value) const
{
    // Infinity and NaN are refused before the bounds are looked at.
    if (index < 0 || index >= FieldCount() || !std::isfinite(value))
        return false;
    const Field& f = m_fields[index];
    if (f.integer && value != std::trunc(value))
        return false;
    return value >= f.minimum && value <= f.maximum;
}

// A No reply, or an Ok with too few values, falls back on the field's initial value, and a missing
// field gives 0: three expected values with two fields write 0 to the third.
double OperatorPrompt::ValueOf(const Reply& reply, int index) const
{
    if (reply.choice == Choice::Ok && index < static_cast<int>(reply.values.size()))
        return reply.values[index];
    return index < FieldCount() ? m_fields[index].value : 0.0;
}

void OperatorPrompt::WriteReply(const Reply& reply, Parameters& state) const
{
    switch (m_kind) {
    case Kind::Message:
        if (Continues(reply))
            state.SetVar(0, reply.choice == Choice::Ok ? 1.0 : 0.0);
        break;
    case Kind::Integer:
    case Kind::Decimal:
        if (Continues(reply))
            state.SetVar(0, ValueOf(reply, 0));
        break;
    case Kind::Multi:
        if (Continues(reply))
            for (int i = 0; i < m_expected && i < MaxFields; ++i)
                state.SetVar(SysVar::P0 + i, ValueOf(reply, i));
        break;
    }
}

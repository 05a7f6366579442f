/*
 * Turns the part-count variable into text and passes it on only when that text differs from the
 * last one shown; Reset ends in the same path, so the field follows at once.
 */
#include "mainwindow/PartCounter.h"

#include "parameters/Parameters.h"
#include "parameters/SysVar.h"

#include <cmath>
#include <limits>

void PartCounter::Show(const Parameters& state)
{
    std::string text = Text(state.GetVar(SysVar::PartCount));
    if (m_written && text == m_shown)
        return;
    m_written = true;
    m_shown = std::move(text);
    m_show(m_shown);
}

bool PartCounter::Reset(Parameters& state, const std::function<bool(int)>& right)
{
    if (!right || !right(ResetRight))
        return false;
    state.SetVar(SysVar::PartCount, 0.0);
    Show(state);
    return true;
}

std::string PartCounter::Text(double count)
{
    // A variable holds any double; the field shows a whole number in range.
    if (!std::isfinite(count))
        return "0";
    // 2^63 is the first double beyond the range.
    constexpr double beyond = 9223372036854775808.0;
    // Casting a double outside the range of long long is undefined, so both ends are clamped
    // before the cast below.
    if (count >= beyond)
        return std::to_string(std::numeric_limits<long long>::max());
    if (count <= -beyond)
        return std::to_string(std::numeric_limits<long long>::min());
    // Cuts toward zero: 7.9 shows as 7.
    return std::to_string(static_cast<long long>(std::trunc(count)));
}

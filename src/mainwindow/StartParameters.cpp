#include "mainwindow/StartParameters.h"

#include "parameters/Parameters.h"

StartParameters::Input StartParameters::PlainStart(const AxisVector& stopPosition, uint32_t modeNow, double safeZ)
{
    Input in;
    in.position = stopPosition;
    in.modeBefore = modeNow;
    in.safeZ = safeZ;
    return in;
}

std::array<double, StartParameters::Count> StartParameters::Values(const Input& in)
{
    std::array<double, Count> v{};
    v[0] = static_cast<double>(in.modeAtLine);
    v[1] = static_cast<double>(in.modeBefore);
    v[2] = (in.immediate ? 1.0 : 0.0) + (in.rapidXY ? 2.0 : 0.0);
    for (int i = 0; i < AxisVector::Size; ++i)
        v[3 + i] = in.position[i];
    v[12] = in.safeZ;
    return v;
}

void StartParameters::Write(Parameters& vars, const Input& in)
{
    const auto v = Values(in);
    for (int i = 0; i < Count; ++i)
        vars.SetVar(i, v[i]);
}

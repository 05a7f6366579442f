/*
 * Computes where a jog may end in machine coordinates and how fast it may run. The step is added
 * in work coordinates and mapped back, so the jog follows the work axes. Speed is capped first,
 * then distance: by one division per axis if the transformation is not distorted, otherwise by a
 * search along the work line.
 */
#include "interpreter/FrontEnd.h"

#include <cfloat>
#include <cmath>

#include "foundation/NumberText.h"
#include "foundation/Print.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/TextCatalog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

namespace {

AxisVector ToMachine(const Transformation* t, const AxisVector& work)
{
    return t != nullptr ? t->WorkToMachine(work) : work;
}

AxisVector ToWork(const Transformation* t, const AxisVector& machine)
{
    return t != nullptr ? t->MachineToWork(machine) : machine;
}

void PrintSoftLimit(const MachineState& state, int axis, bool upper)
{
    const double limit = upper ? state.GetAxisMax(axis) : state.GetAxisMin(axis);
    const std::string side = upper ? TextCatalog::Translate("upper(2)") : TextCatalog::Translate("lower(2)");
    const std::string format = TextCatalog::Translate("Position is at/behind %s soft limit of axis %s = %s");
    const auto mapping = TheAxisMapping();
    const std::string name = mapping->GetChannelName(axis);
    // In the display's unit; degrees stay degrees.
    const bool inch = TheGeneralSettings()->DisplayInch && !AxisMapping::IsRotaryName(mapping->GetNameOfChannel(axis));
    const std::string value = Utils::FormatNumber(inch ? limit / 25.4 : limit, 3, true);
    // The format comes from the catalogue: fill its three %s by hand instead of handing it to printf.
    std::string text;
    const std::string* args[3] = {&side, &name, &value};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Arguments go in by position: side, axis, value. A fourth %s or a lone % stays as text.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 3) {
            text += *args[next++];
            ++i;
        } else {
            text += format[i];
        }
    }
    Print(text);
}

double Resolution(int axis)
{
    const double r = TheAxisParameters()->Axis[axis].Resolution;
    // Callers divide by this, so a zero or negative entry counts as 1.
    return r > 0.0 ? r : 1.0;
}

} // namespace

AxisVector FrontEnd::ComputeJogStep(const AxisVector& current, const AxisVector& jog, double& feed, double step,
                                    bool snap) const
{
    if (m_machineState == nullptr)
        return current;
    const MachineState& state = *m_machineState;
    const Transformation* t = state.GetActiveTrans();
    const AxisVector& p = current;

    const bool continuous = step <= 0.0;
    const AxisVector w0 = ToWork(t, p);
    AxisVector wt = w0;

    // Machine travel for one unit of jog; a transformation may spread one work axis over several
    // machine axes.
    AxisVector u = ToMachine(t, w0 + jog) - p;
    double tolSq = 0.0;
    for (int i = 0; i < 9; ++i) {
        const double c = u[i] * 0.75 / Resolution(i);
        tolSq += c * c;
    }
    double tol = std::sqrt(tolSq);

    double s = step;
    if (continuous) {
        s = 1.0;
    } else if (snap) {
        for (int i = 0; i < 9; ++i) {
            if (jog[i] == 0.0)
                continue;
            // Rounds to the nearest multiple of the step, then goes back one if that lies ahead,
            // since a full step is added below. With step 1 and jog +1, 10.3 gives 10, and 10.7
            // gives 11, then 10: both end at 11. A gap within tol counts as on the grid, which
            // avoids a tiny move.
            double g = s * std::floor(wt[i] / s + 0.5);
            const double d = g - wt[i];
            if ((d > tol && jog[i] > 0) || (d < -tol && jog[i] < 0))
                g -= jog[i] * s;
            wt[i] = g;
        }
    }
    wt = wt + jog * s;
    AxisVector r = ToMachine(t, wt);
    AxisVector d = r - p;

    double vmax = 0.0;
    for (int i = 0; i < 9; ++i)
        if (d[i] != 0.0)
            vmax += TheAxisParameters()->Axis[i].MaxVelocity;
    LimitVelocityByAxes(d, vmax);
    // The caller's feed is rewritten here even if the jog is refused further down.
    if (feed <= 0.0 || feed > vmax)
        feed = vmax;

    const bool soft = state.SoftLimitsEnabled();
    if (t == nullptr || !t->IsDistorted()) {
        double best = DBL_MAX;
        double reach = 0.0;
        int limAxis = -1;
        for (int i = 0; i < 9; ++i) {
            if (d[i] == 0.0)
                continue;
            const double lim = d[i] > 0 ? state.GetAxisMax(i) : state.GetAxisMin(i);
            // Share of d that fits before the limit: from 90 with d 20 and a maximum of 100 it is
            // 0.5. It is negative when moving further out beyond a limit; moving back in is
            // measured against the opposite limit.
            const double ratio = (lim - p[i]) / d[i];
            if (ratio < best) {
                best = ratio;
                limAxis = i;
            }
            reach = std::max(reach, 3600.0 * TheAxisParameters()->Axis[i].MaxVelocity);
        }
        r = p;
        if (limAxis >= 0)
            tol = 0.75 / Resolution(limAxis);
        if (limAxis < 0)
            return r; // no axis moves
        if (continuous) {
            if (soft) {
                if (tol > best) {
                    PrintSoftLimit(state, limAxis, d[limAxis] > 0);
                    return r;
                }
                return p + d * best;
            }
            return p + d * reach;
        }
        double f = 1.0;
        if (soft) {
            if (tol > best) {
                f = 0.0;
                PrintSoftLimit(state, limAxis, d[limAxis] > 0);
            } else {
                f = std::min(best, 1.0);
            }
        }
        return p + d * f;
    }

    // Distorted transformation: straight work moves bend in machine space; search along the work line.
    const double jogLen = jog.Length();
    if (continuous) {
        for (int i = 0; i < 9; ++i)
            if (d[i] != 0.0)
                s = std::max(s, 3600.0 * TheAxisParameters()->Axis[i].MaxVelocity);
    } else if (snap && jogLen > 0.0) {
        // The snapped target as a multiple of jog, the unit the search counts in: 10.3 to 11 gives
        // 0.7.
        s = (wt - w0).Length() / jogLen;
    }
    double f = s;
    if (soft) {
        auto allowed = [&](double a, AxisVector& probe) {
            probe = ToMachine(t, w0 + jog * a);
            return WithinSoftLimits(state, probe) && !InKeepOutArea(XyzVector(probe[0], probe[1], probe[2]), false);
        };
        AxisVector probe = p;
        double a = 1.0;
        f = 0.0;
        // Walks out in whole jog units instead of testing the far end alone, because a bent path
        // can leave the limits and return.
        while (s > a) {
            if (!allowed(a, probe))
                break;
            f = a;
            a += 1.0;
        }
        a = std::min(a, s);
        double inc = 0.5 * (a - f);
        // Here a - f equals 2 * inc. With s 5 and a limit at 2.3, the walk leaves f 2 and a 3; 2.5
        // is refused, 2.25 allowed, and f closes in from below.
        while (inc > tol) {
            if (!allowed(f + inc, probe))
                a -= inc;
            else
                f += inc;
            inc /= 2.0;
        }
        // The search does not probe s itself, so coming within tol of it grants the full distance.
        if (f + tol >= s || std::fabs(a - s) < tol) {
            f = s;
        } else if (f < tol) {
            // Blocked at the start: the last probe shows which axes would pass a limit. A refusal
            // by the keep-out area alone prints nothing in this loop.
            const AxisVector dd = probe - p;
            for (int i = 0; i < 9; ++i) {
                if (dd[i] > 0 && probe[i] > state.GetAxisMax(i))
                    PrintSoftLimit(state, i, true);
                else if (dd[i] < 0 && probe[i] < state.GetAxisMin(i))
                    PrintSoftLimit(state, i, false);
            }
        }
    }
    return ToMachine(t, w0 + jog * f);
}

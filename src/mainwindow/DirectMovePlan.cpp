/*
 * Works out a direct move as lift, travel at a constant height and lowering. The goal is formed
 * first, from the exclusions and then the Z mode; the height follows from start and goal, and both
 * are clipped before the segments are checked. The caller must look at collision, since the goal
 * is filled in either way.
 */
#include "mainwindow/DirectMovePlan.h"

#include "foundation/XyzVector.h"

#include <algorithm>

DirectMovePlan DirectMovePlan::Make(const AxisVector& position, const AxisVector& target, int zMode, int wChannel,
                                    unsigned excluded, const Limits& limits)
{
    const AxisVector& p = position;
    // A W channel that is out of range or is Z itself is ignored, and travelW then stays 0.
    const bool w = wChannel >= 0 && wChannel < AxisVector::Size && wChannel != ZAxis;
    DirectMovePlan plan;
    AxisVector& g = plan.goal;
    g = target;
    for (int i = 0; i < AxisVector::Size; ++i)
        if (excluded & (1u << i))
            g[i] = p[i];

    switch (zMode) {
    // The loop starts at Z and runs to the last axis, so the rotary axes and U, V, W stay put as
    // well.
    case XyOnly:
        for (int i = ZAxis; i < AxisVector::Size; ++i)
            g[i] = p[i];
        break;
    case ZNotDown:
        // From Z -5, a target of -20 stays at -5 while a target of 10 is taken.
        g[ZAxis] = std::max(g[ZAxis], p[ZAxis]);
        if (w)
            g[wChannel] = std::max(g[wChannel], p[wChannel]);
        break;
    case ZOnly:
        g = p;
        g[ZAxis] = target[ZAxis];
        if (w)
            g[wChannel] = target[wChannel];
        break;
    default:
        break;
    }

    // The higher of start and goal: from Z -30 to -10 the travel height is -10, so the move lifts
    // first and needs no lowering.
    double h = std::max(p[ZAxis], g[ZAxis]);
    double hw = w ? std::max(p[wChannel], g[wChannel]) : 0.0;
    if (limits.clip) {
        for (int i = 0; i < AxisVector::Size; ++i)
            limits.clip(i, g[i]);
        limits.clip(ZAxis, h);
        if (w)
            limits.clip(wChannel, hw);
    }
    plan.travelZ = h;
    plan.travelW = hw;

    AxisVector lifted = p;
    AxisVector above = g;
    lifted[ZAxis] = above[ZAxis] = h;
    if (w)
        lifted[wChannel] = above[wChannel] = hw;
    // Exact comparison works here because h is a copy of the start or goal height unless clipping
    // changed it.
    const bool liftNeeded = p[ZAxis] != h || (w && p[wChannel] != hw);
    const bool lowerNeeded = g[ZAxis] != h || (w && g[wChannel] != hw);
    if (limits.hitsKeepOut) {
        auto hits = [&](const AxisVector& a, const AxisVector& b) {
            return limits.hitsKeepOut(XyzVector(a), XyzVector(b));
        };
        plan.collision = (liftNeeded && hits(p, lifted)) || hits(lifted, above) || (lowerNeeded && hits(above, g));
    }
    return plan;
}

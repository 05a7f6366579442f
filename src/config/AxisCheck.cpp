/*
 * Moves one axis record to and from the parameter page, dividing velocities by the page's factor
 * on the way in and multiplying on the way out. Apply fills the record step by step, and later
 * checks read what earlier ones may have corrected, so their order matters. Declining a question
 * leaves the inconsistent pair as typed, whereas the two caps at the end ignore the answer.
 */
#include "config/AxisCheck.h"

#include "parameters/AxisParams.h"

#include <algorithm>

void AxisCheck::Apply(AxisParams& r, const Fields& f, const Asker& ask)
{
    // A factor of 0 would divide by zero, so it counts as 1.
    const double factor = f.velocityFactor != 0 ? f.velocityFactor : 1;
    r.Resolution = f.resolution;
    r.MaxVelocity = f.maxVelocity / factor;
    r.RefVelocity = f.refVelocity / factor;
    // With a factor of 60, a typed maximum of 6000 and homing velocity of 7200 become 100 and 120;
    // a Yes lowers the 120 to 100, which the inching check then uses.
    if (r.RefVelocity > r.MaxVelocity && ask(Message::HomingAboveMax))
        r.RefVelocity = r.MaxVelocity;

    // 0 stands for the default inching velocity.
    r.RefInching = f.inchingEnabled ? f.refInching / factor : 0;
    if (r.RefInching > r.RefVelocity && ask(Message::InchingAboveHoming))
        r.RefInching = r.RefVelocity;

    r.StopAcceler = f.stopAcceler;
    r.WorkAcceler = f.workAcceler;
    r.MaxJumpVel = f.maxJump / factor;
    r.MinPosition = f.minPosition;
    r.MaxPosition = f.maxPosition;
    if (r.MinPosition > r.MaxPosition && ask(Message::MinAboveMax)) {
        // Read from the fields, because this assignment overwrites the record's own minimum.
        r.MinPosition = f.maxPosition;
        r.MaxPosition = f.minPosition;
    }
    // An outside switch sits at the travel limit it names; an inside one
    // keeps the position typed, which the save refuses outside the travel.
    // Without a switch the (empty) field is no value of the operator's.
    switch (f.homeSwitchMode) {
    case 1:
        r.HomePosition = r.MinPosition;
        break;
    case 2:
        r.HomePosition = r.MaxPosition;
        break;
    case 3:
    case 4:
        r.HomePosition = f.homePosition;
        break;
    default:
        // The lower limit is applied last, so after a declined swap the result is the minimum.
        r.HomePosition = std::min(f.homePosition, r.MaxPosition);
        r.HomePosition = std::max(r.HomePosition, r.MinPosition);
        break;
    }

    r.RefOffset = f.refOffset;
    r.SlaveOffset = f.slaveOffset;
    r.RefTolerance = f.refTolerance;
    r.Backlash = f.backlash;
    r.DisplayAxis = f.displayAxis;
    r.HandwheelAxis = f.handwheelAxis;
    r.DirInverted = f.dirInverted;
    // A channel without a slave keeps its stored value.
    if (f.slaveInvertedEnabled)
        r.SlaveInverted = f.slaveInverted;
    r.HomeSwitchMode = f.homeSwitchMode;
    r.HomeExclude = f.homeExclude;
    r.ExcludeG28 = f.excludeG28;
    r.SignalType = f.signalType;

    // A resolution of 1000 at velocity 2000 makes 2000000 steps per second, so the velocity drops
    // to 1600.
    if (r.MaxVelocity * r.Resolution > MaxStepRate) {
        ask(Message::StepRateCapped);
        r.MaxVelocity = MaxStepRate / r.Resolution;
    }
    // A zero acceleration counts as an unbounded ramp.
    const bool tooSlow = r.WorkAcceler > 0 ? r.MaxVelocity / r.WorkAcceler > MaxRampTime : r.MaxVelocity > 0;
    // Works on the velocity the step cap left: 1600 at an acceleration of 800 takes 2 seconds and
    // is cut to 1200. A zero acceleration brings the velocity to 0.
    if (tooSlow) {
        ask(Message::RampTimeCapped);
        r.MaxVelocity = MaxRampTime * r.WorkAcceler;
    }
}

AxisCheck::Fields AxisCheck::Show(const AxisParams& r, double velocityFactor)
{
    Fields f;
    f.velocityFactor = velocityFactor;
    f.resolution = r.Resolution;
    f.maxVelocity = r.MaxVelocity * velocityFactor;
    f.refVelocity = r.RefVelocity * velocityFactor;
    f.inchingEnabled = r.RefInching != 0;
    // A stored 0 shows the default velocity with inching disabled, and Apply turns that back into
    // 0.
    f.refInching = (r.RefInching != 0 ? r.RefInching : r.DefaultInchingVelocity()) * velocityFactor;
    f.stopAcceler = r.StopAcceler;
    f.workAcceler = r.WorkAcceler;
    f.maxJump = r.MaxJumpVel * velocityFactor;
    f.minPosition = r.MinPosition;
    f.maxPosition = r.MaxPosition;
    f.homePosition = r.HomePosition;
    f.refOffset = r.RefOffset;
    f.slaveOffset = r.SlaveOffset;
    f.refTolerance = r.RefTolerance;
    f.backlash = r.Backlash;
    f.displayAxis = r.DisplayAxis;
    f.handwheelAxis = r.HandwheelAxis;
    f.dirInverted = r.DirInverted;
    f.slaveInverted = r.SlaveInverted;
    f.homeSwitchMode = r.HomeSwitchMode;
    f.homeExclude = r.HomeExclude;
    f.excludeG28 = r.ExcludeG28;
    f.signalType = r.SignalType;
    return f;
}

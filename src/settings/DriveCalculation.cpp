/*
 * Turns the entry texts of an axis drive into result texts, hints and a list of failed fields in
 * one pass. Geometry and motor data are read and checked first, then steps, inertia, speed limits,
 * force and acceleration are derived, each from the figures before it. Lengths are in mm and
 * speeds in rpm or mm/min, so most formulas carry a unit factor. Failed checks only record
 * messages; zero divisors run through as infinity or NaN and end as dashes in the text formatting.
 */
#include "settings/DriveCalculation.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"

#include <charconv>
#include <cmath>

namespace {

// The calculator's constants have always been single precision.
constexpr double F(float value)
{
    // Widening a float literal keeps its single precision rounding: 0.7f becomes about
    // 0.699999988. Plain double literals would shift results and limits slightly.
    return value;
}

const double kPi = F(3.14159265358979f);
const double kSteelDensity = F(7.8f);
const double kTorqueDerating = F(0.7f);
const double kMotorMin01 = F(0.1f);
const double kMotorMin001 = F(0.01f);
const double kInertiaRatioLow = F(0.8f);

struct Checker {
    DriveResults& results;
    void Check(bool valid, DriveField field, const char* message)
    {
        if (valid)
            return;
        // Message and field are added together, so both lists run in step until the advice hints,
        // which have no field, are appended.
        results.hints.emplace_back(message);
        results.failed.push_back(field);
    }
};

bool Within(double value, double low, double high)
{
    // NaN fails both comparisons and so counts as out of range.
    return value >= low && value <= high;
}

} // namespace

std::string DriveCalculation::FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "---";
    // The largest finite double has 309 digits before the point. With sign and point that leaves
    // room for 89 decimals, and since the conversion's error code is not looked at, callers must
    // stay below that.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, end.ptr);
}

std::string DriveCalculation::FixedText(double value, int decimals, const char* unit)
{
    std::string text = FixedText(value, decimals);
    if (std::isfinite(value))
        text.append(" ").append(unit);
    return text;
}

DriveResults DriveCalculation::Calculate(const DriveInputs& in)
{
    DriveResults out;
    Checker check{out};
    auto real = [&](DriveField f) { return Utils::TextToDouble(in.Text(f)); };
    // Whole numbers are kept as double so that the gear ratio is not truncated and a zero pinion
    // gives infinity or NaN instead of an integer division by zero.
    auto whole = [&](DriveField f) { return static_cast<double>(Utils::TextToInt(in.Text(f))); };
    const bool spindle = in.isSpindleDrive;
    const bool stepper = in.isStepper;

    double L = 0, d = 0, dc = 0, p = 0, z = 0, pb = 0;
    if (spindle) {
        L = real(DriveField::Length);
        d = real(DriveField::Diameter);
        dc = real(DriveField::CoreDiameter);
        p = real(DriveField::Pitch);
        check.Check(Within(L, 10, 10000), DriveField::Length, TextMark("Wrong spindle length"));
        check.Check(Within(d, 3, 100), DriveField::Diameter, TextMark("Wrong spindle diameter"));
        check.Check(dc >= 3 && dc < d, DriveField::CoreDiameter, TextMark("Wrong spindle core diameter"));
        check.Check(Within(p, 2, 50), DriveField::Pitch, TextMark("Wrong spindle pitch"));
    } else {
        z = whole(DriveField::BeltTeeth);
        pb = real(DriveField::BeltPitch);
        check.Check(Within(z, 5, 500), DriveField::BeltTeeth, TextMark("Wrong belt pinion teeth"));
        check.Check(Within(pb, 0.5, 30), DriveField::BeltPitch, TextMark("Wrong belt pitch"));
    }
    const double m = real(DriveField::Weight);
    check.Check(Within(m, 0.01, 5000), DriveField::Weight, TextMark("Wrong axis weight"));

    double i = 1;
    if (in.hasGear) {
        const double zp = whole(DriveField::GearPinion);
        const double zw = whole(DriveField::GearWheel);
        check.Check(Within(zp, 5, 500), DriveField::GearPinion, TextMark("Wrong pinion teeth"));
        check.Check(Within(zw, 5, 500), DriveField::GearWheel, TextMark("Wrong gear wheel"));
        // Wheel over pinion: 40 teeth driven by 20 give 2.000. Without a gear the ratio stays 1
        // and drops out of the formulas below.
        i = zw / zp;
        out.gearRatio = FixedText(i, 3);
    }

    // Stepping motor: a, T, I, R, Lm, J; servo motor: n, P, Tn, Ts, J.
    double micro = 0, pulses = 0, a = 0, T = 0, I = 0, Lm = 0, J = 0, U = 0, P = 0, Tn = 0;
    if (stepper) {
        micro = whole(DriveField::Steps);
        check.Check(Within(micro, 1, 100000), DriveField::Steps, TextMark("Wrong microsteps"));
    } else {
        pulses = whole(DriveField::Steps);
        check.Check(Within(pulses, 1, 20000000), DriveField::Steps, TextMark("Wrong encoder pulses"));
    }
    if (stepper) {
        // The Detail fields change meaning with the motor type: Detail1 is a step angle here and a
        // speed for a servo. The reading order has to match the rows that DriveTables delivers.
        a = real(DriveField::Detail1);
        T = real(DriveField::Detail2);
        I = real(DriveField::Detail3);
        const double R = real(DriveField::Detail4);
        Lm = real(DriveField::Detail5);
        J = real(DriveField::Detail6);
        U = real(DriveField::Voltage);
        check.Check(Within(a, kMotorMin01, 90), DriveField::Detail1, TextMark("Wrong step angle"));
        check.Check(Within(T, kMotorMin001, 100), DriveField::Detail2, TextMark("Wrong torque value"));
        // Done after the range check, so the limits apply to the torque as entered. An entry of 2
        // leaves about 0.99 for the force calculation.
        T = T / std::sqrt(2.0) * kTorqueDerating;
        check.Check(Within(I, kMotorMin01, 50), DriveField::Detail3, TextMark("Wrong current"));
        check.Check(Within(R, kMotorMin001, 100), DriveField::Detail4, TextMark("Wrong resistance value"));
        check.Check(Within(Lm, kMotorMin001, 100), DriveField::Detail5, TextMark("Wrong induction value"));
        check.Check(Within(J, kMotorMin01, 30000), DriveField::Detail6, TextMark("Wrong inertia"));
        check.Check(Within(U, 12, 1000), DriveField::Voltage, TextMark("Wrong supply voltage"));
    } else {
        const double n = real(DriveField::Detail1);
        P = real(DriveField::Detail2);
        Tn = real(DriveField::Detail3);
        const double Ts = real(DriveField::Detail4);
        J = real(DriveField::Detail5);
        check.Check(Within(n, 1, 100000), DriveField::Detail1, TextMark("Wrong nom rpm"));
        check.Check(Within(P, 5, 30000), DriveField::Detail2, TextMark("Wrong power value"));
        check.Check(Within(Tn, kMotorMin001, 100), DriveField::Detail3, TextMark("Wrong nom torque"));
        check.Check(Within(Ts, kMotorMin001, 1000) && Ts >= Tn, DriveField::Detail4, TextMark("Wrong stall torque"));
        check.Check(Within(J, kMotorMin01, 30000), DriveField::Detail5, TextMark("Wrong inertia"));
    }
    double s = 0;
    if (in.brakingCheck) {
        s = real(DriveField::BrakingDistance);
        check.Check(s >= 1, DriveField::BrakingDistance, TextMark("Wrong limit switch space."));
    }

    // Travel in mm per turn of the spindle or belt pinion: 20 teeth at 5 mm pitch give 100.
    const double travel = spindle ? p : z * pb;
    // Steps per motor turn: 10 microsteps at 1.8 degrees give 2000, which on a 5 mm pitch without
    // gear makes 400 steps per mm.
    const double N = stepper ? micro * (360 / a) : pulses;
    out.stepsPerMm = FixedText(N * i / travel, 4);

    // Stays 0 for a belt drive, which has no critical speed.
    double nc = 0;
    if (spindle) {
        // A bearing factor of 151000000, a core of 12.7 mm and a length of 1000 mm give about 1918
        // rpm. Doubling the length quarters it.
        nc = in.bearingFactor * dc / std::pow(L, 2);
        out.criticalRpm = FixedText(nc, 0);
    }

    double Js = 0, Jl = 0;
    if (spindle) {
        // Dividing by 20 and 10 turns the diameter into a radius in cm and the length into cm; the
        // last 1000 turns g into kg. A 16 mm spindle of 1000 mm weighs about 1.57 kg.
        const double ms = std::pow(d / 20, 2) * kPi * (L / 10) * kSteelDensity / 1000;
        Js = 0.5 * std::pow(d / 20, 2) * ms;
        // The moving mass as an inertia at the spindle; the 100 converts kg mm² to kg cm², the
        // unit of Js.
        Jl = m / std::pow(2 * kPi / p, 2) / 100;
    } else {
        Jl = m / std::pow(2 * kPi / z / pb, 2) / 100;
    }
    // The gear reduces the load inertia by the square of its ratio, so a ratio of 2 leaves a
    // quarter. Motor inertia is entered in g cm² and brought to kg cm² here.
    const double Ri = (Js + Jl) / std::pow(i, 2) / (J / 1000);
    out.inertiaRatio = FixedText(Ri, 2);
    if (Ri > 2)
        out.hints.emplace_back(TextMark("Choosing a bigger motor or adding a gear box improves the acceleration."));
    else if (Ri < kInertiaRatioLow)
        out.hints.emplace_back(i != 1 ? TextMark("You can decrease the Gear ratio to get a better performance.")
                                      : TextMark("You can choose a smaller motor without losing performance."));

    double nk = 0;
    if (stepper) {
        // 48 V, 4.2 A and 2.2 mH give about 992 rpm.
        nk = U / (2 * kPi * I * Lm) * 1200;
        out.cornerRpm = FixedText(nk, 0);
        if (nc > nk)
            out.hints.emplace_back(TextMark("A higher supply voltage can improve the max. speed."));
    }

    const double Jm = J / 1000;
    // Converts an inertia in kg cm² to the mass in kg it adds to the axis; the 10 squared covers
    // cm² to mm². For 5 mm travel the factor is about 158.
    const double Q = std::pow(10 * 2 * kPi / travel, 2);
    // The motor inertia is scaled by the ratio squared because it sits before the gear. The
    // spindle turns behind the gear, so its share is added without the ratio.
    double M = m + Jm * Q * std::pow(i, 2);
    if (spindle)
        M += Js * Q;
    const double torque = stepper ? T : Tn;
    const double force = in.driveEfficiency * in.gearEfficiency * (2000 * kPi * torque / travel) * i;

    double v = 0, f = 0;
    if (stepper) {
        if (spindle && nk * i > nc) {
            v = nc / i * p;
            f = N * nc / 60000;
        } else {
            v = nk * i * travel;
            f = N * nk / 60000;
        }
    } else {
        // Speed in rpm from power and torque: 400 W at 1.27 Nm give about 3008.
        const double nP = P / (2 * kPi * Tn) * 60;
        if (spindle) {
            const double vc = nc * i * p;
            const double vP = nP * i * p;
            if (vP > vc) {
                v = vc;
                f = pulses * nc / 60000;
            } else {
                v = vP;
                f = pulses * nP / 60000;
            }
        } else {
            v = nP * i * travel;
            f = pulses * nP / 60000;
        }
    }
    out.pulseFrequency = FixedText(f, 2, "kHz");
    out.maxVelocity = FixedText(v, 0, "mm/min");
    // The frequency is in kHz, since steps per minute were divided by 60000: 2000 steps per turn
    // at 992 rpm make about 33.1 and bring up the hint.
    if (f > 25)
        out.hints.emplace_back(TextMark("Check if your motor driver supports the pulse frequency."));

    const double A = force / M * 1000;
    out.maxAcceleration = FixedText(A, 0);
    if (in.brakingCheck)
        out.brakingVelocity = FixedText(60 * std::sqrt(A * s), 0, "mm/min");
    // Computed in metres and seconds, then turned back into mm: 6000 mm/min is 0.1 m/s, which at
    // 1000 mm/s² takes 5 mm to stop.
    const double sb = 0.5 * std::pow(v / 60000, 2) / (A / 1000) * 1000;
    out.brakingDistance = FixedText(sb, 2, "mm");
    return out;
}

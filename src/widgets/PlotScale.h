#pragma once

#include <string>
#include <vector>

class PlotView;

// Tick placement and label texts of the plot axes, apart from drawing.
class PlotScale {
public:
    enum class LabelType { Number = 0, Time = 1, HourMinSec = 2, Date = 3, DateTime = 4 };
    enum class NumberFormat { Whole, TwoDecimals, Exponent };

    struct Step {
        int dig;     // decimal exponent of the step
        double step; // the power of ten at most the data span of 128 pixels
    };
    static Step StepFor(double pixelsPerUnit);

    // The tick values start, start + step, ... below end, at most maxCount of
    // them. Each value is computed from its index, so a step near the spacing
    // of doubles can neither stall nor run away.
    static std::vector<double> Ticks(double start, double step, double end, int maxCount);
    // Ticks are at least 12.8 pixels apart, so this many cover a span.
    static int MaxTicks(int pixels) { return pixels * 10 / 128 + 2; }

    // Tick values of the horizontal and vertical axis of a view.
    static std::vector<double> XTicks(const PlotView& view);
    static std::vector<double> YTicks(const PlotView& view);

    // A label step, a multiple of the tick step, that keeps labels of the
    // given width at least 64 pixels apart.
    static double LabelStep(int largestLabelWidth, double pixelsPerUnit, double step);

    static NumberFormat XNumberFormat(int dig) { return dig >= 1 ? NumberFormat::Whole : NumberFormat::TwoDecimals; }
    // Follows the fitted range, not the visible one.
    static NumberFormat YNumberFormat(double desiredMin, double desiredMax);
    static std::string FormatNumber(double n, NumberFormat format);

    // The label of tick n; end is the last visible value (time labels show
    // hours only when it reaches two minutes). Empty for an unknown type and
    // for a date the local calendar cannot express.
    static std::string Label(double n, LabelType type, NumberFormat format, double end);
};

/*
 * Turns the scale, origin and size of a PlotView into axis tick values, and tick values into label
 * texts. StepFor picks a power of ten from the pixels per unit; XTicks and YTicks align their
 * start to a multiple of that step and let Ticks run to the end of the span. Label picks number,
 * time or date formatting by type. Nothing is kept between calls.
 */
#include "widgets/PlotScale.h"

#include "widgets/PlotView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

constexpr double kLn10 = 2.302585092994046;

std::string Printf(const char* format, auto... values)
{
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    // snprintf returns the length the full text would have had, so the count is capped at the 127
    // characters that buf holds before its terminator.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::string TimeLabel(double n, bool withHours)
{
    // The magnitude is split and the sign goes on the leading field: -90 gives "-1:30.000". Below
    // a minute the sign survives as negative zero, so -30 gives "-0:30.000".
    const double m = std::fabs(n);
    const double sign = n < 0 ? -1.0 : 1.0;
    const double hh = std::floor(m / 3600);
    const double mm = std::floor((m - hh * 3600) / 60);
    const double ss = m - hh * 3600 - mm * 60;
    if (withHours)
        return Printf("%02.0f:%02.0f:%02.0f", sign * hh, mm, std::floor(ss));
    return Printf("%02.0f:%02.3f", sign * mm, ss);
}

std::string DateLabel(double n, bool withTime)
{
    // time_t is 64 bits here; values beyond it or not finite have no date.
    if (!std::isfinite(n) || std::fabs(n) > 1e15)
        return {};
    const auto t = static_cast<std::time_t>(n);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    const double year = tm.tm_year + 1900.0, month = tm.tm_mon + 1.0, day = tm.tm_mday;
    if (!withTime)
        return Printf("%04.0f-%02.0f-%02.0f", year, month, day);
    return Printf("%04.0f-%02.0f-%02.0fT%02.0f:%02.0f:%02.0f", year, month, day, double(tm.tm_hour), double(tm.tm_min),
                  double(tm.tm_sec));
}

} // namespace

PlotScale::Step PlotScale::StepFor(double pixelsPerUnit)
{
    // At 2 pixels per unit, 128 pixels span 64 units; log10 is about 1.8, so dig is 1 and the step
    // 10, which puts ticks 20 pixels apart.
    const int dig = static_cast<int>(std::floor(std::log(128 / pixelsPerUnit) / kLn10));
    return {dig, std::exp(kLn10 * dig)};
}

std::vector<double> PlotScale::Ticks(double start, double step, double end, int maxCount)
{
    std::vector<double> ticks;
    if (!std::isfinite(start) || !std::isfinite(step) || !(step > 0))
        return ticks;
    for (int k = 0; k < maxCount; ++k) {
        const double n = start + k * step;
        if (!(n < end))
            break;
        ticks.push_back(n);
    }
    return ticks;
}

std::vector<double> PlotScale::XTicks(const PlotView& view)
{
    const double sx = view.GetScaleX();
    const double step = StepFor(sx).step;
    const double end = view.GetOriginX() + view.GetScreenWidth() / sx;
    // Rounding down to a multiple of the step keeps ticks on round values while panning: origin
    // 3.7 with step 1 starts at 3, just left of the window.
    return Ticks(std::floor(view.GetOriginX() / step) * step, step, end, MaxTicks(view.GetScreenWidth()));
}

std::vector<double> PlotScale::YTicks(const PlotView& view)
{
    // From one plot-area height below the top edge to one window height above it.
    const double sy = view.GetScaleY();
    const double step = StepFor(sy).step;
    const double y0 = view.GetOriginY();
    const double start = std::floor((y0 - view.PlotHeight() / sy) / step) * step;
    // The span is a plot height plus a window height, so the tick limits of both are added.
    return Ticks(start, step, y0 + view.GetScreenHeight() / sy,
                 MaxTicks(view.PlotHeight()) + MaxTicks(view.GetScreenHeight()));
}

double PlotScale::LabelStep(int largestLabelWidth, double pixelsPerUnit, double step)
{
    // A width of 50 at 50 pixels per unit and step 1 gives 114 / 50 = 2.28, rounded up to 3 steps,
    // or 150 pixels from label to label.
    return std::ceil((largestLabelWidth + 64) / (pixelsPerUnit * step)) * step;
}

PlotScale::NumberFormat PlotScale::YNumberFormat(double desiredMin, double desiredMax)
{
    // The larger magnitude decides for the whole axis, so its labels share one format. A range of
    // 0 to 0 falls to Exponent, as do 0.001 and 10000 themselves.
    const double e = std::max(std::fabs(desiredMax), std::fabs(desiredMin));
    return e > 0.001 && e < 10000 ? NumberFormat::TwoDecimals : NumberFormat::Exponent;
}

std::string PlotScale::FormatNumber(double n, NumberFormat format)
{
    switch (format) {
    case NumberFormat::Whole:
        return Printf("%.f", n);
    case NumberFormat::TwoDecimals:
        return Printf("%.2f", n);
    case NumberFormat::Exponent:
        return Printf("%.1e", n);
    }
    return {};
}

std::string PlotScale::Label(double n, LabelType type, NumberFormat format, double end)
{
    switch (type) {
    case LabelType::Number:
        return FormatNumber(n, format);
    case LabelType::Time:
        return TimeLabel(n, end / 60 >= 2);
    case LabelType::HourMinSec:
        return TimeLabel(n, true);
    case LabelType::Date:
        return DateLabel(n, false);
    case LabelType::DateTime:
        return DateLabel(n, true);
    }
    return {};
}

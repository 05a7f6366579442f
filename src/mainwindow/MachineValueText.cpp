/*
 * Builds display strings and shown numbers from the values passed in, keeping no state between
 * calls. JogSpeed and FillJogLists both finish their linear texts through WithDegrees, so a rotary
 * machine gets the same form of degree suffix in the speed display and in the lists. Fixed words
 * go through TextCatalog for translation, while units and G-codes are written as they are. The
 * remaining functions apply overrides, or reduce mode bits and output pins to short texts and
 * rows.
 */
#include "mainwindow/MachineValueText.h"

#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "foundation/UnitText.h"
#include "interpreter/TextCatalog.h"

namespace MachineValueText {

namespace {
// A linear text, followed where the machine has a rotary axis by the same
// value in degrees: the number itself when the linear one reads mm.
std::string WithDegrees(std::string linear, bool inch, bool rotary, const std::string& degrees,
                        const std::string& perUnit)
{
    if (!rotary)
        return linear;
    // In mm the degree part drops its number because it would repeat the linear one: 1524 gives
    // "1524 mm/min | " and then just the degree unit. In inch mode the numbers differ, so the
    // metric one is written out before the degree sign.
    return linear + " | " + (inch ? degrees + " " : std::string()) + DegreeSign + perUnit;
}
} // namespace

std::string JogSpeed(double s, bool rapid, bool inch, bool rotary)
{
    if (rapid)
        return TextCatalog::Translate("Rapid move");
    // The thresholds compare mm/s: just under 10 mm/min and 1 inch/min.
    const std::string perMinute = s > 0.166666 ? FormatString("%.0f", s * 60.0) : FormatString("%.1f", s * 60.0);
    if (inch) {
        // Converted from the unrounded speed, not from perMinute: 25.4 mm/s is 1524 mm/min and
        // reads "60.000 inch/min", with 1524 kept for the degree part.
        double v = Utils::MmToInch(s * 60.0);
        return WithDegrees(s > 0.423333 ? FormatString("%.3f %s", v, "inch/min")
                                        : FormatString("%.4f %s", v, "inch/min"),
                           inch, rotary, perMinute, "/min");
    }
    return WithDegrees(perMinute + " mm/min", inch, rotary, perMinute, "/min");
}

// The speeds here are already per minute, unlike the per-second value JogSpeed takes, so nothing
// is multiplied by 60. Both arrays must hold at least `entries` values.
JogLists FillJogLists(const double* jogSpeed, const double* jogStep, int entries, bool rapid, bool inch, bool rotary)
{
    JogLists lists;
    if (rapid)
        lists.speeds.push_back(TextCatalog::Translate("rapid"));
    lists.steps.push_back(TextCatalog::Translate("continuous"));
    auto text = [inch, rotary](double mm, const char* metricUnit, const char* inchUnit, const char* perUnit) {
        const std::string metric = Utils::FormatNumber(mm, 9, true);
        return WithDegrees(inch ? Utils::FormatNumber(Utils::MmToInch(mm), 5, true) + " " + inchUnit
                                : metric + " " + metricUnit,
                           inch, rotary, metric, perUnit);
    };
    for (int i = entries - 1; i >= 0; --i) {
        // Zero or negative entries are skipped, for speeds and steps independently. A list row
        // therefore need not match an array index, and the two lists can differ in length.
        if (jogSpeed[i] > 0) {
            lists.speeds.push_back(text(jogSpeed[i], "mm/min", "inch/min", "/min"));
            ++lists.speedCount;
        }
        if (jogStep[i] > 0) {
            lists.steps.push_back(text(jogStep[i], "mm", "inch", ""));
            ++lists.stepCount;
        }
    }
    return lists;
}

bool LineProgress(int line, int count, std::string& text)
{
    if (count == 0) {
        if (line != 0)
            return false;
        text.clear();
        return true;
    }
    if (line > count)
        return false;
    float percent = 100.0f * static_cast<float>(line) / static_cast<float>(count);
    text = TextCatalog::Fill(TextCatalog::Translate("Line %s/%s"), {std::to_string(line), std::to_string(count)}) +
           FormatString(" = %1.2f%% ", static_cast<double>(percent));
    return true;
}

double ShownFeed(double actualFeed, double feedOverridePercent, bool displayOvr)
{
    // The percentage scales the value: 1000 at 150 % shows 1500 with displayOvr, and 1000 without
    // it.
    return displayOvr ? feedOverridePercent / 100.0 * actualFeed : actualFeed;
}

double ShownSpindleSpeed(double spindleSpeed, double spindleOverridePercent, bool displayOvr)
{
    return displayOvr ? spindleOverridePercent / 100.0 * spindleSpeed : spindleSpeed;
}

ToolText Tool(int tool, const std::string& toolName, bool known)
{
    if (tool <= 0)
        return {"-", TextCatalog::Translate("none")};
    std::string tip =
        known ? toolName : TextCatalog::Fill(TextCatalog::Translate("Tool number %s"), {std::to_string(tool)});
    return {FormatString("T%d", tool), tip};
}

std::string ModalStatus(const std::function<bool(int bit)>& modeBit)
{
    struct Entry {
        int bit;
        const char* set;
        const char* clear;
    };
    // The array order is the display order. A null word means that state of the bit shows nothing:
    // L49 appears when bit 19 is set and leaves no gap when it is clear.
    static const Entry entries[] = {
        {11, "G20", "G21"}, {12, "G91", "G90"}, {7, "G64", "G61"},
        {20, "G51", "G50"}, {21, "G68", "G69"}, {19, "L49", nullptr},
    };
    std::string text;
    for (const Entry& e : entries) {
        const char* word = modeBit(e.bit) ? e.set : e.clear;
        if (!word)
            continue;
        // Tested after the skip above, so a separator stands only between two words. With all bits
        // clear the text lists G21, G90, G61, G50 and G69.
        if (!text.empty())
            text += " \u2022 ";
        text += word;
    }
    return text;
}

std::vector<IoRow> OutputRows(const std::vector<OutputPin>& pins, bool hideWheel,
                              const std::function<std::string(int)>& nameOf)
{
    std::vector<IoRow> rows;
    int last = -1;
    for (const OutputPin& pin : pins) {
        // Only neighbouring pins of the same signal collapse into one row: assigned signals 5, 5,
        // 7, 5 give three rows. An unassigned pin leaves `last` alone and so does not break up a
        // run.
        if (!pin.assigned || pin.signal == last)
            continue;
        last = pin.signal;
        if (hideWheel && pin.signal >= 60 && pin.signal <= 74)
            continue;
        rows.push_back({FormatString("#O%-3d %s", pin.signal, nameOf(pin.signal).c_str()), pin.signal});
    }
    return rows;
}

} // namespace MachineValueText

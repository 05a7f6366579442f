/*
 * Checks TraceLineWriter against nlohmann::json: the same record goes through both, and the two
 * texts must be equal byte for byte. The library sorts an object's keys by name, so the calls to
 * Key have to come in alphabetical order for the lines to match. One writer serves a whole test,
 * so text left over from an earlier Begin to End run would show up in the next comparison.
 */
#include "support/TraceLineWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

// What the trace held before it was written by hand.
std::string LibraryLine(const nlohmann::json& j)
{
    return j.dump() + "\n";
}

TEST(TraceLineWriter, WritesTheLibrarysTextForEveryKindOfValue)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -0.125,
                             1000.0000000000001,
                             4242.640687119285,
                             0.1 + 0.2,
                             1e-7,
                             123456789012345678.0,
                             1e300,
                             -5e-324,
                             std::numeric_limits<double>::max(),
                             std::nan(""),
                             std::numeric_limits<double>::infinity()};
    // The NUL name is built by count, because a plain literal would end at the NUL and give an
    // empty string.
    const std::string names[] = {"G", "#5220", "M30", std::string(1, '\0'), "a\"b\\c", "\x01", "\xc3\xa4", "~"};
    TraceLineWriter w;
    // Twice, so that numbers come from the writer's cache the second time.
    for (int pass = 0; pass < 2; ++pass) {
        for (const double v : values) {
            for (const std::string& name : names) {
                AxisVector axes;
                // The alternating sign puts v and -v into one array, so 0.0 is written next to
                // -0.0.
                for (int i = 0; i < AxisVector::Size; ++i)
                    axes[i] = i % 2 == 0 ? v : -v;
                w.Begin();
                w.Key("end");
                w.Axes(axes);
                w.Key("line");
                w.Int(-42);
                w.Key("state");
                w.String(name);
                w.Key("value");
                w.Double(v);
                w.End();
                nlohmann::json end = nlohmann::json::array();
                for (int i = 0; i < AxisVector::Size; ++i)
                    end.push_back(axes[i]);
                // The library prints NaN and the infinities as null, so the writer has to do the
                // same.
                const nlohmann::json j = {{"value", v}, {"state", name}, {"line", -42}, {"end", end}};
                EXPECT_EQ(std::string(w.Text()), LibraryLine(j)) << v << " " << pass;
            }
        }
    }
}

TEST(TraceLineWriter, ALineLongerThanItsBufferStaysWhole)
{
    TraceLineWriter w;
    const std::string name(3000, 'x');
    w.Begin();
    w.Key("line");
    w.Int(7);
    w.Key("state");
    w.String(name);
    w.End();
    EXPECT_EQ(std::string(w.Text()), LibraryLine({{"line", 7}, {"state", name}}));
    // The next line starts afresh in the buffer.
    w.Begin();
    w.Key("kind");
    w.Word("G1");
    w.End();
    EXPECT_EQ(std::string(w.Text()), LibraryLine({{"kind", "G1"}}));
}

} // namespace

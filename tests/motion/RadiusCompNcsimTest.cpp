// A compensated pocket contour run through the headless program runner, checked from its trace.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::json;

namespace {

// Starts the headless runner through a shell and turns its standard output into one JSON value per
// line, which both tests then check geometrically. A traced move carries its end but not its
// start, so each test hands the previous move's end to Samples, which spreads points along the
// line or arc. Every sampled point of the compensated lines must lie 3 from the programmed
// contour. The last record holds the run's result and is checked apart from the moves.
std::vector<json> RunTrace(const std::string& program, int& exitCode)
{
    // The paths stand in single quotes so that spaces survive the shell. Standard error is dropped
    // to keep messages from mixing with the trace lines.
    const std::string cmd = std::string("'") + DZ_NCSIM + "' --params '" + DZ_TEST_DATA_DIR +
                            "/ncsim-params' --program '" + DZ_TEST_DATA_DIR + "/programs/" + program +
                            "' --trace - 2>/dev/null";
    std::vector<json> out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
        exitCode = -1;
        return out;
    }
    std::string text;
    char buf[4096];
    size_t n;
    // The pipe is drained to its end before pclose, which waits for the child; a child still
    // writing into a full pipe would otherwise block.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    const int status = ::pclose(p);
    // A runner that did not exit normally gives -1, the same value as a failed popen, so comparing
    // with 0 covers both.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    // With exceptions off, a line that is not JSON becomes a discarded value instead of throwing.
    for (std::string line; std::getline(in, line);)
        out.push_back(json::parse(line, nullptr, false));
    return out;
}

struct P {
    double x, y;
};

// Projects p onto the line through a and b and clamps t to 0..1, so beyond an end the distance is
// taken to that end point. The ends must differ, because the squared length is the divisor.
double SegmentDistance(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The programmed contour of pocket_g41.nc: lines and a counter-clockwise quarter arc round (70,60).
double ContourDistance(P p)
{
    const P corners[] = {{40, 20}, {80, 20}, {80, 60}};
    double d = std::min(SegmentDistance(p, corners[0], corners[1]), SegmentDistance(p, corners[1], corners[2]));
    d = std::min({d, SegmentDistance(p, {70, 70}, {20, 70}), SegmentDistance(p, {20, 70}, {20, 20}),
                  SegmentDistance(p, {20, 20}, {40, 20})});
    // The arc counts only inside its quarter, from (80,60) at angle 0 to (70,70) at 90 degrees.
    // There (77,60) gives |7 - 10| = 3; elsewhere the nearest arc point is one of its two ends.
    const double angle = std::atan2(p.y - 60, p.x - 70);
    if (angle >= 0 && angle <= M_PI / 2)
        d = std::min(d, std::fabs(std::hypot(p.x - 70, p.y - 60) - 10));
    else
        d = std::min({d, std::hypot(p.x - 80, p.y - 60), std::hypot(p.x - 70, p.y - 70)});
    return d;
}

// Points along a traced move from start to its end.
std::vector<P> Samples(P start, const json& move)
{
    const P end{move["end"][0].get<double>(), move["end"][1].get<double>()};
    std::vector<P> out;
    const int steps = 40;
    if (!move.contains("center")) {
        for (int i = 0; i <= steps; ++i)
            out.push_back({start.x + (end.x - start.x) * i / steps, start.y + (end.y - start.y) * i / steps});
        return out;
    }
    const P c{move["center"][0].get<double>(), move["center"][1].get<double>()};
    const double r = std::hypot(start.x - c.x, start.y - c.y);
    const double a0 = std::atan2(start.y - c.y, start.x - c.x);
    // The difference of two atan2 angles can have the wrong sign for the direction of travel.
    // Counter-clockwise from 170 to -170 degrees gives -340, and adding a full turn makes it the
    // real 20.
    double sweep = std::atan2(end.y - c.y, end.x - c.x) - a0;
    const bool clockwise = move["kind"] == "G2";
    if (clockwise && sweep > 0)
        sweep -= 2 * M_PI;
    if (!clockwise && sweep < 0)
        sweep += 2 * M_PI;
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + sweep * i / steps;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

} // namespace

TEST(RadiusCompNcsim, PocketContourKeepsTheToolAtTheRadiusAndStopsTheSpindleAfterTheLastCut)
{
    int exitCode = -1;
    const std::vector<json> trace = RunTrace("pocket_g41.nc", exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(trace.back()["result"], "completed") << trace.back().dump();

    // Lines 7 to 12 are the compensated contour (line 6 approaches, line 15 departs).
    P at{40, 40};
    int checked = 0;
    int lastCut = -1, m5 = -1, departure = -1;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        const json& e = trace[i];
        ASSERT_FALSE(e.is_discarded());
        if (e.contains("state")) {
            // Only the first M5 is kept, while lastCut and departure are overwritten, so they name
            // the last move of their program line.
            if (e["state"] == "M5" && m5 < 0)
                m5 = static_cast<int>(i);
            continue;
        }
        if (!e.contains("kind"))
            continue;
        const int line = e["line"].get<int>();
        const P end{e["end"][0].get<double>(), e["end"][1].get<double>()};
        if (line >= 7 && line <= 12) {
            for (const P& s : Samples(at, e)) {
                EXPECT_NEAR(ContourDistance(s), 3.0, 1e-3) << "line " << line << " at " << s.x << "," << s.y;
                ++checked;
            }
        }
        if (line == 12)
            lastCut = static_cast<int>(i);
        if (line == 15)
            departure = static_cast<int>(i);
        // Updated for moves outside the checked lines too, since the approach's end is where the
        // first compensated move starts.
        at = end;
    }
    // Each move yields 41 samples, so passing 200 takes at least five moves; a trace without the
    // contour cannot pass unnoticed.
    EXPECT_GT(checked, 200);
    // The approach ended on the offset of the first contour edge, the last cut too.
    ASSERT_GE(lastCut, 0);
    // The closing edge runs along +X at y = 20 to (40,20), and the tool on its left is at y = 20 +
    // 3.
    EXPECT_NEAR(trace[lastCut]["end"][0].get<double>(), 40, 1e-6);
    EXPECT_NEAR(trace[lastCut]["end"][1].get<double>(), 23, 1e-6);
    // M5 programmed after the last cut reaches the machine after it, before the departure.
    EXPECT_GT(m5, lastCut);
    EXPECT_LT(m5, departure);
    ASSERT_GE(departure, 0);
    EXPECT_NEAR(trace[departure]["end"][1].get<double>(), 40, 1e-6);
}

TEST(RadiusCompNcsim, OutlineGetsCornerArcsAtTheRadiusRoundTheCorners)
{
    int exitCode = -1;
    const std::vector<json> trace = RunTrace("outline_g42.nc", exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(trace.back()["result"], "completed") << trace.back().dump();

    // Lines 7 to 11 are the compensated outline, the corner arcs carry the line before them.
    const P square[] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}};
    P at{50, 10};
    int checked = 0, cornerArcs = 0;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        const json& e = trace[i];
        if (!e.contains("kind"))
            continue;
        const int line = e["line"].get<int>();
        if (line >= 7 && line <= 11) {
            if (e.contains("center")) {
                ++cornerArcs;
                EXPECT_EQ(e["kind"], "G3") << "left turns on the right side are convex";
            }
            for (const P& s : Samples(at, e)) {
                double d = 1e9;
                // The fifth point repeats the first, so k and k + 1 cover all four sides. On a
                // corner arc the clamped distance is the one to the corner itself, again 3.
                for (int k = 0; k < 4; ++k)
                    d = std::min(d, SegmentDistance(s, square[k], square[k + 1]));
                EXPECT_NEAR(d, 3.0, 1e-3) << "line " << line << " at " << s.x << "," << s.y;
                ++checked;
            }
        }
        at = {e["end"][0].get<double>(), e["end"][1].get<double>()};
    }
    EXPECT_EQ(cornerArcs, 4);
    EXPECT_GT(checked, 200);
}

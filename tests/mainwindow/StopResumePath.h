#pragma once

#include "foundation/AxisVector.h"
#include "foundation/FolderSettings.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The run from a line and the stop with the macro files the program ships,
// the same on the simulated machine and on the modules.
namespace StopResumePath {

// Line 7 goes on from X30 Y0 Z-1, where line 6 ends, with the spindle on.
// Tool 1 is an end mill, which a stop may lift straight out of the work.
inline const char* const Program = "%\n"
                                   "G21 G90 G54 T1 M6\n"
                                   "S10000 M3 G0 Z5\n"
                                   "G0 X0 Y0\n"
                                   "G1 Z-1 F300\n"
                                   "G1 X30\n"
                                   "G1 Y20\n"
                                   "G1 X0\n"
                                   "G1 Y0\n"
                                   "G0 Z5\n"
                                   "M30\n";
constexpr int RunFromLine = 7;
constexpr double SafeZ = 15.0;

// The stop lifts the tool and switches spindle and coolant off; the tool is
// taken by number, and the spindle comes up to speed before the plunge.
inline void UseStopSettings(SettingsStore& settings)
{
    settings.EditGeneralSettings([](GeneralSettings& g) {
        g.ToolChangeMode = 2;
        g.MaxS = 24000;
        g.SpindleDelay = 1;
        g.RetractZ = true;
        g.SpindleOff = true;
        g.CoolantOff = true;
    });
    // The configured level lies below every level the tests type in the run-from dialog.
    settings.EditAxisParameters([](AxisParameters& p) { p.SafeZLevel = 5; });
}

// The shipped macro files, copied into a folder of the test.
inline void CopyShippedMacros(const std::string& to)
{
    std::filesystem::copy(DZ_SHIPPED_MACROS, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The macros come from a folder of the test while it lives.
class MacroFolderIn {
public:
    explicit MacroFolderIn(const std::string& path) : m_before(FolderSettings::Active().GetMacroDir())
    {
        FolderSettings::Active().SetMacroDir(path);
    }
    ~MacroFolderIn() { FolderSettings::Active().SetMacroDir(m_before); }
    MacroFolderIn(const MacroFolderIn&) = delete;
    MacroFolderIn& operator=(const MacroFolderIn&) = delete;

private:
    std::string m_before;
};

// The program's tool 1, an end mill, alone in the tool table.
inline void EndMillAsTool1()
{
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = 1;
    tool.type = 1;
    tool.dia1 = 6;
    TheToolTable().AddTool(tool);
}

// The parameter table in a folder of the test while it lives: the dialog's
// OK writes the safe Z level there.
class ParameterTableIn {
public:
    explicit ParameterTableIn(const std::string& folder)
    {
        const std::string path = folder + "/ParameterTable.txt";
        std::ofstream(path) << "";
        m_open = ParameterTableFile.Open(path);
    }
    ~ParameterTableIn() { ParameterTableFile.Close(); }
    ParameterTableIn(const ParameterTableIn&) = delete;
    ParameterTableIn& operator=(const ParameterTableIn&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
};

struct Sample {
    AxisVector pos; // machine = work coordinates: the work offsets are 0
    bool spindle = false;
};

// Appends a sample when the machine moved or the spindle changed since the last.
inline void Record(std::vector<Sample>& path, const AxisVector& pos, bool spindle)
{
    if (!path.empty() && path.back().spindle == spindle) {
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && std::abs(path.back().pos[i] - pos[i]) < 1e-9;
        if (same)
            return;
    }
    path.push_back({pos, spindle});
}

inline std::string Text(const Sample& s)
{
    std::ostringstream out;
    out << "X" << s.pos[0] << " Y" << s.pos[1] << " Z" << s.pos[2] << (s.spindle ? " spindle on" : " spindle off");
    return out.str();
}

// From X0 Y5 Z10: up to the safe level, XY to X30 Y0 up there, spindle on
// (where the samples tell it), down to Z-1, then line 7 along Y.
inline testing::AssertionResult ApproachesThenRunsLine7(const std::vector<Sample>& path, bool spindleSampled = true)
{
    constexpr double eps = 1e-3;
    auto near = [](double a, double b) { return std::abs(a - b) < eps; };
    auto atStart = [&](const Sample& s) { return near(s.pos[0], 30) && near(s.pos[1], 0); };
    size_t i = 0, across = 0;
    for (; i < path.size() && !atStart(path[i]); ++i) {
        const Sample& s = path[i];
        const bool xyMoved = !near(s.pos[0], 0) || !near(s.pos[1], 5);
        if (xyMoved && !near(s.pos[2], SafeZ))
            return testing::AssertionFailure() << "XY moves below the safe level: " << Text(s);
        if (s.pos[2] < 10 - eps)
            return testing::AssertionFailure() << "Z goes down before XY: " << Text(s);
        if (spindleSampled && s.spindle)
            return testing::AssertionFailure() << "the spindle starts before the tool is above the line: " << Text(s);
        across += xyMoved;
    }
    if (i == path.size()) {
        testing::AssertionResult failure = testing::AssertionFailure() << "never at X30 Y0; went";
        for (const Sample& s : path)
            failure << "\n  " << Text(s);
        return failure;
    }
    if (across == 0)
        return testing::AssertionFailure() << "seen nowhere between X0 Y5 and X30 Y0";
    for (; i < path.size() && !near(path[i].pos[2], -1); ++i) {
        if (!atStart(path[i]))
            return testing::AssertionFailure() << "XY moves before the plunge ends: " << Text(path[i]);
        if (spindleSampled && path[i].pos[2] < SafeZ - eps && !path[i].spindle)
            return testing::AssertionFailure() << "plunges with the spindle off: " << Text(path[i]);
    }
    if (i == path.size())
        return testing::AssertionFailure() << "never down at Z-1";
    for (; i < path.size(); ++i) {
        if (!near(path[i].pos[0], 30) || !near(path[i].pos[2], -1))
            return testing::AssertionFailure() << "line 7 leaves X30 Z-1: " << Text(path[i]);
        if (path[i].pos[1] > 1)
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "line 7 never ran";
}

// One piece of an expected path in machine coordinates: a straight line to
// end, or an arc in the XY plane around (cx, cy) at the Z of end.
struct Piece {
    double x, y, z;
    bool arc = false;
    double cx = 0.0, cy = 0.0;
    bool clockwise = false;
};

inline Piece To(double x, double y, double z)
{
    return {x, y, z};
}
inline Piece ArcTo(double x, double y, double z, double cx, double cy, bool clockwise)
{
    return {x, y, z, true, cx, cy, clockwise};
}

// Where p lies on the piece from a, as the distance travelled along it;
// negative when it lies off the piece (by more than eps).
inline double AlongPiece(const Piece& a, const Piece& b, const AxisVector& p, double eps)
{
    if (!b.arc) {
        const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double q[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
        const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double t = len2 > 0.0 ? std::clamp((q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(q[0] - t * d[0], q[1] - t * d[1], q[2] - t * d[2]) >= eps)
            return -1.0;
        return t * std::sqrt(len2);
    }
    const double r = std::hypot(a.x - b.cx, a.y - b.cy);
    if (std::abs(std::hypot(p[0] - b.cx, p[1] - b.cy) - r) > eps || std::abs(p[2] - b.z) > eps)
        return -1.0;
    // The angle swept from the start in the arc's direction.
    const double full = 2.0 * M_PI;
    auto angle = [&](double x, double y) { return std::atan2(y - b.cy, x - b.cx); };
    auto sweep = [&](double from, double to) {
        double s = b.clockwise ? from - to : to - from;
        while (s < 0.0)
            s += full;
        return s;
    };
    const double a0 = angle(a.x, a.y);
    const double slack = eps / std::max(r, eps);
    const double at = sweep(a0, angle(p[0], p[1]));
    if (at >= full - slack)
        return 0.0; // at the start
    return at <= sweep(a0, angle(b.x, b.y)) + slack ? at * r : -1.0;
}

// Once the program has ended, the end macro may lift the tool straight up;
// whether the machine first rests before it, and whether a sample falls on
// the program's end point before the lift moves on, depends on the load.
// Such a lift joins the path.
inline std::vector<Piece> WithEndLift(std::vector<Piece> path, const std::vector<AxisVector>& reached)
{
    const Piece end = path.back();
    double top = end.z;
    for (auto at = reached.rbegin(); at != reached.rend() && std::abs((*at)[0] - end.x) < 1e-6 &&
                                     std::abs((*at)[1] - end.y) < 1e-6 && (*at)[2] > end.z + 1e-6;
         ++at)
        top = std::max(top, (*at)[2]);
    if (top > end.z)
        path.push_back(To(end.x, end.y, top));
    return path;
}

// Every position the machine reached lies on the path, in the path's order
// and forward along each piece; each piece is travelled and the machine
// ends at the path's end.
inline testing::AssertionResult FollowsPath(const std::vector<AxisVector>& reached, const std::vector<Piece>& path,
                                            double eps = 1e-3)
{
    auto text = [](const AxisVector& p) {
        std::ostringstream out;
        out << "X" << p[0] << " Y" << p[1] << " Z" << p[2];
        return out.str();
    };
    if (path.size() < 2 || reached.empty())
        return testing::AssertionFailure() << "nothing to compare";
    size_t piece = 1;
    double along = 0.0;
    std::vector<bool> travelled(path.size(), false);
    for (const AxisVector& p : reached) {
        const double here = AlongPiece(path[piece - 1], path[piece], p, eps);
        if (here >= 0.0 && here >= along - eps) {
            along = std::max(along, here);
            travelled[piece] = travelled[piece] || here > eps;
            continue;
        }
        size_t k = piece + 1;
        double next = -1.0;
        for (; k < path.size(); ++k)
            if ((next = AlongPiece(path[k - 1], path[k], p, eps)) >= 0.0)
                break;
        if (k == path.size()) {
            testing::AssertionResult failure = testing::AssertionFailure() << "leaves the path at " << text(p)
                                                                           << " on piece " << piece << "; reached";
            for (const AxisVector& q : reached)
                failure << "\n  " << text(q);
            return failure;
        }
        piece = k;
        along = next;
        travelled[k] = true;
    }
    for (size_t k = 1; k < path.size(); ++k) {
        const bool moves = path[k].arc || std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y,
                                                     path[k].z - path[k - 1].z) > eps;
        if (moves && !travelled[k])
            return testing::AssertionFailure()
                   << "never on piece " << k << " to X" << path[k].x << " Y" << path[k].y << " Z" << path[k].z;
    }
    const AxisVector& last = reached.back();
    if (std::hypot(last[0] - path.back().x, last[1] - path.back().y, last[2] - path.back().z) > eps)
        return testing::AssertionFailure() << "ends at " << text(last);
    return testing::AssertionSuccess();
}

} // namespace StopResumePath

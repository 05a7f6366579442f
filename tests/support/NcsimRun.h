#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Runs a written program on the simulated machine (tools/ncsim) and reads
// back its moves.
namespace NcsimRun {

using json = nlohmann::json;

// The trace lines, then the summary ({"result": ..., "position": [...]}).
// macros: the macro folder, "" for the parameter folder's own.
inline std::vector<json> Run(const std::string& ncsim, const std::string& params, const std::string& program,
                             const std::string& traceFile, const std::string& macros = "")
{
    const std::string cmd = ncsim + " --params '" + params + "' --program '" + program + "' --trace '" + traceFile +
                            "'" + (macros.empty() ? "" : " --macros '" + macros + "'") + " 2>&1";
    std::vector<json> out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return out;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    ::pclose(p);
    std::ifstream trace(traceFile);
    for (std::string line; std::getline(trace, line);)
        out.push_back(json::parse(line, nullptr, false));
    const auto last = text.rfind('{');
    out.push_back(last == std::string::npos ? json() : json::parse(text.substr(last), nullptr, false));
    return out;
}

// Widens the XY box (minX, minY, maxX, maxY) by an arc from a to b around c.
inline void ArcBox(double ax, double ay, double bx, double by, double cx, double cy, bool cw, double box[4])
{
    const double r = std::hypot(ax - cx, ay - cy);
    double a0 = std::atan2(ay - cy, ax - cx) * 180 / M_PI;
    double a1 = std::atan2(by - cy, bx - cx) * 180 / M_PI;
    if (cw)
        std::swap(a0, a1);
    double sweep = std::fmod(a1 - a0 + 720.0, 360.0);
    if (sweep < 1e-9)
        sweep = 360;
    for (int k = -4; k <= 8; ++k) {
        const double q = k * 90.0;
        if (q >= a0 - 1e-9 && q <= a0 + sweep + 1e-9) {
            const double x = cx + r * std::cos(q * M_PI / 180), y = cy + r * std::sin(q * M_PI / 180);
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    }
}

// The XY box of every feed move of a run (the summary is skipped); returns
// the number of feed moves.
inline int CutBox(const std::vector<json>& run, double box[4])
{
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    double lastX = 0, lastY = 0;
    int feeds = 0;
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        const json& m = run[i];
        if (!m.is_object() || !m.contains("kind"))
            continue;
        const double x = m["end"][0].get<double>(), y = m["end"][1].get<double>();
        const std::string kind = m["kind"];
        if (kind != "G0") {
            ++feeds;
            for (double v : {lastX, x})
                box[0] = std::min(box[0], v), box[2] = std::max(box[2], v);
            for (double v : {lastY, y})
                box[1] = std::min(box[1], v), box[3] = std::max(box[3], v);
            if (kind != "G1")
                ArcBox(lastX, lastY, x, y, m["center"][0].get<double>(), m["center"][1].get<double>(), kind == "G2",
                       box);
        }
        lastX = x;
        lastY = y;
    }
    return feeds;
}

} // namespace NcsimRun

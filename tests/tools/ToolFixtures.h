#pragma once

#include "parameters/ToolRecord.h"
#include "tools/ToolChanger.h"

#include <string>
#include <vector>

inline ToolRecord MakeTool(int t, int p, const std::string& name, int type = 1, double dia1 = 0)
{
    ToolRecord r;
    r.numT = t;
    r.numP = p;
    r.name = name;
    r.type = type;
    r.dia1 = dia1;
    return r;
}

// A tool with its own default feed and speed.
inline ToolRecord MakeToolWithRates(int t, int p, const std::string& name, double feed, double speed)
{
    ToolRecord r = MakeTool(t, p, name);
    r.defaultF = feed;
    r.defaultS = speed;
    return r;
}

// Records what the tool list asks of the main window, as "#n=v" and lines.
class RecordingChanger : public ToolChanger {
public:
    void SetVariable(int n, double value) override
    {
        calls.push_back("#" + std::to_string(n) + "=" + std::to_string(static_cast<int>(value)));
    }
    void ExecuteMdi(const std::string& line) override { calls.push_back(line); }
    std::vector<std::string> calls;
};

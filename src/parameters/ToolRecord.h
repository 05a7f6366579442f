#pragma once

#include <cstdint>
#include <string>

#include "foundation/XyzVector.h"

// One tool of the tool table, keyed by tool number and magazine place.
class ToolRecord {
public:
    int32_t numT = 0;
    int32_t numP = 0; // -1 in a query: any place
    int32_t type = 0;
    double dia1 = 0, dia2 = 0, len1 = 0, len2 = 0;
    double defaultS = 0, defaultF = 0;
    double pressure = 0;
    double maxRpm = 0;
    double maxLife = 0;
    double useTime = 0;
    // Tool values taken over from the SmartWOP import.
    double SW_ab = 0, SW_ae = 0, SW_zp = 0, SW_zf = 0, SW_fm = 0, SW_fz = 0, SW_zw = 0;
    std::string name;
    std::string material;
    int32_t colour = 0;
    XyzVector offset;
    int32_t altZaxis = 0;
    int32_t altSpindle = 0;
    int32_t toolOrient = 0;
    XyzVector orientation; // unit vector of toolOrient, set on loading
    // Job flags; only overrideS and overrideF are stored.
    bool enabled = false;
    bool overrideS = false;
    bool overrideF = false;
    bool used = false;

    ToolRecord();
    bool operator==(const ToolRecord&) const = default;

    // Equal numbers and equal places, or either place -1.
    bool IsSameTool(const ToolRecord& other) const;
    // Table order: number, then place (-1 before 0).
    bool IsLess(const ToolRecord& other) const;

    static XyzVector GetOrientationVector(int code);
    static bool IsSpecialType(int type);
};

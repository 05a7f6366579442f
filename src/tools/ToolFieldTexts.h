#pragma once

#include <string>

// The operator's names of the ten number fields of a tool and of the tool
// types. Labels and type names are translated when fetched (the tables are
// English); units are shown as stored.
class ToolFieldTexts {
public:
    static constexpr int NumTypes = 20;
    static constexpr int CustomType = 0;
    static constexpr int KnifeType = 13;
    static constexpr int BeamType = 15;
    static constexpr int EndMillType = 1;
    static constexpr int MaterialField = 7;

    // 1 plasma cutter, 2 waterjet cutter, 0 every other machine kind.
    static int ToolClass(int machineKind);
    // Plasma and waterjet tables list materials, not tools.
    static bool IsMaterialClass(int toolClass) { return toolClass == 1 || toolClass == 2; }

    static std::string Label(int toolClass, int field);
    static std::string ShortLabel(int toolClass, int field);
    static std::string Unit(int toolClass, int field);

    // The translated name of the type; a type outside 0..19 is named as custom.
    static std::string TypeName(int type);
    // The English name, or empty outside 0..19.
    static const char* EnglishTypeName(int type);
    static bool IsKnownType(int type) { return type >= 0 && type < NumTypes; }
};

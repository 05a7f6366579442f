#include "tools/ToolFieldTexts.h"

#include "interpreter/TextCatalog.h"
#include "parameters/ToolTable.h"

namespace {

const char* const kTypeNames[ToolFieldTexts::NumTypes] = {
    "custom",   "end mill",    "drill",     "ball nose",    "V-tip",         "T-slot",         "torus",
    "lollipop", "countersink", "dove tail", "reamer",       "tap drill",     "center drill",   "knife",
    "roller",   "beam / jet",  "point",     "flat grinder", "vert. grinder", "horiz. grinder",
};

} // namespace

int ToolFieldTexts::ToolClass(int machineKind)
{
    return ToolTable::GetToolClass(machineKind);
}

std::string ToolFieldTexts::Label(int toolClass, int field)
{
    return TextCatalog::Translate(ToolTable::GetFieldLabel(toolClass, field));
}

std::string ToolFieldTexts::ShortLabel(int toolClass, int field)
{
    return TextCatalog::Translate(ToolTable::GetFieldShortLabel(toolClass, field));
}

std::string ToolFieldTexts::Unit(int toolClass, int field)
{
    return ToolTable::GetFieldUnit(toolClass, field);
}

const char* ToolFieldTexts::EnglishTypeName(int type)
{
    return IsKnownType(type) ? kTypeNames[type] : "";
}

std::string ToolFieldTexts::TypeName(int type)
{
    return TextCatalog::Translate(kTypeNames[IsKnownType(type) ? type : CustomType]);
}

/*
 * Supplies the operator's texts for tool fields and tool types. Field labels and units are fetched
 * from ToolTable by tool class and field index, while type names come from the table below. Labels
 * and type names go through TextCatalog at each call, so nothing translated is kept here.
 */
#include "tools/ToolFieldTexts.h"

#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "parameters/ToolTable.h"

namespace {

// The position is the stored type number, so the order must not change: KnifeType, 13, has to meet
// "knife" and BeamType, 15, "beam / jet".
const char* const kTypeNames[ToolFieldTexts::NumTypes] = {
    TextMark("custom"),       TextMark("end mill"),     TextMark("drill"),         TextMark("ball nose"),
    TextMark("V-tip"),        TextMark("T-slot"),       TextMark("torus"),         TextMark("lollipop"),
    TextMark("countersink"),  TextMark("dove tail"),    TextMark("reamer"),        TextMark("tap drill"),
    TextMark("center drill"), TextMark("knife"),        TextMark("roller"),        TextMark("beam / jet"),
    TextMark("point"),        TextMark("flat grinder"), TextMark("vert. grinder"), TextMark("horiz. grinder"),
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
    // The type is checked before it is used as an index; 25, for example, is read as entry 0.
    return TextCatalog::Translate(kTypeNames[IsKnownType(type) ? type : CustomType]);
}

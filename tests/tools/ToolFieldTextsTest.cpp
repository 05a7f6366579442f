#include "tools/ToolFieldTexts.h"
#include "tools/ToolColour.h"
#include "tools/ToolTypeImageIndex.h"

#include "TestCatalog.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
    int machineKind;
    int toolClass;
    const char* field4Label;
    const char* field4Unit;
    const char* field7Label;
    const char* field7Unit;
    const char* field2Label;
    const char* field2Unit;
};

const KindCase kKinds[] = {
    {0, 0, "Default S", "/min", "Max. RPM", "/min", "Length 1", "mm"},
    {1, 0, "Default S", "/min", "Max. RPM", "/min", "Length 1", "mm"},
    {2, 0, "Default S", "/min", "Max. RPM", "/min", "Length 1", "mm"},
    {3, 0, "Default S", "/min", "Max. RPM", "/min", "Length 1", "mm"},
    {4, 0, "Default S", "/min", "Max. RPM", "/min", "Length 1", "mm"},
    {5, 1, "Current", "A", "Material", "", "Pierce height", "mm"},
    {6, 2, "Sand flow", "g/min", "Material", "", "Pierce strategy", "mm"},
};

TEST(ToolFieldTexts, LabelsAndUnitsFollowTheMachineKind)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.machineKind);
        const int cls = ToolFieldTexts::ToolClass(c.machineKind);
        EXPECT_EQ(cls, c.toolClass);
        EXPECT_EQ(ToolFieldTexts::Label(cls, 4), c.field4Label);
        EXPECT_EQ(ToolFieldTexts::Unit(cls, 4), c.field4Unit);
        EXPECT_EQ(ToolFieldTexts::Label(cls, 7), c.field7Label);
        EXPECT_EQ(ToolFieldTexts::Unit(cls, 7), c.field7Unit);
        EXPECT_EQ(ToolFieldTexts::Label(cls, 2), c.field2Label);
        EXPECT_EQ(ToolFieldTexts::Unit(cls, 2), c.field2Unit);
    }
}

TEST(ToolFieldTexts, ShortLabelsHeadThePlasmaColumns)
{
    const char* const plasma[] = {"Kerf", "MatH", "P.ht.", "Pdel.", "Curr", "Def.F", "Pres.", "Mat.", "Life", "Used"};
    const char* const milling[] = {"Dia1", "Dia2", "Len1", "Len2", "Def.S", "Def.F", "Pres.", "Max.S", "Life", "Used"};
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(ToolFieldTexts::ShortLabel(1, f), plasma[f]) << f;
        EXPECT_EQ(ToolFieldTexts::ShortLabel(0, f), milling[f]) << f;
    }
    EXPECT_EQ(ToolFieldTexts::ShortLabel(2, 2), "P.st.");
    EXPECT_EQ(ToolFieldTexts::ShortLabel(2, 4), "Sand");
}

TEST(ToolFieldTexts, LabelsAndTypeNamesAreTranslatedUnitsAreNot)
{
    TestCatalog catalog({{"Diameter 1", "Durchmesser 1"},
                         {"Dia1", "D1"},
                         {"Current", "Strom"},
                         {"end mill", "Schaftfraeser"},
                         {"custom", "eigen"},
                         {"mm", "MM-translated"},
                         {"A", "A-translated"}});
    EXPECT_EQ(ToolFieldTexts::Label(0, 0), "Durchmesser 1");
    EXPECT_EQ(ToolFieldTexts::ShortLabel(0, 0), "D1");
    EXPECT_EQ(ToolFieldTexts::Label(1, 4), "Strom");
    EXPECT_EQ(ToolFieldTexts::Unit(0, 0), "mm");
    EXPECT_EQ(ToolFieldTexts::Unit(1, 4), "A");
    EXPECT_EQ(ToolFieldTexts::TypeName(1), "Schaftfraeser");
    EXPECT_EQ(ToolFieldTexts::TypeName(0), "eigen");
    // Untranslated entries fall back to English.
    EXPECT_EQ(ToolFieldTexts::Label(0, 1), "Diameter 2");
}

TEST(ToolFieldTexts, TypeNamesInTypeOrder)
{
    const char* const names[] = {"custom",     "end mill",  "drill",        "ball nose",     "V-tip",
                                 "T-slot",     "torus",     "lollipop",     "countersink",   "dove tail",
                                 "reamer",     "tap drill", "center drill", "knife",         "roller",
                                 "beam / jet", "point",     "flat grinder", "vert. grinder", "horiz. grinder"};
    for (int t = 0; t < ToolFieldTexts::NumTypes; ++t)
        EXPECT_EQ(ToolFieldTexts::TypeName(t), names[t]) << t;
    EXPECT_EQ(ToolFieldTexts::TypeName(25), "custom");
    EXPECT_EQ(ToolFieldTexts::TypeName(-1), "custom");
}

TEST(ToolTypeImageIndex, CustomAndUnknownTypesShowTheQuestionMark)
{
    const struct {
        int type;
        int icon;
    } cases[] = {{0, 20}, {1, 1}, {7, 7}, {19, 19}, {20, 20}, {25, 20}, {-1, 20}, {1000, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolTypeImageIndex(c.type), c.icon) << c.type;
    for (int t = 0; t < ToolFieldTexts::NumTypes; ++t) {
        EXPECT_GT(ToolTypeImageIndex(t), 0) << "the blank icon is no type's";
        EXPECT_LT(ToolTypeImageIndex(t), ToolTypeIconCount);
    }
}

} // namespace

namespace {

TEST(ToolColourMaterial, IndexKIsEntry30PlusKAndZeroTheDefault)
{
    const struct {
        int index;
        int count;
        int entry;
    } cases[] = {{1, 60, 31}, {29, 60, 59}, {0, 60, -1}, {30, 60, -1}, {-1, 60, -1}, {1, 30, -1}, {1, 32, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolColourMaterial(c.index, c.count), c.entry) << c.index << " of " << c.count;
}

} // namespace

// Module identification texts: kind codes, required firmware versions and
// the display texts built from a module's record.
#include "driver/IoModule.h"
#include "driver/IoModuleBase.h"
#include "driver/ModuleKind.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

namespace {
// Builds the record a module with these texts would have. All records share one MAC address, so
// only the texts decide the outcome of a check.
ModuleInfoRecord IdentityRecord(const std::string& name, const char* hw, const char* sw)
{
    ModuleInfoRecord r;
    // Texts that fill a field carry no terminator, as the driver hands them out.
    auto fill = [](char* field, size_t size, const std::string& text) {
        // Text longer than its field is cut at the field's end, so the neighbouring field stays
        // intact.
        std::memcpy(field, text.data(), std::min(size, text.size()));
    };
    fill(r.name, sizeof r.name, name);
    fill(r.hw, sizeof r.hw, hw);
    fill(r.sw, sizeof r.sw, sw);
    const uint8_t mac[6] = {0x00, 0x1b, 0xa2, 0x0f, 0x3c, 0xd4};
    std::memcpy(r.mac, mac, 6);
    return r;
}

// Takes the maker's name from IoModule, so the cases follow it. The single blank matters: the
// table shows that a second one makes the brand unknown.
std::string Maker(const char* model)
{
    return std::string(model) + " " + IoModule::MakerName();
}
std::string ResellerA(const char* model)
{
    return std::string(model) + " " + IoModule::ResellerAName();
}
std::string ResellerB(const char* model)
{
    return std::string(model) + " " + IoModule::ResellerBName();
}

// One call of CheckFirmware with the kind and the required version it must give.
struct IdentCase {
    // Also becomes the test's name, so it must stay unique after blanks are turned into
    // underscores.
    std::string what;
    std::string brand;
    const char* hw;
    const char* sw;
    int machineKind;
    // 0 stands for a refused brand, 1 for firmware that is too old, and higher numbers for the
    // accepted kinds.
    int kind;
    // Expected for refused and accepted modules too, not only for those with old firmware.
    const char* required;
};

// Found by GoogleTest through the namespace of IdentCase, so it has to stay beside the type.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const IdentCase& c, std::ostream* os)
{
    *os << c.what;
}

class CheckFirmwareTest : public testing::TestWithParam<IdentCase> {};

TEST_P(CheckFirmwareTest, KindAndRequiredVersion)
{
    const IdentCase& c = GetParam();
    // Matches no expected version, so a path through CheckFirmware that forgets to set the text
    // fails the test.
    std::string required = "untouched";
    EXPECT_EQ(IoModule::CheckFirmware(IdentityRecord(c.brand, c.hw, c.sw), required, c.machineKind), c.kind);
    EXPECT_EQ(required, c.required);
}

// Every accepted brand at its required version and one step below; the
// hardware step that raises the requirement; text comparison of versions.
std::vector<IdentCase> Cases()
{
    // From hardware 1.10 on, firmware below 1.40 gives kind 1 before the brand is looked at, which
    // is why even an unknown name gets 1 and not 0. Once the firmware passes, the reported version
    // depends on the brand: Corvane at 1.40 still reports 1.35, Lumark reports 1.40.
    const char* hw100 = "Hw V1.00";
    const char* hw110 = "Hw V1.10";
    // Versions are compared as text, character by character: firmware 1.9 passes a requirement of
    // 1.40 because 9 sorts after 4, and hardware 1.9 counts as newer than 1.10. An empty text
    // sorts before every version, so it never raises the hardware requirement and always fails the
    // firmware one. The machine kind can lower the requirement: Corvane needs 1.35 with kind 0 but
    // 1.34 with 1 or 2, and Lumark2 from reseller A needs 1.34 with kind 3.
    return {
        {"new hardware old firmware any brand", "Nothing we know", hw110, "Sw V1.39", 0, 1, "1.40"},
        {"new hardware old firmware known brand", Maker("Corvane"), hw110, "Sw V1.39", 1, 1, "1.40"},
        {"corvane mill below", Maker("Corvane"), hw100, "Sw V1.34", 0, 1, "1.35"},
        {"corvane engraver low", Maker("Corvane"), hw100, "Sw V1.34", 1, 2, "1.34"},
        {"corvane voice coil low", Maker("Corvane"), hw100, "Sw V1.34", 2, 2, "1.34"},
        {"corvane engraver below", Maker("Corvane"), hw100, "Sw V1.33", 1, 1, "1.34"},
        {"corvane mill at", Maker("Corvane"), hw100, "Sw V1.35", 0, 2, "1.35"},
        {"corvane new hardware", Maker("Corvane"), hw110, "Sw V1.40", 0, 2, "1.35"},
        {"corvane reseller a", ResellerA("Corvane"), hw100, "Sw V1.35", 0, 2, "1.35"},
        {"corvane reseller b", ResellerB("Corvane"), hw100, "Sw V1.35", 0, 2, "1.35"},
        {"corvane thc maker", Maker("Corvane+THC"), hw100, "Sw V1.35", 0, 2, "1.35"},
        {"corvane thc reseller a", ResellerA("Corvane+THC"), hw100, "Sw V1.34", 0, 1, "1.35"},
        {"corvane thc reseller b refused", ResellerB("Corvane+THC"), hw100, "Sw V1.50", 0, 0, "1.35"},
        {"lumark maker", Maker("Lumark"), hw100, "Sw V1.35", 0, 3, "1.35"},
        {"lumark reseller a below", ResellerA("Lumark"), hw100, "Sw V1.34", 0, 1, "1.35"},
        {"lumark new hardware", Maker("Lumark"), hw110, "Sw V1.40", 0, 3, "1.40"},
        {"lumark reseller b refused", ResellerB("Lumark"), hw100, "Sw V1.35", 0, 0, "1.35"},
        {"lumark2 maker", Maker("Lumark2"), hw100, "Sw V1.35", 3, 7, "1.35"},
        {"lumark2 maker below", Maker("Lumark2"), hw100, "Sw V1.34", 3, 1, "1.35"},
        {"lumark2 reseller a knife", ResellerA("Lumark2"), hw100, "Sw V1.34", 3, 7, "1.34"},
        {"lumark2 reseller a mill", ResellerA("Lumark2"), hw100, "Sw V1.34", 0, 1, "1.35"},
        {"lumark2 reseller a knife new hw", ResellerA("Lumark2"), hw110, "Sw V1.40", 3, 7, "1.34"},
        {"halvorn maker", Maker("Halvorn"), hw100, "Sw V1.35", 0, 4, "1.35"},
        {"halvorn reseller a refused", ResellerA("Halvorn"), hw100, "Sw V1.35", 0, 0, "1.35"},
        {"dravel3 at", Maker("NetDravel3"), hw100, "Sw V1.34", 0, 5, "1.34"},
        {"dravel3 below", ResellerA("NetDravel3"), hw100, "Sw V1.33", 0, 1, "1.34"},
        {"dravel4 at", ResellerA("NetDravel4"), hw100, "Sw V1.34", 0, 6, "1.34"},
        {"dravel4 below", Maker("NetDravel4"), hw100, "Sw V1.30", 0, 1, "1.34"},
        {"ferrow at", Maker("Ferrow1"), hw100, "Sw V1.34", 0, 9, "1.34"},
        {"ferrow below", ResellerA("Ferrow1"), hw100, "Sw V1.2", 0, 1, "1.34"},
        {"sepral refused however new", Maker("Sepral"), hw100, "Sw V9.99", 0, 0, "1.35"},
        {"sepral refused new hardware", Maker("Sepral"), hw110, "Sw V2.00", 0, 0, "1.40"},
        {"versions compare as text", Maker("Lumark"), hw110, "Sw V1.9", 0, 3, "1.40"},
        {"hardware version as text", Maker("Lumark"), "Hw V1.9", "Sw V1.39", 0, 1, "1.40"},
        {"extra blank refused", "Corvane  " + IoModule::MakerName(), hw100, "Sw V1.35", 0, 0, "1.35"},
        {"letter case refused", "corvane " + IoModule::MakerName(), hw100, "Sw V1.35", 0, 0, "1.35"},
        {"model word alone refused", "Corvane", hw100, "Sw V1.35", 0, 0, "1.35"},
        {"version without V", Maker("Corvane"), "1.00", "1.35", 0, 2, "1.35"},
        {"empty texts", Maker("Corvane"), "", "", 0, 1, "1.35"},
    };
}

INSTANTIATE_TEST_SUITE_P(Identification, CheckFirmwareTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<IdentCase>& tc) {
                             std::string n;
                             for (char c : tc.param.what)
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST(ModuleIdentity, MachineKindComesFromTheGeneralSettings)
{
    // Firmware 1.34 sits between the two requirements for Corvane, so the machine kind alone
    // decides between 2 and 1.
    const ModuleInfoRecord r = IdentityRecord(Maker("Corvane"), "Hw V1.00", "Sw V1.34");
    std::string required;
    // The store is shared by the whole process, so an edit made here also reaches later tests that
    // leave the machine kind to the settings.
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = 1; });
    // Without a third argument the machine kind is read from the settings at each call, so the
    // edit takes effect at once.
    EXPECT_EQ(IoModule::CheckFirmware(r, required), 2);
    EXPECT_EQ(required, "1.34");
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = 0; });
    EXPECT_EQ(IoModule::GetModuleKind(r), 1);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = 2; });
    EXPECT_EQ(IoModule::GetModuleKind(r), 2) << "the general settings' machine kind by default";
    // Setting 0 last leaves the store with the stricter requirement of 1.35 rather than the kind
    // tried just before.
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = 0; });
    EXPECT_EQ(IoModule::GetModuleKind(r), 1);
}

TEST(ModuleIdentity, ExtendedFirmwareOnlyOnTheSecondBreakout)
{
    // Two conditions have to hold: the model is Lumark2 and its firmware is at least 1.42. The
    // comparison is by text, so 1.5 counts as newer than 1.42, while Lumark does not qualify even
    // with 2.00.
    struct Case {
        const char* model;
        const char* sw;
        bool extended;
    } cases[] = {
        {"Lumark2", "Sw V1.41", false}, {"Lumark2", "Sw V1.42", true}, {"Lumark2", "Sw V1.5", true},
        {"Lumark", "Sw V1.42", false},  {"Lumark", "Sw V2.00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IoModule::HasExtendedFirmware(IdentityRecord(Maker(c.model), "Hw V1.00", c.sw)), c.extended)
            << c.model << " " << c.sw;
}

TEST(ModuleIdentity, NamesFromTheRecord)
{
    const ModuleInfoRecord r = IdentityRecord(Maker("Corvane+THC"), "Hw V1.00", "Sw V1.35");
    // The suffix is the last four of the six address bytes in upper-case hexadecimal, here A2 0F
    // 3C D4.
    EXPECT_EQ(IoModule::FormatMacSuffix(r), "#A20F3CD4");
    EXPECT_EQ(IoModule::MakeDisplayName(r), Maker("Corvane+THC") + " #A20F3CD4");
    EXPECT_EQ(IoModule::GetModelName(r), "Corvane+THC");
    // A name without a blank has no maker part to cut off and is returned whole.
    EXPECT_EQ(IoModule::GetModelName(IdentityRecord("Solo", "", "")), "Solo");

    // A name that fills all 64 characters has no terminator.
    ModuleInfoRecord full = r;
    std::memset(full.name, 'N', sizeof full.name);
    // The reader has to stop at the field size; looking for a terminator would run on into
    // whatever follows the name.
    EXPECT_EQ(IoModule::GetModelName(full), std::string(64, 'N'));
    // So does a version text of 16 characters.
    std::memcpy(full.sw, "Sw V1.3500000000", 16);
    // VersionOf is given the field size for the same reason. Dropping the four characters of "Sw
    // V" leaves 12 of the 16.
    EXPECT_EQ(IoModule::VersionOf(full.sw, sizeof full.sw), "1.3500000000");
}

TEST(ModuleIdentity, AxisControllerKinds)
{
    // Firmware 1.50 is above every requirement in the table of cases, so here the brand alone
    // decides. Kinds 2, 3, 4 and 7 are axis controllers; 5, 6 and 9 are not, and neither is a
    // refused brand.
    struct Case {
        std::string brand;
        bool controller;
    } cases[] = {
        {Maker("Corvane"), true},  {Maker("Lumark"), true},      {Maker("Halvorn"), true},
        {Maker("Lumark2"), true},  {Maker("NetDravel3"), false}, {Maker("NetDravel4"), false},
        {Maker("Ferrow1"), false}, {Maker("Sepral"), false},     {"Unknown thing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IoModuleBase::IsAxisControllerKind(IdentityRecord(c.brand, "Hw V1.00", "Sw V1.50")), c.controller)
            << c.brand;
    // An accepted brand is not enough: with 1.20 CheckFirmware gives kind 1, which does not count
    // as a controller.
    EXPECT_FALSE(IoModuleBase::IsAxisControllerKind(IdentityRecord(Maker("Corvane"), "Hw V1.00", "Sw V1.20")))
        << "firmware too old";
}

TEST(ModuleIdentity, NewModuleObjectIsEmpty)
{
    // A handle of 0 and an invalid MAC address mark an object that no module has been assigned to.
    IoModule m;
    EXPECT_EQ(m.m_handle, 0u);
    EXPECT_TRUE(m.m_displayName.empty());
    EXPECT_TRUE(m.m_label.empty());
    EXPECT_TRUE(m.m_number.empty());
    EXPECT_FALSE(m.m_mac.IsValid());
}
} // namespace

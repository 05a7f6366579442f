/*
 * Checks how a SupportSessionInfo derives its module fields from a display name and a MAC address,
 * and how its members come out as JSON. The first test feeds a table through SetModule, the second
 * compares the serialized text byte for byte.
 */
#include "support/SupportSessionInfo.h"

#include <gtest/gtest.h>

namespace {

MacAddress Mac(const char* text)
{
    // The result of Parse is not looked at. The five-byte address in the table relies on this:
    // SetModule has to treat whatever Parse leaves behind as no module.
    MacAddress mac;
    mac.Parse(text);
    return mac;
}

TEST(SupportSessionInfo, TheModuleIsNamedByItsLastFourMacBytes)
{
    const struct {
        const char* what;
        std::string displayName;
        MacAddress mac;
        std::string id, name, type;
    } rows[] = {
        {"listed module", "MC-4 Nyvora #3C4D5E6F", Mac("00:1a:3C:4D:5E:6F"), "#3C4D5E6F", "MC-4 Nyvora #3C4D5E6F",
         "MC-4"},
        {"bytes below 16 keep two digits", "X #0A0B0C0D", Mac("FF:FF:0A:0B:0C:0D"), "#0A0B0C0D", "X #0A0B0C0D", "X"},
        {"no name", "", Mac("00:11:22:33:44:55"), "#22334455", "#22334455", ""},
        {"no module", "", MacAddress(), "", "", SupportSessionInfo::NoHardware},
        {"invalid address", "MC-4 Nyvora #3C4D5E6F", Mac("00:1A:3C:4D:5E"), "", "", SupportSessionInfo::NoHardware},
    };
    for (const auto& r : rows) {
        SupportSessionInfo info;
        // Without these old values a SetModule that merely left the fields alone would still pass
        // the rows that expect an empty id and name.
        info.SetModule("Old #01020304", Mac("00:00:01:02:03:04")); // a module seen before
        info.SetModule(r.displayName, r.mac);
        EXPECT_EQ(info.moduleId, r.id) << r.what;
        EXPECT_EQ(info.moduleName, r.name) << r.what;
        EXPECT_EQ(info.moduleType, r.type) << r.what;
    }
}

TEST(SupportSessionInfo, EightStringMembersInKeyOrderAndValidUtf8)
{
    SupportSessionInfo info;
    info.version = "V3.53 17-Apr-2026";
    info.SetModule("MC-4 Nyvora #3C4D5E6F", Mac("00:1A:3C:4D:5E:6F"));
    info.customerName = "M\xc3\xbcller";
    info.customerAddress = "Weg 1\nOrt";
    info.customerEmail = "a@b.example";
    info.brandNames = "Latin-1 \xfc"; // not UTF-8: the request would fail as a whole
    // Keys come out in byte order, so capitals precede small letters and main_modul_Type stands
    // before main_modul_id. dump() throws on invalid UTF-8 by default, so ToJson must already have
    // replaced the lone FC byte with U+FFFD (EF BF BD).
    EXPECT_EQ(info.ToJson().dump(),
              R"({"Brandnames":"Latin-1 )"
              "\xef\xbf\xbd"
              R"(","Client_Address":"Weg 1\nOrt","Client_Email":"a@b.example","Client_Name":")"
              "M\xc3\xbcller"
              R"(","dodizor_version":"V3.53 17-Apr-2026","main_modul_Name":"MC-4 Nyvora #3C4D5E6F",)"
              R"("main_modul_Type":"MC-4","main_modul_id":"#3C4D5E6F"})");
    EXPECT_EQ(SupportSessionInfo().ToJson()["main_modul_Type"], "no Hardware connected");
}

} // namespace

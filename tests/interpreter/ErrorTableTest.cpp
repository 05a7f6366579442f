/*
 * Checks how an error code becomes the text the operator reads. Most codes have a fixed row in the
 * table, machine stops ask the active machine services, and codes without either get a default
 * text with their number. The active language catalogue may then replace the English text. The
 * table must be registered before texts are asked for, and services and catalogue are process-wide
 * pointers, so the fixture handles both around each test.
 */
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineErrorTexts.h"
#include "interpreter/TextCatalog.h"

#include "foundation/Error_t.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ErrorTableTest : public ::testing::Test {
protected:
    void SetUp() override { ErrorTable::Register(); }
    void TearDown() override
    {
        // The tests activate objects that are locals of the test body and are gone by now.
        // Clearing the pointers keeps the next test from calling into them.
        MachineErrorTexts::SetActive(nullptr);
        TextCatalog::SetActive(nullptr);
    }
};

TEST_F(ErrorTableTest, GivesTheTableTextsExactly)
{
    const std::pair<int32_t, std::string> cases[] = {
        {0, "ok"},
        {-100, "user break"},
        {-110, "main program: "},
        {-207, "Safety circuit estop stuck on"},
        {-1008, "number out of range"},
        {-1013, "text in quotation marks (\") expected"},
        {-1036, "modal G code is ambiguous"},
        {-1070, "format error, only %f or %d supported"},
        {-1107, "resume inside G41/G42 section not possible, please choose line before last G41/G42\n"},
        {-1202, "operation not allowed in maintenance mode"},
        {-1078, "too many pending state changes"},
        {-1079, "preview stopped: too many executed lines (endless loop?)"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(Error_t(code).GetText(), text) << code;
}

TEST_F(ErrorTableTest, CodesWithoutRowGetTheDefaultText)
{
    for (int32_t code : {-1066, -109, 5, -99, -1080, -208})
        EXPECT_EQ(Error_t(code).GetText(), "unknown system error #" + std::to_string(code));
    EXPECT_EQ(ErrorTable::FindText(-1066), nullptr);
    // Code -101 has no row either, yet it does not get the default text: machine stops are
    // answered outside the table.
    EXPECT_EQ(ErrorTable::FindText(-101), nullptr);
}

TEST_F(ErrorTableTest, EveryNamedCodeShowsTheTextOfItsRow)
{
// Turns each row of the code lists into one expectation, with the number shown on failure. The
// codes are negative, so the loop after it counts down from the emergency stop to the servo code,
// none of which may have a row.
#define DZ_EXPECT_ROW_TEXT(name, number, text) EXPECT_EQ(Error_t(ErrorCode::name).GetText(), (text)) << (number);
    DZ_ERROR_CODES(DZ_EXPECT_ROW_TEXT)
    DZ_MACHINE_INPUT_ERROR_CODES(DZ_EXPECT_ROW_TEXT)
#undef DZ_EXPECT_ROW_TEXT
    for (int32_t code = CodeNumber(ErrorCode::EmergencyStop); code >= CodeNumber(ErrorCode::ServoNotReady); --code)
        EXPECT_EQ(ErrorTable::FindText(code), nullptr) << code;
}

class LiveTexts : public MachineErrorTexts {
public:
    std::string SwitchErrorText(int32_t code) const override { return "switch " + std::to_string(code); }
    std::string AlarmErrorText(int signal) const override { return "alarm " + std::to_string(signal); }
    std::string ServoErrorText(int32_t mask) const override { return "servo " + std::to_string(mask); }
};

TEST_F(ErrorTableTest, MachineStopTextsFollowTheMachineServices)
{
    EXPECT_EQ(Error_t(-101).GetText(), "emergency stop switch triggered");
    EXPECT_EQ(Error_t(-105).SetDetail(6).GetText(), "one or more servo drives not ready");
    LiveTexts live;
    // From here on the fixed texts give way to the live ones. Codes -101 and -102 pass themselves
    // on, -103 and -104 ask for alarm signals 2 and 3, and -105 passes its detail as the servo
    // mask.
    MachineErrorTexts::SetActive(&live);
    EXPECT_EQ(Error_t(-101).GetText(), "switch -101");
    EXPECT_EQ(Error_t(-102).GetText(), "switch -102");
    // The detail matters only for the servo drives.
    EXPECT_EQ(Error_t(-103).SetDetail(9).GetText(), "alarm 2");
    EXPECT_EQ(Error_t(-104).GetText(), "alarm 3");
    EXPECT_EQ(Error_t(-105).SetDetail(6).GetText(), "servo 6");
}

class GermanCatalog : public TextCatalog {
public:
    std::string Lookup(const std::string& english) const override
    {
        if (english == "user break")
            return "Abbruch";
        // The default text is looked up without its number, which is appended afterwards, so one
        // entry serves all unknown codes.
        if (english == "unknown system error #")
            return "unbekannter Fehler #";
        // An empty result means there is no translation, and the English text is kept, as for
        // -1003.
        return {};
    }
};

TEST_F(ErrorTableTest, TextsPassThroughTheLanguageCatalogue)
{
    GermanCatalog catalog;
    TextCatalog::SetActive(&catalog);
    EXPECT_EQ(Error_t(-100).GetText(), "Abbruch");
    EXPECT_EQ(Error_t(-1066).GetText(), "unbekannter Fehler #-1066");
    EXPECT_EQ(Error_t(-1003).GetText(), "unexpected number");
}

} // namespace

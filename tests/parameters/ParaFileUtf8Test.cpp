#include "parameters/ParaFile.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using paramtest::ParameterFolderTest;
using paramtest::ReadBytes;

namespace {

class ParaFileUtf8Test : public ParameterFolderTest {};

const std::string Umlauts = "M\xC3\xBCller \xE2\x82\xAC"; // "Müller €" in UTF-8

struct StoredCase {
    const char* what;
    std::string input;    // bytes handed to SetValue
    std::string expected; // UTF-8 read back after a write and a fresh load
};

// Invalid bytes stored through SetValue or AddLine must not make the next read
// take the whole file as Latin-1, which garbles every other non-ASCII value.
TEST_F(ParaFileUtf8Test, InvalidBytesAreStoredAsLatin1AndOtherValuesSurvive)
{
    const StoredCase cases[] = {
        {"Latin-1 word", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"valid and stray bytes mixed",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xFF",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC3\xBF"},
        {"truncated sequence at the end", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"valid four-byte sign", "\xF0\x9F\x94\xA7", "\xF0\x9F\x94\xA7"},
    };
    const std::string path = Path("utf8.ini");
    {
        ParaFile file;
        ASSERT_FALSE(file.Load("utf8.ini")); // created empty
        file.SetValue("Name", Umlauts);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            file.SetValue("Value" + std::to_string(i), cases[i].input);
        file.AddLine(std::string("Comment=\xB0 C"));
        ASSERT_TRUE(file.Write());
    }
    ParaFile reread;
    ASSERT_TRUE(reread.Load("utf8.ini"));
    std::string value;
    ASSERT_TRUE(reread.GetValue("Name", value));
    EXPECT_EQ(value, Umlauts);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_TRUE(reread.GetValue("Value" + std::to_string(i), value));
        EXPECT_EQ(value, cases[i].expected);
    }
    ASSERT_TRUE(reread.GetValue("Comment", value));
    EXPECT_EQ(value, "\xC2\xB0 C");
    // The file holds exactly what was read back: no second conversion on load.
    EXPECT_NE(ReadBytes(path).find(Umlauts), std::string::npos);
}

TEST_F(ParaFileUtf8Test, ReplacedValuesAndKeysWithStrayBytesAreConvertedAndFoundAgain)
{
    ParaFile file;
    ASSERT_FALSE(file.Load("keys.ini"));
    file.SetValue("Name", Umlauts);
    file.SetValue("Unit", "mm");
    file.SetValue("Unit", "\xB5m"); // replaced in place
    file.SetValue("K\xE9y", "1");
    file.SetValue("K\xE9y", "2"); // the same key again, not a second line
    EXPECT_EQ(file.GetLineCount(), 3u);
    std::string value;
    ASSERT_TRUE(file.GetValue("K\xE9y", value));
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(file.GetValue("K\xC3\xA9y", value)); // as stored
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(file.Write());

    ParaFile reread;
    ASSERT_TRUE(reread.Load("keys.ini"));
    ASSERT_TRUE(reread.GetValue("Name", value));
    EXPECT_EQ(value, Umlauts);
    ASSERT_TRUE(reread.GetValue("Unit", value));
    EXPECT_EQ(value, "\xC2\xB5m");
    ASSERT_TRUE(reread.GetValue("K\xE9y", value));
    EXPECT_EQ(value, "2");
    reread.RemoveKey("K\xE9y");
    EXPECT_FALSE(reread.GetValue("K\xC3\xA9y", value));
}

} // namespace

/*
 * Checks how a folder of .mo files turns into the list of languages on offer, and which answer is
 * kept from that list. Each test fills a temporary folder with files holding just an "x", so names
 * decide the results and contents do not. A LanguageCatalogs is pointed at that folder, and its
 * lists, indexes and log lines are compared. The fixture puts its own log sink in place for the
 * test and gives the previous one back afterwards.
 */
#include "app/LanguageCatalogs.h"

#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LanguageCatalogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Create("dz_lang_"));
        m_previous = LogSink::Install(&sink);
    }
    void TearDown() override { LogSink::Install(m_previous); }

    void Touch(const std::string& name) { std::ofstream(fs::path(m_dir.Path()) / name) << "x"; }
    const std::string& Dir() const { return m_dir.Path(); }

    MemorySink sink;

private:
    TempFolder m_dir;
    LogSink* m_previous = nullptr;
};

TEST_F(LanguageCatalogsTest, ListsCatalogNamesUpToTheLastDotAndSkipsOtherEntries)
{
    Touch("Francais.mo");
    Touch("Deutsch.mo");
    // Two dots in the name: only the last ending is cut off, which leaves "de.backup".
    Touch("de.backup.mo");
    Touch("Deutsch.po");
    Touch("README");
    // A folder with the right ending is still no catalog and must not be listed.
    fs::create_directory(fs::path(Dir()) / "Folder.mo");

    LanguageCatalogs catalogs(Dir());
    // Sorted by character code and not in order of creation: capitals come before small letters,
    // so "de.backup" is last.
    EXPECT_EQ(catalogs.Find(), (std::vector<std::string>{"Deutsch", "Francais", "de.backup"}));
    EXPECT_TRUE(sink.Contains("language found: Deutsch.mo"));
    EXPECT_FALSE(sink.Contains("Folder.mo"));
}

TEST_F(LanguageCatalogsTest, PreselectsTheStoredLanguageExactly)
{
    Touch("Deutsch.mo");
    Touch("Francais.mo");
    LanguageCatalogs catalogs(Dir());
    LanguageCatalogs::Choices choices = catalogs.ListChoices();
    // The program's own English is offered beside the catalogs.
    EXPECT_EQ(choices.names, (std::vector<std::string>{"Deutsch", "Francais", "English"}));
    EXPECT_TRUE(choices.fallback);

    struct Case {
        std::string language;
        int index;
    };
    // The index is the position in choices.names. "deutsch" differs only in case and gives -1, as
    // does an empty language.
    for (const Case& c : {Case{"Deutsch", 0}, Case{"Francais", 1}, Case{"deutsch", -1}, Case{"", -1}})
        EXPECT_EQ(LanguageCatalogs::Preselection(choices, c.language), c.index) << c.language;

    EXPECT_EQ(LanguageCatalogs::Chosen(choices, 1, "Deutsch"), "Francais");
    // The names have the indexes 0 to 2. Both 7 and -1 lie outside, so the language passed in is
    // returned unchanged.
    EXPECT_EQ(LanguageCatalogs::Chosen(choices, 7, "Deutsch"), "Deutsch");
    EXPECT_EQ(LanguageCatalogs::Chosen(choices, -1, "Deutsch"), "Deutsch");
}

// Without catalogs the answer "English" is stored and needs no catalog, so
// the next start does not ask again.
TEST_F(LanguageCatalogsTest, EnglishFallbackIsAnAnswerThatSticks)
{
    LanguageCatalogs catalogs(Dir());
    LanguageCatalogs::Choices choices = catalogs.ListChoices();
    EXPECT_TRUE(choices.fallback);
    EXPECT_EQ(choices.names, std::vector<std::string>{"English"});
    const std::string stored = LanguageCatalogs::Chosen(choices, 0, "");
    EXPECT_EQ(stored, "English");
    EXPECT_FALSE(catalogs.NeedsCatalog(stored));
    EXPECT_FALSE(catalogs.NeedsCatalog(""));
    EXPECT_TRUE(catalogs.NeedsCatalog("Deutsch"));
    // The catalog appears after the object was made and still counts: once English.mo exists,
    // "English" is no longer answered without a catalog.
    Touch("English.mo");
    EXPECT_TRUE(catalogs.NeedsCatalog("English"));
}

TEST_F(LanguageCatalogsTest, MissingFolderListsOnlyTheFallback)
{
    LanguageCatalogs catalogs(Dir() + "/missing");
    EXPECT_TRUE(catalogs.Find().empty());
    EXPECT_TRUE(catalogs.ListChoices().fallback);
}

TEST_F(LanguageCatalogsTest, AnnouncesTheSearchPathOnce)
{
    LanguageCatalogs catalogs(Dir());
    EXPECT_TRUE(catalogs.AnnounceSearchPath());
    EXPECT_FALSE(catalogs.AnnounceSearchPath());
    int lines = 0;
    // Each matching line adds one, so a second announcement would show as 2.
    for (const std::string& l : sink.lines)
        lines += l.find("locale catalog search path: " + Dir()) != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(catalogs.CatalogPath("Deutsch"), Dir() + "/Deutsch.mo");
}

} // namespace

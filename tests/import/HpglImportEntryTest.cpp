// Claiming a plot file and writing its program beside it.
#include "import/HpglImportEntry.h"
#include "import/DrawingImportOrder.h"
#include "import/HpglConfig.h"
#include "import/HpglImportUi.h"
#include "import/HpglPenCheck.h"

#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Every test gets its own fixture object, and so its own folder, which keeps plots and programs of
// one test out of the next.
class HpglEntry : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a folder that
    // was never made.
    void SetUp() override { ASSERT_TRUE(m_folder.Create("hpgl-entry-")); }

    // The text is taken by value because it may be padded with blanks up to a wanted file size,
    // which fixes the elements-per-byte ratio that a claim depends on.
    std::string File(const std::string& name, std::string text, std::size_t bytes = 0)
    {
        // This only lengthens: a text already longer than the wanted size stays whole, and the
        // default 0 leaves it as given.
        if (bytes > text.size())
            text.resize(bytes, ' ');
        const std::string path = m_folder.Path() + "/" + name;
        // Binary mode keeps the byte count exact on every platform. The unnamed stream closes at
        // the end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempFolder m_folder;
};

TEST_F(HpglEntry, ClaimsOnlyMoreThanTwoElementsPer100Bytes)
{
    // Each text is padded to 100 bytes, so the element count is the percentage: two PU moves give
    // 2, which is not enough, and three give 3, which claims the file. The empty text becomes 100
    // blanks with no element.
    struct Row {
        const char* text;
        int score;
    } rows[] = {{"IN;PU1,1;PU2,2;", 0}, {"IN;PU1,1;PU2,2;PU3,3;", 100}, {"", 0}};
    int n = 0;
    for (const Row& r : rows) {
        HpglImportEntry entry(File(std::to_string(++n) + ".plt", r.text, 100));
        EXPECT_EQ(entry.CheckFile(), r.score) << r.text;
    }
    HpglImportEntry missing(m_folder.Path() + "/none.plt");
    EXPECT_EQ(missing.CheckFile(), 0);
}

TEST_F(HpglEntry, WritesBesideThePlotAfterTheCheck)
{
    const std::string plot = File("a.plt", "IN;SP1;PU0,0;PD400,0,400,400;PU;");
    HpglImportEntry entry(plot);
    std::string error;
    // Converting before CheckFile must fail and leave nothing on disk; the same object converts
    // below once the check has claimed the plot.
    EXPECT_FALSE(entry.Convert(HpglConfig::Defaults(), false, error));
    EXPECT_FALSE(std::filesystem::exists(plot + ".nc"));
    ASSERT_EQ(entry.CheckFile(), 100);
    HpglSettings s = HpglConfig::Defaults();
    std::string messages;
    // The pen check works on the pens found while reading, so it has to come after CheckFile and
    // before Convert takes the settings.
    HpglPenCheck::Run(entry.Parser().Pens(), s, messages);
    ASSERT_TRUE(entry.Convert(s, false, error)) << error;
    EXPECT_EQ(entry.GetOutputFileName(), plot + ".nc");
    std::ifstream in(plot + ".nc");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "(Dodizor2 HPGL Import Filter)");
}

TEST_F(HpglEntry, CancelAndFailedWriteKeepThePlotName)
{
    const std::string plot = File("b.plt", "IN;SP1;PD400,0;PU;");
    HpglImportEntry cancelled(plot);
    ASSERT_EQ(cancelled.CheckFile(), 100);
    cancelled.Cancel();
    std::string error;
    EXPECT_FALSE(cancelled.Convert(HpglConfig::Defaults(), false, error));
    // The output name changes to the program's only after a successful write; until then it stays
    // the plot's own path.
    EXPECT_EQ(cancelled.GetOutputFileName(), plot);

    // A program where a folder of that name stands cannot be written.
    std::filesystem::create_directory(plot + ".nc");
    HpglImportEntry blocked(plot);
    ASSERT_EQ(blocked.CheckFile(), 100);
    EXPECT_FALSE(blocked.Convert(HpglConfig::Defaults(), false, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(blocked.GetOutputFileName(), plot);
}

// Answers the settings dialog without a screen.
class ScriptedUi : public HpglImportUi {
public:
    bool RunSettings(void*, HPGL_Parser& parser, HpglSettings& settings) override
    {
        // Counted before the answer, so a cancelled dialog counts as a call too.
        ++calls;
        if (!ok)
            return false;
        // A change away from the defaults that shows in the written program, which proves that the
        // dialog's settings reach the writer.
        settings.lineNumbers = false;
        std::string messages;
        HpglPenCheck::Run(parser.Pens(), settings, messages);
        return true;
    }
    void ShowMessages(void*, const std::string& text) override { shown.push_back(text); }
    std::string ChooseProgramPath(void*, const std::string& drawing) override
    {
        asked.push_back(drawing);
        return place;
    }
    // The operator's answer to the settings dialog; false stands for cancel.
    bool ok = true;
    std::vector<std::string> shown;
    int calls = 0;
    std::string place; // the operator's choice; empty: cancelled
    std::vector<std::string> asked;
};

TEST_F(HpglEntry, ImportRunsTheDialogThenWrites)
{
    // The stroke to 400 units ends at 400 * 0.0254 = 10.16 mm, the X value looked for in the
    // program at the end.
    const std::string plot = File("c.plt", "IN;SP1;PD400,0;PU;");
    ScriptedUi ui;
    HpglImportEntry unchecked(plot, &ui);
    EXPECT_FALSE(unchecked.Import(nullptr));
    EXPECT_EQ(ui.calls, 0); // no dialog without a claimed file

    ui.ok = false;
    HpglImportEntry cancelled(plot, &ui);
    ASSERT_EQ(cancelled.CheckFile(), 100);
    EXPECT_FALSE(cancelled.Import(nullptr));
    EXPECT_FALSE(std::filesystem::exists(plot + ".nc"));
    EXPECT_EQ(cancelled.GetOutputFileName(), plot);

    ui.ok = true;
    HpglImportEntry entry(plot, &ui);
    ASSERT_EQ(entry.CheckFile(), 100);
    ASSERT_TRUE(entry.Import(nullptr)) << entry.LastError();
    EXPECT_TRUE(ui.shown.empty()) << "every command of the plot was used";
    EXPECT_TRUE(ui.asked.empty()) << "the plot's folder takes the program";
    EXPECT_EQ(entry.GetOutputFileName(), plot + ".nc");
    std::ifstream in(plot + ".nc");
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Defaults: lower-left zero at the origin, where the pen goes down (no
    // travel needed), and 0.0254 mm per unit; the dialog turned the line
    // numbers off.
    EXPECT_NE(text.find("\nG1 Z-1 F500\nG1 X10.16 Y0\n"), std::string::npos) << text;
}

// A plot in a folder that takes no new file: the operator says where its
// program goes; a cancel there writes nothing.
TEST_F(HpglEntry, APlotInAReadOnlyFolderHasItsProgramWhereTheOperatorChooses)
{
    const std::string shelf = m_folder.Path() + "/shelf", other = m_folder.Path() + "/other";
    std::filesystem::create_directories(shelf);
    std::filesystem::create_directories(other);
    const std::string plot = shelf + "/d.plt";
    std::ofstream(plot, std::ios::binary) << "IN;SP1;PD400,0;PU;";
    // The plot has to be in the folder before this point, as no new file can be made there
    // afterwards. Some accounts and file systems do not enforce the restriction, hence the
    // question to Holds.
    const UnwritableFolder readOnly(shelf);
    if (!readOnly.Holds())
        GTEST_SKIP() << "no folder here refuses new files";
    ScriptedUi ui;
    // The cancel comes first, so the count at the end also shows that it left nothing in the other
    // folder.
    for (const std::string& place : {std::string(), other + "/d.nc"}) {
        ui.place = place;
        // Cleared each round so that the comparison below proves exactly one question per import,
        // asked with the plot's path.
        ui.asked.clear();
        HpglImportEntry entry(plot, &ui);
        ASSERT_EQ(entry.CheckFile(), 100);
        EXPECT_EQ(entry.Import(nullptr), !place.empty()) << entry.LastError();
        EXPECT_EQ(ui.asked, std::vector<std::string>{plot});
        EXPECT_EQ(entry.GetOutputFileName(), place.empty() ? plot : place);
        EXPECT_FALSE(std::filesystem::exists(plot + ".nc"));
    }
    std::ifstream in(other + "/d.nc");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "(Dodizor2 HPGL Import Filter)");
    // The empty braces make the end iterator, so this counts the folder's entries: the chosen
    // program and no leftover beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), {}), 1);
}

// A picture importer that claims what it is told to and counts its asks.
class FakePicture : public Importer {
public:
    // The counter is held by reference because the importer may be destroyed before the test reads
    // the count; the caller's variable must outlive it.
    FakePicture(int score, int& asked) : m_score(score), m_asked(asked) {}
    int CheckFile() override
    {
        ++m_asked;
        return m_score;
    }
    bool Import(void*) override { return false; }
    std::string GetOutputFileName() const override { return "picture.nc"; }

private:
    int m_score;
    int& m_asked;
};

TEST_F(HpglEntry, DrawingImportAsksThePictureImporterBeforeThePlotImporter)
{
    const std::string plot = File("a.plt", "IN;SP1;PU0,0;PD400,0,400,400;PU;");
    int asked = 0;
    DrawingImportOrder::Uis uis;
    for (int score : {100, 0}) {
        // The lambda refers to this round's score, so it is set anew in each round before Claim
        // uses it.
        uis.picture = [&](const std::string&) { return std::make_unique<FakePicture>(score, asked); };
        const auto claimed = DrawingImportOrder::Claim(plot, uis);
        ASSERT_NE(claimed, nullptr);
        // The dynamic type of the result tells who claimed: a score of 100 stops at the picture
        // importer, 0 passes the file on to the plot importer.
        EXPECT_EQ(dynamic_cast<FakePicture*>(claimed.get()) != nullptr, score > 0) << score;
        EXPECT_EQ(dynamic_cast<HpglImportEntry*>(claimed.get()) != nullptr, score == 0) << score;
    }
    EXPECT_EQ(asked, 2);
    // Without a picture importer (no toolkit) the plot importer still gets it.
    uis.picture = nullptr;
    EXPECT_NE(dynamic_cast<HpglImportEntry*>(DrawingImportOrder::Claim(plot, uis).get()), nullptr);
}

// A plot of several reports' size on one line, the form plotting tools write.
std::string BigPlot()
{
    std::string text = "IN;SP1;PU0,0;";
    // The longest command added, such as "PD3999,100;", has 11 characters, so the finished text is
    // at most 113 bytes over three steps: room for three reports and not for a fourth.
    while (text.size() < 3 * HPGL_Parser::ProgressStep + 100)
        text += "PD" + std::to_string(text.size() % 4000) + ",100;";
    return text + "PU;";
}

TEST_F(HpglEntry, TheReadingReportsAsItGoesAndStopsWhenTold)
{
    const std::string text = BigPlot();
    // Read without a progress callback, this is the reference that a reported but unstopped
    // reading has to match.
    HPGL_Parser whole;
    ASSERT_TRUE(whole.ReadText(text));
    ASSERT_GT(whole.ContentRatio(), 2);
    // Stopping at the third and last report still counts as stopped, although nearly all of the
    // text has been read by then.
    struct Row {
        int stopAt; // the report that answers false; 0: none does
        bool read;
        std::size_t reports;
    } rows[] = {{0, true, 3}, {1, false, 1}, {3, false, 3}};
    for (const Row& r : rows) {
        std::vector<int> seen;
        const auto progress = [&](int percent) {
            seen.push_back(percent);
            // The report is recorded before the comparison, so the size is at least 1 here and a
            // stopAt of 0 never matches.
            return static_cast<int>(seen.size()) != r.stopAt;
        };
        HPGL_Parser p;
        EXPECT_EQ(p.ReadText(text, progress), r.read) << r.stopAt;
        EXPECT_EQ(seen.size(), r.reports) << r.stopAt;
        // Report i is due after i + 1 full steps, so the values lie near a third, two thirds and
        // the whole; the tolerance of 1 leaves room for rounding.
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], static_cast<double>((i + 1) * HPGL_Parser::ProgressStep * 100 / text.size()), 1) << i;
        if (r.read) {
            EXPECT_EQ(p.ElementCount(), whole.ElementCount());
            EXPECT_EQ(p.Paths().size(), whole.Paths().size());
            continue;
        }
        // Nothing of a stopped reading is kept: the plot is not claimed.
        EXPECT_EQ(p.ElementCount(), 0);
        EXPECT_TRUE(p.Paths().empty());
        EXPECT_TRUE(p.Pens().empty());
        EXPECT_FALSE(p.GetExtremes().Valid());
        EXPECT_EQ(p.ContentRatio(), 0);
    }

    // Through the drawing import: a stopped reading claims nothing and asks no further importer.
    const std::string path = File("big.plt", text);
    int asked = 0, reports = 0;
    DrawingImportOrder::Uis uis;
    // This importer would claim any file it is asked about, so a null result with no ask shows
    // that the stop came first.
    uis.smartWop = [&](const std::string&) { return std::make_unique<FakePicture>(100, asked); };
    // The first report answers true and every later one false, so the stop holds for the plot
    // reader and again for the drawing import's own report.
    uis.progress = [&](int) { return ++reports < 2; };
    EXPECT_EQ(DrawingImportOrder::Claim(path, uis), nullptr);
    EXPECT_EQ(reports, 3) << "the plot reader's two reports and the one before the next importer";
    EXPECT_EQ(asked, 0);
    uis.progress = [](int) { return true; };
    // With the reading let through, the plot importer wins although the other would score 100 as
    // well, which fixes their order.
    EXPECT_NE(dynamic_cast<HpglImportEntry*>(DrawingImportOrder::Claim(path, uis).get()), nullptr);
}

} // namespace

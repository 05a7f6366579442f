// The DIN/ISO pre-filter: which programs it claims, the rewritten F and S
// words, and the fallbacks when it cannot write its copy.
#include "import/ImportDinIso.h"

#include "FilterFolders.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The three lines that make a program score 100: the mark on the first, and on the third an export
// target inside closed quotes. Shorten it to two lines and the recognition fails, as "short.nc"
// below shows.
const std::string Head = "(ConstruCAM-3D V5)\n(Werkstueck 1)\n(Export \"Dz / Dz-2\")\n";

// Binary mode keeps CR and LF as stored, so the tests can compare line ends. A file that cannot be
// opened gives an empty string, not a failure.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImportDinIsoTest : public FilterFolders {
protected:
    // Programs are put in m_folder; m_temp is handed to the filter as the place for private
    // folders. Keeping the two apart lets a test tell from the path where a copy went.
    ImportDinIsoTest() : FilterFolders("diniso") {}

    // Detects and converts with the given answer; returns the loaded text.
    std::string Run(const std::string& path, const ConstruCamOptions& answer, bool ok = true)
    {
        ImportDinIso f(
            path,
            [&](void*, ConstruCamOptions& o) {
                ++m_asked;
                // The answer is filled in even when ok is false, so a cancelled run proves that
                // the options are ignored, not that they were missing.
                o = answer;
                return ok;
            },
            {}, m_temp.Path());
        // Set before Detect and Convert, so the question is in place whichever of them meets an
        // existing file.
        f.SetReplaceQuestion([this](const std::string& there) {
            m_replaceAsked.push_back(there);
            return m_replace;
        });
        f.Detect();
        f.Convert(nullptr);
        // Read after Convert, since a cancelled or failed conversion turns the output name back to
        // the program's own path. The text returned is therefore either the copy or the original.
        m_warning = f.Warning();
        m_output = f.GetOutputFileName();
        return ReadWholeFile(m_output);
    }

    // Counts over all runs of one test; Run does not reset it.
    int m_asked = 0;
    // The answer to "replace the file there?" and the files it was asked about.
    bool m_replace = true;
    std::vector<std::string> m_replaceAsked;
    std::string m_warning, m_output;
};

// Three outcomes: 100 for the header, 20 for an upper-case extension such as .NC with at least
// three lines, and 0 otherwise. The header wins over the extension, but ".converted" gives 0 even
// with it.
TEST_F(ImportDinIsoTest, DetectScores)
{
    struct Case {
        const char* name;
        std::string text;
        int score;
    };
    const Case cases[] = {
        {"part.nc", Head + "G1 X1\n", 100},
        {"part.txt", Head, 100},
        {"part.NC", "G0 X0\nG1 X1\nG1 X2\n", 20},
        {"part.DIN", "G0 X0\nG1 X1\nG1 X2\n", 20},
        {"part.nc", "G0 X0\nG1 X1\nG1 X2\n", 0},
        {"part.txt", "G0 X0\nG1 X1\nG1 X2\n", 0},
        {"part.converted", Head, 0},
        {"crlf.nc", "(ConstruCAM-3D V5)\r\n(x)\r\n(Export \"Dz Form.Snnnn=Z\")\r\n", 100},
        // Two lines: a line end after the second still gives an empty third line.
        {"two.NC", "G0 X0\nG1 X1\n", 20},
        {"two.ISO", "G0 X0\nG1 X1", 0},
        {"short.nc", "(ConstruCAM-3D V5)\n(Export \"Dz / Dz-2\")", 0},
        {"other target.nc", "(ConstruCAM-3D V5)\n(x)\n(Export \"Other\")\n", 0},
        {"other target.NC", "(ConstruCAM-3D V5)\n(x)\n(Export \"Other Form\")\n", 20},
        {"unclosed target.nc", "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\n", 0},
        {"mark in column 0.nc", "ConstruCAM-3D\nx\nExport \"Dz / Dz-2\"\n", 0},
    };
    for (const Case& c : cases) {
        // Detection asks nothing, so an empty question and default options are enough here.
        ImportDinIso f(Put(c.name, c.text), {}, {}, m_temp.Path());
        EXPECT_EQ(f.Detect(), c.score) << c.name;
        EXPECT_EQ(f.IsConstruCam(), c.score == 100) << c.name;
    }
    // The extension alone would allow 20, but a file that cannot be read scores 0.
    ImportDinIso missing(m_folder.Path() + "/none.NC", {}, {}, m_temp.Path());
    EXPECT_EQ(missing.Detect(), 0);
}

TEST_F(ImportDinIsoTest, DetectNamesTheCopyNextToTheProgram)
{
    ImportDinIso f(Put("part.nc", Head), {}, {}, m_temp.Path());
    ASSERT_EQ(f.Detect(), 100);
    EXPECT_EQ(f.GetOutputFileName(), m_folder.Path() + "/part.nc.nc");
}

// Feeds per second become feeds per minute with one decimal: F25 gives 25 * 60 = F1500.0, and
// F0.25 gives F15.0. An F without a number counts as 0 and becomes F0.0. A second F on the line
// stays as it is.
TEST_F(ImportDinIsoTest, ConversionsRewriteTheFirstWordOutsideComments)
{
    using Feed = ConstruCamOptions::Feed;
    struct Case {
        const char* line;
        // Braced in the order feed mode, constant feed, whether S is rewritten, new speed. With
        // the third value false the speed is ignored.
        ConstruCamOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {"G1 X10 F25", {Feed::MmPerSecond, 0, false, 0}, "G1 X10 F1500.0"},
        {"G1 X10 F25", {Feed::Constant, 800, false, 0}, "G1 X10 F800.0"},
        {"M3 S12000", {Feed::Leave, 0, true, 18000}, "M3 S18000.0"},
        {"(F=feed) G1 F2", {Feed::MmPerSecond, 0, false, 0}, "(F=feed) G1 F120.0"},
        {"G1 F2 F3", {Feed::MmPerSecond, 0, false, 0}, "G1 F120.0 F3"},
        {"(F only in a comment)", {Feed::MmPerSecond, 0, false, 0}, "(F only in a comment)"},
        {"G1 X5 F", {Feed::MmPerSecond, 0, false, 0}, "G1 X5 F0.0"},
        {"G1 X1.5 F0.25 S100", {Feed::MmPerSecond, 0, true, 9000}, "G1 X1.5 F15.0 S9000.0"},
    };
    for (const Case& c : cases) {
        // The header ends its lines with LF and the tested line with CR LF. The expected text has
        // LF throughout, so the CR must be dropped.
        const std::string out = Run(Put("p.nc", Head + c.line + "\r\n"), c.options);
        // The copy starts with a line of the filter's own, ahead of the unchanged header.
        EXPECT_EQ(out, "(Dodizor2 DinIso preprocessor for ConstruCAM)\n" + Head + c.expected + "\n") << c.line;
        EXPECT_EQ(m_output, m_folder.Path() + "/p.nc.nc");
        EXPECT_TRUE(m_warning.empty());
    }
}

// The copy is named after the program's whole name with ".nc" added. A file
// of that name is replaced only when the operator agrees; otherwise the copy
// goes to a private folder and the file stays as it was.
TEST_F(ImportDinIsoTest, AFileOfTheCopysNameIsReplacedOnlyWhenTheOperatorAgrees)
{
    const std::string path = Put("p.nc", Head + "G1 X1 F2\n"), beside = m_folder.Path() + "/p.nc.nc";
    const ConstruCamOptions perSecond{ConstruCamOptions::Feed::MmPerSecond, 0, false, 0};
    std::ofstream(m_folder.Path() + "/p.converted") << "mine\n";
    EXPECT_NE(Run(path, perSecond).find("G1 X1 F120.0"), std::string::npos);
    EXPECT_EQ(m_output, beside);
    EXPECT_TRUE(m_replaceAsked.empty()) << "nothing was there";
    EXPECT_EQ(ReadWholeFile(m_folder.Path() + "/p.converted"), "mine\n");

    // The first run left its copy here; overwriting it with other text shows whether a later run
    // touches the file.
    std::ofstream(beside, std::ios::trunc) << "mine\n";
    m_replace = false;
    EXPECT_NE(Run(path, perSecond).find("G1 X1 F120.0"), std::string::npos);
    EXPECT_EQ(m_replaceAsked, std::vector<std::string>{beside});
    // rfind with position 0 tests for a prefix: the copy must lie somewhere below the temporary
    // folder.
    EXPECT_EQ(m_output.rfind(m_temp.Path() + "/", 0), 0u) << m_output;
    EXPECT_EQ(ReadWholeFile(beside), "mine\n");

    m_replace = true;
    EXPECT_NE(Run(path, perSecond).find("G1 X1 F120.0"), std::string::npos);
    EXPECT_EQ(m_output, beside);
    // One question from the refused run and one from the agreed run; the first run found no file
    // and asked nothing.
    EXPECT_EQ(m_replaceAsked.size(), 2u);
}

TEST_F(ImportDinIsoTest, LeavingBothWordsOrCancellingLoadsTheProgram)
{
    const std::string path = Put("p.nc", Head + "G1 F25\n");
    // With the feed left and the speed not rewritten there is nothing to change, so the program
    // itself is the output and no copy is made.
    EXPECT_EQ(Run(path, {ConstruCamOptions::Feed::Leave, 0, false, 0}), Head + "G1 F25\n");
    EXPECT_EQ(m_output, path);
    EXPECT_EQ(Run(path, {ConstruCamOptions::Feed::MmPerSecond, 0, false, 0}, false), Head + "G1 F25\n");
    EXPECT_EQ(m_output, path);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/p.nc.nc"));
    EXPECT_EQ(m_asked, 2);
}

// The question and the writing are apart: the load asks on the GUI thread
// and writes on its worker, which follows the lines and may stop the writing.
TEST_F(ImportDinIsoTest, WritingReportsItsLinesAndAStopLeavesNoCopy)
{
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += "G1 X" + std::to_string(i) + " F2\n";
    const std::string path = Put("long.nc", Head + body + "M30"); // last line without its line end
    // Header, moves and the final M30. The line the filter adds at the top of the copy is not
    // counted.
    const long lines = 3 + 1000 + 1;
    ImportDinIso f(
        path,
        [](void*, ConstruCamOptions& o) {
            o.feedMode = ConstruCamOptions::Feed::MmPerSecond;
            return true;
        },
        {}, m_temp.Path());
    ASSERT_EQ(f.Detect(), 100);
    // Ask settles the options and the output name, so it has to come before WriteConverted.
    ASSERT_TRUE(f.Ask(nullptr));
    const std::string copy = f.GetOutputFileName();
    EXPECT_NE(copy, path);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "asking writes nothing";

    std::vector<std::pair<long, long>> reports;
    ASSERT_TRUE(f.WriteConverted([&](long done, long total) { reports.emplace_back(done, total); }));
    // The start, the end and at least one report between them; the loop below also rules out a
    // repeated count.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (std::pair<long, long>{0, lines}));
    EXPECT_EQ(reports.back(), (std::pair<long, long>{lines, lines}));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
    const std::string text = ReadWholeFile(copy);
    EXPECT_NE(text.find("\nG1 X999 F120.0\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nM30\n")) << "the last line is kept";
    // Without this removal the copy from the full run would still be there, and the last check
    // could not tell what the stopped run left.
    ASSERT_TRUE(std::filesystem::remove(copy));

    struct Stop {};
    // The exception from the callback is the way to stop. 300 lies well inside the 1004 lines, so
    // the stop comes in the middle of the work.
    EXPECT_THROW(f.WriteConverted([](long done, long) {
        if (done > 300)
            throw Stop{};
    }),
                 Stop);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "a stopped conversion writes no copy";
}

TEST_F(ImportDinIsoTest, PlainProgramsAreNotAskedAbout)
{
    // Claimed by its upper-case extension with a score of 20, but without the header there is no
    // question and F5 stays unconverted.
    const std::string path = Put("p.NC", "G0 X0\nG1 X1 F5\nM30\n");
    EXPECT_EQ(Run(path, {}), "G0 X0\nG1 X1 F5\nM30\n");
    EXPECT_EQ(m_asked, 0);
}

TEST_F(ImportDinIsoTest, AConversionThatCannotBeWrittenLoadsTheOriginal)
{
    struct Case {
        std::string body;
        ConstruCamOptions answer;
        const char* warning;
    } cases[] = {
        {"G1 F" + std::string(70000, '1') + "\n",
         {ConstruCamOptions::Feed::MmPerSecond, 0, false, 0},
         "longer than 65535"},
        // A constant feed of 0 would stop every move.
        {"G1 X1 F25\n", {ConstruCamOptions::Feed::Constant, 0, false, 0}, "constant feed must be above 0"},
    };
    // m_replace is still true, so the old copy survives because the conversion fails, not because
    // the operator refused.
    for (const Case& c : cases) {
        // An older copy is not loaded either, nor taken away: this conversion did not write it.
        std::ofstream(m_folder.Path() + "/p.nc.nc") << "old copy\n";
        const std::string path = Put("p.nc", Head + c.body);
        Run(path, c.answer);
        EXPECT_EQ(m_output, path);
        EXPECT_NE(m_warning.find(c.warning), std::string::npos) << m_warning;
        EXPECT_EQ(ReadWholeFile(m_folder.Path() + "/p.nc.nc"), "old copy\n");
    }
}

TEST_F(ImportDinIsoTest, TheDialogStartsFromTheGivenDefaultsAndKeepsTheConfirmedChoice)
{
    const std::string path = Put("p.nc", Head + "G1 X1 F25 S100\n");
    ConstruCamOptions defaults;
    defaults.feed = 1200;
    defaults.speed = 18000;
    ConstruCamOptions seen;
    ImportDinIso f(
        path,
        [&](void*, ConstruCamOptions& o) {
            // Taken before the fields are changed, so it holds what the dialog would have shown at
            // its start.
            seen = o;
            o.feedMode = ConstruCamOptions::Feed::Constant;
            o.feed = 900;
            return true;
        },
        defaults, m_temp.Path());
    ASSERT_EQ(f.Detect(), 100);
    ASSERT_TRUE(f.Ask(nullptr));
    EXPECT_EQ(seen.feed, 1200);
    EXPECT_EQ(seen.speed, 18000);
    EXPECT_EQ(f.Options().feed, 900);
    ASSERT_TRUE(f.WriteConverted());
    // S100 stays although the default speed is 18000, because rewriting the speed was not switched
    // on.
    EXPECT_NE(ReadWholeFile(f.GetOutputFileName()).find("G1 X1 F900.0 S100"), std::string::npos);
}

TEST_F(ImportDinIsoTest, AnUnwritableFolderUsesAPrivateFolder)
{
    // Written before the folder loses its write permission. The temporary folder is opened to
    // everyone because the code below runs with reduced rights.
    const std::string path = Put("p.nc", Head + "G1 X1 F2\n");
    ::chmod(m_folder.Path().c_str(), 0555);
    ::chmod(m_temp.Path().c_str(), 0777);
    const std::string temp = m_temp.Path();
    // Root may write despite mode 0555, so the case needs an ordinary user. The steps answer with
    // their own numbers, 1 to 4, which tell the failed one apart.
    const int rc = Unprivileged::Run([&] {
        ImportDinIso f(
            path,
            [](void*, ConstruCamOptions& o) {
                o.feedMode = ConstruCamOptions::Feed::MmPerSecond;
                return true;
            },
            {}, temp);
        if (f.Detect() != 100)
            return 1;
        const std::string out = f.GetOutputFileName();
        // A folder of its own under the temporary folder, only for this user.
        const std::string folder = out.substr(0, out.rfind('/'));
        struct stat st {};
        if (folder == temp || folder.rfind(temp + "/", 0) != 0 || ::stat(folder.c_str(), &st) != 0 ||
            (st.st_mode & 077) != 0)
            return 2;
        if (out.substr(out.rfind('/')) != "/p.nc.nc")
            return 3;
        if (!f.Convert(nullptr) || ReadWholeFile(out).find("G1 X1 F120.0\n") == std::string::npos)
            return 4;
        return 0;
    });
    ::chmod(m_folder.Path().c_str(), 0755);
    // Checked after the folder is writable again, so a skipped test does not leave it locked.
    if (rc == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(rc, 0);
}

// The position returned is the one just behind the letter, where a new number can be inserted: in
// "G1 F25 X3" the F is at 3, so the result is 4 and the line becomes "G1 F X3". Without a match it
// is -1 and the line is unchanged.
TEST_F(ImportDinIsoTest, FindWordValueSkipsCommentsAndTakesTheNumberOut)
{
    struct Case {
        const char* line;
        char letter;
        int position;
        double value;
        const char* rest;
    };
    const Case cases[] = {
        {"G1 F25 X3", 'F', 4, 25, "G1 F X3"}, {"(F1) F-2.5", 'F', 6, -2.5, "(F1) F"}, {"(F1", 'F', -1, 0, "(F1"},
        {"G1 X5", 'F', -1, 0, "G1 X5"},       {"S+3.0M3", 'S', 1, 3, "SM3"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // Starts at a value no case expects, so the 0 for a missing word must have been written by
        // the call.
        double v = -1;
        EXPECT_EQ(ImportDinIso::FindWordValue(line, c.letter, v), c.position) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

} // namespace

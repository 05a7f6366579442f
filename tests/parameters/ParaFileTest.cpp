/*
 * Runs ParaFile against real files in the fixture's folder and compares the results with ReadBytes
 * or a second ParaFile. The whole-file tests load a file by name, look up or edit its lines in
 * memory and save it with Write(); the section tests open a path in SectionReader or SectionWriter
 * mode and walk or append instead. An edit stays in memory until Write() or the destructor of a
 * modified file saves it, so tests that read the disk back call Write() or end the object's scope
 * first. The later tests put obstacles in the way (missing folders, oversized files, a killed
 * process, symbolic links) and check what is left on disk and in memory.
 */
#include "parameters/ParaFile.h"

#include "ParameterTestSupport.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using paramtest::ParameterFolderTest;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

// Folder of the reference files. The macro must expand to a string that std::string can be built
// from; the tests read sections_mixed.txt and its edited form from here and work on copies in the
// parameter folder.
const std::string DataDir = DZ_TEST_DATA_DIR;

// Adds a load-from-text step to the folder fixture. WriteBytes needs the full path from Path(),
// while Load() takes the bare name and finds the same file.
class ParaFileTest : public ParameterFolderTest {
protected:
    // Writes `bytes` as `name` in the parameter folder and loads it in mode 0.
    void LoadText(ParaFile& file, const std::string& name, const std::string& bytes)
    {
        WriteBytes(Path(name), bytes);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on with a file that did not load.
        ASSERT_TRUE(file.Load(name));
    }
};

// --- Line format: key, value, first match ---

struct LookupCase {
    // One line without its terminator; the test puts it between two other lines.
    const char* text;
    const char* key;
    // Expected return of GetValue. It is separate from the value because a line without '=' is
    // found with an empty value.
    bool found;
    // Compared only when found is true; otherwise the test expects its own preset string back.
    const char* value;
};

// GoogleTest finds this through the namespace of LookupCase, so it must stay beside the struct.
// Without it a failure would show the raw bytes of the struct instead of text and key.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" key \"" << c.key << '"';
}

class ParaFileLookup : public ParaFileTest, public ::testing::WithParamInterface<LookupCase> {};

// Only the first '=' separates, so "a=b=c" has the key "a" and the value "b=c".
TEST_P(ParaFileLookup, KeyIsTextBeforeFirstEqualsNothingTrimmed)
{
    const LookupCase& c = GetParam();
    ParaFile file;
    // With neighbours on both sides, the empty case is a blank line in the middle of the file,
    // which an empty key must find, and not an empty file.
    LoadText(file, "t.txt", std::string("x=0\r\n") + c.text + "\r\nlast=9\r\n");
    // The marker shows that a lookup without a match leaves the output argument as it was.
    std::string value = "untouched";
    EXPECT_EQ(file.GetValue(c.key, value), c.found);
    EXPECT_EQ(value, c.found ? c.value : "untouched");
}

// The two " a = 1" rows show that spaces belong to the key: " a " is found with " 1", "a" is not
// found. "A=1" looked up as "a" shows that case counts, and "[Sec]" that a header is an ordinary
// key in a file loaded whole.
INSTANTIATE_TEST_SUITE_P(Lines, ParaFileLookup,
                         ::testing::Values(LookupCase{"a=b=c", "a", true, "b=c"}, LookupCase{"abc", "abc", true, ""},
                                           LookupCase{"", "", true, ""}, LookupCase{" a = 1", " a ", true, " 1"},
                                           LookupCase{" a = 1", "a", false, ""}, LookupCase{"A=1", "a", false, ""},
                                           LookupCase{"k=", "k", true, ""}, LookupCase{"[Sec]", "[Sec]", true, ""}));

TEST_F(ParaFileTest, DuplicatesFirstLineIsReadReplacedAndRemoved)
{
    ParaFile file;
    LoadText(file, "t.txt", "a=1\r\nb=5\r\na=2\r\n");
    std::string v;
    ASSERT_TRUE(file.GetValue("a", v));
    EXPECT_EQ(v, "1");

    file.SetValue("a", "3");
    EXPECT_TRUE(file.IsModified());
    ASSERT_EQ(file.GetLineCount(), 3u);
    EXPECT_EQ(file.GetLine(0), "a=3");
    EXPECT_EQ(file.GetLine(2), "a=2");

    file.RemoveKey("a");
    ASSERT_EQ(file.GetLineCount(), 2u);
    ASSERT_TRUE(file.GetValue("a", v));
    EXPECT_EQ(v, "2");
    EXPECT_EQ(file.FindKey("a"), 1);
    EXPECT_EQ(file.FindKey("b"), 0);
}

// The second "k" replaces the first. "x=y" is stored as "x=y=1", whose key is "x" when searched,
// so the second call finds no line with the key "x=y" and appends again: 1 + 2 = 3 lines.
TEST_F(ParaFileTest, SetValueAppendsNewKeysAndKeysHoldingEqualsEveryTime)
{
    ParaFile file;
    LoadText(file, "t.txt", "");
    file.SetValue("k", "");
    file.SetValue("k", "");
    file.SetValue("x=y", "1");
    file.SetValue("x=y", "1");
    ASSERT_EQ(file.GetLineCount(), 3u);
    EXPECT_EQ(file.Serialize(), "k=\r\nx=y=1\r\nx=y=1\r\n");
}

TEST_F(ParaFileTest, LineBreaksInValuesCannotSplitTheLine)
{
    ParaFile file;
    LoadText(file, "t.txt", "name=a\r\n");
    // Written as it stands, the part after the line feed would become a line with a key of its
    // own, which the lookup after the reload must not find.
    file.SetValue("name", "x\nControllerAdr=evil");
    file.SetValue("other", "1\r\n2\r3");
    ASSERT_TRUE(file.Write());

    ParaFile reread;
    ASSERT_TRUE(reread.Load("t.txt"));
    EXPECT_EQ(reread.GetLineCount(), 2u);
    std::string v;
    EXPECT_FALSE(reread.GetValue("ControllerAdr", v));
    ASSERT_TRUE(reread.GetValue("other", v));
    // CR LF counts as one break and a lone CR as another, so "1\r\n2\r3" holds two breaks. Each is
    // stored as a backslash and the letter n, and the reload does not turn them back into breaks.
    EXPECT_EQ(v, "1\\n2\\n3");
}

// The index beside the lines must give exactly what a linear scan gives,
// whatever mix of appends, replacements and removals came before.
TEST_F(ParaFileTest, LookupsAgreeWithLinearScanAfterRandomEdits)
{
    ParaFile file;
    LoadText(file, "t.txt", "");
    // The expected lines in file order. Each edit below is made on the file and repeated here in
    // the simplest possible way.
    std::vector<std::string> model;
    // Without '=' find() gives npos and substr() takes the whole line, which is the same rule the
    // file follows.
    auto keyOf = [](const std::string& l) { return l.substr(0, l.find('=')); };
    // Returns the first match or -1, the same convention as FindKey, so the two results can be
    // compared directly.
    auto modelFind = [&](const std::string& key) {
        for (std::size_t i = 0; i < model.size(); ++i)
            if (keyOf(model[i]) == key)
                return static_cast<int>(i);
        return -1;
    };
    // The fixed seed gives the same edits on each run, so the step number in a failure message can
    // be reproduced.
    std::mt19937 rng(12345);
    for (int step = 0; step < 3000; ++step) {
        // Forty keys for 3000 steps make repeated keys, duplicates and removals of existing lines
        // frequent.
        const std::string key = "k" + std::to_string(rng() % 40);
        switch (rng() % 4) {
        case 0:
        case 1: {
            const std::string value = std::to_string(step);
            file.SetValue(key, value);
            const int i = modelFind(key);
            if (i >= 0)
                model[static_cast<std::size_t>(i)] = key + "=" + value;
            else
                model.push_back(key + "=" + value);
            break;
        }
        case 2: {
            // The key may be absent; the model then stays unchanged, so RemoveKey must do nothing
            // either.
            file.RemoveKey(key);
            const int i = modelFind(key);
            if (i >= 0)
                model.erase(model.begin() + i);
            break;
        }
        default: // a duplicate through the plain line interface
            // AddLine does not look for the key, which is how duplicates get in; SetValue would
            // replace the first match.
            file.AddLine(key + "=dup" + std::to_string(step));
            model.push_back(key + "=dup" + std::to_string(step));
            break;
        }
        // Checked after each step with the key just edited, so the test stops at the first edit
        // after which index and lines disagree.
        ASSERT_EQ(file.FindKey(key), modelFind(key)) << "step " << step;
    }
    // The check inside the loop covers one key's position at a time; here the count, order and
    // text of the lines are compared as a whole.
    ASSERT_EQ(file.GetLineCount(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(file.GetLine(i), model[i]);
}

// --- Byte-exact round trips ---

TEST_F(ParaFileTest, UnchangedFileIsWrittenBackByteForByte)
{
    const std::string original = ReadBytes(DataDir + "/sections_mixed.txt");
    // With empty text the comparison at the end would pass without having tested anything.
    ASSERT_FALSE(original.empty());
    ParaFile file;
    LoadText(file, "ParameterTable.txt", original);
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), original);
}

// The reference file fixes where each change lands as well as its bytes: replaced lines stay in
// place and keep their own line ending, the new key brings CR LF.
TEST_F(ParaFileTest, EditedFileKeepsTerminatorsAndAddsCrLf)
{
    ParaFile file;
    LoadText(file, "ParameterTable.txt", ReadBytes(DataDir + "/sections_mixed.txt"));
    file.SetValue("Language", "French");
    // The trailing space is part of the key; without it this would be a different key.
    file.SetValue("Blank Key ", "6");
    file.SetValue("Resolution_01", "1600");
    file.SetValue("NewKey", "x");
    file.RemoveKey("Version");
    ASSERT_TRUE(file.Write());
    // A successful write clears the flag; if it stayed set, the destructor would save once more.
    EXPECT_FALSE(file.IsModified());
    EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), ReadBytes(DataDir + "/sections_mixed_edited.txt"));
}

struct EncodingCase {
    const char* name;
    // A std::string because the UTF-16 rows contain zero bytes, at which a plain C string would
    // end.
    std::string bytes;
    std::string line0; // as read, UTF-8
    std::string written;
};

// Prints the name alone, since the other fields hold raw bytes that are unreadable in a test log.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParaFileEncoding : public ParaFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// Nothing is edited between load and save, so Write() must also save an unmodified file: this is
// how the Latin-1 and UTF-16 inputs end up as UTF-8 on disk.
TEST_P(ParaFileEncoding, ReadAsUnicodeWrittenAsUtf8WithoutMark)
{
    const EncodingCase& c = GetParam();
    ParaFile file;
    LoadText(file, "e.txt", c.bytes);
    ASSERT_GE(file.GetLineCount(), 1u);
    EXPECT_EQ(file.GetLine(0), c.line0);
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(ReadBytes(Path("e.txt")), c.written);
}

// The lengths keep the zero bytes in the UTF-16 texts: a 2-byte mark and five 2-byte units make
// 12, a mark and four units make 10. In the Latin-1 row the byte E4 is followed by 's', which is
// not valid UTF-8, and so the file is read as Latin-1. The names become part of the test names and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParaFileEncoding,
    ::testing::Values(
        EncodingCase{"Latin1", "N=Fr\xe4se\r\n", "N=Fr\xc3\xa4se", "N=Fr\xc3\xa4se\r\n"},
        EncodingCase{"Utf8Mark", "\xef\xbb\xbfN=\xc3\xa4\n", "N=\xc3\xa4", "N=\xc3\xa4\n"},
        EncodingCase{"Utf16LE", std::string("\xff\xfeN\0=\0\xe4\0\r\0\n\0", 12), "N=\xc3\xa4", "N=\xc3\xa4\r\n"},
        EncodingCase{"Utf16BE", std::string("\xfe\xff\0N\0=\0\xe4\0\n", 10), "N=\xc3\xa4", "N=\xc3\xa4\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- Sections ---

const char* const Archive = "[S1]\r\n"
                            "k=from S1\r\n"
                            "only1=1\r\n"
                            "[S2]\r\n"
                            "a=2\r\n"
                            "\r\n"
                            "b=3\r\n"
                            "[broken\r\n"
                            "late=4\r\n"
                            "[S3]\r\n"
                            "k=from S3\r\n";

TEST_F(ParaFileTest, SectionReaderSeesOnlyTheCurrentSection)
{
    WriteBytes(Path("a.ini"), Archive);
    ParaFile file(ParaFile::SectionReader);
    // "k" also stands in S1, earlier in the file, so a reader that searched from the top would
    // return the wrong value.
    ASSERT_TRUE(file.OpenSection(Path("a.ini"), "S3"));
    std::string v;
    ASSERT_TRUE(file.GetValue("k", v));
    EXPECT_EQ(v, "from S3");
    EXPECT_FALSE(file.GetValue("only1", v)); // an earlier section's key never leaks in

    ParaFile s2(ParaFile::SectionReader);
    ASSERT_TRUE(s2.OpenSection(Path("a.ini"), "S2"));
    EXPECT_FALSE(s2.GetValue("k", v));
    EXPECT_FALSE(s2.GetValue("late", v)); // behind "[broken": outside the body
    ASSERT_TRUE(s2.GetValue("b", v));
    EXPECT_EQ(v, "3");

    // A section reader ignores edits: "a" keeps its 2 and the file does not count as modified, so
    // its destructor has nothing to save.
    s2.SetValue("a", "9");
    s2.RemoveKey("a");
    EXPECT_FALSE(s2.IsModified());
    ASSERT_TRUE(s2.GetValue("a", v));
    EXPECT_EQ(v, "2");
}

TEST_F(ParaFileTest, WalksSectionsAndBodyLines)
{
    WriteBytes(Path("a.ini"), Archive);
    ParaFile file(ParaFile::SectionReader);
    ASSERT_TRUE(file.Open(Path("a.ini")));
    EXPECT_EQ(file.NextSection(), "S1");
    EXPECT_EQ(file.GetNextLine(), "k=from S1");
    EXPECT_EQ(file.NextSection(), "S2"); // the rest of S1 is skipped
    EXPECT_EQ(file.GetNextLine(), "a=2");
    // A blank body line gives the same empty string as the end of the body. A loop that stops at
    // the first empty result would miss "b=3".
    EXPECT_EQ(file.GetNextLine(), "");
    EXPECT_EQ(file.GetNextLine(), "b=3");
    EXPECT_EQ(file.GetNextLine(), "");   // end of the body
    EXPECT_EQ(file.NextSection(), "S3"); // "[broken" is not a header
    EXPECT_EQ(file.NextSection(), "");
}

TEST_F(ParaFileTest, OpenSectionFailsForMissingSectionOrFile)
{
    // Section A stands before the empty header and B behind it, so one file shows both that A can
    // be reached and that B cannot.
    WriteBytes(Path("a.ini"), std::string("[A]\r\nx=1\r\n[]\r\n[B]\r\ny=2\r\n"));
    ParaFile file(ParaFile::SectionReader);
    EXPECT_FALSE(file.OpenSection(Path("a.ini"), "Z"));
    EXPECT_FALSE(file.IsOpened());
    EXPECT_FALSE(file.OpenSection(Path("a.ini"), "B")); // "[]" ends the search
    EXPECT_FALSE(file.OpenSection(Path("missing.ini"), "A"));
    // The same object works again after three failed calls.
    EXPECT_TRUE(file.OpenSection(Path("a.ini"), "A"));
}

TEST_F(ParaFileTest, SectionWriterOnlyAppends)
{
    ParaFile file(ParaFile::SectionWriter);
    ASSERT_TRUE(file.Create(Path("out.ini")));
    file.AddSection("Vars");
    // The writer does not search for the key: both "#100" lines reach the file in call order, and
    // RemoveKey leaves them there.
    file.SetValue("#100", "1.0");
    file.SetValue("#100", "2.0");
    file.RemoveKey("#100");
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(ReadBytes(Path("out.ini")), "[Vars]\r\n#100=1.0\r\n#100=2.0\r\n");

    ParaFile whole;
    LoadText(whole, "w.txt", "a=1\r\n");
    // AddSection has an effect in writer mode only; a file loaded whole keeps its single line.
    whole.AddSection("X");
    EXPECT_EQ(whole.GetLineCount(), 1u);
}

// --- Opening, writing, closing ---

TEST_F(ParaFileTest, MissingFileIsCreatedEmptyAndReportedAsFirstStart)
{
    ParaFile file;
    // False means here that there was nothing to read, not that the file is unusable: it was
    // created and the object is open.
    EXPECT_FALSE(file.Load("Users.txt"));
    EXPECT_TRUE(file.IsOpened());
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(Path("Users.txt")));
    EXPECT_TRUE(m_log.Contains("#PARAMETERS Loading file " + Path("Users.txt") + " failed."));
    EXPECT_TRUE(m_log.Contains("#PARAMETERS new File " + Path("Users.txt") + " created."));
}

TEST_F(ParaFileTest, MissingParameterFolderIsCreatedOnFirstStart)
{
    // Takes away the folder as well, so Load has to create the folder before it can create the
    // file.
    std::filesystem::remove_all(m_folder);
    ParaFile file;
    EXPECT_FALSE(file.Load("ParameterTable.txt"));
    EXPECT_TRUE(std::filesystem::exists(Path("ParameterTable.txt")));
}

// A file that can be neither read nor created is reported and left closed:
// its writes fail rather than put defaults where it was.
TEST_F(ParaFileTest, FileThatCanNeitherBeReadNorCreatedIsReportedAndNotWritten)
{
    struct Case {
        const char* what;
        // Sets up the obstacle; it runs after the folder has been made anew for the case.
        std::function<void()> block;
        std::string problem;
    };
    const Case cases[] = {
        // A plain file where the folder should be: nothing can be created below it.
        {"no folder",
         [this] {
             // The folder has to go first, as its path cannot hold a file and a folder at once.
             std::filesystem::remove_all(m_folder);
             WriteBytes(m_folder, "not a folder");
         },
         std::strerror(ENOTDIR)},
        // A folder where the file should be: it exists and cannot be read.
        {"folder in its place", [this] { std::filesystem::create_directories(Path("ParameterTable.txt")); },
         "it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a plain file at the folder's path; remove_all deletes either kind,
        // so the next case starts from an empty folder.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        c.block();
        ParaFile file;
        EXPECT_FALSE(file.Load("ParameterTable.txt"));
        EXPECT_EQ(file.LoadProblem(), c.problem);
        EXPECT_TRUE(m_log.Contains("ParameterTable.txt can be neither read nor created: " + c.problem));
        // The edit gives Write() something to save, so its failure comes from the load problem.
        file.SetValue("a", "1");
        EXPECT_FALSE(file.Write());
    }
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
}

// Files are read whole and take many times their size in memory: one larger
// than a settings file may be is refused before it is read, with its size,
// and a parameter table that large is left closed, never written over.
TEST_F(ParaFileTest, AFileLargerThanASettingsFileMayBeIsNotRead)
{
    const std::uintmax_t limit = ParaFile::MaxFileBytes;
    const std::string big = Path("big.ini"), table = Path("ParameterTable.txt");
    for (const std::string& path : {big, table}) {
        WriteBytes(path, "[MachineParameters]\nMachineDescr=big\n");
        // Growing the file fills it with zero bytes, one byte over the limit, without building a
        // text of that size in memory.
        std::filesystem::resize_file(path, limit + 1);
    }
    ParaFile file;
    EXPECT_FALSE(file.Open(big));
    EXPECT_TRUE(file.WasTooLarge());
    EXPECT_NE(file.ReadProblem().find(std::to_string(limit + 1) + " bytes"), std::string::npos) << file.ReadProblem();
    EXPECT_NE(file.ReadProblem().find(std::to_string(limit)), std::string::npos) << file.ReadProblem();
    EXPECT_FALSE(file.OpenSection(big, "MachineParameters"));

    ParaFile loaded;
    EXPECT_FALSE(loaded.Load("ParameterTable.txt"));
    // The two files have different names, so equal texts also mean that the problem text does not
    // contain the file name.
    EXPECT_EQ(loaded.LoadProblem(), file.ReadProblem());
    loaded.SetValue("a", "1");
    EXPECT_FALSE(loaded.Write());
    EXPECT_EQ(std::filesystem::file_size(table), limit + 1);

    // At the limit a file is read; it stays small here, the limit is on the size.
    WriteBytes(big, "[S]\nkey=value\n");
    // The same object was refused a moment ago, so a successful Open must clear both the flag and
    // the problem text.
    EXPECT_TRUE(file.Open(big));
    EXPECT_FALSE(file.WasTooLarge());
    EXPECT_EQ(file.ReadProblem(), "");

    // Each line costs tens of bytes beside its text: small files of more
    // lines than a settings file may have are refused too, by their count,
    // whatever ends the lines; at the count a file is read.
    const std::size_t lines = ParaFile::MaxFileLines;
    // An open last line counts too: "a", then the permitted number of CRs, then "b" makes one line
    // too many. A text that ends with its last terminator has no further line after it.
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"LF over", std::string(lines + 1, '\n'), false},
        {"CR over", std::string(lines + 1, '\r'), false},
        {"CR over, last line open", "a" + std::string(lines, '\r') + "b", false},
        {"LF at the count", std::string(lines, '\n'), true},
        {"CR LF at the count",
         [] {
             // CR LF is one line end, so this text has two bytes for each line and still exactly
             // the permitted count.
             std::string crlf;
             for (std::size_t i = 0; i < ParaFile::MaxFileLines; ++i)
                 crlf += "\r\n";
             return crlf;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(big, c.text);
        EXPECT_EQ(file.Open(big), c.read);
        EXPECT_EQ(file.WasTooLarge(), !c.read);
        if (c.read) {
            EXPECT_EQ(file.GetLineCount(), lines);
        } else {
            EXPECT_NE(file.ReadProblem().find(std::to_string(lines + 1) + " lines"), std::string::npos)
                << file.ReadProblem();
        }
    }
}

// A file kept as it was read is not written, whatever changes in memory.
TEST_F(ParaFileTest, AFileKeptOnDiskIsNotWritten)
{
    ParaFile file;
    LoadText(file, "t.txt", "a=1\r\n");
    file.KeepOnDisk();
    // The value really changes in memory, so the refusal below is not just a file without changes.
    file.SetValue("a", "2");
    EXPECT_FALSE(file.Write());
    EXPECT_EQ(ReadBytes(Path("t.txt")), "a=1\r\n");
    EXPECT_TRUE(m_log.Contains("kept as it was read: not written"));
    file.MarkWritten(); // no write when it goes either
}

TEST_F(ParaFileTest, ModifiedFileIsWrittenWhenDestroyed)
{
    {
        // The inner scope destroys the file before the checks, because the destructor does the
        // saving here.
        ParaFile file;
        LoadText(file, "t.txt", "a=1\n");
        file.SetValue("a", "2");
    }
    EXPECT_EQ(ReadBytes(Path("t.txt")), "a=2\n");
    EXPECT_TRUE(m_log.Contains("Parameter file " + Path("t.txt") + " Close() without Write()!"));
}

TEST_F(ParaFileTest, FailedWriteKeepsDataAndModifiedFlag)
{
    // The subfolder can be removed between load and save without touching the rest of the fixture.
    std::filesystem::create_directories(Path("sub"));
    ParaFile file;
    LoadText(file, "sub/t.txt", "a=1\r\n");
    file.SetValue("a", "2");
    std::filesystem::remove_all(Path("sub"));
    EXPECT_FALSE(file.Write());
    // Since the edit and the flag survive, the second Write() saves "a=2" without the value being
    // set again.
    EXPECT_TRUE(file.IsModified());
    EXPECT_TRUE(m_log.Contains("Parameter file " + Path("sub/t.txt") + " write failed!"));
    std::filesystem::create_directories(Path("sub"));
    EXPECT_TRUE(file.Write());
    EXPECT_EQ(ReadBytes(Path("sub/t.txt")), "a=2\r\n");
}

// A process killed in the middle of saving (here by the file-size limit, so
// the write stops half-way) must leave the old file whole.
TEST_F(ParaFileTest, CrashDuringSaveLeavesOldFileWhole)
{
    const std::string old = "keep=1\r\nkeep2=2\r\n";
    WriteBytes(Path("ParameterTable.txt"), old);

    // In the first round the signal ends the child in the middle of the write. In the second it is
    // ignored, so the system call returns an error that Write() must report.
    for (bool killed : {true, false}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ParaFile file;
            // The child leaves through _exit: a normal return would run the file's destructor and
            // the fixture's teardown in the folder the parent still uses.
            if (!file.Load("ParameterTable.txt"))
                _exit(3);
            // A line has at least 47 bytes with its CR LF, so 5000 of them exceed 235,000 bytes,
            // far above the 4096 allowed below.
            for (int i = 0; i < 5000; ++i)
                file.SetValue("Key" + std::to_string(i), std::string(40, 'x'));
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool ok = file.Write();
            _exit(ok ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 2); // the failed write is reported
        }
        EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), old);
    }
}

TEST_F(ParaFileTest, WriteKeepsFilePermissions)
{
    ParaFile file;
    LoadText(file, "t.txt", "a=1\r\n");
    // The mode changes after the load, so the save must take it from the file on disk at that
    // moment and not from what it saw when reading.
    std::filesystem::permissions(Path("t.txt"), std::filesystem::perms(0640));
    file.SetValue("a", "2");
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(std::filesystem::status(Path("t.txt")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

// --- Saving through a symbolic link ---

class ParaFileLinkTest : public ParaFileTest {
protected:
    void SetUp() override
    {
        ParaFileTest::SetUp();
        // Lies outside the parameter folder, so a save that followed the link would show up there.
        m_elsewhere = m_root + "/elsewhere";
        std::filesystem::create_directories(m_elsewhere);
        m_target = m_elsewhere + "/Real.txt";
        WriteBytes(m_target, "a=1\r\n");
    }
    // Names of every file in the two folders, to see that no temporary file is left.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const std::string& folder : {m_folder, m_elsewhere})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().string());
        // A directory iterator has no fixed order, and two listings are compared as vectors.
        std::sort(names.begin(), names.end());
        return names;
    }
    // symlink_status looks at the link itself; status would follow it and describe the target.
    bool IsLink() const { return std::filesystem::is_symlink(std::filesystem::symlink_status(Path("t.txt"))); }

    std::string m_elsewhere;
    std::string m_target;
};

// A parameter file that is a symbolic link is replaced by the saved file:
// the save never writes into the file the link points to, wherever that is.
TEST_F(ParaFileLinkTest, SaveReplacesTheLinkAndLeavesWhatItPointsTo)
{
    const struct {
        const char* what;
        std::string linkTo; // "" : through a second link beside the first
        bool targetGone;    // the link dangles by the time of the save
    } cases[] = {
        {"absolute link", m_target, false},
        {"relative link", "../../elsewhere/Real.txt", false},
        {"link to a link", "", false},
        {"dangling link", m_target, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(m_target, "a=1\r\n");
        // The round before left a regular file under this name, and create_symlink fails when the
        // name is taken. A missing file is no error for remove, so the first round passes as well.
        std::filesystem::remove(Path("t.txt"));
        std::filesystem::remove(Path("hop.txt"));
        if (c.linkTo.empty()) {
            std::filesystem::create_symlink(m_target, Path("hop.txt"));
            // A relative link is resolved from its own folder, so this one leads to hop.txt beside
            // it and from there to the target.
            std::filesystem::create_symlink("hop.txt", Path("t.txt"));
        } else {
            std::filesystem::create_symlink(c.linkTo, Path("t.txt"));
        }
        ParaFile file;
        ASSERT_TRUE(file.Load("t.txt"));
        file.SetValue("a", "2");
        if (c.targetGone)
            std::filesystem::remove(m_target);
        // Taken after the target may have been removed. The save keeps the name t.txt, so the list
        // must stay the same; a leftover temporary file would lengthen it.
        const std::vector<std::string> before = Listing();
        EXPECT_TRUE(file.Write());
        EXPECT_FALSE(file.IsModified());
        EXPECT_FALSE(IsLink());
        EXPECT_EQ(ReadBytes(Path("t.txt")), "a=2\r\n");
        if (c.targetGone)
            EXPECT_FALSE(std::filesystem::exists(m_target));
        else
            EXPECT_EQ(ReadBytes(m_target), "a=1\r\n");
        EXPECT_EQ(Listing(), before) << "a temporary file was left";
        EXPECT_TRUE(m_log.Contains(Path("t.txt") + " was a symbolic link: the saved file replaced it"));
    }
}

TEST_F(ParaFileLinkTest, ALinkIntoAReadOnlyFolderIsReplacedAndItsTargetKept)
{
    std::filesystem::create_symlink(m_target, Path("t.txt"));
    ParaFile file;
    ASSERT_TRUE(file.Load("t.txt"));
    file.SetValue("a", "2");
    // The link's own folder is writable: only the target's folder refuses.
    ASSERT_EQ(chmod(m_root.c_str(), 0755), 0);
    // The write runs without root privileges and perhaps not as the folder's owner, so everyone
    // gets write access here.
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_elsewhere.c_str(), 0555), 0);
    // The target itself stays writable, so a save that wrote through the link would succeed and be
    // caught by the last check.
    ASSERT_EQ(chmod(m_target.c_str(), 0666), 0);

    // The outcome is turned into 1 or 0 because Crashed and CannotDrop come back through the same
    // int.
    const int result = Unprivileged::Run([&file] { return file.Write() ? 1 : 0; });
    // Restored before the checks, since a failed ASSERT or the skip returns at once and would
    // leave a folder whose files cannot be deleted.
    chmod(m_elsewhere.c_str(), 0755);
    ASSERT_NE(result, Unprivileged::Crashed);
    if (result == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot drop root privileges to test a read-only folder";
    EXPECT_EQ(result, 1) << "the save failed";
    EXPECT_FALSE(IsLink());
    EXPECT_EQ(ReadBytes(Path("t.txt")), "a=2\r\n");
    EXPECT_EQ(ReadBytes(m_target), "a=1\r\n");
}

} // namespace

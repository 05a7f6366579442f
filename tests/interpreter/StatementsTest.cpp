/*
 * Runs small G-code programs through the parser and checks what flow statements, PRINT and LOGFILE
 * do. Flow tests hand a program text to Run, then compare the moves recorded on the stage, or the
 * error code and place in the message text, with a table. The log tests build on the same fixture
 * and add a folder of their own, then look at the files on disk after the run. The log folder and
 * the open log belong to GCodeParser as a class and not to one parser, so they must be set before
 * a run and released after each test.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExecutionFixture.h"

namespace {

class StatementsTest : public ExecutionFixture {
protected:
    // Gives the first target component of each recorded line in order, without looking at the kind
    // of move. Comparing the whole vector catches a missing, repeated or misplaced move alike.
    std::vector<double> RapidX() const
    {
        std::vector<double> xs;
        for (const auto& e : m_stage->Lines())
            xs.push_back(e.target[0]);
        return xs;
    }
};

TEST_F(StatementsTest, FlowStatementsChooseTheLinesThatRun)
{
    struct Case {
        const char* body;
        // For REPEAT=2.9 this is {1, 1, 4}: the fraction of the count is dropped, so the body runs
        // twice and the line after NEXT once.
        std::vector<double> xs;
    };
    const Case cases[] = {
        // A nested IF inside a skipped branch is skipped whole, its ELSE included.
        {"#1=1\nIF #1=0 THEN\nIF #1=1 THEN\nG0 X1\nELSE\nG0 X2\nENDIF\nELSE\nG0 X3\nENDIF\nG0 X4\n", {3, 4}},
        {"#1=0\nIF #1=0 THEN\nIF #1=1 THEN\nG0 X1\nELSE\nG0 X2\nENDIF\nELSE\nG0 X3\nENDIF\nG0 X4\n", {2, 4}},
        {"#1=5\nIF #1=0 THEN\nG0 X1\nENDIF\nG0 X4\n", {4}},
        {"REPEAT=2.9\nG0 X1\nNEXT\nG0 X4\n", {1, 1, 4}},
        {"REPEAT=0\nG0 X1\nNEXT\nG0 X4\n", {4}},
        {"REPEAT=3\nG0 X1\nNEXT\n", {1, 1, 1}},
        {"G0 X1\nSKIP L1\nG0 X2\nL1 G0 X9\nG0 X3\n", {1, 3}},
        {"G0 X1\nEXIT\nG0 X2\n", {1}},
        {"G0 X1\nREWIND\nG0 X2\n", {1}},
        {"QUIET\nQUIET G0 X1\nG0 X4\n", {4}},
    };
    for (const Case& c : cases) {
        const int reason = Run(std::string("%\n") + c.body);
        // Only an error stop is ruled out, so programs ended by EXIT or REWIND fit in the same
        // table as those that run to their end.
        EXPECT_NE(reason, StopError) << c.body << m_parser->GetMessageText();
        EXPECT_EQ(RapidX(), c.xs) << c.body;
    }
}

// Signals with exactly one input on; outputs and nets read off whatever their number.
class InputOn : public ConditionSignals {
public:
    explicit InputOn(int signal) : m_signal(signal) {}
    bool GetInput(int signal) const override { return signal == m_signal; }
    bool GetOutputState(int) const override { return false; }
    bool GetNet(int) const override { return false; }

private:
    int m_signal;
};

TEST_F(StatementsTest, IfReadsTheSignalsOfTheMachineBoundToTheParser)
{
    const std::string program = "%\nIF #I4=1 THEN\nG0 X1\nELSE\nG0 X2\nENDIF\n";
    ASSERT_NE(Run(program), StopError) << m_parser->GetMessageText();
    EXPECT_EQ(RapidX(), std::vector<double>{2}) << "no machine bound: every input reads off";
    const InputOn input4(4);
    m_signals = &input4;
    ASSERT_NE(Run(program), StopError) << m_parser->GetMessageText();
    EXPECT_EQ(RapidX(), std::vector<double>{1});
    // The program asks for input 4 while only 5 is on, so the ELSE branch must run. This shows
    // that the number in #I4 reaches GetInput, not merely that some input is on.
    const InputOn input5(5);
    m_signals = &input5;
    ASSERT_NE(Run(program), StopError) << m_parser->GetMessageText();
    EXPECT_EQ(RapidX(), std::vector<double>{2});
}

TEST_F(StatementsTest, MisplacedFlowStatementsStopWithTheirCodeAndLine)
{
    struct Case {
        const char* body;
        int code;
        int line;        // within the file
        // Counts from 0: in "SKIP NOWHERE" the label starts at column 5.
        int column = -1; // -1: not checked
    };
    const Case cases[] = {
        {"#1=1\nIF #1=0 THEN\nELSE\nELSE\nENDIF\n", -1049, 5},
        {"ENDIF\n", -1050, 2},
        {"#1=1\nIF #1=0 THEN\nG0 X1\n", -1051, 3},       // reported at its IF
        {"#1=0\nIF #1=0 THEN\nG0 X2\nELSE\n", -1051, 5}, // from the IF branch: reported at its ELSE
        {"IF #1=0 THEN G0 X1\nENDIF\n", -1033, 2},
        {"REPEAT=2\nREPEAT=2\nNEXT\nNEXT\n", -1054, 3},
        {"NEXT\n", -1055, 2},
        {"REPEAT=0\nG0 X1\n", -1056, 2},
        {"#1=1\nIF #1=0 THEN\nL1\nENDIF\nSKIP L1\n", -1030, 6}, // the search never wraps
        {"SKIP NOWHERE\nG0 X1\n", -1030, 2, 5},                 // at the label
        {"SKIP L1 G0 X1\nL1\n", -1035, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("%\n") + c.body), StopError) << c.body;
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << c.body;
        const std::string at =
            "line " + std::to_string(c.line) + " column " + (c.column >= 0 ? std::to_string(c.column) : std::string());
        EXPECT_NE(m_parser->GetMessageText().find(at), std::string::npos) << c.body << m_parser->GetMessageText();
    }
}

TEST_F(StatementsTest, IfBlockOfAnAbortedRunDoesNotReachTheNextRun)
{
    // G99 stops the run while the IF is still open. A block left over from it would let the lone
    // ENDIF or ELSE of the next runs pass instead of giving its own error.
    ASSERT_EQ(Run("%\n#1=0\nIF #1=0 THEN\nG99\nENDIF\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1000);
    ASSERT_EQ(RunAgain("%\nENDIF\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1050);
    ASSERT_EQ(RunAgain("%\nELSE\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1049);
}

TEST_F(StatementsTest, PrintGoesToTheMessagesOnlyOnAMachine)
{
    ASSERT_EQ(Run("%\n#1=7\nPRINT \"value \";#1\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_TRUE(MessagesContain("value 7"));
    m_messages.Clear();
    ASSERT_EQ(Run("%\n#1=8\nPRINT \"value \";#1\n", MachineType::Preview), StopEndOfRange)
        << m_parser->GetMessageText();
    EXPECT_FALSE(MessagesContain("value 8"));
    // CLS must take effect in the preview too, unlike PRINT, which leaves no text there.
    m_messages.AddLine("old");
    ASSERT_EQ(Run("%\nCLS\n", MachineType::Preview), StopEndOfRange);
    EXPECT_FALSE(MessagesContain("old"));
}

class LogfileTest : public StatementsTest {
protected:
    // The base fixture is set up first; creating "sub" creates the log folder above it as well.
    void SetUp() override
    {
        StatementsTest::SetUp();
        m_folder = ::testing::TempDir() + UniqueName("logfile");
        std::filesystem::create_directories(m_folder + "/sub");
        GCodeParser::SetLogfileFolder(m_folder);
    }
    // The log is closed before its folder is deleted, and the folder setting is reset because it
    // would otherwise outlast this test and point to a deleted folder.
    void TearDown() override
    {
        GCodeParser::CloseLogfile();
        GCodeParser::SetLogfileFolder(std::string());
        std::filesystem::remove_all(m_folder);
        StatementsTest::TearDown();
    }
    // A file that can't be opened reads as an empty string, so a missing log and an empty one look
    // the same here.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_folder + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_folder;
};

TEST_F(LogfileTest, PrintWritesTheLogFileOfTheRun)
{
    ASSERT_EQ(Run("%\nLOGFILE \"%appdata%/run.log\"\nPRINT >1; \"first\"\nPRINT >1; \"end\"\n"), StopEndOfRange)
        << m_parser->GetMessageText();
    EXPECT_EQ(Read("run.log"), "first\nend\n");
    EXPECT_FALSE(GCodeParser::IsLogfileOpen()); // closed at the end of the run

    // Mode 1 appends, mode 0 starts anew; relative names stay in the folder as well.
    ASSERT_EQ(Run("%\nLOGFILE \"%appdata%/run.log\";1\nPRINT >1; \"more\"\n"), StopEndOfRange);
    EXPECT_EQ(Read("run.log"), "first\nend\nmore\n");
    ASSERT_EQ(Run("%\nLOGFILE \"sub/run.log\"\nPRINT >1; \"new\"\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(Read("sub/run.log"), "new\n");
}

TEST_F(LogfileTest, LogFileMisuseStopsTheRun)
{
    struct Case {
        const char* body;
        int code;
    };
    const Case cases[] = {
        {"PRINT >1; \"x\"\n", -1064},
        {"LOGFILE \"a.log\"\nLOGFILE \"b.log\"\n", -1065},
        {"LOGFILE \"a.log\";2\n", -1008},
        {"LOGFILE \"/tmp/outside.log\"\n", -1064},
        {"LOGFILE \"%appdata%/../outside.log\"\n", -1064},
        {"LOGFILE \"sub/../../outside.log\"\n", -1064},
        {"G0 X1 LOGFILE \"a.log\"\n", -1077},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("%\n") + c.body), StopError) << c.body;
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << c.body;
        // In the case with two LOGFILE statements the first has already opened a.log, so this also
        // checks that an error stop closes the log.
        EXPECT_FALSE(GCodeParser::IsLogfileOpen()) << c.body;
    }
    std::ifstream outside(::testing::TempDir() + "outside.log");
    EXPECT_FALSE(outside.good());
    // "sub/../../outside.log" goes one folder down and two up, which ends beside the log folder.
    // The error code alone would not show that nothing was created there.
    std::ifstream above(m_folder + "/../outside.log");
    EXPECT_FALSE(above.good());
}

// A symbolic link in the log folder is never written through: a new log
// replaces it, an append to it stops the run; its target keeps its text.
TEST_F(LogfileTest, ALinkInPlaceOfTheLogIsReplacedOrRefusedNeverFollowed)
{
    std::ofstream(m_folder + "/elsewhere.txt") << "not the log\n";
    struct Case {
        const char* mode;
        bool runs;
    };
    for (const Case c : {Case{"", true}, Case{";1", false}}) {
        SCOPED_TRACE(c.mode);
        // The first round leaves an ordinary run.log behind, and create_symlink throws if the name
        // is taken. Removing a name that doesn't exist is no error.
        std::filesystem::remove(m_folder + "/run.log");
        std::filesystem::create_symlink(m_folder + "/elsewhere.txt", m_folder + "/run.log");
        const int result = Run(std::string("%\nLOGFILE \"run.log\"") + c.mode + "\nPRINT >1; \"line\"\n");
        if (c.runs) {
            EXPECT_EQ(result, StopEndOfRange) << m_parser->GetMessageText();
            // is_symlink looks at the name itself and not at its target, so this tells a replaced
            // link from one written through.
            EXPECT_FALSE(std::filesystem::is_symlink(m_folder + "/run.log"));
            EXPECT_EQ(Read("run.log"), "line\n");
        } else {
            EXPECT_EQ(result, StopError);
            EXPECT_EQ(m_parser->GetErrorCode(), -1064);
            EXPECT_TRUE(MessagesContain("may not be a symbolic link"));
        }
        EXPECT_EQ(Read("elsewhere.txt"), "not the log\n");
    }
}

// A program's log never replaces what the controller or the desktop applies
// in the data folder: a desktop icon's archive, the teach-in program, the
// controller's own log, a start entry, anything hidden; not through a link
// either. Refused in the run and in the preview alike, before a byte is
// written; the same names further down are ordinary logs.
TEST_F(LogfileTest, ALogNeverReplacesAFileTheControllerOrTheDesktopApplies)
{
    namespace fs = std::filesystem;
    const std::string kept = "[MachineParameters]\nEnforceSoftLimits=1\n";
    const char* const present[] = {"mill.ini", "TeachLog.txt", "log.txt", "sub/lathe.INI"};
    for (const char* name : present)
        std::ofstream(m_folder + "/" + name) << kept;
    fs::create_directories(m_folder + "/.hidden");
    // Leads back to the log folder, so "sub/back/TeachLog.txt" is the protected TeachLog.txt at
    // the top, although "sub/TeachLog.txt" is allowed. remove_all deletes the link without
    // following it.
    fs::create_symlink(m_folder, m_folder + "/sub/back");
    // "x.desktop" and ".hidden/run.log" don't exist beforehand: the refusal goes by the name, not
    // by whether a file would be lost.
    const char* const refused[] = {"mill.ini",      "%appdata%/mill.ini", "TeachLog.txt",    "log.txt",
                                   "sub/lathe.INI", "x.desktop",          ".hidden/run.log", "sub/back/TeachLog.txt"};
    for (const MachineType type : {MachineType::Simulation, MachineType::Preview})
        for (const char* name : refused)
            for (const char* mode : {"", ";1"}) {
                SCOPED_TRACE(std::string(name) + mode);
                // Each refusal gives the same text, so one left from an earlier round would
                // satisfy the check below.
                m_messages.Clear();
                const std::string program =
                    std::string("%\nLOGFILE \"") + name + "\"" + mode + "\nPRINT >1; \"EnforceSoftLimits=0\"\n";
                ASSERT_EQ(Run(program, type), StopError);
                EXPECT_EQ(m_parser->GetErrorCode(), -1064);
                EXPECT_FALSE(GCodeParser::IsLogfileOpen());
                EXPECT_TRUE(MessagesContain("may not replace a file the controller or the desktop applies"));
            }
    for (const char* name : present)
        EXPECT_EQ(Read(name), kept) << name;
    EXPECT_FALSE(fs::exists(m_folder + "/x.desktop"));
    EXPECT_FALSE(fs::exists(m_folder + "/.hidden/run.log"));

    ASSERT_EQ(Run("%\nLOGFILE \"sub/TeachLog.txt\"\nPRINT >1; \"a log\"\n"), StopEndOfRange)
        << m_parser->GetMessageText();
    EXPECT_EQ(Read("sub/TeachLog.txt"), "a log\n");
}

TEST_F(LogfileTest, PreviewOpensNoLogFile)
{
    // The PRINT >1 must not stop the run either, though without an open log it gives -1064 in the
    // misuse test above.
    ASSERT_EQ(Run("%\nLOGFILE \"p.log\"\nPRINT >1; \"x\"\n", MachineType::Preview), StopEndOfRange)
        << m_parser->GetMessageText();
    std::ifstream file(m_folder + "/p.log");
    EXPECT_FALSE(file.good());
}

} // namespace

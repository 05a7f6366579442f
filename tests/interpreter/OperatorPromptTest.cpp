/*
 * Runs short G-code programs with a scripted operator and checks the prompts, the variables
 * written from the replies and how each run ends. Ask connects a new parser and a new stage
 * through one PromptExchange: a prompt is posted there, the stage finds it when M0 or M1 arrives,
 * and its answer goes back the same way before the program continues. Cancel is played by throwing
 * a user break out of the stage. The last two tests leave the parser out and call the prompt and
 * the exchange directly.
 */
#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExecutionFixture.h"
#include "foundation/MacroFolders.h"
#include "interpreter/OperatorPrompt.h"
#include "interpreter/PromptExchange.h"
#include "parameters/SysVar.h"

namespace {

using Choice = OperatorPrompt::Choice;
using Reply = OperatorPrompt::Reply;

// A machine that pauses on M0 and M1 while the scripted operator answers the
// prompt posted before it; without a scripted reply the machine just goes on.
class AnsweringStage : public RecordingStage {
public:
    // The exchange is held by reference and must outlive the stage. The replies are the stage's
    // own and are used up from the front, one per prompt.
    AnsweringStage(MachineType machineType, PromptExchange& exchange, std::deque<Reply> replies)
        : RecordingStage(machineType), m_exchange(exchange), m_replies(std::move(replies))
    {}
    void AddCmd(const StateCmd& cmd) override
    {
        // Recorded before anything else, so CountCmd still sees the M command when a Cancel throws
        // further down.
        RecordingStage::AddCmd(cmd);
        if (cmd.code != 'M' || (cmd.num != 0 && cmd.num != 1))
            return;
        // Counts every M0 and M1, even one that arrives with no prompt pending.
        ++pauses;
        // p is an object of its own, so it stays usable after Answer has cleared the exchange.
        if (std::optional<OperatorPrompt> p = m_exchange.Pending()) {
            shown.push_back(*p);
            if (!m_replies.empty()) {
                // Copied before pop_front destroys the element, because the choice is still needed
                // after the answer.
                const Reply r = m_replies.front();
                m_replies.pop_front();
                // Answered before the throw, so a cancelled prompt does not stay pending in the
                // exchange.
                m_exchange.Answer(r);
                if (r.choice == Choice::Cancel)
                    throw Error_t(ErrorCode::UserBreak); // the stop the operator's Cancel sends
            }
        }
    }
    // Prompts in the order the stage met them, including those left without an answer.
    std::vector<OperatorPrompt> shown;
    int pauses = 0;

private:
    PromptExchange& m_exchange;
    std::deque<Reply> m_replies;
};

// Each Ask replaces stage and parser, so Shown, the recorded lines and the error code describe the
// latest run only. The exchange is kept across runs.
class OperatorPromptTest : public ExecutionFixture {
protected:
    // endLine > 0 scans up to that line, as a run from a later line does first.
    int Ask(const std::string& body, std::deque<Reply> replies = {}, MachineType type = MachineType::Simulation,
            int endLine = 0)
    {
        auto stage = std::make_unique<AnsweringStage>(type, m_exchange, std::move(replies));
        // The plain pointer is taken before the move, because m_stage does not offer the members
        // that only AnsweringStage has.
        m_answering = stage.get();
        m_stage = std::move(stage);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->SetPromptExchange(&m_exchange);
        m_parser->LoadMainFile(WriteFile(UniqueName("prompt_test") + ".nc", "%\n" + body));
        m_parser->SetLineRange(0, endLine);
        // The exchange, the program and the line range are all set before the stage is bound and
        // the run starts.
        m_parser->Bind(m_stage.get(), &m_machine);
        return m_parser->ExecuteProgram("%");
    }
    // The value the program reads and the machine's copy agree.
    double Var(int n) const
    {
        // EXPECT_EQ reports a difference between the two copies and carries on; the caller then
        // gets the parser's value.
        EXPECT_EQ(m_parser->GetState()->GetVar(n), m_machine.GetVar(n)) << "#" << n;
        return m_parser->GetState()->GetVar(n);
    }
    // The reference is good until the next Ask, which replaces the stage that owns the vector.
    const std::vector<OperatorPrompt>& Shown() const { return m_answering->shown; }

    PromptExchange m_exchange;
    // Not owned: it points to the stage held by m_stage, and is null until the first Ask.
    AnsweringStage* m_answering = nullptr;
};

TEST_F(OperatorPromptTest, AskBoolButtonsFollowIAndTheAnswerLandsInVariableZero)
{
    struct Case {
        const char* line;
        OperatorPrompt::Buttons buttons;
        Choice choice;
        double var0;
    };
    const Case cases[] = {
        {"ASKBOOL \"Go on?\"", OperatorPrompt::Buttons::OkCancel, Choice::Ok, 1},
        {"ASKBOOL \"Go on?\" I0", OperatorPrompt::Buttons::Ok, Choice::Ok, 1},
        {"ASKBOOL \"Go on?\" I2", OperatorPrompt::Buttons::YesNoCancel, Choice::No, 0},
        {"ASKBOOL \"Go on?\" I7", OperatorPrompt::Buttons::OkCancel, Choice::Ok, 1},
    };
    for (const Case& c : cases) {
        // #0 starts at 5, neither 0 nor 1, so an answer that was never written cannot pass for a
        // right one.
        const std::string body = std::string("#0=5\n") + c.line + "\nG0 X3\n";
        ASSERT_NE(Ask(body, {Reply{c.choice, {}}}), StopError) << c.line << m_parser->GetMessageText();
        ASSERT_EQ(Shown().size(), 1u) << c.line;
        EXPECT_EQ(Shown()[0].GetKind(), OperatorPrompt::Kind::Message);
        EXPECT_EQ(Shown()[0].GetTitle(), "Please confirm");
        EXPECT_EQ(Shown()[0].GetText(), "Go on?");
        EXPECT_EQ(Shown()[0].GetButtons(), c.buttons) << c.line;
        EXPECT_EQ(Var(0), c.var0) << c.line;
        ASSERT_EQ(m_stage->Lines().size(), 1u) << "the program goes on after the answer: " << c.line;
        EXPECT_DOUBLE_EQ(m_stage->Lines()[0].target[0], 3.0);
    }
}

TEST_F(OperatorPromptTest, CancelEndsTheRunWithAUserBreakAndWritesNothing)
{
    // ASKMULTI is followed by its one ASKVAL because I1 delays the dialog until that value is
    // known. M0 belongs here too, as it posts a prompt of its own.
    for (const char* line :
         {"ASKBOOL \"Sure?\"", "ASKINT \"How many?\"", "ASKMULTI \"T\";\"\";\"\";\"F\" I1\nASKVAL \"A\"", "M0"}) {
        const std::string body = std::string("#0=5\nP0=6\n") + line + "\nG0 X3\n";
        // The reply carries a 9 along with Cancel. The variables keeping 5 and 6 show that this
        // value is dropped.
        EXPECT_EQ(Ask(body, {Reply{Choice::Cancel, {9}}}), StopError) << line;
        EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(ErrorCode::UserBreak)) << line;
        // The move after the prompt must not reach the stage.
        EXPECT_TRUE(m_stage->Lines().empty()) << line;
        EXPECT_EQ(m_parser->GetState()->GetVar(0), 5.0) << line;
        EXPECT_EQ(m_parser->GetState()->GetVar(SysVar::P0), 6.0) << line;
        EXPECT_FALSE(m_exchange.Pending()) << "the prompt dies with the run: " << line;
    }
}

TEST_F(OperatorPromptTest, AskIntAndAskFltOfferVariableZeroWithinIAndJ)
{
    ASSERT_NE(Ask("#0=7\nASKINT \"Count\" I0 J10\n", {Reply{Choice::Ok, {4}}}), StopError)
        << m_parser->GetMessageText();
    ASSERT_EQ(Shown().size(), 1u);
    const OperatorPrompt& p = Shown()[0];
    EXPECT_EQ(p.GetKind(), OperatorPrompt::Kind::Integer);
    EXPECT_EQ(p.GetTitle(), "Enter number");
    ASSERT_EQ(p.FieldCount(), 1);
    EXPECT_EQ(p.GetFields()[0].value, 7.0);
    EXPECT_EQ(p.GetFields()[0].minimum, 0.0);
    EXPECT_EQ(p.GetFields()[0].maximum, 10.0);
    // Both limits belong to the range: 10 passes while 11 and -1 do not.
    EXPECT_TRUE(p.Accepts(0, 10));
    EXPECT_FALSE(p.Accepts(0, 11));
    EXPECT_FALSE(p.Accepts(0, -1));
    EXPECT_FALSE(p.Accepts(0, 2.5)) << "whole numbers only";
    EXPECT_EQ(Var(0), 4.0);

    // Under G20 the bounds stay as written: they are numbers, not lengths.
    ASSERT_NE(Ask("G20\n#0=0.5\nASKFLT \"Depth\" I-1 J2\n", {Reply{Choice::No, {1.75}}}), StopError)
        << m_parser->GetMessageText();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].GetKind(), OperatorPrompt::Kind::Decimal);
    // Taken as inches, the limits would have become -25.4 and 50.8.
    EXPECT_EQ(Shown()[0].GetFields()[0].minimum, -1.0);
    EXPECT_EQ(Shown()[0].GetFields()[0].maximum, 2.0);
    EXPECT_TRUE(Shown()[0].Accepts(0, 1.75));
    // The reply holds 1.75, but No makes the offered 0.5 count instead.
    EXPECT_EQ(Var(0), 0.5) << "No keeps the offered value";

    ASSERT_NE(Ask("ASKINT \"Any\"\n", {Reply{Choice::Ok, {-3}}}), StopError);
    EXPECT_EQ(Shown()[0].GetFields()[0].minimum, static_cast<double>(INT_MIN));
    EXPECT_EQ(Shown()[0].GetFields()[0].maximum, static_cast<double>(INT_MAX));
    EXPECT_EQ(Var(0), -3.0);
}

TEST_F(OperatorPromptTest, AskMultiCollectsItsAskValLinesIntoOneDialog)
{
    // Run in both units to show that neither the limits nor the answers are scaled.
    for (const char* units : {"G21", "G20"}) {
        // The 2 after the texts fills %d, and I3 is the number of ASKVAL lines to wait for. G0 X1
        // stands between the second and third of them to show that a move does not end the
        // collecting.
        const std::string body = std::string(units) +
                                 "\nP0=1\nP1=2\nP2=3\n"
                                 "ASKMULTI \"Plate\";\"\";\"Size of %d parts\";\"Enter sizes\";2 I3\n"
                                 "ASKVAL \"Width\" I0 J100\nASKVAL \"Height\"\nG0 X1\nASKVAL \"Depth\"\nG0 X2\n";
        ASSERT_NE(Ask(body, {Reply{Choice::Ok, {10, 20, 30}}}), StopError) << units << m_parser->GetMessageText();
        ASSERT_EQ(Shown().size(), 1u) << units;
        const OperatorPrompt& p = Shown()[0];
        EXPECT_EQ(p.GetKind(), OperatorPrompt::Kind::Multi);
        EXPECT_EQ(p.GetTitle(), "Plate");
        EXPECT_EQ(p.GetText(), "Enter sizes");
        EXPECT_EQ(p.GetDescription(), "Size of 2 parts");
        EXPECT_EQ(p.GetImage(), "");
        ASSERT_EQ(p.FieldCount(), 3);
        EXPECT_EQ(p.GetFields()[0].label, "Width");
        EXPECT_EQ(p.GetFields()[2].label, "Depth");
        EXPECT_EQ(p.GetFields()[0].maximum, 100.0);
        // Field i is offered the value of P0 + i, here 1, 2 and 3.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.GetFields()[i].value, i + 1.0) << "pre-filled with P" << i;
        // The replies 10, 20 and 30 land in P0 to P2 in field order, unchanged under G20.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Var(SysVar::P0 + i), 10.0 * (i + 1)) << units << " P" << i;
        EXPECT_EQ(m_answering->pauses, 1) << "one dialog after the third value";
        // Both moves arrive, the one among the ASKVAL lines and the one after the dialog.
        ASSERT_EQ(m_stage->Lines().size(), 2u);
    }
}

TEST_F(OperatorPromptTest, AskMultiWithoutCountAsksAtOnceAndItsErrorsStopTheRun)
{
    ASSERT_NE(Ask("ASKMULTI \"\";\"\";\"\";\"Ready?\"\n", {Reply{Choice::Ok, {}}}), StopError)
        << m_parser->GetMessageText();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].GetTitle(), "Please confirm");
    EXPECT_EQ(Shown()[0].FieldCount(), 0);

    struct Case {
        const char* body;
        ErrorCode code;
    };
    const Case cases[] = {
        {"ASKMULTI \"\";\"\";\"\";\"x\" I11\n", ErrorCode::NumberOutOfRange},
        {"G20\nASKMULTI \"\";\"\";\"\";\"x\" I11\n", ErrorCode::NumberOutOfRange},
        {"ASKMULTI \"\";\"\";\"\";\"x\" I-1\n", ErrorCode::NumberOutOfRange},
        {"ASKVAL \"Width\"\n", ErrorCode::AskValWithoutAskMulti},
        {"ASKBOOL \"x\" X1\n", ErrorCode::AskNotCombinable},
        {"ASKINT \"x\" G0\n", ErrorCode::AskNotCombinable},
        {"ASKBOOL \"Tool %s\";1\n", ErrorCode::FormatNotSupported},
        {"ASKBOOL \"T%d of %d\";1\n", ErrorCode::SemicolonExpected},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.body), StopError) << c.body;
        EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(c.code)) << c.body;
        // These errors stop the run before the stage meets a prompt, so the operator sees no
        // half-built dialog.
        EXPECT_TRUE(Shown().empty()) << c.body;
    }
}

// A prompt text takes values after it: %d and %f numbers, %t the description
// of a tool of the tool table, as the shipped tool-change macros name the tool
// to insert. Without values a '%' stands as written.
TEST_F(OperatorPromptTest, PromptTextsFillTheirPlaceholdersFromTheValuesAfterThem)
{
    ToolRecord described;
    described.numT = 7;
    described.numP = 7;
    // The percent sign in the name is deliberate: inserted text must not be searched for
    // placeholders again.
    described.name = "Drill 5 mm, 100% carbide";
    m_context.Tools().AddTool(described);
    // Tool 8 is in the table without a description and tool 99 is not in it at all; %t gives "no
    // description" for both.
    AddTool(8);
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"ASKBOOL \"Insert tool T%d (%t)\";#920;#920", "Insert tool T7 (Drill 5 mm, 100% carbide)"},
        {"ASKBOOL \"Insert tool T%d (%t)\" ; 8 ; 8 I0", "Insert tool T8 (no description)"},
        {"ASKBOOL \"Tool %t\";99", "Tool no description"},
        {"ASKFLT \"Depth of pass %d: %f mm?\";2;#920/2", "Depth of pass 2: 3.5 mm?"},
        {"ASKBOOL \"Feed at 50% now\"", "Feed at 50% now"},
    };
    for (const Case& c : cases) {
        const std::string body = std::string("#920=7\n") + c.line + "\nG0 X3\n";
        ASSERT_NE(Ask(body, {Reply{Choice::Ok, {1}}}), StopError) << c.line << m_parser->GetMessageText();
        ASSERT_EQ(Shown().size(), 1u) << c.line;
        EXPECT_EQ(Shown()[0].GetText(), c.shown) << c.line;
    }
}

TEST_F(OperatorPromptTest, PreviewsAndRunFromScansAskNobody)
{
    // In a normal run the lone ASKVAL would stop with AskValWithoutAskMulti. A preview passes over
    // it, so the program gets as far as its move.
    const std::string body = "ASKBOOL \"x\"\nASKVAL \"no ASKMULTI\"\nM0\nG0 X1\n";
    ASSERT_NE(Ask(body, {}, MachineType::Preview), StopError) << m_parser->GetMessageText();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(CountCmd('M', 0), 1) << "only M0 reaches the stage, as a command";
    EXPECT_EQ(m_stage->Lines().size(), 1u);

    ASSERT_NE(Ask("ASKBOOL \"x\"\nM1\nG0 X1\nG0 X2\n", {}, MachineType::Simulation, 4), StopError)
        << m_parser->GetMessageText();
    EXPECT_EQ(m_stage->Lines().size(), 1u) << "the scan ends at its line";
    EXPECT_TRUE(Shown().empty()) << "a scan up to a line asks nothing";
    EXPECT_FALSE(m_exchange.Pending());
}

TEST_F(OperatorPromptTest, BreakpointAndPictures)
{
    // No ASK line is needed here: M1 itself posts the breakpoint prompt and still reaches the
    // stage as a command.
    ASSERT_NE(Ask("M1\nG0 X1\n", {Reply{Choice::Ok, {}}}), StopError) << m_parser->GetMessageText();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].GetTitle(), "M0/M1 Breakpoint");
    EXPECT_EQ(Shown()[0].GetText(), "Press OK to continue or Cancel to abort.");
    EXPECT_EQ(CountCmd('M', 1), 1);

    const std::string icons = ::testing::TempDir() + UniqueName("icons");
    std::filesystem::create_directories(icons);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program runs. Its content is no real picture, which is enough because this test only follows
    // how the path is found.
    std::ofstream(icons + "/plate.png") << "png";
    // The icon folder outlives this test, so the old one is kept and put back after the run.
    const std::string before = Utils::GetIconFolder();
    Utils::SetIconFolder(icons);
    // Beside the program (where the program is written), as CALL looks too.
    const std::string besideName = UniqueName("beside") + ".png";
    // TempDir ends with a separator, so the name is appended directly.
    const std::string beside = ::testing::TempDir() + besideName;
    std::ofstream(beside) << "png";
    // One program with three prompts takes the three replies in turn: a picture in the icon
    // folder, one found nowhere and one beside the program.
    ASSERT_NE(Ask("ASKMULTI \"\";\"plate.png\";\"\";\"x\"\nASKMULTI \"\";\"none.png\";\"\";\"x\"\n"
                  "ASKMULTI \"\";\"" +
                      besideName + "\";\"\";\"x\"\n",
                  {Reply{Choice::Ok, {}}, Reply{Choice::Ok, {}}, Reply{Choice::Ok, {}}}),
              StopError)
        << m_parser->GetMessageText();
    Utils::SetIconFolder(before);
    ASSERT_EQ(Shown().size(), 3u);
    // Compared as paths rather than strings, so a different style of separator does not count as a
    // difference.
    EXPECT_EQ(std::filesystem::path(Shown()[0].GetImage()), std::filesystem::path(icons) / "plate.png");
    EXPECT_EQ(Shown()[1].GetImage(), "") << "a missing picture is hidden";
    EXPECT_EQ(std::filesystem::path(Shown()[2].GetImage()), std::filesystem::path(beside));
    std::filesystem::remove_all(icons);
    std::filesystem::remove(beside);
}

TEST(OperatorPromptReply, NoKeepsTheOfferedValuesAndCancelWritesNothing)
{
    // Offers 1.5 and 2.5, while every reply below carries 8 and 9, so the stored numbers tell
    // which source was used.
    OperatorPrompt multi(OperatorPrompt::Kind::Multi, "t", "x");
    multi.SetExpected(2);
    multi.SetValue(multi.AddField("a", false), 1.5);
    multi.SetValue(multi.AddField("b", false), 2.5);
    struct Case {
        Choice choice;
        double p0, p1;
    };
    // Ok stores the reply's 8 and 9, No stores the offered 1.5 and 2.5, and Cancel leaves the -1
    // set beforehand.
    for (const Case& c : {Case{Choice::Ok, 8, 9}, Case{Choice::No, 1.5, 2.5}, Case{Choice::Cancel, -1, -1}}) {
        // New variables in each round keep one choice from hiding the effect of the next.
        Parameters vars;
        vars.SetVar(SysVar::P0, -1);
        vars.SetVar(SysVar::P0 + 1, -1);
        multi.WriteReply(Reply{c.choice, {8, 9}}, vars);
        EXPECT_EQ(vars.GetVar(SysVar::P0), c.p0);
        EXPECT_EQ(vars.GetVar(SysVar::P0 + 1), c.p1);
    }
}

TEST(PromptExchangeTest, AReplyBelongsToThePostedPromptOnly)
{
    PromptExchange exchange;
    // An answer given with nothing posted is dropped and must not be kept for a later prompt.
    exchange.Answer(Reply{Choice::Ok, {1}});
    EXPECT_FALSE(exchange.TakeReply()) << "no prompt, nothing to answer";
    exchange.Post(OperatorPrompt::Breakpoint());
    ASSERT_TRUE(exchange.Pending());
    exchange.Answer(Reply{Choice::No, {}});
    // Answering ends the pending state at once, before the reply has been fetched.
    EXPECT_FALSE(exchange.Pending()) << "answered";
    const auto reply = exchange.TakeReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->choice, Choice::No);
    // TakeReply hands a reply out once; a second call finds nothing.
    EXPECT_FALSE(exchange.TakeReply());
    exchange.Post(OperatorPrompt::Breakpoint());
    // Withdraw removes a posted prompt that nobody has answered.
    exchange.Withdraw();
    EXPECT_FALSE(exchange.Pending());
}

} // namespace

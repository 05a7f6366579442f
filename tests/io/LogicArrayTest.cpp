/*
 * Runs small text programs in the logic array, pass by pass, against fake signals. A line gives an
 * operation, a target and its terms, where #I, #O and #N address inputs, outputs and nets and an
 * exclamation mark inverts. Inputs and outputs go through the signal interface, while nets live in
 * the array and carry values between lines and passes. A program has to be read before Execute,
 * and each Execute is one pass, the unit in which delays are counted.
 */
#include "io/LogicArray.h"
#include "io/BackEndSignals.h"
#include "motion/ActiveBackEndSignals.h"

#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Inputs set by the test; outputs remember what the array commanded.
class FakeSignals final : public BackEndSignals {
public:
    // A signal the test never set reads as off.
    bool GetInput(int signal) const override { return Get(inputs, signal); }
    bool GetOutputState(int signal) const override { return Get(outputs, signal); }
    void SetOutputUnbuffered(int signal, bool on) override
    {
        outputs[signal] = on;
        // Counts calls and not changes, so a test can tell an output rewritten with the same value
        // from one left alone.
        ++writes[signal];
    }

    std::map<int, bool> inputs;
    std::map<int, bool> outputs;
    std::map<int, int> writes;

private:
    static bool Get(const std::map<int, bool>& m, int n)
    {
        // Uses find because a lookup must not add an entry; tests check which signals have one.
        const auto it = m.find(n);
        return it != m.end() && it->second;
    }
};

// Joins the lines into one string, so a single comparison covers their text, order and number.
std::string Written(const LogicArray& array)
{
    ParaFile f;
    array.WriteToFile(f);
    std::string text;
    for (size_t i = 0; i < f.GetLineCount(); ++i)
        text += f.GetLine(i) + "\n";
    return text;
}

} // namespace

// A line without terms still gets one input, which reads off. AND therefore yields off, not the
// true that an empty conjunction would give.
TEST(LogicArrayTest, AndWithoutInputSwitchesTheOutputOff)
{
    LogicArray array;
    array.ReadFromText("AND,#O7");
    FakeSignals io;
    io.outputs[7] = true;
    array.Execute(io);
    EXPECT_FALSE(io.outputs[7]);
    array.Execute(io);
    EXPECT_EQ(io.writes[7], 2) << "written on every execution";
    EXPECT_EQ(array.Lines()[0].m_inputCount, 1);
}

TEST(LogicArrayTest, LaterLinesSeeNetsOfTheSamePass)
{
    LogicArray array;
    array.ReadFromText("AND,#O3,#N2\nOR,#N2,#I1,#I2\nAND,#O4,#N2,!#I5\nAND,!#O2,#I1");
    FakeSignals io;
    io.inputs[2] = true;
    array.Execute(io);
    EXPECT_FALSE(io.outputs[3]) << "an earlier line sees net 2 on the next pass";
    EXPECT_TRUE(io.outputs[4]);
    EXPECT_TRUE(io.outputs[2]) << "input 1 off, inverted";
    array.Execute(io);
    EXPECT_TRUE(io.outputs[3]);
    io.inputs[1] = true;
    array.Execute(io);
    EXPECT_FALSE(io.outputs[2]);
}

TEST(LogicArrayTest, DffLatchesOnTheClockLevel)
{
    LogicArray array;
    array.ReadFromText("DFF,#O3,#I5\nDFF,#O4,#I5,#I6");
    FakeSignals io;
    io.inputs[5] = true;
    array.Execute(io);
    EXPECT_TRUE(io.outputs[3]) << "no clock: always copied";
    EXPECT_EQ(io.writes.count(4), 0u) << "clock off: nothing written";
    io.inputs[6] = true;
    array.Execute(io);
    EXPECT_TRUE(io.outputs[4]);
    // Clock and data go off together: output 3 has no clock and follows the data, output 4 keeps
    // its last value.
    io.inputs[6] = false;
    io.inputs[5] = false;
    array.Execute(io);
    EXPECT_FALSE(io.outputs[3]);
    EXPECT_TRUE(io.outputs[4]) << "held while the clock is off";
    // A missing clock is written out as an inverted constant 0, which is always on, so reading it
    // back gives the same behaviour.
    EXPECT_EQ(Written(array), "DFF,#O3,#I5,!0\nDFF,#O4,#I5,#I6\n");

    LogicArray again;
    again.ReadFromText("DFF,#O3,#I5,!0");
    FakeSignals io2;
    io2.inputs[5] = true;
    again.Execute(io2);
    EXPECT_TRUE(io2.outputs[3]) << "the written constant clock reads back as true";
}

// A delay of n lets the net follow on execution n + 1. With 3 it is still off after three
// executions and on after the fourth; with 0 it follows on the first.
TEST(LogicArrayTest, DelayCountsExecutionsBothWays)
{
    struct Case {
        int delay;
        int onAt; // execution at which the net follows the input
    };
    for (const Case c : {Case{3, 4}, Case{0, 1}}) {
        SCOPED_TRACE(c.delay);
        LogicArray array;
        array.ReadFromText("DEL,#N4,#I6," + std::to_string(c.delay));
        FakeSignals io;
        io.inputs[6] = true;
        for (int i = 1; i <= c.onAt; ++i) {
            EXPECT_FALSE(array.GetNet(4)) << i;
            array.Execute(io);
        }
        EXPECT_TRUE(array.GetNet(4));
        io.inputs[6] = false;
        // Here the check comes after Execute, so the net must hold through onAt - 1 executions and
        // drop on the next one.
        for (int i = 1; i < c.onAt; ++i) {
            array.Execute(io);
            EXPECT_TRUE(array.GetNet(4)) << i;
        }
        array.Execute(io);
        EXPECT_FALSE(array.GetNet(4));
    }
}

// Delay 2 needs three executions in a row with the new input. Two on, one off and two on make four
// in total, yet the net stays off until the third consecutive one.
TEST(LogicArrayTest, DelayRestartsWhenTheInputFlipsBack)
{
    LogicArray array;
    array.ReadFromText("DEL,#N1,#I1,2");
    FakeSignals io;
    io.inputs[1] = true;
    array.Execute(io);
    array.Execute(io);
    io.inputs[1] = false;
    array.Execute(io);
    io.inputs[1] = true;
    array.Execute(io);
    array.Execute(io);
    EXPECT_FALSE(array.GetNet(1));
    array.Execute(io);
    EXPECT_TRUE(array.GetNet(1));
}

TEST(LogicArrayTest, CommentsInactiveLinesAndTheEndOfTheProgram)
{
    LogicArray array;
    array.ReadFromText("AND,#N1,#I58,!#I59 ;doors\n; a note\nFOO,#O1,#I1\nOR,#O2,#i5\n\nAND,#O9,#I9\n");
    ASSERT_EQ(array.Lines().size(), 4u) << "the blank line ends the program";
    EXPECT_EQ(array.Lines()[0].m_comment, "doors");
    EXPECT_EQ(array.Lines()[1].m_operation, LogicLine::Inactive);
    EXPECT_EQ(array.Lines()[2].m_operation, LogicLine::Inactive);
    EXPECT_EQ(array.Lines()[3].m_inputs[0].m_kind, LogicTerm::Plain) << "lower-case markers are not recognised";
    // An unknown operation keeps nothing of its text and is written as 0, a pure comment line
    // keeps its comment behind the 0, and the unrecognised term becomes a plain 0.
    EXPECT_EQ(Written(array), "AND,#N1,#I58,!#I59 ;doors\n0 ; a note\n0\nOR,#O2,0\n");

    FakeSignals io;
    io.inputs[58] = true;
    array.Execute(io);
    EXPECT_TRUE(array.GetNet(1));
    EXPECT_EQ(io.writes.count(1), 0u) << "inactive lines do nothing";
}

TEST(LogicArrayTest, ProgramConditionsReadTheNets)
{
    LogicArray array;
    array.ReadFromText("AND,#N3,!#I1");
    FakeSignals io;
    const ActiveBackEndSignals unbound(nullptr);
    // The callback holds the array by reference and asks it at each call, so later passes show up
    // without binding again. The array must outlive it.
    const ActiveBackEndSignals bound(nullptr, [&array](int n) { return array.GetNet(n); });
    EXPECT_FALSE(bound.GetNet(3));
    array.Execute(io);
    EXPECT_TRUE(bound.GetNet(3));
    EXPECT_FALSE(bound.GetNet(-1));
    EXPECT_FALSE(unbound.GetNet(3)) << "without the logic array nets read off";
}

// Passing the last result gives the next net and -1 marks the end. Starting from -1 skips net 0
// and gives net 1, although the program names only net 3.
TEST(LogicArrayTest, NetsAreListedFromOne)
{
    LogicArray array;
    array.ReadFromText("AND,#N3,#I1");
    EXPECT_EQ(array.NextNetNumber(-1), 1);
    EXPECT_EQ(array.NextNetNumber(2), 3);
    EXPECT_EQ(array.NextNetNumber(3), -1);
    array.SetNet(3, true);
    array.ReadFromText("OR,#N2,#I1");
    EXPECT_TRUE(array.GetNet(3)) << "nets keep their states across re-reads";
    EXPECT_FALSE(array.IsEmpty());
}

TEST(LogicArrayTest, TermsOutOfBoundsReadFalseAndWriteNothing)
{
    LogicArray array;
    array.ReadFromText("OR,#N1,#I1,#I2,#I3,#I4,#I5,#I6,#I7,#I8,#I9,#I10\n"
                       "OR,#N2,!#I2048,!#O-1,#N-4,#N99999999\n"
                       "AND,#O2048,!#I1\n"
                       "AND,#N-3,!#I1\n");
    EXPECT_EQ(array.Lines()[0].m_inputCount, LogicLine::kMaxInputs) << "extra terms are dropped";
    EXPECT_LE(array.NetCount(), LogicArray::kMaxNet + 1) << "no net beyond the bound";
    EXPECT_EQ(array.Lines()[1].m_inputs[2].m_kind, LogicTerm::Plain) << "a negative net is a plain 0";
    FakeSignals io;
    io.inputs[9] = true;
    array.Execute(io);
    EXPECT_FALSE(array.GetNet(1)) << "input 9 was the ninth term";
    EXPECT_FALSE(array.GetNet(2)) << "signals outside 0..2047 read false, also with !";
    EXPECT_TRUE(io.writes.empty()) << "an output outside the range is never written";
    EXPECT_FALSE(array.GetNet(-3));
}

TEST(LogicArrayTest, ReadsTheWholeFileUpToTheFirstEmptyLine)
{
    ParaFile f;
    f.AddLine("AND,#O1,#I1");
    f.AddLine("");
    f.AddLine("AND,#O2,#I2");
    LogicArray array;
    array.ReadFromFile(f);
    EXPECT_EQ(array.Lines().size(), 1u);

    // The lone CR ends the first line and the CR LF after it ends an empty one, which closes the
    // program before the second AND.
    array.ReadFromText("AND,#O1,#I1 ;doors\r\r\nAND,#O2,#I2\r\n");
    ASSERT_EQ(array.Lines().size(), 1u) << "a lone CR ends a line as in the parameter files";
    EXPECT_EQ(array.Lines()[0].m_comment, "doors");
}

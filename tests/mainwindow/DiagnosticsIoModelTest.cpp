/*
 * Checks the list of inputs and outputs on the diagnostics page and the captions of its alarm
 * lamps. Fill builds the rows from a mapping, and Refresh then compares the signal states with
 * what each row last showed and returns the differences. The model remembers these shown states,
 * so the order of Fill, MarkShown and Refresh calls affects what is reported. The static helpers
 * for the visible range, the pin check and the captions keep no state and are tested apart from
 * that.
 */
#include "mainwindow/DiagnosticsIoModel.h"

#include "interpreter/TextCatalog.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "io/PredefinedSignals.h"
#include "parameters/AxisMapping.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Side = DiagnosticsIoModel::Side;

class DiagnosticsIoModelTest : public ::testing::Test {
protected:
    // Nets always count as assigned: no module is needed for a mapping.
    void Input(int n, const std::string& name, bool assigned = true)
    {
        // A default IoPin stands for no pin: the signal is defined but not assigned. A failed
        // assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(m_map.AssignInput(n, assigned ? IoPin::NetPin(n) : IoPin(), false, name));
    }
    void Output(int n, const std::string& name, int net)
    {
        ASSERT_TRUE(m_map.AssignOutput(n, IoPin::NetPin(net), name));
    }
    // Keeps the order of the rows, so comparing the result also checks how the list is sorted.
    std::vector<int> Signals(Side side) const
    {
        std::vector<int> signals;
        for (const auto& row : m_model.Rows(side))
            signals.push_back(row.signal);
        return signals;
    }

    IoMapping m_map;
    AxisMapping m_axes;
    DiagnosticsIoModel m_model;
};

// Input 151 is defined without a pin and gets no row. Output 120 has two pins but still gets one
// row, because rows stand for signals and not for pins.
TEST_F(DiagnosticsIoModelTest, RowsListAssignedSignalsOnceWithNumberAndName)
{
    Input(150, "door");
    Input(151, "spare", false);
    Output(120, "lamp", 5);
    Output(120, "lamp", 6); // a second pin of the same output
    Output(130, "horn", 7);
    m_model.Fill(m_map, m_axes, {});

    EXPECT_EQ(Signals(Side::Inputs), std::vector<int>{150});
    EXPECT_EQ(m_model.Rows(Side::Inputs)[0].text, "#I150 door");
    EXPECT_EQ(Signals(Side::Outputs), (std::vector<int>{120, 130}));
    EXPECT_EQ(m_model.Rows(Side::Outputs)[0].text, "#O120 lamp");
}

// Hiding removes inputs 60 and 79 and outputs 60 and 74, while output 75 stays: the hidden numbers
// differ between the two sides. Input 57 has no pin and would normally be left out, so its row
// comes from the option alone.
TEST_F(DiagnosticsIoModelTest, HandSetSignalsHiddenOnRequestAndThcLimitListedOnPlasma)
{
    const struct {
        DiagnosticsIoModel::Options options;
        std::vector<int> inputs;
        std::vector<int> outputs;
    } cases[] = {
        {{false, false}, {60, 79, 150}, {60, 74, 75}},
        {{true, false}, {150}, {75}},
        {{false, true}, {57, 60, 79, 150}, {60, 74, 75}},
        {{true, true}, {57, 150}, {75}},
    };
    Input(57, "thc limit", false);
    Input(60, "hand 60");
    Input(79, "hand 79");
    Input(150, "door");
    Output(60, "o60", 1);
    Output(74, "o74", 2);
    Output(75, "o75", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide " << c.options.hideWheel << " thc " << c.options.listThcLimitInput);
        // Each Fill replaces the rows of the case before; otherwise the lists would grow from case
        // to case.
        m_model.Fill(m_map, m_axes, c.options);
        EXPECT_EQ(Signals(Side::Inputs), c.inputs);
        EXPECT_EQ(Signals(Side::Outputs), c.outputs);
    }
}

TEST_F(DiagnosticsIoModelTest, RefreshReportsOnlyChangedRowsInTheVisibleRange)
{
    // Ten inputs from 100 on, so the row is the signal number less 100: signal 103 is row 3.
    for (int n = 100; n < 110; ++n)
        Input(n, "in");
    m_model.Fill(m_map, m_axes, {});
    std::set<int> on{101, 103, 108};
    // Holds the set by reference, so the erase below is seen by the next Refresh.
    auto state = [&on](int signal) { return on.count(signal) != 0; };

    // Rows 0..4 visible: 108 is below the view.
    auto changes = m_model.Refresh(Side::Inputs, 0, 4, state);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].row, 1);
    EXPECT_EQ(changes[1].row, 3);
    EXPECT_TRUE(changes[1].on);

    EXPECT_TRUE(m_model.Refresh(Side::Inputs, 0, 4, state).empty()) << "unchanged rows are not rewritten";

    on.erase(101);
    changes = m_model.Refresh(Side::Inputs, 0, 4, state);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].row, 1);
    EXPECT_FALSE(changes[0].on);

    // Scrolled down past the end: clamped to the last row.
    changes = m_model.Refresh(Side::Inputs, 6, 40, state);
    // Signal 108 has been on from the start but was outside the earlier ranges, so its change was
    // still pending. Row 8 is reported only now that the range reaches it.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].row, 8);
    EXPECT_TRUE(m_model.Refresh(Side::Outputs, 0, 10, state).empty());
}

// MarkShown records that row 0 already displays on, so a Refresh that finds the signal on has
// nothing to report. Fill forgets this and counts the row as off, and the same state is reported
// again.
TEST_F(DiagnosticsIoModelTest, OperatorTickCountsAsShownAndRefillClearsTheMarks)
{
    Output(120, "lamp", 5);
    m_model.Fill(m_map, m_axes, {});
    m_model.MarkShown(Side::Outputs, 0, true);
    auto on = [](int) { return true; };
    EXPECT_TRUE(m_model.Refresh(Side::Outputs, 0, 0, on).empty());
    EXPECT_EQ(m_model.SignalAt(Side::Outputs, 0), 120);
    EXPECT_EQ(m_model.SignalAt(Side::Outputs, 1), -1);

    m_model.Fill(m_map, m_axes, {});
    EXPECT_EQ(m_model.Refresh(Side::Outputs, 0, 0, on).size(), 1u);
}

// Whole rows only: 110 / 20 gives 5, so from row 10 the last one is 10 + 5 - 1 = 14. The range is
// inclusive, and a last row of -1 makes a loop from 0 run zero times. A row height of 0 gives that
// same empty range, as it cannot be used as a divisor.
TEST(DiagnosticsIoVisibleRange, RowsThatFitTheClientHeight)
{
    const struct {
        int top, height, rowHeight, count, first, last;
    } cases[] = {
        {0, 100, 20, 30, 0, 4},    // five rows fit
        {10, 110, 20, 30, 10, 14}, // a partial row is not counted
        {25, 100, 20, 30, 25, 29}, // clamped to the last row
        {0, 100, 20, 0, 0, -1},    // empty list
        {0, 100, 0, 5, 0, -1},     // no row height yet
    };
    for (const auto& c : cases) {
        const auto [first, last] = DiagnosticsIoModel::VisibleRange(c.top, c.height, c.rowHeight, c.count);
        EXPECT_EQ(first, c.first) << c.top;
        EXPECT_EQ(last, c.last) << c.top;
    }
}

// A signal without a pin, a number that was not set up here and a null mapping all give false, so
// a caller need not check for them first.
TEST_F(DiagnosticsIoModelTest, InputHasPinOnlyWhenDefinedWithOne)
{
    Input(80, "load");
    Input(81, "spare", false);
    EXPECT_TRUE(DiagnosticsIoModel::InputHasPin(&m_map, 80));
    EXPECT_FALSE(DiagnosticsIoModel::InputHasPin(&m_map, 81));
    EXPECT_FALSE(DiagnosticsIoModel::InputHasPin(&m_map, 82));
    EXPECT_FALSE(DiagnosticsIoModel::InputHasPin(nullptr, 80));
}

// Alarm n belongs to input n + 1: alarm 1 takes its name from input 2. The fallback caption has to
// appear both without a mapping and with one that lacks the input.
TEST_F(DiagnosticsIoModelTest, AlarmCaptionsNameTheirInputsOrFallBack)
{
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(nullptr, m_axes, 1), "Alarm 1");
    m_map.ClearSignals(); // a fresh mapping defines the predefined signals
    ASSERT_EQ(m_map.GetInput(2), nullptr);
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 1), "Alarm 1");
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 2), "Alarm 2");
    Input(2, "Coolant low");
    Input(3, "Spindle fault", false); // defined without a pin still names the lamp
    const std::string first = DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 1);
    const std::string second = DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 2);
    EXPECT_EQ(first, m_map.GetInput(2)->GetName(m_axes));
    EXPECT_EQ(second, m_map.GetInput(3)->GetName(m_axes));
    // The comparisons above would also pass if GetName itself returned the fallback text; these
    // two rule that out.
    EXPECT_NE(first, "Alarm 1");
    EXPECT_NE(second, "Alarm 2");
}

// A mapping's default names of the alarm inputs are internal: the lamps show
// their captions in the operator's language (names of the operator's own:
// the test above).
TEST_F(DiagnosticsIoModelTest, DefaultAlarmNamesShowTheCaptionInTheOperatorsLanguage)
{
    // Translates just the two alarm captions, so a translated result can only come from a lookup
    // of exactly these English texts.
    struct German : TextCatalog {
        std::string Lookup(const std::string& english) const override
        {
            return english == "Alarm 1" ? "Alarmeingang 1" : english == "Alarm 2" ? "Alarmeingang 2" : "";
        }
    } german;
    // Named as the predefined signals are, so these inputs do not count as named by the operator.
    Input(2, PredefinedSignals::InputName(2));
    Input(3, PredefinedSignals::InputName(3));
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 1), "Alarm 1");
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 2), "Alarm 2");
    TextCatalog::SetActive(&german);
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 1), "Alarmeingang 1");
    EXPECT_EQ(DiagnosticsIoModel::AlarmCaption(&m_map, m_axes, 2), "Alarmeingang 2");
    // The active catalog is global and german is a local object. Without the reset, later tests
    // would look up texts through a dangling pointer.
    TextCatalog::SetActive(nullptr);
}

} // namespace

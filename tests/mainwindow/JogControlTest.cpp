/*
 * Starts and stops jogs through JogControl and checks what reaches the machine side. The host
 * double answers the questions about readiness, homing and rights, and its back end records the
 * requests and breaks that follow. JogControl and the fixture share one activity value: a test
 * sets it to play another running command and reads it to see whether a jog began. Speeds and
 * steps come from a JogSettings filled with a small table.
 */
#include "mainwindow/JogControl.h"

#include "NullJogView.h"
#include "TestRights.h"
#include "mainwindow/JogHost.h"
#include "mainwindow/JogListView.h"
#include "mainwindow/JogSettings.h"
#include "motion/BackEnd.h"
#include "motion/JogRequest.h"
#include "parameters/AxisParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records instead of moving. Single-axis and two-axis requests go to separate lists, so a test can
// tell which call was used.
class JogBackEnd : public BackEnd {
public:
    void Jog(const JogRequest& request) override { jogs.push_back(request); }
    void JogTwoAxes(const JogRequest& request) override { twoAxes.push_back(request); }
    void Break() override { ++breaks; }
    std::vector<JogRequest> jogs, twoAxes;
    int breaks = 0;
};

// Answers from plain fields that a test sets beforehand, and counts the calls it receives. The
// defaults let a jog through.
class RecordingJogHost : public JogHost {
public:
    bool CheckReady() override { return ready; }
    bool CheckHoming() override
    {
        ++homingQuestions;
        return homingAgreed;
    }
    void ResetHandSet() override { ++handSetResets; }
    void RestartTimer() override {}
    void MarkMoved() override { ++moved; }
    bool RoundPosition() const override { return round; }
    BackEnd* ActiveBackEnd() override { return &backEnd; }
    const ActionRights& Rights() const override { return access.rights; }
    TestRights access;

    JogBackEnd backEnd;
    bool ready = true, homingAgreed = true, round = false;
    int homingQuestions = 0, handSetResets = 0, moved = 0;
};

// Members are built in the order of declaration: the view before the settings that use it, and
// host, settings and activity before the JogControl that refers to them.
class JogControlTest : public ::testing::Test {
protected:
    JogControlTest()
    {
        auto p = std::make_shared<AxisParameters>(nullptr);
        p->JogSpeed[0] = 600;  // 10 per second
        p->JogSpeed[1] = 1200; // 20 per second
        p->JogStep[0] = 0.5;
        p->JogRapid = true;
        p->MaxFeed = 150;
        m_settings.SetParameters(p);
        // Index 1 is the first table entry, the step of 0.5; index 0 means continuous.
        m_settings.SelectJogStep(1);
    }

    NullJogView m_view;
    JogSettings m_settings{m_view};
    RecordingJogHost m_host;
    FrameActivity m_activity = FrameActivity::Idle;
    JogControl m_jog{m_host, m_settings, m_activity};
};

TEST_F(JogControlTest, HomingIsAskedOnlyAboveTheSlowLimitOrAtRapid)
{
    struct Case {
        int speedIndex;
        int questions;
    };
    // With two speeds configured, index 2 is one past the table and stands for rapid.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}}; // 10/s, 20/s, rapid
    for (const Case& c : cases) {
        m_host.homingQuestions = 0;
        m_jog.Start(0, true, c.speedIndex);
        EXPECT_EQ(m_host.homingQuestions, c.questions) << "speed index " << c.speedIndex;
        m_jog.Stop();
    }
    m_host.homingAgreed = false;
    m_jog.Start(0, true, 1);
    EXPECT_EQ(m_activity, FrameActivity::Idle) << "refused homing ends the request";
    // Three jogs from the loop; the refused fourth sent nothing.
    EXPECT_EQ(m_host.backEnd.jogs.size(), 3u);
    const JogRequest& first = m_host.backEnd.jogs.front();
    EXPECT_DOUBLE_EQ(first.feed, 10);
    EXPECT_DOUBLE_EQ(first.step, 0.5);
    // Rapid goes out as a feed of 0, so 0 must not be read as standing still.
    EXPECT_DOUBLE_EQ(m_host.backEnd.jogs.back().feed, 0) << "rapid";
}

TEST_F(JogControlTest, OneStartOneStopAndNothingWhileBusy)
{
    // The host's rounding answer has to arrive as snap in the request.
    m_host.round = true;
    m_jog.Start(2, false, -1);
    EXPECT_EQ(m_activity, FrameActivity::Jog);
    EXPECT_EQ(m_host.moved, 1);
    ASSERT_EQ(m_host.backEnd.jogs.size(), 1u);
    EXPECT_TRUE(m_host.backEnd.jogs[0].snap);
    EXPECT_FALSE(m_host.backEnd.jogs[0].positive);
    m_jog.Start(2, false, -1); // a repeated press while jogging
    EXPECT_EQ(m_host.backEnd.jogs.size(), 1u);
    m_jog.Stop();
    // The second Stop finds no jog running and sends no further break.
    m_jog.Stop();
    EXPECT_EQ(m_host.backEnd.breaks, 1);

    // While another activity runs, neither Start nor Stop may reach the back end, so both counts
    // stay at 1.
    m_activity = FrameActivity::Mdi;
    m_jog.Start(0, true, -1);
    m_jog.Stop();
    EXPECT_EQ(m_host.backEnd.jogs.size(), 1u);
    EXPECT_EQ(m_host.backEnd.breaks, 1) << "a jog stop leaves an MDI command alone";

    m_activity = FrameActivity::Idle;
    // A host that is not ready ends the request before the activity changes.
    m_host.ready = false;
    m_jog.Start(0, true, -1);
    EXPECT_EQ(m_activity, FrameActivity::Idle);
}

// Each axis asks its own jog right before anything else; a two-axis jog
// needs both. A refusal is told and asks no homing question.
TEST_F(JogControlTest, EveryAxisOfAJogNeedsItsJogRight)
{
    // The jog rights of the axes lie 100 apart. The cases 0/1 and 1/0 show that the denied axis
    // blocks the jog in either place.
    m_host.access.denied = {ActionRights::JogX + 100}; // Y
    struct Case {
        int axis, axis2;
        bool jogs;
    };
    const Case cases[] = {{0, -1, true}, {1, -1, false}, {0, 1, false}, {1, 0, false}, {2, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << "/" << c.axis2);
        // Both lists are added up because a two-axis jog lands in the other one.
        const size_t before = m_host.backEnd.jogs.size() + m_host.backEnd.twoAxes.size();
        const size_t told = m_host.access.told.size();
        m_jog.Start(c.axis, true, 1, c.axis2);
        EXPECT_EQ(m_host.backEnd.jogs.size() + m_host.backEnd.twoAxes.size(), before + (c.jogs ? 1 : 0));
        EXPECT_EQ(m_activity, c.jogs ? FrameActivity::Jog : FrameActivity::Idle);
        EXPECT_EQ(m_host.access.told.size(), told + (c.jogs ? 0 : 1));
        m_jog.Stop();
    }
    // Speed index 1 is 20 per second and would ask for any jog that gets that far. Of the five
    // cases, 0 alone and 2 with 0 ran, which gives 2.
    EXPECT_EQ(m_host.homingQuestions, 2) << "asked only for the jogs that ran";
}

TEST_F(JogControlTest, ScreenDirectionsTurnWithTheOrientation)
{
    struct Case {
        int direction, orient;
        int axis;
        bool positive;
        int axis2;
        bool positive2;
    };
    // Directions count in eighths of a turn from X plus towards Y plus, and each orientation step
    // takes two off, modulo 8. Direction 3 at orientation 3 gives 3 - 6 = -3, thus 5: X minus with
    // Y minus, the same as the last case.
    const Case cases[] = {
        {0, 0, 0, true, -1, true},  {1, 0, 0, true, 1, true},   {1, 1, 0, true, 1, false},
        {2, 1, 0, true, -1, true},  {0, 1, 1, false, -1, true}, {4, 2, 0, true, -1, true},
        {3, 3, 0, false, 1, false}, {6, 0, 1, false, -1, true}, {5, 0, 0, false, 1, false},
    };
    for (const Case& c : cases) {
        const JogControl::XyJog j = JogControl::XyDirection(c.direction, c.orient);
        EXPECT_EQ(j.axis, c.axis) << c.direction << "/" << c.orient;
        EXPECT_EQ(j.positive, c.positive) << c.direction << "/" << c.orient;
        EXPECT_EQ(j.axis2, c.axis2) << c.direction << "/" << c.orient;
        // Without a second axis its sign has no meaning, so the table's value there is not
        // compared.
        if (c.axis2 >= 0) {
            EXPECT_EQ(j.positive2, c.positive2) << c.direction << "/" << c.orient;
        }
    }
}

TEST_F(JogControlTest, MouseJogStopsOnceWhenTheButtonIsLeftAndReleased)
{
    m_settings.SelectJogStep(0); // continuous
    ASSERT_EQ(m_settings.JogStep(), 0.0);
    m_jog.PressXyButton(1, 1); // X plus, Y minus
    ASSERT_EQ(m_host.backEnd.twoAxes.size(), 1u);
    EXPECT_EQ(m_host.backEnd.twoAxes[0].axis2, 1);
    EXPECT_FALSE(m_host.backEnd.twoAxes[0].positive2);
    EXPECT_TRUE(m_jog.IsMouseJogActive());
    // Leaving the button and letting go of it both arrive as a release. The first one breaks the
    // jog and clears the mouse state, so the second does nothing.
    m_jog.ReleaseButton(); // pointer left the button
    m_jog.ReleaseButton(); // released outside afterwards
    EXPECT_EQ(m_host.backEnd.breaks, 1);
    EXPECT_FALSE(m_jog.IsMouseJogActive());

    m_activity = FrameActivity::Jog; // a direct move runs: a release of no mouse jog leaves it
    m_jog.ReleaseButton();
    EXPECT_EQ(m_host.backEnd.breaks, 1);
}

// A step from a button runs whole: releasing or leaving the button does not break it.
TEST_F(JogControlTest, AMouseStepJogIsNotBrokenOffByTheRelease)
{
    ASSERT_DOUBLE_EQ(m_settings.JogStep(), 0.5);
    m_jog.PressAxisButton(2, true);
    ASSERT_EQ(m_host.backEnd.jogs.size(), 1u);
    EXPECT_DOUBLE_EQ(m_host.backEnd.jogs[0].step, 0.5);
    // The release ends the mouse jog and returns the activity to idle, but sends no break.
    m_jog.ReleaseButton();
    EXPECT_EQ(m_host.backEnd.breaks, 0);
    EXPECT_EQ(m_activity, FrameActivity::Idle);
    EXPECT_FALSE(m_jog.IsMouseJogActive());
}

} // namespace

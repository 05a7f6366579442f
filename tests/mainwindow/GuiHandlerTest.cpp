#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Kind = GUI_Handler::ControlKind;
using DKind = GuiWidgets::DisplayKind;
using Picture = GuiWidgets::Picture;

// Window ids as small numbers; lamps in the 900s.
enum Id : int {
    Start = 1,
    Rewind = 7,
    SpindleCw = 2,
    SpindleCwJog = 12,
    Mist = 6,
    Flood = 3,
    ResetFeed = 9,
    ResetSpindle = 8,
    ThcSetAs100 = 15,
    Maintenance = 22,
    Fn1 = 16,
    Fn2 = 17,
    Fn3 = 18,
    Fn1Jog = 19,
    Fn2Jog = 20,
    Fn3Jog = 21,
    G49Program = 30,
    G49Jog = 31,
    G49Diag = 32,
    G49Custom = 33,
    LampCw = 902,
    LampCwJog = 912,
    FeedSlider = 202,
    SpindleSlider = 201,
    SpindleText = 203,
    StatusProgram = 302,
    StatusJog = 309,
    SoftLimits = 310,
    Alarm1Lamp = 401,
    Alarm1Label = 406,
};

class GuiHandlerTest : public ::testing::Test {
protected:
    GuiHandlerTest()
    {
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyStart, Start);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyRewind, Rewind);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeySpindleCw, SpindleCw, LampCw);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeySpindleCw, SpindleCwJog, LampCwJog);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyMist, Mist);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyFlood, Flood);
        for (int id : {G49Program, G49Jog, G49Diag, G49Custom})
            m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyToolLength, id);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFeedReset, ResetFeed);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeySpindleReset, ResetSpindle);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyThcReset, ThcSetAs100);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyMaintenance, Maintenance);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction1, Fn1);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction2, Fn2);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction3, Fn3);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction1, Fn1Jog);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction2, Fn2Jog);
        m_handler.AddControl(Kind::Plain, GUI_Handler::KeyFunction3, Fn3Jog);

        AddDisplay(DKind::Slider, GUI_Handler::KeyFeedOverride, FeedSlider);
        AddDisplay(DKind::Slider, GUI_Handler::KeySpindleOverride, SpindleSlider);
        AddDisplay(DKind::Text, GUI_Handler::KeySpindleOverride, SpindleText);
        AddDisplay(DKind::Picture, GUI_Handler::KeyStatusPicture, StatusProgram);
        AddDisplay(DKind::Picture, GUI_Handler::KeyStatusPicture, StatusJog);
        AddDisplay(DKind::Picture, GUI_Handler::KeySoftLimits, SoftLimits);
        AddDisplay(DKind::Lamp, GUI_Handler::KeyAlarm1, Alarm1Lamp);
        AddDisplay(DKind::Label, GUI_Handler::KeyAlarm1, Alarm1Label);
    }

    void AddDisplay(DKind kind, int key, int id)
    {
        m_widgets.Add(id, kind);
        ASSERT_TRUE(m_handler.AddDisplay(kind, key, id));
    }

    RecordingWidgets m_widgets;
    std::set<int> m_granted;
    std::vector<int> m_checked;
    int m_status = 0;
    GUI_Handler m_handler{m_widgets,
                          [this](int right) {
                              m_checked.push_back(right);
                              return m_granted.count(right) > 0;
                          },
                          [this] { return m_status; }};
};

TEST_F(GuiHandlerTest, EnablingIsGatedSilentlyByTheKeysRightAndDisablingNeverChecks)
{
    struct Case {
        int key;
        bool enable;
        bool granted;
        int checkedRight; // 0: no check expected
        std::vector<int> ids;
        bool expected;
    } cases[] = {
        {GUI_Handler::KeySpindleCw, true, false, 11060100, {SpindleCw, SpindleCwJog}, false},
        {GUI_Handler::KeySpindleCw, true, true, 11060100, {SpindleCw, SpindleCwJog}, true},
        {GUI_Handler::KeySpindleCw, false, true, 0, {SpindleCw, SpindleCwJog}, false},
        {GUI_Handler::KeyMist, true, false, 11060400, {Mist}, false},
        {GUI_Handler::KeyFlood, true, true, 11060300, {Flood}, true},
        {GUI_Handler::KeyRewind, true, false, 0, {Rewind}, true},
        {GUI_Handler::KeyFeedReset, true, false, 11050100, {ResetFeed}, false},
    };
    for (const Case& c : cases) {
        m_granted.clear();
        m_checked.clear();
        if (c.granted)
            m_granted.insert(c.checkedRight);
        m_handler.EnableControls(c.key, !c.enable); // start from the other state
        m_checked.clear();

        m_handler.EnableControls(c.key, c.enable);

        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_checked, c.checkedRight ? std::vector<int>{c.checkedRight} : std::vector<int>{});
        for (int id : c.ids)
            EXPECT_EQ(m_widgets[id].enabled, c.expected) << id;
        EXPECT_EQ(m_handler.IsControlEnabled(c.key), c.expected);
    }
}

TEST_F(GuiHandlerTest, StartButtonUnderAFaultIsLabelledButStaysDisabled)
{
    m_granted = {11030000};
    m_status = 1;
    m_handler.SetStartButtonMode(GUI_Handler::StartModeStart, true);
    EXPECT_EQ(m_widgets[Start].label, "Start");
    EXPECT_FALSE(m_widgets[Start].enabled);
    EXPECT_EQ(m_handler.GetStartButtonMode(), GUI_Handler::StartModeStart);

    m_status = 0;
    m_handler.SetStartButtonMode(GUI_Handler::StartModeResume, true);
    EXPECT_EQ(m_widgets[Start].label, "Resume");
    EXPECT_TRUE(m_widgets[Start].enabled);
}

// Starting or resuming needs the user's right; as "Stop" the toggle is open
// to everyone.
TEST_F(GuiHandlerTest, StartButtonStartsOnlyForAUserWithTheRight)
{
    struct Case {
        int mode;
        bool granted, enabled;
    };
    const Case cases[] = {
        {GUI_Handler::StartModeStart, false, false},   {GUI_Handler::StartModeResume, false, false},
        {GUI_Handler::StartModeRunFrom, false, false}, {GUI_Handler::StartModeStop, false, true},
        {GUI_Handler::StartModeStart, true, true},     {GUI_Handler::StartModeResume, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " granted " << c.granted);
        m_granted = c.granted ? std::set<int>{11030000} : std::set<int>{};
        m_handler.SetStartButtonMode(c.mode, true);
        EXPECT_EQ(m_widgets[Start].enabled, c.enabled);
        EXPECT_EQ(m_widgets[Start].label, GUI_Handler::StartButtonLabel(c.mode));
    }
}

TEST(GuiHandlerStartButton, APlainStartControlIsOnlyDisabled)
{
    RecordingWidgets widgets;
    GUI_Handler handler(widgets, nullptr, nullptr);
    handler.SetStartButtonMode(GUI_Handler::StartModeStop, true); // nothing registered: no-op
    EXPECT_EQ(handler.GetStartButtonMode(), GUI_Handler::StartModeNone);
    handler.AddControl(Kind::Plain, GUI_Handler::KeyStart, Start);
    widgets[Start].label = "Go";
    handler.SetStartButtonMode(GUI_Handler::StartModeStop, true);
    EXPECT_EQ(widgets[Start].label, "Go");
    EXPECT_FALSE(widgets[Start].enabled);
    EXPECT_EQ(handler.GetStartButtonMode(), GUI_Handler::StartModeStop);
}

TEST_F(GuiHandlerTest, FeedHoldTurnsRedOnlyOnMovesIntoAndOutOfZero)
{
    struct Step {
        double value;
        int slider;
        int colourChanges;
        bool red;
    } steps[] = {
        {40, 40, 1, false}, // registered at 0: leaving 0 restores the colour
        {60, 60, 1, false}, {0, 0, 2, true}, {0, 0, 2, true}, {35.9, 35, 3, false}, {100, 100, 3, false},
    };
    // The slider stood at 0 when it was registered.
    RecordingWidgets widgets;
    widgets.Add(FeedSlider, DKind::Slider);
    GUI_Handler handler(widgets, nullptr, nullptr);
    ASSERT_TRUE(handler.AddDisplay(DKind::Slider, GUI_Handler::KeyFeedOverride, FeedSlider));
    for (const Step& s : steps) {
        handler.SetDisplayValue(GUI_Handler::KeyFeedOverride, s.value);
        EXPECT_EQ(widgets[FeedSlider].slider, s.slider) << s.value;
        EXPECT_EQ(widgets.colourChanges, s.colourChanges) << s.value;
        EXPECT_EQ(widgets[FeedSlider].red, s.red) << s.value;
    }
}

TEST_F(GuiHandlerTest, ToolLengthKeyRelabelsAndPressesAllFourToggles)
{
    m_handler.SetControlState(GUI_Handler::KeyToolLength, true);
    for (int id : {G49Program, G49Jog, G49Diag, G49Custom}) {
        EXPECT_EQ(m_widgets[id].label, "G43") << id;
        EXPECT_TRUE(m_widgets[id].pressed) << id;
    }
    EXPECT_FALSE(m_handler.ToggleControl(GUI_Handler::KeyToolLength));
    for (int id : {G49Program, G49Jog, G49Diag, G49Custom}) {
        EXPECT_EQ(m_widgets[id].label, "G49") << id;
        EXPECT_FALSE(m_widgets[id].pressed) << id;
    }
    m_handler.SetControlState(GUI_Handler::KeySpindleCw, true);
    EXPECT_TRUE(m_widgets[LampCw].lamp);
    EXPECT_TRUE(m_widgets[LampCwJog].lamp);
    EXPECT_EQ(m_widgets[SpindleCw].label, "") << "only the tool-length toggles are relabelled";
    EXPECT_TRUE(m_handler.GetControlState(GUI_Handler::KeySpindleCw));
}

TEST_F(GuiHandlerTest, StatusCodesPickPictureAndToolTip)
{
    struct Case {
        int status;
        Picture picture;
        bool hasTip;
    } cases[] = {
        {-1, Picture::Demo, true},        {0, Picture::Ready, false},      {1, Picture::EmergencyStop, true},
        {2, Picture::Disconnected, true}, {3, Picture::Alarm, true},       {4, Picture::SafetyCircuit, true},
        {5, Picture::Door, true},         {6, Picture::Maintenance, true}, {7, Picture::Handwheel, true},
        {8, Picture::Ready, false},       {99, Picture::Ready, false},
    };
    for (const Case& c : cases) {
        m_widgets[StatusProgram].toolTip = "stale";
        m_handler.ShowMachineStatus(c.status);
        for (int id : {StatusProgram, StatusJog}) {
            EXPECT_EQ(m_widgets[id].picture, c.picture) << c.status;
            EXPECT_EQ(!m_widgets[id].toolTip.empty(), c.hasTip) << c.status;
        }
    }
    m_handler.ShowMachineStatus(7, true);
    std::string usb = m_widgets[StatusProgram].toolTip;
    m_handler.ShowMachineStatus(7, false);
    EXPECT_NE(usb, m_widgets[StatusProgram].toolTip);
    EXPECT_NE(usb.find("rotary"), std::string::npos);
}

TEST_F(GuiHandlerTest, DisplayValuesAndTexts)
{
    m_handler.SetDisplayValue(GUI_Handler::KeySpindleOverride, 87.6);
    EXPECT_EQ(m_widgets[SpindleSlider].slider, 87);
    EXPECT_EQ(m_widgets[SpindleText].text, "87.600");

    m_handler.SetDisplayValue(GUI_Handler::KeySoftLimits, 0);
    EXPECT_EQ(m_widgets[SoftLimits].picture, Picture::Attention);
    m_handler.SetDisplayValue(GUI_Handler::KeySoftLimits, 1);
    EXPECT_EQ(m_widgets[SoftLimits].picture, Picture::Empty);
    const int pictureWrites = m_widgets.writes;
    m_handler.SetDisplayValue(GUI_Handler::KeySoftLimits, 1);
    EXPECT_EQ(m_widgets.writes, pictureWrites) << "an unchanged picture is not written: it lays its group out again";

    m_handler.SetDisplayValue(GUI_Handler::KeyAlarm1, 1);
    EXPECT_TRUE(m_widgets[Alarm1Lamp].lamp);
    int writes = m_widgets.writes;
    m_handler.SetDisplayValue(GUI_Handler::KeyAlarm1, 1);
    EXPECT_EQ(m_widgets.writes, writes) << "an unchanged lamp is not written";

    m_handler.SetDisplayText(GUI_Handler::KeyAlarm1, "Door alarm");
    EXPECT_EQ(m_widgets[Alarm1Label].text, "Door alarm");
    m_handler.ShowDisplays(GUI_Handler::KeyAlarm1, false);
    EXPECT_FALSE(m_widgets[Alarm1Lamp].shown);
    EXPECT_TRUE(m_widgets[Alarm1Label].shown) << "labels are not hidden with their lamps";
}

TEST_F(GuiHandlerTest, ShowingFunctionButtonsKeepsTheirLabelsUnlessOneIsGiven)
{
    m_widgets[Fn1].label = "Vacuum";
    m_handler.ShowControls(GUI_Handler::KeyFunction1, true, "");
    EXPECT_EQ(m_widgets[Fn1].label, "Vacuum");
    m_handler.ShowControls(GUI_Handler::KeyFunction1, false, "Clamp");
    EXPECT_EQ(m_widgets[Fn1].label, "Clamp");
    EXPECT_EQ(m_widgets[Fn1Jog].label, "Clamp");
    EXPECT_FALSE(m_widgets[Fn1Jog].shown);
    m_handler.ShowControls(GUI_Handler::KeySpindleCw, false, "ignored");
    EXPECT_FALSE(m_widgets[LampCwJog].shown);
    EXPECT_EQ(m_widgets[SpindleCw].label, "") << "two-state controls keep their label";
}

TEST_F(GuiHandlerTest, RegistrationAndLookups)
{
    EXPECT_FALSE(m_handler.AddDisplay(DKind::Slider, GUI_Handler::KeyThcOverride, StatusProgram))
        << "a picture is no slider";
    EXPECT_FALSE(m_handler.AddDisplay(DKind::Text, GUI_Handler::KeyTool, 4711));
    EXPECT_EQ(m_handler.GetKeyOfEvent(Fn2Jog), GUI_Handler::KeyFunction2);
    EXPECT_EQ(m_handler.GetKeyOfEvent(FeedSlider), GUI_Handler::KeyFeedOverride);
    EXPECT_EQ(m_handler.GetControlKeyOfEvent(FeedSlider), 0);
    EXPECT_EQ(m_handler.GetKeyOfEvent(4711), 0);
    EXPECT_EQ(m_handler.GetEventIdOfKey(GUI_Handler::KeyFunction3), Fn3);
    EXPECT_FALSE(m_handler.GetControlState(GUI_Handler::KeySingleStep));
    EXPECT_FALSE(m_handler.IsControlEnabled(GUI_Handler::KeySingleStep));
    int writes = m_widgets.writes;
    m_handler.SetControlState(GUI_Handler::KeySingleStep, true);
    m_handler.EnableControls(GUI_Handler::KeySingleStep, true);
    EXPECT_EQ(m_widgets.writes, writes);

    m_handler.SetSpecialGuiMode(2);
    EXPECT_EQ(m_handler.GetSpecialGuiMode(1), 1);
    EXPECT_EQ(m_handler.GetSpecialGuiMode(2), 1);
    EXPECT_EQ(m_handler.GetSpecialGuiMode(4), 2);
}

} // namespace

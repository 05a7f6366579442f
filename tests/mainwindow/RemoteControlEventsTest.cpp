/*
 * Drives the remote-control event handler and the hand-wheel mode switch without a window. A
 * recording host turns the handler's calls into text lines, so one comparison checks which calls
 * were made, their values and their order. Events are built with every payload field filled, and
 * the flags select what should take effect. Further tests cover the attached device's type,
 * missing jog rights and events that arrive while an earlier one is still being handled. The mode
 * switch is tested on its own, with lambdas for the homing question and the mark callback.
 */
#include "mainwindow/RemoteControlEvents.h"
#include "FakeUsbDevice.h"
#include "TestRights.h"
#include "handwheel/RCEvent.h"
#include "mainwindow/FrameActivity.h"
#include "mainwindow/HandwheelModeSwitch.h"
#include "mainwindow/RemoteControlHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Formats up to three numbers; the format may contain only %g conversions, since the arguments are
// passed as double. Integers convert on the way in, so axis 1 prints as "1". Arguments the format
// does not use are ignored, and text beyond 95 characters would be cut.
std::string EventText(const char* format, double a, double b = 0, double c = 0)
{
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

// Records every call as a line. Jog settings: level 0 gives step 0.1 and
// speed 10 plus the channel, level 1 step 1 and speed 100 plus the channel.
class RecordingHost final : public RemoteControlHost {
public:
    bool busy = false;
    // Bit n stands for channel n: channel 2 gives 0b000111 >> 2 & 1 = 1, while channel 4 gives 0
    // and counts as not in use.
    int usedChannels = 0b000111; // X, Y, Z
    // Runs inside HandwheelMode after its line is recorded, so whatever it triggers appears behind
    // "mode on" or "mode off" in calls.
    std::function<void(bool)> onMode;
    Calls calls;

    bool IsBackEndBusy() const override { return busy; }
    void StartHandwheelJog(bool on, int axis, double step, double speed) override
    {
        calls.push_back(on ? EventText("jog on %g step %g speed %g", axis, step, speed) : "jog off");
    }
    bool HandwheelMode(bool on) override
    {
        calls.push_back(on ? "mode on" : "mode off");
        if (onMode)
            onMode(on);
        return true;
    }
    // For a level other than 0 or 1 the references stay untouched, so the caller keeps the values
    // it passed in. Adding the channel to the speed shows that the right channel was asked:
    // channel 2 at level 1 gives 102.
    bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) override
    {
        calls.push_back(EventText("settings %g level %g", channel, level));
        if (level != 0 && level != 1)
            return false;
        step = level == 0 ? 0.1 : 1.0;
        speed = (level == 0 ? 10.0 : 100.0) + channel;
        return true;
    }
    bool IsChannelUsed(int channel) const override { return (usedChannels >> channel & 1) != 0; }
    void SetJogSpeed(double speed) override { calls.push_back(EventText("speed %g", speed)); }
    void SetJogStep(double step) override { calls.push_back(EventText("step %g", step)); }
    void DispatchRemoteKey(int key, bool pressed) override
    {
        calls.push_back(EventText("key %g ", key) + (pressed ? "down" : "up"));
    }
    void SetFeedOverride(double percent) override { calls.push_back(EventText("feed %g", percent)); }
    void SetSpindleOverride(double percent) override { calls.push_back(EventText("spindle %g", percent)); }
    const ActionRights& Rights() const override { return access.rights; }
    TestRights access;
};

// Fills each payload with a distinct value whatever the flags say, so an unflagged field that was
// acted on would show up as an extra line. The default axis -1 is the off position.
RCEvent Event(int flags, int axis = -1, int stepMode = 0)
{
    RCEvent e;
    e.flags = flags;
    e.axis = axis;
    e.stepMode = stepMode;
    e.keyCode = 7;
    e.keyDown = true;
    e.feedOverride = 80;
    e.spindleOverride = 150;
    e.jogSpeed = 33;
    e.jogStep = 0.5;
    return e;
}

constexpr int kJog = RCEvent::FlagJog;

} // namespace

TEST(RemoteControlEventsTest, ChangeMaskIdleAndBusy)
{
    struct Case {
        const char* name;
        RCEvent event;
        bool busy;
        Calls expected;
    };
    // Carries all flags and a usable axis, so only its id can be the reason that nothing is
    // recorded.
    RCEvent status = Event(0xFF, 1);
    status.id = RCEvent::Status;
    // The expected lines also fix the order: mode and jog first, then speed, step, key, feed and
    // spindle. When a jog event carries step and speed bits too, the level's settings replace the
    // event's own values: axis 2 at level 1 expects speed 102 and step 1, not 33 and 0.5. Busy
    // suppresses jog, speed and step, but keys and overrides still pass.
    const Case cases[] = {
        {"status events are dropped", status, false, {}},
        {"key", Event(RCEvent::FlagKey), false, {"key 7 down"}},
        {"second key bit", Event(RCEvent::FlagKeyAlt), true, {"key 7 down"}},
        {"feed override while busy", Event(RCEvent::FlagFeedOverride), true, {"feed 80"}},
        {"spindle override", Event(RCEvent::FlagSpindleOverride), false, {"spindle 150"}},
        {"jog speed", Event(RCEvent::FlagJogSpeed), false, {"speed 33"}},
        {"jog speed ignored while busy", Event(RCEvent::FlagJogSpeed), true, {}},
        {"jog step", Event(RCEvent::FlagJogStep), false, {"step 0.5"}},
        {"jog step ignored while busy", Event(RCEvent::FlagJogStep), true, {}},
        {"jog off", Event(kJog, -1), false, {"mode off", "jog off"}},
        {"jog on level 0", Event(kJog, 1, 0), false, {"mode on", "settings 1 level 0", "jog on 1 step 0.1 speed 11"}},
        {"jog on level 1 with step and speed bits",
         Event(kJog | RCEvent::FlagJogStep | RCEvent::FlagJogSpeed, 2, 1),
         false,
         {"mode on", "settings 2 level 1", "jog on 2 step 1 speed 102", "speed 102", "step 1"}},
        {"a level outside 0..1 keeps the event's values",
         Event(kJog, 0, 4),
         false,
         {"mode on", "settings 0 level 4", "jog on 0 step 0.5 speed 33"}},
        {"an axis not in use enters the mode but starts no jog",
         Event(kJog, 4, 0),
         false,
         {"mode on", "settings 4 level 0"}},
        {"jog ignored while busy, override still set",
         Event(kJog | RCEvent::FlagFeedOverride, 1, 0),
         true,
         {"feed 80"}},
        {"everything at once",
         Event(0xFF & ~RCEvent::FlagWheelDelta, -1),
         false,
         {"mode off", "jog off", "speed 33", "step 0.5", "key 7 down", "feed 80", "spindle 150"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and handler for each case keep calls and remembered state from leaking into
        // the next one.
        RecordingHost host;
        host.busy = c.busy;
        RemoteControlEvents events(host);
        events.Handle(c.event, nullptr);
        EXPECT_EQ(c.expected, host.calls);
    }
}

// The device type matters when the step mode is -1. A hand-wheel then skips the settings query and
// is told no step, whereas a remote control asks with level -1, gets refused, and is told the
// event's own 0.5. With level 0 the hand-wheel is told 0.1, the step the host supplied.
TEST(RemoteControlEventsTest, DeviceStepModeAndType)
{
    struct Case {
        const char* name;
        int type;
        int stepMode;
        Calls expected;
        std::vector<double> deviceSteps;
    };
    const Case cases[] = {
        {"hand-wheel without selector uses the event's step and speed",
         USB_HandWheel::HW_HANDWHEEL,
         -1,
         {"mode on", "jog on 1 step 0.5 speed 33"},
         {}},
        {"hand-wheel with selector level 0 uses the window's settings",
         USB_HandWheel::HW_HANDWHEEL,
         0,
         {"mode on", "settings 1 level 0", "jog on 1 step 0.1 speed 11"},
         {0.1}},
        {"remote control without selector still asks and is told the step",
         USB_HandWheel::HW_REMOTE_CONTROL,
         -1,
         {"mode on", "settings 1 level -1", "jog on 1 step 0.5 speed 33"},
         {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        RemoteControlEvents events(host);
        FakeUsbDevice device(c.type);
        events.Handle(Event(kJog, 1, c.stepMode), &device);
        EXPECT_EQ(c.expected, host.calls);
        EXPECT_EQ(c.deviceSteps, device.steps);
    }
}

// A selected axis the user may not jog counts as the off position; the
// refusal is told once per selection, not for every report of the device.
TEST(RemoteControlEventsTest, AnAxisWithoutItsJogRightDoesNotJog)
{
    RecordingHost host;
    // This is the right for axis 1; axis 0 stays allowed and is used below as the selection in
    // between.
    host.access.denied = {ActionRights::JogX + 100};
    RemoteControlEvents events(host);
    events.Handle(Event(kJog, 1, 0), nullptr);
    events.Handle(Event(kJog, 1, 0), nullptr);
    EXPECT_EQ((Calls{"mode off", "jog off", "mode off", "jog off"}), host.calls);
    EXPECT_EQ(host.access.told.size(), 1u);

    // Only the call lines are cleared. The list of refusals keeps its first entry, so the count of
    // 2 below is the total over both halves of the test.
    host.calls.clear();
    events.Handle(Event(kJog, 0, 0), nullptr);
    events.Handle(Event(kJog, 1, 0), nullptr);
    EXPECT_EQ((Calls{"mode on", "settings 0 level 0", "jog on 0 step 0.1 speed 10", "mode off", "jog off"}),
              host.calls);
    EXPECT_EQ(host.access.told.size(), 2u) << "a new selection of the axis is told again";
}

// The host's mode callback calls Handle again before the outer call has returned. The nested event
// with the jog bit must lose its key and feed parts as well, while the nested spindle event
// without that bit goes through. So "spindle 150" lands between "mode on" and the outer event's
// settings query.
TEST(RemoteControlEventsTest, ASecondJogEventDuringTheHomingQuestionIsDroppedWhole)
{
    RecordingHost host;
    RemoteControlEvents events(host);
    int nested = 0;
    // The homing question's loop delivers the next events meanwhile.
    host.onMode = [&](bool) {
        // Limits the nesting to the first mode call. It stops endless recursion should a nested
        // jog get through, and keeps the later "mode off" from sending the extra events again.
        if (nested++ > 0)
            return;
        events.Handle(Event(kJog | RCEvent::FlagKey | RCEvent::FlagFeedOverride, 2, 0), nullptr);
        events.Handle(Event(RCEvent::FlagSpindleOverride), nullptr);
    };
    events.Handle(Event(kJog, 1, 0), nullptr);
    EXPECT_EQ((Calls{"mode on", "spindle 150", "settings 1 level 0", "jog on 1 step 0.1 speed 11"}), host.calls);

    // Once handled, the flag is clear again.
    host.calls.clear();
    events.Handle(Event(kJog, -1), nullptr);
    EXPECT_EQ((Calls{"mode off", "jog off"}), host.calls);
}

// The switch works on the caller's activity variable by reference, so each row checks both the
// return value and what is left in that variable. Leaving is accepted only from Handwheel, and the
// mark callback is expected only on a successful entry.
TEST(HandwheelModeSwitchTest, EntersFromIdleAfterTheHomingQuestionAndLeavesToIdle)
{
    struct Case {
        const char* name;
        FrameActivity before;
        bool on;
        bool homingOk;
        bool otherActivityMeanwhile;
        bool changed;
        FrameActivity after;
        int marks;
    };
    const Case cases[] = {
        {"on from idle", FrameActivity::Idle, true, true, false, true, FrameActivity::Handwheel, 1},
        {"homing refused", FrameActivity::Idle, true, false, false, false, FrameActivity::Idle, 0},
        {"another activity began during the question", FrameActivity::Idle, true, true, true, false, FrameActivity::Mdi,
         0},
        {"on while jogging", FrameActivity::Jog, true, true, false, false, FrameActivity::Jog, 0},
        {"on while on", FrameActivity::Handwheel, true, true, false, false, FrameActivity::Handwheel, 0},
        {"off from hand-wheel", FrameActivity::Handwheel, false, true, false, true, FrameActivity::Idle, 0},
        {"off from idle", FrameActivity::Idle, false, true, false, false, FrameActivity::Idle, 0},
        {"off leaves a jog alone", FrameActivity::Jog, false, true, false, false, FrameActivity::Jog, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameActivity activity = c.before;
        int asked = 0;
        int marks = 0;
        HandwheelModeSwitch mode(
            activity,
            [&] {
                // Changing the activity here imitates something else starting while the question
                // is open. Even with a positive answer, the switch must then return false and
                // leave Mdi in place.
                ++asked;
                if (c.otherActivityMeanwhile)
                    activity = FrameActivity::Mdi;
                return c.homingOk;
            },
            [&] { ++marks; });
        EXPECT_EQ(c.changed, mode.Set(c.on));
        EXPECT_EQ(c.after, activity);
        EXPECT_EQ(c.marks, marks);
        // The question is expected once when switching on from Idle and not at all otherwise, so a
        // refused or redundant request does not bother the user.
        EXPECT_EQ(c.on && c.before == FrameActivity::Idle ? 1 : 0, asked);
    }
}

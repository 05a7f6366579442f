#include "app/KeyFilter.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using T = HotkeyTarget::Transition;
using V = KeyFilter::Verdict;

// Records what reaches the hot keys; takes only the keys it is told to.
class RecordingHotkeys : public HotkeyTarget {
public:
    bool IsEnabled() const override { return enabled; }
    bool MachineWorking() const override { return working; }
    bool Dispatch(Transition transition, int keyCode, int modifiers) override
    {
        seen.push_back(std::string(transition == T::Down ? "down " : "up ") + std::to_string(keyCode) +
                       (modifiers != 0 ? " mod " + std::to_string(modifiers) : std::string()));
        return keyCode == taken;
    }
    bool enabled = true;
    bool working = false;
    int taken = KeyFilter::KeyF1 + 4;
    std::vector<std::string> seen;
};

constexpr int F5 = KeyFilter::KeyF1 + 4;

TEST(KeyFilter, HeldKeyGivesOnePressAndOneRelease)
{
    RecordingHotkeys hotkeys;
    KeyFilter filter;
    filter.SetTarget(&hotkeys);
    EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::Handled);
    for (int repeat = 0; repeat < 5; ++repeat)
        EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::Handled);
    EXPECT_EQ(filter.Filter({T::Up, F5, false}), V::Handled);
    // Pressed again after the release: dispatched again.
    EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::Handled);
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 344", "up 344", "down 344"}));
}

// The main window loses the keyboard while a hot key is held. When another
// program took it, the release goes there and the next press here is new;
// when a dialog of ours took it (activated before or after), the repeats it
// shows are still repeats.
TEST(KeyFilter, HeldKeyAcrossAKeyboardChange)
{
    using Step = std::function<void(KeyFilter&)>;
    const Step lost = [](KeyFilter& f) { f.WindowActivated(false); };
    const Step got = [](KeyFilter& f) { f.WindowActivated(true); };
    const Step settled = [](KeyFilter& f) { f.EventsSettled(); };
    const std::vector<std::string> newPress{"down 344", "down 344", "up 344"};
    const std::vector<std::string> held{"down 344", "up 344"};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> seen;
    };
    for (const Case& c : {Case{"another program", {lost, settled}, newPress},
                          Case{"another program, back later", {lost, settled, got, settled}, newPress},
                          Case{"dialog after", {lost, got, settled}, held},
                          Case{"dialog before", {got, lost, settled}, held}, Case{"not settled yet", {lost}, held}}) {
        RecordingHotkeys hotkeys;
        KeyFilter filter;
        filter.SetTarget(&hotkeys);
        filter.WindowActivated(true);
        filter.EventsSettled();
        filter.Filter({T::Down, F5, false});
        filter.Filter({T::Down, F5, false});
        for (const Step& step : c.steps)
            step(filter);
        EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::Handled);
        EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::Handled);
        EXPECT_EQ(filter.Filter({T::Up, F5, false}), V::Handled);
        EXPECT_EQ(hotkeys.seen, c.seen) << c.name;
    }
}

TEST(KeyFilter, ModifiersMakeADifferentKey)
{
    RecordingHotkeys hotkeys;
    KeyFilter filter;
    filter.SetTarget(&hotkeys);
    const int ctrl = 2;
    filter.Filter({T::Down, 'J', false, ctrl});
    filter.Filter({T::Down, 'J', false, ctrl});
    // Ctrl let go while J is still held: the repeats now come without it.
    filter.Filter({T::Down, 'J', false});
    filter.Filter({T::Down, 'J', false});
    filter.Filter({T::Up, 'J', false});
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 74 mod 2", "down 74", "up 74"}));
}

TEST(KeyFilter, UnusedKeyPassesOnceAndItsRepeatsAreSwallowed)
{
    RecordingHotkeys hotkeys;
    KeyFilter filter;
    filter.SetTarget(&hotkeys);
    const int arrowDown = 317;
    EXPECT_EQ(filter.Filter({T::Down, arrowDown, false}), V::PassOn);
    EXPECT_EQ(filter.Filter({T::Down, arrowDown, false}), V::Handled);
    EXPECT_EQ(hotkeys.seen.size(), 1u);
}

TEST(KeyFilter, TextControlKeepsTextKeysButNotEscapeOrFunctionKeys)
{
    struct Case {
        int code;
        bool reachesHotkeys;
    };
    for (Case c : {Case{'A', false}, Case{'7', false}, Case{' ', false}, Case{KeyFilter::KeyEscape, true},
                   Case{KeyFilter::KeyF1, true}, Case{F5, true}, Case{KeyFilter::KeyF24, true},
                   Case{KeyFilter::KeyF24 + 1, false}}) {
        RecordingHotkeys hotkeys;
        KeyFilter filter;
        filter.SetTarget(&hotkeys);
        filter.Filter({T::Down, c.code, true});
        EXPECT_EQ(hotkeys.seen.size(), c.reachesHotkeys ? 1u : 0u) << c.code;
    }
}

// Esc in a modal box always goes on to the box (its Cancel). While the
// machine works it reaches the hot keys too, as in the main window, also
// while the box has paused them; on an idle machine they never see it. The
// box closes on the press and its release is lost: the next Esc in the main
// window is a new press, not a repeat.
TEST(KeyFilter, EscapeInAModalBoxReachesTheHotKeysOnlyWhileTheMachineWorks)
{
    const int esc = KeyFilter::KeyEscape;
    struct Case {
        const char* what;
        bool working;
        bool enabled;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"idle machine", false, true, {"down 344", "up 344", "down 27"}},
        {"idle machine, hot keys paused by the box", false, false, {"down 27"}},
        {"machine works", true, true, {"down 344", "up 344", "down 27", "down 27"}},
        {"machine works, hot keys paused by the box", true, false, {"down 27", "down 27"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHotkeys hotkeys;
        hotkeys.taken = esc;
        KeyFilter filter;
        filter.SetTarget(&hotkeys);
        filter.Filter({T::Down, esc, false});
        filter.Filter({T::Up, esc, false});
        hotkeys.seen.clear();
        // The box opens.
        hotkeys.working = c.working;
        hotkeys.enabled = c.enabled;
        filter.Filter({T::Down, F5, false, 0, true});
        filter.Filter({T::Up, F5, false, 0, true});
        EXPECT_EQ(filter.Filter({T::Down, esc, false, 0, true}), V::PassOn);
        // It has closed; the machine may still be coming to rest.
        hotkeys.enabled = true;
        EXPECT_EQ(filter.Filter({T::Down, esc, false}), V::Handled) << "the next Esc in the window was swallowed";
        EXPECT_EQ(hotkeys.seen, c.seen);
    }
}

// A press in the toolkit's own box may reach the filter from the box and from
// the window behind it, with the toolkit's time of the press: it stops once.
// A press without a time, or a later one, stops again.
TEST(KeyFilter, OnePressInABoxShownTwiceStopsOnce)
{
    const int esc = KeyFilter::KeyEscape;
    RecordingHotkeys hotkeys;
    hotkeys.taken = esc;
    hotkeys.working = true;
    KeyFilter filter;
    filter.SetTarget(&hotkeys);
    for (unsigned long time : {100ul, 100ul, 250ul, 0ul, 0ul})
        EXPECT_EQ(filter.Filter({T::Down, esc, false, 0, true, time}), V::PassOn);
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 27", "down 27", "down 27", "down 27"}));
}

TEST(KeyFilter, DisabledOrMissingTableLetsEveryKeyPass)
{
    KeyFilter filter;
    EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::PassOn);
    RecordingHotkeys hotkeys;
    hotkeys.enabled = false;
    filter.SetTarget(&hotkeys);
    EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::PassOn);
    EXPECT_EQ(filter.Filter({T::Down, F5, false}), V::PassOn);
    EXPECT_TRUE(hotkeys.seen.empty());
}

} // namespace

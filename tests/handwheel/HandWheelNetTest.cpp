// The network hand-set logic on the real machine, with the module emulator
// playing the motion controller and a variant-0 hand-set beside it across a
// veth pair: keys from the hand-set's input word as the machine reads its
// inputs, the wheel from its status values, LEDs and display as the module
// received them through the machine's polls.

#include "EmulatedMachine.h"
#include "RecordingHandWheelHost.h"
#include "handwheel/HandWheel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes)
{
    std::string text;
    for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

struct Shown {
    std::string outputs, word, display;
};

// Hand-set key pins 1..10 read as inputs 60..69.
constexpr int kFirstKeyInput = 59;

class HandWheelNet : public EmulatedMachine {
protected:
    std::vector<std::string> EmulatorOptions() const override { return {"--ext-name", "NetDravel3 Acme"}; }

    void SetUp() override
    {
        EmulatedMachine::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(Open());
        Machine().SetHandwheelKind(1);
        HandWheelAxes axes;
        axes.channel = {0, 1, 2, -1, -1, -1};
        axes.letter = {'X', 'Y', 'Z', ' ', ' ', ' '};
        axes.unit = {"mm", "mm", "mm", "", "", ""};
        m_wheel = std::make_unique<HandWheel>(
            host, [this]() -> BackEnd* { return &Machine(); }, 0, HandWheel::Settings{axes, false});
    }

    void TearDown() override
    {
        m_wheel.reset();
        EmulatedMachine::TearDown();
    }

    uint32_t Handset() { return m_map.ModuleAt(1)->m_handle; }

    // The machine's I/O polls, each after a round trip to the hand-set, so
    // that its inputs are fresh and what the logic sent has gone out.
    void Polls(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_NO_FATAL_FAILURE(m_modules.Sync(Handset()));
            Machine().PollIo();
        }
        ASSERT_NO_FATAL_FAILURE(m_modules.Sync(Handset()));
    }

    // One 40 ms tick as the main window runs it: key edges to their actions,
    // then the logic's update, then the polls that carry it to the module.
    // A poll reads the hand-set's values of the status before it, so two
    // polls make sure the values set before the tick are read.
    void Tick()
    {
        ASSERT_NO_FATAL_FAILURE(Polls(2));
        uint32_t word = 0;
        for (int pin = 1; pin <= 10; ++pin)
            if (Machine().GetInput(kFirstKeyInput + pin))
                word |= 1u << (pin - 1);
        const uint32_t pressed = word & ~m_lastInputs;
        const uint32_t released = m_lastInputs & ~word;
        m_lastInputs = word;
        const std::map<int, std::function<void()>> keys = {
            {1, [this] { m_wheel->OnStartKey(); }},   {2, [this] { m_wheel->OnAxisKey(); }},
            {3, [this] { m_wheel->OnSpeedKey(); }},   {4, [this] { m_wheel->OnFeedKey(); }},
            {5, [this] { m_wheel->OnSpindleKey(); }}, {6, [this] { m_wheel->OnEnableKey(true); }},
            {7, [this] { m_wheel->OnPanicKey(); }},   {8, [this] { m_wheel->OnZeroKey(); }},
            {9, [this] { m_wheel->OnParkKey(); }},    {10, [this] { m_wheel->OnCoolantKey(); }},
        };
        for (const auto& [pin, action] : keys)
            if (pressed & (1u << (pin - 1)))
                action();
        if (released & (1u << 5))
            m_wheel->OnEnableKey(false);
        m_wheel->Update();
        ASSERT_NO_FATAL_FAILURE(Polls(3));
    }

    void Press(int pin)
    {
        const std::string bit = std::to_string(pin - 1);
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("input 1 " + bit + " 1"));
        ASSERT_NO_FATAL_FAILURE(Tick());
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("input 1 " + bit + " 0"));
        ASSERT_NO_FATAL_FAILURE(Tick());
    }

    Shown Module()
    {
        const std::string line = m_modules.Handset();
        Shown s;
        auto field = [&](const std::string& key) {
            const size_t at = line.find(key + "=");
            return at == std::string::npos ? std::string()
                                           : line.substr(at + key.size() + 1, line.find(' ', at) - at - key.size() - 1);
        };
        s.outputs = field("outputs");
        s.word = field("word");
        s.display = field("display");
        return s;
    }

    RecordingHandWheelHost host;
    uint32_t m_lastInputs = 0;
    std::unique_ptr<HandWheel> m_wheel;
};

TEST_F(HandWheelNet, KeysLedsAndDisplayReachTheModule)
{
    host.workPosition[0] = 12.5;
    ASSERT_NO_FATAL_FAILURE(Tick());
    Shown s = Module();
    EXPECT_EQ("32767", s.word);
    EXPECT_EQ("ff0200" + Hex("X:    12.5000 mmY:     0.0000 mmZ:     0.0000 mm"), s.display);

    ASSERT_NO_FATAL_FAILURE(Press(2)); // axis key: jog mode, axis LED 1
    EXPECT_EQ(HandWheel::Mode::Jog, m_wheel->GetMode());
    EXPECT_EQ("0002", Module().outputs);
    ASSERT_NO_FATAL_FAILURE(Press(2));
    ASSERT_NO_FATAL_FAILURE(Press(3)); // speed key: range 1
    EXPECT_EQ("0084", Module().outputs);

    ASSERT_NO_FATAL_FAILURE(Press(4)); // feed key: feed LED, override page
    EXPECT_EQ("0100", Module().outputs);
    host.currentFeed = 1200;
    ASSERT_NO_FATAL_FAILURE(m_modules.Command("values 12 0 0 0 0 0")); // three detents
    ASSERT_NO_FATAL_FAILURE(Tick());
    EXPECT_EQ(103, host.feedOverride);
    EXPECT_EQ("ff0200" + Hex("S:       0  100%F:    1200  103%Y: Step=0.1mm" + std::string(3, ' ')), Module().display);

    ASSERT_NO_FATAL_FAILURE(Press(10)); // coolant
    EXPECT_EQ((std::vector<std::string>{"settings 0 1", "settings 1 1", "settings 1 0", "M8"}), host.calls);

    m_wheel->Close();
    ASSERT_NO_FATAL_FAILURE(Polls(3));
    s = Module();
    EXPECT_EQ("0000", s.outputs);
    EXPECT_EQ("0", s.word);
    EXPECT_EQ("ff0100", s.display);
}

} // namespace

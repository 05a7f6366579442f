// The network hand-set logic against the module emulator playing a variant-0
// hand-set across a veth pair: keys from its input word, the wheel from its
// status values, LEDs and display as the module received them.

#include "EmulatedModules.h"
#include "HandsetLinkBackEnd.h"
#include "RecordingHandWheelHost.h"
#include "handwheel/HandWheel.h"

#include "driver/DoriVozevu.h"
#include "driver/KestInternal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

class HandWheelNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(nullptr, "handset"));
        ASSERT_TRUE(m_modules.net.RunInHostNs([&] {
            KestOptions o;
            o.adapters = {m_modules.net.HostIf()};
            m_modules.driver = std::make_unique<DoriVozevu>(new KestInternal(o));
        }));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--name", "NetDravel3 Acme"}));
        uint8_t mac[6];
        m_modules.controllerMac.CopyTo(mac);
        m_handle = m_modules.driver->SearchModule(mac);
        ASSERT_NE(0u, m_handle);
        ASSERT_TRUE(m_modules.driver->OpenModule(m_handle));
        m_backEnd = std::make_unique<HandsetLinkBackEnd>(*m_modules.driver, m_handle);
        HandWheelAxes axes;
        axes.channel = {0, 1, 2, -1, -1, -1};
        axes.letter = {'X', 'Y', 'Z', ' ', ' ', ' '};
        axes.unit = {"mm", "mm", "mm", "", "", ""};
        m_wheel = std::make_unique<HandWheel>(
            host, [this] { return m_backEnd.get(); }, 0, HandWheel::Settings{axes, false});
    }

    void TearDown() override
    {
        m_wheel.reset();
        if (m_modules.driver && m_handle != 0)
            m_modules.driver->CloseModule(m_handle);
        m_modules.Destroy(nullptr);
    }

    // One 40 ms tick as the main window runs it: fresh status, key edges to
    // their actions, then the logic's update; returns once the module took all.
    void Tick()
    {
        ASSERT_TRUE(m_modules.driver->KeepAlive(m_handle, true));
        uint32_t word = 0;
        ASSERT_TRUE(m_modules.driver->GetInputs(m_handle, &word));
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
        ASSERT_TRUE(m_modules.driver->KeepAlive(m_handle, true));
    }

    void Press(int pin)
    {
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("inputs " + std::to_string(1u << (pin - 1))));
        ASSERT_NO_FATAL_FAILURE(Tick());
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("inputs 0"));
        ASSERT_NO_FATAL_FAILURE(Tick());
    }

    Shown Module()
    {
        std::string line;
        EXPECT_TRUE(m_modules.emulator.WriteLine("handset"));
        EXPECT_TRUE(m_modules.emulator.ReadLine(line, 5000));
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
    EmulatedModules m_modules;
    uint32_t m_handle = 0;
    uint32_t m_lastInputs = 0;
    std::unique_ptr<HandsetLinkBackEnd> m_backEnd;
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
    ASSERT_TRUE(m_modules.driver->KeepAlive(m_handle, true));
    s = Module();
    EXPECT_EQ("0000", s.outputs);
    EXPECT_EQ("0", s.word);
    EXPECT_EQ("ff0100", s.display);
}

} // namespace

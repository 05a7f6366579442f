/*
 * Runs the two hand-set test dialogs against a fake module and checks what they paint and what
 * they send, then checks that queued events are handled on the GUI thread. Each dialog test
 * registers its steps with Expect before ShowForModule opens the dialog. The steps set readings,
 * tick the dialog, look at LEDs and meters and press OK; the checks after ShowForModule cover what
 * closing the dialog sent.
 */
#include "handwheel/gui/RCEventQueue.h"
#include "handwheel/gui/TestDravel3Dialog.h"
#include "handwheel/gui/TestDravel4Dialog.h"

#include "widgets/gui/kwxAngularMeter.h"
#include "widgets/gui/wxLed.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A module whose readings the test sets and whose LED words and display
// records it records; the reading comes on the dialog's worker.
struct FakeModule {
    // Guards the fields below, which the dialog's worker and the test thread both reach.
    std::mutex lock;
    HandsetTestModule::Reading reading;
    std::vector<uint16_t> outputs;
    std::vector<std::pair<uint16_t, std::string>> displays;
    std::thread::id readThread;

    // The functions keep a pointer to this fake, so it has to outlive every use of the module it
    // returns.
    HandsetTestModule Module()
    {
        HandsetTestModule module;
        module.read = [this] {
            std::lock_guard<std::mutex> guard(lock);
            readThread = std::this_thread::get_id();
            return reading;
        };
        module.setOutputs = [this](uint16_t word) {
            std::lock_guard<std::mutex> guard(lock);
            outputs.push_back(word);
        };
        module.setDisplay = [this](uint16_t word, const std::vector<uint8_t>& record) {
            std::lock_guard<std::mutex> guard(lock);
            displays.emplace_back(word, std::string(record.begin(), record.end()));
        };
        return module;
    }
    void Set(uint32_t inputs, std::array<int32_t, 6> values)
    {
        std::lock_guard<std::mutex> guard(lock);
        reading.inputs = inputs;
        reading.values = values;
    }
};

template <typename Dialog> void Tick(Dialog& dialog)
{
    // A read the dialog's own timer started before the module changed may be
    // on its way: the second read takes the change, the last poll shows it.
    dialog.Poll();
    dialog.WaitForRead();
    dialog.Poll();
    dialog.WaitForRead();
    dialog.Poll();
    FlushGui(&dialog);
}

// Fraction of the LED's area painted in the colour.
double Lit(const wxImage& shot, wxWindow& dialog, wxLed* led, const wxColour& colour)
{
    // Both positions are screen coordinates, so the difference is the LED's place in the shot,
    // provided the shot starts at the dialog's corner.
    const wxPoint at = led->GetScreenPosition() - dialog.GetScreenPosition();
    return ShareNear(shot, wxRect(at, led->GetSize()), colour, 40);
}

class HandsetTestDialogs : public GuiTest {};

TEST_F(HandsetTestDialogs, KeyTestShowsKeysWheelAndAnswersOnTheModule)
{
    FakeModule fake;
    // The first reading has no key held, so park in the next reading is a change from released to
    // held.
    fake.Set(0, {});
    TestDravel3Dialog dialog(Frame());
    Dialogs().Expect("Handwheel test", [&](wxDialog& d) {
        auto& test = dynamic_cast<TestDravel3Dialog&>(d);
        Tick(test);
        fake.Set((1u << 8) | (1u << 6), {-5, 0, 0, 0, 0, 0}); // park (pin 9) and panic (pin 7) held
        Tick(test);
        EXPECT_TRUE(test.KeyLed(9)->IsOn());
        EXPECT_FALSE(test.KeyLed(10)->IsOn());
        EXPECT_FALSE(test.KeyLed(6)->IsLampEnabled()) << "enable greyed out while panic is held";
        EXPECT_EQ(-5, test.Meter()->GetValue());
        {
            // The guard ends with this block, before OK is pressed: closing the dialog sends
            // outputs and a display record, and those functions take the same mutex.
            std::lock_guard<std::mutex> guard(fake.lock);
            // Park at pin 9 lights LED 10, and 1 << 10 is 0x0400.
            EXPECT_EQ(0x0400, fake.outputs.back());
            EXPECT_EQ(32767, fake.displays.back().first);
            // The zero byte is joined on as a string of its own, because a plain literal would end
            // at it.
            EXPECT_EQ("\xFF\x02" + std::string(1, '\0') + "state = 09      pos = -05       ",
                      fake.displays.back().second);
            EXPECT_NE(std::this_thread::get_id(), fake.readThread) << "the module is read off the GUI thread";
        }
        const wxImage shot = SaveScreenshot(&test);
        // The picture is checked as well as IsOn, so an LED that changes state without being
        // repainted fails here.
        EXPECT_GT(Lit(shot, test, test.KeyLed(9), wxColour(255, 255, 0)), 0.2);
        EXPECT_LT(Lit(shot, test, test.KeyLed(10), wxColour(255, 255, 0)), 0.05);
        EXPECT_GT(Lit(shot, test, test.KeyLed(6), wxColour(128, 128, 128)), 0.2);
        GuiAct::Press(test, wxID_OK);
    });
    EXPECT_EQ(wxID_OK, dialog.ShowForModule(fake.Module()));
    std::lock_guard<std::mutex> guard(fake.lock);
    EXPECT_EQ(0, fake.outputs.back()) << "outputs off on close";
    EXPECT_EQ(0, fake.displays.back().first);
    EXPECT_EQ(std::string("\xFF\x01") + '\0', fake.displays.back().second) << "display cleared on close";
    EXPECT_EQ(std::string("\xFF\x01") + '\0', fake.displays.front().second) << "and at the start";
}

TEST_F(HandsetTestDialogs, PotTestShowsMetersAndLightsLedsWhileKeysAreHeld)
{
    FakeModule fake;
    TestDravel4Dialog dialog(Frame());
    Dialogs().Expect("Dravel4 test", [&](wxDialog& d) {
        auto& test = dynamic_cast<TestDravel4Dialog&>(d);
        // Pins from 30 up sit at bit pin - 15, so 37 is bit 22; enable, pin 6, is bit 5. The
        // values give feed 1000 / 10 = 100, position 7 + 1 = 8 and spindle 500 / 10 = 50.
        fake.Set((1u << 22) | (1u << 5), {0, 0, 0, 1000, 500, 7}); // home (pin 37) and enable
        Tick(test);
        EXPECT_EQ(100, test.Meter(0)->GetValue());
        EXPECT_EQ(8, test.Meter(1)->GetValue());
        EXPECT_EQ(50, test.Meter(2)->GetValue());
        EXPECT_TRUE(test.KeyLed(37)->IsOn());
        EXPECT_TRUE(test.KeyLed(6)->IsOn());
        EXPECT_FALSE(test.KeyLed(30)->IsOn());
        {
            std::lock_guard<std::mutex> guard(fake.lock);
            // Home lights 0x01 and enable 0x10, together 0x11.
            EXPECT_EQ(0x11, fake.outputs.back());
        }
        const wxImage shot = SaveScreenshot(&test);
        EXPECT_GT(Lit(shot, test, test.KeyLed(37), wxColour(255, 64, 0)), 0.2);
        EXPECT_LT(Lit(shot, test, test.KeyLed(30), wxColour(255, 64, 0)), 0.05);
        // Here the LEDs go out with the keys, whereas in the key test an LED stays lit after its
        // key is released.
        fake.Set(0, {0, 0, 0, 0, 0, 0});
        Tick(test);
        {
            std::lock_guard<std::mutex> guard(fake.lock);
            EXPECT_EQ(0, fake.outputs.back());
        }
        // Home is held again before closing, so the zero checked after ShowForModule has to come
        // from the close and not from this earlier release.
        fake.Set(1u << 22, {0, 0, 0, 0, 0, 0});
        Tick(test);
        GuiAct::Press(test, wxID_OK);
    });
    EXPECT_EQ(wxID_OK, dialog.ShowForModule(fake.Module()));
    std::lock_guard<std::mutex> guard(fake.lock);
    EXPECT_EQ(0, fake.outputs.back()) << "outputs off on close";
}

TEST_F(HandsetTestDialogs, EventQueueRunsTheHandlerOnTheGuiThreadInOrder)
{
    std::vector<int> codes;
    std::vector<std::thread::id> threads;
    RCEventQueue queue([&](const RCEvent& e) {
        codes.push_back(e.keyCode);
        threads.push_back(std::this_thread::get_id());
    });
    std::thread reader([&] {
        for (int code = 1; code <= 3; ++code) {
            RCEvent e;
            e.flags = RCEvent::FlagKey;
            e.keyCode = code;
            queue.QueueRCEvent(e);
        }
    });
    // After the join all three events are queued and the reader is gone. The empty list then shows
    // that queuing alone runs no handler; FlushGui lets the GUI thread work them off.
    reader.join();
    EXPECT_TRUE(codes.empty()) << "nothing runs on the reader thread";
    FlushGui();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), codes);
    for (const auto& id : threads)
        EXPECT_EQ(std::this_thread::get_id(), id);
}

} // namespace

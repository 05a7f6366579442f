#include "realmachine/ModuleIo.h"

#include "FakeModuleIoHost.h"
#include "driver/CorvaneModule.h"
#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"

#include <gtest/gtest.h>

namespace {

// Module I/O without a driver: a controller in the list that is not open.
class ModuleIoTest : public ::testing::Test {
protected:
    ModuleIoTest()
    {
        auto controller = std::make_shared<CorvaneModule>();
        const uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
        controller->m_mac.Set(mac);
        m_controller = controller.get();
        m_map.SetModule(controller);
        m_map.NumberPins();
    }

    ModuleIo::Sources Sources()
    {
        return {[this] { return m_settings; }, [this] { return m_axes; }};
    }

    IoMapping m_map;
    LogicArray m_logic;
    CorvaneModule* m_controller = nullptr;
    FakeModuleIoHost m_host;
    FakeClock m_clock;
    std::shared_ptr<const GeneralSettings> m_settings = std::make_shared<GeneralSettings>();
    std::shared_ptr<const AxisMapping> m_axes = std::make_shared<AxisMapping>();
};

} // namespace

TEST_F(ModuleIoTest, WithoutADriverStartUpFailsAndPollsDoNothing)
{
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    EXPECT_FALSE(io.InitInOut());
    EXPECT_EQ(m_host.failures, 1);
    EXPECT_FALSE(io.IsLinkUp());
    io.DoPollIo(true);
    EXPECT_EQ(m_host.readBacks, 0);
    EXPECT_EQ(m_host.safetySteps, 0);
    io.ShutdownInOut();
    EXPECT_EQ(m_host.servosOff, 0) << "the link was never up";
    EXPECT_FALSE(m_host.tracing);
}

TEST_F(ModuleIoTest, ARefusedDisplayTextStaysPending)
{
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    EXPECT_FALSE(io.IsDisplayPending());
    io.SetDisplayText("Größe");
    ASSERT_TRUE(io.IsDisplayPending());
    io.UpdateDisplay(); // no hand-set module takes it
    EXPECT_TRUE(io.IsDisplayPending());
}

TEST_F(ModuleIoTest, LogicLinesReadNetsAndSwitchOutputBits)
{
    const int pin = m_controller->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignOutputPin(7, pin, ""));
    ASSERT_TRUE(m_map.AssignInput(150, IoPin::NetPin(1), false, "from logic"));
    m_map.Publish();
    m_logic.ReadFromText("AND,#N1,#I4\nAND,#O7,#I150");
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());

    m_controller->m_inputWord = 0; // input 4 has no pin: reads off
    m_logic.Execute(io);
    EXPECT_FALSE(io.GetOutputState(7));
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    m_map.Publish();
    ModuleIo fresh(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    m_controller->m_inputWord = 1u << m_controller->InputBitOfPin(24);
    m_logic.Execute(fresh);
    EXPECT_TRUE(fresh.GetInput(150)) << "the input on net 1 reads the net";
    EXPECT_TRUE(fresh.GetOutputState(7));
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(pin)));
    EXPECT_FALSE(m_map.IsOutputForced(7));

    m_controller->m_inputWord = 0;
    m_logic.Execute(fresh);
    m_logic.Execute(fresh);
    EXPECT_FALSE(fresh.GetOutputState(7));
    EXPECT_FALSE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(pin)));
    fresh.SetOutputUnbuffered(2047, true); // no such output: nothing
    EXPECT_FALSE(fresh.GetOutputState(2047));
}

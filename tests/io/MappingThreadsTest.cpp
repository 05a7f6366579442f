#include "io/IoMapping.h"
#include "io/MappingSnapshot.h"

#include "driver/CorvaneModule.h"
#include "parameters/GeneralSettings.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The GUI thread edits and publishes while the worker reads its snapshots and
// switches outputs off: every snapshot is whole, and (under the thread
// sanitizer) nothing is shared without order.
TEST(MappingThreadsTest, EditsDuringPollsLeaveEverySnapshotWhole)
{
    IoMapping map;
    auto controller = std::make_shared<CorvaneModule>();
    const uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
    controller->m_mac.Set(mac);
    CorvaneModule* module = controller.get();
    map.SetModule(controller);
    map.NumberPins();
    const int outPin = module->NextFreeOutputPin(0);
    map.Publish();

    std::atomic<int> torn{0};
    const GeneralSettings settings;
    ReadersAtWork worker(1, [&](int) {
        const std::shared_ptr<const MappingSnapshot> snap = map.Snapshot();
        const OutputSignal* out = snap->GetOutput(150);
        if (out != nullptr && (!out->m_pins[0].IsAssigned() || out->m_modules[0] != module))
            ++torn; // a custom output exists only with its pin and module
        const InputSignal* in = snap->GetInput(4);
        if (in != nullptr && in->m_pin.IsAssigned() && in->m_module != module)
            ++torn;
        snap->ReadInput(4, nullptr, nullptr);
        map.AllOutputsOff(false, settings);
        module->SetOutputBit(3, true);
    });
    for (int i = 0; i < 2000; ++i) {
        worker.Paced(i, 20);
        ASSERT_TRUE(map.AssignOutputPin(150, outPin, "lamp"));
        ASSERT_TRUE(map.AssignInputPin(4, 24, false, ""));
        map.Publish();
        map.RemoveOutput(150);
        map.RemoveInput(4);
        map.SetOutputOn(150, i % 2 == 0);
        map.Publish();
    }
    worker.Stop();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(module->IsOutputBitSet(3)) << "the worker's bit survived the GUI's edits";
}

/*
 * Tests the rows that IoListRows derives from an IoMapping: their order, pin text, polarity sign
 * and module column. A fresh mapping with one controller is set up for each test, which assigns
 * signals through the mapping, asks for the rows and compares them with what was assigned. Inputs
 * give one row per signal, while outputs give one row per assigned pin.
 */
#include "io/IoListRows.h"

#include "driver/CorvaneModule.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"
#include "io/OutputSignal.h"
#include "parameters/AxisMapping.h"

#include "support/ControllerMapping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class IoListRowsTest : public ::testing::Test {
protected:
    IoListRowsTest() { m_controller = AddController(m_map); }

    // Returns a pointer into `rows`, or nullptr when no row matches both signal and slot. The
    // vector must outlive the result.
    static const IoListRow* Find(const std::vector<IoListRow>& rows, const std::string& signal, int slot = 0)
    {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const IoListRow& r) { return r.signal == signal && r.slot == slot; });
        return it == rows.end() ? nullptr : &*it;
    }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
    AxisMapping m_axes;
};

} // namespace

TEST_F(IoListRowsTest, ModuleColumnWithSecondModuleOrModbusDevice)
{
    EXPECT_FALSE(IoListRows::ShowsModuleColumn(m_map, 0));
    // With a single module the second argument decides: 1 shows the column.
    EXPECT_TRUE(IoListRows::ShowsModuleColumn(m_map, 1));
    auto second = std::make_shared<IoModule>();
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x56};
    second->m_mac.Set(mac);
    m_map.SetModule(second);
    EXPECT_TRUE(IoListRows::ShowsModuleColumn(m_map, 0));
}

TEST_F(IoListRowsTest, InputRowsShowPinPolarityAndModule)
{
    const int pin = m_controller->NextFreeInputPin(0);
    ASSERT_GT(pin, 0);
    ASSERT_TRUE(m_map.AssignInputPin(150, pin, true, "door"));
    ASSERT_TRUE(m_map.AssignInput(151, IoPin::ModbusBit(10, 3, 2), false, "mb ten"));
    ASSERT_TRUE(m_map.AssignInput(152, IoPin::ModbusBit(255, 3, 4), false, "mb top"));

    const auto rows = IoListRows::Inputs(m_map, m_axes);
    // Strictly ascending numbers also mean that no input is listed twice.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].number, rows[i].number);

    const IoListRow* door = Find(rows, "I150");
    ASSERT_NE(door, nullptr);
    // NextFreeInputPin gives a global pin, PinName takes an index within the module, hence the
    // subtraction of the base pin.
    EXPECT_EQ(door->pin, m_controller->PinName(pin - m_controller->GetBasePin()));
    EXPECT_EQ(door->polarity, "-");
    EXPECT_EQ(door->description, "door");
    EXPECT_EQ(door->module, "#1");

    ASSERT_NE(Find(rows, "I151"), nullptr);
    // The Modbus device number appears as two hex digits: 10 becomes 0A, 255 becomes FF.
    EXPECT_EQ(Find(rows, "I151")->module, "MB: 0A");
    EXPECT_EQ(Find(rows, "I151")->polarity, "+");
    ASSERT_NE(Find(rows, "I152"), nullptr);
    EXPECT_EQ(Find(rows, "I152")->module, "MB: FF");

    // Predefined inputs are listed without a pin too.
    int unwired = 0;
    for (const IoListRow& r : rows) {
        const InputSignal* in = m_map.GetInput(r.number);
        ASSERT_NE(in, nullptr);
        if (in->m_pin.IsAssigned())
            continue;
        ++unwired;
        EXPECT_EQ(r.pin, "0") << r.signal;
        EXPECT_EQ(r.polarity, in->m_invert ? "-" : "+") << r.signal;
        EXPECT_EQ(r.module, "") << r.signal;
    }
    // Keeps the loop from passing without having checked a single row.
    EXPECT_GT(unwired, 0);
}

TEST_F(IoListRowsTest, OutputRowsOnePerPinAndOneForNoPin)
{
    const int a = m_controller->NextFreeOutputPin(0);
    // The search goes on after `a`, which is not reserved yet and would otherwise be found again.
    const int b = m_controller->NextFreeOutputPin(a);
    ASSERT_TRUE(m_map.AssignOutputPin(150, a, "lamp"));
    ASSERT_TRUE(m_map.AssignOutputPin(150, b, "lamp"));
    ASSERT_TRUE(m_map.AssignOutput(150, IoPin::ModbusBit(16, 1, 0), "lamp"));
    ASSERT_TRUE(m_map.AssignOutput(151, IoPin(), "spare"));

    const auto rows = IoListRows::Outputs(m_map);
    std::vector<const IoListRow*> lamp;
    for (const IoListRow& r : rows)
        if (r.signal == "O150")
            lamp.push_back(&r);
    ASSERT_EQ(lamp.size(), 3u);
    // Both pointers lead into the same vector, so a difference of 1 means neighbouring rows.
    EXPECT_EQ(lamp[1] - lamp[0], 1) << "consecutive rows";
    EXPECT_EQ(lamp[2] - lamp[1], 1);
    EXPECT_NE(lamp[0]->pin, lamp[1]->pin);
    EXPECT_EQ(lamp[0]->module, "#1");
    EXPECT_EQ(lamp[2]->module, "MB: 10");
    // Slots count from 0 in the order of assignment, so the third pin has slot 2.
    EXPECT_EQ(lamp[2]->slot, 2);

    const IoListRow* spare = Find(rows, "O151");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->pin, "0");
    EXPECT_EQ(spare->module, "");
    EXPECT_EQ(Find(rows, "O151", 1), nullptr);
}

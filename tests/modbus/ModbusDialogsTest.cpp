// The device and register dialogs as the operator fills them in.

#include "modbus/gui/DeviceDialog.h"
#include "modbus/gui/RegisterDialog.h"

#include "foundation/FakeClock.h"
#include "modbus/Modbus.h"
#include "widgets/gui/myTextCtrl.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/choice.h>

#include <functional>
#include <string>

namespace {

class ModbusDialogs : public GuiTest {
protected:
    FakeClock m_clock;
    Modbus m_modbus{m_clock};
};

TEST_F(ModbusDialogs, RegisterFieldsFollowTheDisplayBase)
{
    struct Case {
        bool hex;
        const char* address;
        const char* number;
        const char* typedAddress;
        int readAddress;
    };
    const Case cases[] = {
        {true, "1A", "0100", "1B", 27},
        {false, "26", "256", "27", 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        m_modbus.SetDisplayHex(c.hex);
        RegisterDialog dialog(Frame(), m_modbus);
        ModbusRegisterForm values;
        values.deviceAddress = 26;
        values.number = 256;
        values.deviceName = "Pump";
        dialog.SetValues(values);
        EXPECT_EQ(dialog.AddressField()->GetValue(), c.address);
        EXPECT_EQ(dialog.NumberField()->GetValue(), c.number);
        EXPECT_EQ(dialog.IntervalField()->GetValue(), "200");
        dialog.AddressField()->SetValue(c.typedAddress);
        ModbusRegisterForm read;
        ASSERT_TRUE(dialog.GetValues(read));
        EXPECT_EQ(read.deviceAddress, c.readAddress);
        EXPECT_EQ(read.number, 256);
        EXPECT_EQ(read.deviceName, "Pump");
    }
}

TEST_F(ModbusDialogs, RegisterOkReadsChoicesAndNeverStoresABadAddress)
{
    struct Case {
        const char* typedAddress;
        const char* typedInterval;
        int address;
        int interval;
    };
    const Case cases[] = {
        {"7", "", 7, 0},
        {"0", "-3", 1, 0},                        // clamped on OK, not stored as 0
        {"300", "999999999999", 255, 86'400'000}, // not aliased to 44
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedAddress);
        m_modbus.SetDisplayHex(false);
        RegisterDialog dialog(Frame(), m_modbus);
        dialog.SetTitle("Add MODBUS Register");
        dialog.SetValues(ModbusRegisterForm{});
        Dialogs().Expect("Add MODBUS Register", [&c](wxDialog& d) {
            auto& r = dynamic_cast<RegisterDialog&>(d);
            r.AddressField()->SetValue(c.typedAddress);
            r.IntervalField()->SetValue(c.typedInterval);
            r.AccessChoice()->SetSelection(1);
            r.SizeChoice()->SetSelection(1);
            SaveScreenshot(&d, "ModbusDialogs_Register");
            GuiAct::Press(d, wxID_OK);
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        ModbusRegisterForm read;
        ASSERT_TRUE(dialog.GetValues(read));
        EXPECT_EQ(read.deviceAddress, c.address);
        EXPECT_EQ(read.interval, c.interval);
        EXPECT_TRUE(read.write);
        EXPECT_TRUE(read.is32);
    }
}

TEST_F(ModbusDialogs, DeviceDialogShowsAFixedInterface)
{
    m_modbus.SetDisplayHex(true);
    DeviceDialog dialog(Frame(), m_modbus);
    dialog.SetValues(26, "Spindle");
    EXPECT_EQ(dialog.AddressField()->GetValue(), "1A");
    EXPECT_FALSE(dialog.InterfaceChoice()->IsEnabled());
    EXPECT_EQ(dialog.InterfaceChoice()->GetSelection(), 0);
    Dialogs().Expect("Edit Device", [](wxDialog& d) {
        auto& device = dynamic_cast<DeviceDialog&>(d);
        const wxImage shot = SaveScreenshot(&d, "ModbusDialogs_Device");
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        device.NameField()->SetValue("Coolant");
        device.AddressField()->SetValue("FF");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    int address = 0;
    std::string name;
    ASSERT_TRUE(dialog.GetValues(address, name));
    EXPECT_EQ(address, 255);
    EXPECT_EQ(name, "Coolant");

    dialog.AddressField()->SetValue("100");
    EXPECT_FALSE(dialog.GetValues(address, name)) << "256 is no device address";
    EXPECT_EQ(address, 255);
}

} // namespace

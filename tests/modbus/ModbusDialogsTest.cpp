// The device and register dialogs as the operator fills them in.

#include "modbus/gui/DeviceDialog.h"
#include "modbus/gui/ModbusDialog.h"
#include "modbus/gui/RegisterDialog.h"

#include "foundation/FakeClock.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/myTextCtrl.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The dialogs edit this model directly. The clock is declared first because the model is
// constructed with it.
class ModbusDialogs : public GuiTest {
protected:
    FakeClock m_clock;
    Modbus m_modbus{m_clock};
};

// The poll interval is read in milliseconds: the field says so beside it.
TEST_F(ModbusDialogs, ThePollIntervalNamesItsUnit)
{
    RegisterDialog dialog(Frame(), m_modbus);
    const wxWindow* unit = wxWindow::FindWindowByName("unit", &dialog);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetLabel(), "ms");
    // Sharing one sizer is what puts the label next to the field, so the check holds for any
    // layout size.
    EXPECT_EQ(unit->GetContainingSizer(), dialog.IntervalField()->GetContainingSizer());
}

// Both rows describe the same device and register: 0x1A is 26 and 0x0100 is 256. Typing 1B in hex
// or 27 in decimal must read back as 27, so the base changes the text and not the number.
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
        // The form does not set an interval, so 200 is the default. It reads the same in both
        // passes, since the interval stays decimal when addresses are shown in hex.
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
    // The last two members are compared only when OK is accepted, so refused rows leave them at 0.
    struct Case {
        const char* typedAddress;
        const char* typedInterval;
        const char* told; // the refusal; none: OK takes the values
        int address;
        int interval;
    };
    // The limits are inclusive at the bottom: interval 0 is accepted and -3 is not. The upper
    // limit of 86400000 ms is 24 hours. The last row does not fit a 32-bit integer and must still
    // be reported as out of range, with the text quoted as typed.
    const Case cases[] = {
        {"7", "0", nullptr, 7, 0},
        {"0", "200", "\"Device address\": \"0\" is outside the range 1 to 255.", 0, 0},     // never stored as 0
        {"300", "200", "\"Device address\": \"300\" is outside the range 1 to 255.", 0, 0}, // nor aliased to 44
        {"7", "-3", "\"Poll interval\": \"-3\" is outside the range 0 to 86400000.", 0, 0},
        {"7", "999999999999", "\"Poll interval\": \"999999999999\" is outside the range 0 to 86400000.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typedAddress) + " " + c.typedInterval);
        m_modbus.SetDisplayHex(false);
        RegisterDialog dialog(Frame(), m_modbus);
        dialog.SetTitle("Add MODBUS Register");
        dialog.SetValues(ModbusRegisterForm{});
        Dialogs().Expect("Add MODBUS Register", [&c](wxDialog& d) {
            auto& r = dynamic_cast<RegisterDialog&>(d);
            for (auto [field, text] :
                 {std::pair{r.AddressField(), c.typedAddress}, {r.IntervalField(), c.typedInterval}}) {
                field->SetValue(text);
                // SetValue on a wx text field leaves it marked as unmodified, so the flag is set
                // by hand to match real typing.
                field->MarkDirty(); // as typed
            }
            r.AccessChoice()->SetSelection(1);
            r.SizeChoice()->SetSelection(1);
            SaveScreenshot(&d, "ModbusDialogs_Register");
            std::string told;
            // The refusal box has the same title as the dialog and opens while OK is being
            // pressed, so its answer is queued right before that. For accepted rows nothing is
            // queued.
            if (c.told)
                Dialogs().Answer("Add MODBUS Register", wxID_OK, [&told](wxDialog& box) {
                    told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                });
            GuiAct::Press(d, wxID_OK);
            if (c.told) {
                // A refused OK must leave the dialog open. The handler then cancels it, because
                // ShowModal would otherwise not return.
                EXPECT_TRUE(d.IsModal()) << "refused, not clamped";
                // Only the first line of the message is compared. If there is no line break, find
                // returns npos and substr yields the whole text.
                EXPECT_EQ(told.substr(0, told.find('\n')), c.told);
                GuiAct::Press(d, wxID_CANCEL);
            }
        });
        const int result = dialog.ShowModal();
        if (c.told) {
            EXPECT_EQ(result, wxID_CANCEL);
            // A refused row has no values to read, so the checks below are for accepted ones.
            continue;
        }
        ASSERT_EQ(result, wxID_OK);
        ModbusRegisterForm read;
        ASSERT_TRUE(dialog.GetValues(read));
        EXPECT_EQ(read.deviceAddress, c.address);
        EXPECT_EQ(read.interval, c.interval);
        // Both choices were set to their second entry, which stands for write access and for 32
        // bits.
        EXPECT_TRUE(read.write);
        EXPECT_TRUE(read.is32);
    }
}

TEST_F(ModbusDialogs, DeviceDialogShowsAFixedInterface)
{
    m_modbus.SetDisplayHex(true);
    DeviceDialog dialog(Frame(), m_modbus);
    // The address is shown in the display base, so 26 appears as 1A, and the FF typed below reads
    // back as 255.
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

    // In hex this is 256, one above the highest address. GetValues must refuse it and leave the
    // caller's variable alone, so address still holds the 255 from the successful read.
    dialog.AddressField()->SetValue("100");
    EXPECT_FALSE(dialog.GetValues(address, name)) << "256 is no device address";
    EXPECT_EQ(address, 255);
}

// Device 1 "A" with registers 10 (read) and 11 (write), device 10 "B" with
// register 8000; the table file lives in a temporary folder.
class ModbusConfig : public ModbusDialogs {
protected:
    void SetUp() override
    {
        ModbusDialogs::SetUp();
        // A skip or failure in the base SetUp returns only from that function. Without this check
        // a skipped test would go on to create files.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("dz_modbusdlg_"));
        m_path = m_folder.Path() + "/ModbusTable.txt";
        ASSERT_TRUE(m_table.Create(m_path));
        m_modbus.SetDisplayHex(false);
        // This rate is chosen because the dialog's list does not offer it; the data rate test
        // relies on that.
        m_modbus.SetBaudrate(14400);
        ASSERT_TRUE(m_modbus.AddRegister(1, "A", 10, "in", 200, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(1, "A", 11, "out", 200, true, false));
        ASSERT_TRUE(m_modbus.AddRegister(10, "B", 8000, "speed", 500, false, true));
    }
    // Reads one column from top to bottom, so comparing the result checks the row order as well as
    // the text.
    static std::vector<std::string> Column(wxListCtrl* list, int column)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list->GetItemCount(); ++row)
            out.push_back(list->GetItemText(row, column).utf8_string());
        return out;
    }
    using Strings = std::vector<std::string>;

    // Declared before m_table, so the table object is destroyed first and the folder outlives it.
    TempFolder m_folder;
    std::string m_path;
    ParaFile m_table;
};

TEST_F(ModbusConfig, UnknownDataRateIsSavedAsTheOneShown)
{
    ModbusDialog dialog(Frame(), m_modbus, m_table);
    // The model holds 14400, which is not in the list, so the dialog falls back to 38400. Saving
    // must store the rate the operator saw and not the one hidden behind it.
    EXPECT_EQ(dialog.BaudChoice()->GetStringSelection(), "38400");
    Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) {
        SaveScreenshot(&d, "ModbusConfig_Open");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The test applies the settings itself after the dialog has closed with OK. This one call has
    // to change both the model and the table file, and both are checked below.
    ASSERT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(m_modbus.GetBaudrate(), 38400);
    std::ifstream in(m_path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("38400"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("8000"), std::string::npos) << "registers are saved too";
}

TEST_F(ModbusConfig, HexToggleRewritesBothListsAtOnce)
{
    ModbusDialog dialog(Frame(), m_modbus, m_table);
    EXPECT_EQ(Column(dialog.DeviceList(), 0), (Strings{"1", "10"}));
    EXPECT_EQ(Column(dialog.RegisterList(), 1), (Strings{"10", "11", "8000"}));
    dialog.HexBox()->SetValue(true);
    // The check box is set without an event, so the click is sent by hand to make the dialog
    // rewrite its lists.
    wxCommandEvent click(wxEVT_CHECKBOX, dialog.HexBox()->GetId());
    click.SetInt(1);
    dialog.HexBox()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(m_modbus.IsDisplayHex());
    EXPECT_EQ(Column(dialog.DeviceList(), 0), (Strings{"01", "0A"}));
    // Hex register numbers are padded to four digits and device addresses to two: 10 becomes 000A
    // in one list and 0A in the other, and 8000 becomes 1F40.
    EXPECT_EQ(Column(dialog.RegisterList(), 1), (Strings{"000A", "000B", "1F40"}));
    EXPECT_EQ(Column(dialog.RegisterList(), 2), (Strings{"R", "W", "R"}));
}

TEST_F(ModbusConfig, SelectionEnablesButtonsAndFiltersRegisters)
{
    ModbusDialog dialog(Frame(), m_modbus, m_table);
    // With nothing selected, all three device buttons are off. Among the register buttons only the
    // middle one works without a selection.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dialog.DeviceButton(i)->IsEnabled()) << i;
    EXPECT_FALSE(dialog.RegisterButton(0)->IsEnabled());
    EXPECT_TRUE(dialog.RegisterButton(1)->IsEnabled());
    EXPECT_FALSE(dialog.RegisterButton(2)->IsEnabled());

    dialog.SelectDevice(10);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dialog.DeviceButton(i)->IsEnabled()) << i;
    // Selecting a device narrows the register list to its own registers, so row 0 below is
    // register 8000.
    EXPECT_EQ(Column(dialog.RegisterList(), 1), (Strings{"8000"}));
    dialog.SelectRegisterRow(0);
    EXPECT_TRUE(dialog.RegisterButton(0)->IsEnabled());
    EXPECT_TRUE(dialog.RegisterButton(2)->IsEnabled());

    // No device has address 77. Asking for it clears the selection, which disables the buttons and
    // brings all three registers back into the list.
    dialog.SelectDevice(77);
    EXPECT_FALSE(dialog.DeviceButton(0)->IsEnabled());
    EXPECT_EQ(Column(dialog.RegisterList(), 1).size(), 3u);
}

TEST_F(ModbusConfig, AddAndConflictGoThroughTheDialogs)
{
    ModbusDialog dialog(Frame(), m_modbus, m_table);
    Dialogs().Expect("Add MODBUS Register", [](wxDialog& d) {
        auto& r = dynamic_cast<RegisterDialog&>(d);
        // The new register is offered with device 1 and the default interval although no row is
        // selected.
        EXPECT_EQ(r.AddressField()->GetValue(), "1");
        EXPECT_EQ(r.IntervalField()->GetValue(), "200");
        r.AddressField()->SetValue("2");
        r.NumberField()->SetValue("7");
        r.IntervalField()->SetValue("500");
        r.AccessChoice()->SetSelection(1);
        GuiAct::Press(d, wxID_OK);
    });
    dialog.AddRegister();
    EXPECT_TRUE(m_modbus.HasRegister(2, 7, true));
    // Rows are ordered by address as a number. Sorted as text, 10 would come before 2.
    EXPECT_EQ(Column(dialog.DeviceList(), 0), (Strings{"1", "2", "10"}));
    EXPECT_EQ(Column(dialog.RegisterList(), 1), (Strings{"7"})) << "the new device is selected";

    // A copy of the selected register, confirmed unchanged, clashes.
    dialog.SelectRegisterRow(0);
    Dialogs().Expect("Add MODBUS Register", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    // The clash is reported in a box of its own. Cancelling it drops the new register, so the
    // count stays at the three from SetUp plus the one just added.
    Dialogs().Answer("MODBUS Register", wxID_CANCEL);
    dialog.AddRegister();
    EXPECT_EQ(m_modbus.GetNumRegisters(), 4);
}

TEST_F(ModbusConfig, MovingARegisterToANewDeviceAsks)
{
    struct Case {
        int answer;
        Strings devices;
    };
    // Yes takes the whole device along, so address 1 disappears. No moves only register 10, and
    // device 1 stays because register 11 is still on it.
    const Case cases[] = {{wxID_YES, {"5", "10"}}, {wxID_NO, {"1", "5", "10"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Takes away what an earlier pass left on device 5, so that both answers start from the
        // same registers. On the first pass there is no device 5 yet.
        m_modbus.RemoveRegister(5, 10, false);
        m_modbus.RemoveRegister(5, 11, true);
        m_modbus.RemoveRegister(1, 10, false);
        ASSERT_TRUE(m_modbus.AddRegister(1, "A", 10, "in", 200, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(1, "A", 11, "out", 200, true, false));
        ModbusDialog dialog(Frame(), m_modbus, m_table);
        // Row 0 is register 10 of device 1. The edit changes only its device address to 5, which
        // is not in the model, and that raises the question.
        dialog.SelectRegisterRow(0);
        Dialogs().Expect("Edit MODBUS Register", [](wxDialog& d) {
            dynamic_cast<RegisterDialog&>(d).AddressField()->SetValue("5");
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Answer("MODBUS Register", c.answer);
        dialog.EditRegister();
        EXPECT_EQ(Column(dialog.DeviceList(), 0), c.devices);
        EXPECT_TRUE(m_modbus.HasRegister(5, 10, false));
    }
}

TEST_F(ModbusConfig, RemovingTheLastRegisterRemovesTheDeviceRow)
{
    ModbusDialog dialog(Frame(), m_modbus, m_table);
    // Device 10 has the single register 8000, so removing that one must take the device row away
    // too. The register list then shows the registers of device 1.
    dialog.SelectDevice(10);
    dialog.SelectRegisterRow(0);
    dialog.RemoveRegister();
    EXPECT_EQ(Column(dialog.DeviceList(), 0), (Strings{"1"}));
    EXPECT_EQ(Column(dialog.RegisterList(), 1), (Strings{"10", "11"}));

    dialog.SelectDevice(1);
    Dialogs().Expect("Edit Device", [](wxDialog& d) {
        dynamic_cast<DeviceDialog&>(d).NameField()->SetValue("Renamed");
        GuiAct::Press(d, wxID_OK);
    });
    dialog.EditDevice();
    EXPECT_EQ(Column(dialog.DeviceList(), 1), (Strings{"Renamed"}));
    // The copy needs no dialog. It takes address 2, the next one free after 1.
    dialog.CopyDevice();
    EXPECT_EQ(Column(dialog.DeviceList(), 0), (Strings{"1", "2"}));
}

} // namespace

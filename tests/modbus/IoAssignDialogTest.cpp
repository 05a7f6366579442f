// The I/O assignment dialog: sources, pins, output switching and register picking.

#include "modbus/gui/IoAssignDialog.h"

#include "driver/CorvaneModule.h"
#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>

namespace {

// Gives each test a mapping with one module behind it and a Modbus model that starts empty. The
// tests queue a handler for a dialog title first and then call the dialog, because the call blocks
// until the handler has closed the window. Results are checked after the call returns.
class IoAssignDialogTest : public GuiTest {
protected:
    IoAssignDialogTest()
    {
        // The local shared pointer ends with the constructor, so m_controller stays valid only
        // through the reference that m_mapping holds. The raw pointer is kept so that tests can
        // reach the module's own members.
        auto controller = std::make_shared<CorvaneModule>();
        const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        controller->m_mac.Set(mac);
        controller->m_label = "Corvane #22334455";
        m_controller = controller.get();
        m_mapping.SetModule(controller);
        m_mapping.NumberPins();
    }

    IoAssignDialog::Services Services(bool withModbus)
    {
        // Without Modbus the pointer is null and the source list shows the module alone, one
        // entry. With it, device 10 from AddRegisters makes a second entry.
        return IoAssignDialog::Services{m_mapping, withModbus ? &m_modbus : nullptr, nullptr, nullptr};
    }

    // Two read registers, 5 and 6, and one write register, 7, all on device 10. An ASSERT failing
    // in here leaves only this helper, not the test that called it.
    void AddRegisters()
    {
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 5, "status", 100, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 6, "speed", 100, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 7, "command", 100, true, false));
    }

    FakeClock m_clock;
    Modbus m_modbus{m_clock};
    IoMapping m_mapping;
    CorvaneModule* m_controller = nullptr;
};

} // namespace

TEST_F(IoAssignDialogTest, NewInputOffersTheConstantEntryFirst)
{
    IoAssignDialog dialog(Frame(), Services(false));
    int number = 150;
    IoPin pin;
    std::string name = "door";
    bool invert = false;
    // The handler runs while EditInput is blocked in its modal loop, so it has to be queued before
    // that call.
    Dialogs().Expect("Add new input signal", [](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        EXPECT_EQ(io.SourceList()->GetCount(), 1u) << "no logic lines, no Modbus device";
        io.ChooseSource(0);
        ASSERT_GT(io.PinList()->GetCount(), 1u);
        EXPECT_EQ(io.PinList()->GetString(0), "always off");
        io.ActiveLowBox()->SetValue(true);
        // SetValue on a wxCheckBox sends no event, so the click is built and delivered by hand.
        // Without it the dialog would not learn of the change and the first entry would still read
        // "always off".
        wxCommandEvent click(wxEVT_CHECKBOX, io.ActiveLowBox()->GetId());
        click.SetInt(1);
        io.ActiveLowBox()->ProcessWindowEvent(click);
        EXPECT_EQ(io.PinList()->GetString(0), "always on");
        // Entry 0 is the constant, so entry 1 is the first real pin. That is why the result must
        // be a module pin with a number above 0.
        io.ChoosePin(1);
        SaveScreenshot(&io, "IoAssignDialog_Input");
        GuiAct::Press(io, wxID_OK);
    });
    ASSERT_TRUE(dialog.EditInput(true, number, pin, name, invert));
    EXPECT_TRUE(invert);
    EXPECT_TRUE(pin.IsModulePin());
    EXPECT_GT(pin.GetPin(), 0);
    // The dialog hands back a pin number that includes the module's base, while SuitsInputSignal
    // takes one counted from the module, so the base is subtracted first.
    EXPECT_TRUE(m_controller->SuitsInputSignal(150, pin.GetPin() - m_controller->GetBasePin()));
}

TEST_F(IoAssignDialogTest, EstopInputKeepsItsPinAndOkWithoutSourceCancels)
{
    {
        IoAssignDialog dialog(Frame(), Services(false));
        // Signal 1 is edited, not added: the first argument of EditInput is false. Source, pin and
        // number are all locked, so pressing OK leaves no source selected and the call reports
        // false.
        int number = 1;
        IoPin pin;
        std::string name;
        bool invert = true;
        Dialogs().Expect("Assign input pin", [](wxDialog& d) {
            auto& io = dynamic_cast<IoAssignDialog&>(d);
            EXPECT_FALSE(io.SourceList()->IsEnabled());
            EXPECT_FALSE(io.PinList()->IsEnabled());
            EXPECT_FALSE(io.NumberField()->IsEnabled());
            GuiAct::Press(io, wxID_OK);
        });
        EXPECT_FALSE(dialog.EditInput(false, number, pin, name, invert)) << "no source selected";
    }
}

TEST_F(IoAssignDialogTest, MainModuleAdviceOnlyForHomeSwitchesAndProbes)
{
    AddRegisters();
    // Signal 31 brings up an extra box and signal 20 does not. Both passes cancel the main dialog,
    // so EditInput returns false either way and only the boxes differ.
    for (int number : {31, 20}) {
        IoAssignDialog dialog(Frame(), Services(true));
        IoPin pin;
        std::string name;
        bool invert = false;
        Dialogs().Expect("Add new input signal", [](wxDialog& d) {
            auto& io = dynamic_cast<IoAssignDialog&>(d);
            ASSERT_EQ(io.SourceList()->GetCount(), 2u);
            io.ChooseSource(1);
            EXPECT_EQ(io.PinList()->GetCount(), 16u) << "bits of the register";
            EXPECT_EQ(io.RegisterList()->GetCount(), 2u) << "read registers only";
            GuiAct::Press(io, wxID_CANCEL);
        });
        // The answer is queued only for 31. An answer queued for 20 would stay unused and show up
        // in the Pending count below.
        if (number == 31)
            Dialogs().Answer("Assign input pin", wxID_OK);
        EXPECT_FALSE(dialog.EditInput(true, number, pin, name, invert));
        EXPECT_EQ(Dialogs().Pending(), 0u) << number;
    }
}

TEST_F(IoAssignDialogTest, CheckingAnOutputPinSwitchesIt)
{
    // Starting from zero means that whatever is set later was set by CheckPin alone.
    m_controller->m_outputWord = 0;
    IoAssignDialog dialog(Frame(), Services(false));
    int number = 150;
    IoPin pin;
    std::string name;
    Dialogs().Expect("Add new output signal", [this](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        io.ChooseSource(0);
        ASSERT_GT(io.PinList()->GetCount(), 0u);
        // The module's output word changes at once, one bit, and back.
        io.CheckPin(0, true);
        const uint32_t on = m_controller->m_outputWord.load();
        EXPECT_NE(on, 0u);
        // Clearing the lowest set bit must leave nothing. With one bit, 4 & 3 is 0; with two, 6 &
        // 5 is 4 and the check fails.
        EXPECT_EQ(on & (on - 1), 0u) << "one output only";
        io.CheckPin(0, false);
        EXPECT_EQ(m_controller->m_outputWord.load(), 0u);
        GuiAct::Press(io, wxID_CANCEL);
    });
    EXPECT_FALSE(dialog.EditOutput(true, number, pin, name, 0));
}

TEST_F(IoAssignDialogTest, PickModbusRegister)
{
    AddRegisters();
    // The key joins device 10, register 6 and the read direction, so it finds "speed" and not the
    // write register.
    ModbusRegister* speed = m_modbus.FindRegister(ModbusRegister::MakeKey(10, 6, false));
    ASSERT_NE(speed, nullptr);

    // A register passed in is preselected: "speed" is the second read register of the only device,
    // hence row 1. OK without touching anything returns the same pointer.
    ModbusRegister* reg = speed;
    Dialogs().Expect("Select MODBUS register", [](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        EXPECT_EQ(io.SourceList()->GetCount(), 1u) << "devices only";
        EXPECT_EQ(io.SourceList()->GetSelection(), 0);
        EXPECT_EQ(io.RegisterList()->GetSelection(), 1);
        SaveScreenshot(&io, "IoAssignDialog_Register");
        GuiAct::Press(io, wxID_OK);
    });
    EXPECT_TRUE(IoAssignDialog::PickModbusRegister(Frame(), m_mapping, m_modbus, reg));
    EXPECT_EQ(reg, speed);

    // With nothing to preselect, choosing a device but no register makes OK count as no choice:
    // the call returns false and the pointer stays null.
    reg = nullptr;
    Dialogs().Expect("Select MODBUS register", [](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        io.ChooseSource(0);
        GuiAct::Press(io, wxID_OK);
    });
    EXPECT_FALSE(IoAssignDialog::PickModbusRegister(Frame(), m_mapping, m_modbus, reg));
    EXPECT_EQ(reg, nullptr);

    reg = speed;
    Dialogs().Expect("Select MODBUS register", [](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        io.ChooseSource(0);
        // Row 0 is "status", a different register from the one passed in, so the check after the
        // cancel shows that the pending choice is dropped.
        io.ChooseRegister(0);
        GuiAct::Press(io, wxID_CANCEL);
    });
    EXPECT_FALSE(IoAssignDialog::PickModbusRegister(Frame(), m_mapping, m_modbus, reg));
    EXPECT_EQ(reg, speed) << "cancel leaves it";
}

// The signal number and an analogue range typed with blanks around them are
// the numbers the dialog hands back, exactly.
TEST_F(IoAssignDialogTest, NumbersTypedWithBlanksAroundThemAreTakenExactly)
{
    IoAssignDialog dialog(Frame(), Services(false));
    int number = 100;
    IoPin pin;
    std::string name = "level";
    bool invert = false;
    Dialogs().Expect("Add new input signal", [](wxDialog& d) {
        auto& io = dynamic_cast<IoAssignDialog&>(d);
        GuiAct::TypeText(*io.NumberField(), "150 ");
        io.TypeChoice()->SetSelection(1);
        // SetSelection on a wxChoice sends no event either. This one tells the dialog that the
        // type has changed, and the range fields are required to be enabled after it.
        wxCommandEvent range(wxEVT_CHOICE, io.TypeChoice()->GetId());
        range.SetEventObject(io.TypeChoice());
        range.SetInt(1);
        io.TypeChoice()->ProcessWindowEvent(range);
        // The pairs follow the order of GetRange: lowest and highest value, then lowest and
        // highest register value. The field names do not run in that order, as number 6 comes
        // before number 5. Blanks stand before, after and on both sides, with tabs among them.
        const std::pair<const char*, const char*> typed[] = {
            {"ID_TEXTCTRL3", " -2.5"}, {"ID_TEXTCTRL4", "40.5 "}, {"ID_TEXTCTRL6", "\t3\t"}, {"ID_TEXTCTRL5", "4000 "}};
        for (const auto& [field, text] : typed) {
            auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(field, &d));
            ASSERT_NE(entry, nullptr) << field;
            ASSERT_TRUE(entry->IsEnabled()) << field;
            GuiAct::TypeText(*entry, text);
        }
        // Only the source is chosen here, no pin, and EditInput is still expected to succeed.
        io.ChooseSource(0);
        GuiAct::Press(io, wxID_OK);
    });
    ASSERT_TRUE(dialog.EditInput(true, number, pin, name, invert));
    EXPECT_EQ(number, 150);
    double valueMin = 0, valueMax = 0;
    int regMin = 0, regMax = 0;
    dialog.GetRange(valueMin, valueMax, regMin, regMax);
    // Exact comparison works because -2.5 and 40.5 have exact binary forms. A value such as 0.1
    // would depend on how the text is rounded.
    EXPECT_EQ(valueMin, -2.5);
    EXPECT_EQ(valueMax, 40.5);
    EXPECT_EQ(regMin, 3);
    EXPECT_EQ(regMax, 4000);
}

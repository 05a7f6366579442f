// The PWM test, PWM calibration and I/O-extension test dialogs as the operator meets them.

#include "io/gui/CalibPwmDialog.h"
#include "io/gui/InputListCtrl.h"
#include "io/gui/OutputListCtrl.h"
#include "io/gui/TestIoExtDialog.h"
#include "io/gui/TestPwmDialog.h"

#include "driver/CorvaneModule.h"
#include "io/IoMapping.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/wxLed.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Records what reached the back-end, as "pwm 5 40", "bias -1", "out 3 on".
class RecordingBackEnd : public BackEnd {
public:
    // Kept in order of arrival, so a test can compare the whole sequence and not just its content.
    // The overrides record and drive nothing.
    std::vector<std::string> calls;
    void SetSignalValue(int signal, double value) override
    {
        calls.push_back("pwm " + std::to_string(signal) + " " + Text(value));
    }
    void UpdatePwm(double bias) override { calls.push_back("bias " + Text(bias)); }
    void SetOutput(int signal, bool on, bool) override
    {
        calls.push_back("out " + std::to_string(signal) + (on ? " on" : " off"));
    }
    // %g drops trailing zeros, so 60.0 reads "60" and 0.25 stays "0.25"; std::to_string would give
    // "60.000000".
    static std::string Text(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
};

// SetValue changes the box without sending an event, so the click is built by hand with the new
// state in it. The handler has run by the time this returns.
void Click(wxCheckBox& box, bool on)
{
    box.SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    click.SetInt(on ? 1 : 0);
    box.ProcessWindowEvent(click);
}

void Slide(wxSlider& slider, int value)
{
    slider.SetValue(value);
    wxCommandEvent moved(wxEVT_SLIDER, slider.GetId());
    moved.SetEventObject(&slider);
    moved.SetInt(value);
    slider.ProcessWindowEvent(moved);
}

class IoDialogs : public GuiTest {
protected:
    // A parameter table in a folder of its own and the calibration the PWM
    // tests start from.
    void OpenCalibration()
    {
        // A failed ASSERT leaves this function alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(m_folder.Create("dz_calib_"));
        ASSERT_TRUE(m_parameters.Create(m_folder.Path() + "/ParameterTable.txt"));
        GeneralSettings s;
        // Round figures make the middle easy to check: halfway from 1000 to 21000 is 11000, and
        // halfway from 10 to 90 percent duty is 50.
        s.MinS = 1000;
        s.MaxS = 21000;
        s.MinPwmDuty = 10;
        s.MaxPwmDuty = 90;
        s.MaxPwmVolt = 10;
        m_store.PublishGeneralSettings(s);
    }

    RecordingBackEnd m_backEnd;
    TempFolder m_folder;
    ParaFile m_parameters;
    SettingsStore m_store;
};

} // namespace

// With an engraver the bias is set to -1 ahead of the first zero and, after the last one, to the
// 25.0 given to the dialog as a fraction, 0.25. Without one no bias call may appear at all.
TEST_F(IoDialogs, PwmTestSendsZeroAtOpenAndClose)
{
    struct Case {
        bool engraver;
        std::vector<std::string> calls;
    } cases[] = {
        {false, {"pwm 5 0", "pwm 5 60", "pwm 5 100", "pwm 5 0"}},
        {true, {"bias -1", "pwm 5 0", "pwm 5 60", "pwm 5 100", "pwm 5 0", "bias 0.25"}},
    };
    for (const Case& c : cases) {
        m_backEnd.calls.clear();
        {
            // Lives in a block of its own, so that what closing and destroying it send is recorded
            // before the comparison.
            TestPwmDialog dialog(Frame(), m_backEnd, c.engraver, 25.0);
            Dialogs().Expect("Test PWM output", [&c](wxDialog& d) {
                auto& pwm = dynamic_cast<TestPwmDialog&>(d);
                Slide(*pwm.Slider(), 60);
                Slide(*pwm.Slider(), 100);
                if (c.engraver)
                    SaveScreenshot(&pwm, "IoDialogs_TestPwm");
                GuiAct::Press(pwm, wxID_CANCEL);
            });
            dialog.ShowModal();
        }
        EXPECT_EQ(m_backEnd.calls, c.calls);
    }
}

TEST_F(IoDialogs, IoExtensionSwitchesOutputsAndShowsTheWord)
{
    std::mutex lock;
    std::vector<uint16_t> sent;
    // Low byte 0x05 has bits 0 and 2 set, for outputs 1 and 3; high byte 0x0A has bits 1 and 3
    // set, for inputs 2 and 4.
    uint32_t reported = 0x0A05;
    TestIoExtDialog::Module module;
    module.setOutputs = [&](uint16_t word) {
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back(word);
    };
    module.readInputs = [&]() -> std::optional<uint32_t> {
        std::lock_guard<std::mutex> guard(lock);
        return reported;
    };
    TestIoExtDialog dialog(Frame());
    Dialogs().Expect("IO extension module test", [](wxDialog& d) {
        auto& ext = dynamic_cast<TestIoExtDialog&>(d);
        Click(*ext.OutputBox(1), true);
        Click(*ext.OutputBox(8), true);
        Click(*ext.OutputBox(1), false);
        // The second Poll comes after the first read has ended, so that its word can be on display
        // when the lamps are checked.
        ext.Poll();
        ext.WaitForRead();
        ext.Poll();
        ext.WaitForRead();
        for (int k = 1; k <= 8; ++k) {
            // The output lamps follow the word read back and not the boxes: box 8 is ticked here
            // and its lamp is off, box 1 is cleared and its lamp is on.
            EXPECT_EQ(ext.OutputLed(k)->IsOn(), k == 1 || k == 3) << "output " << k;
            EXPECT_EQ(ext.InputLed(k)->IsOn(), k == 2 || k == 4) << "input " << k;
        }
        SaveScreenshot(&ext, "IoDialogs_TestIoExt");
        GuiAct::Press(ext, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowForModule(module), wxID_OK);
    // Output 1 is bit 0 and output 8 is bit 7: ticking them gives 0x0001, then 0x0081, and
    // clearing the first leaves 0x0080. The zero at the end comes from leaving the dialog.
    EXPECT_EQ(sent, (std::vector<uint16_t>{0x0001, 0x0081, 0x0080, 0x0000}));
}

TEST_F(IoDialogs, CalibrationDrivesTheOutputAndSavesTheLimits)
{
    ASSERT_NO_FATAL_FAILURE(OpenCalibration());
    bool spindleMode = false;
    {
        CalibPwmDialog dialog(Frame(), m_backEnd, m_store, m_parameters, false, [&](bool on) { spindleMode = on; });
        EXPECT_EQ(m_backEnd.calls, std::vector<std::string>{"pwm 5 10"}) << "driven at the low end at once";
        Dialogs().Expect("PWM Output Calibration", [&](wxDialog& d) {
            auto& cal = dynamic_cast<CalibPwmDialog&>(d);
            // Moved off zero first, or the reset by the coarse slider could not be seen.
            Slide(*cal.Fine(), 100);
            Slide(*cal.Coarse(), 500);
            EXPECT_EQ(cal.Fine()->GetValue(), 0) << "the coarse slider resets the fine one";
            // Position 500 counts as the middle of the range: 1000 + 20000 / 2 = 11000, 10 + 80 /
            // 2 = 50, and half of 10 V.
            EXPECT_EQ(cal.SpeedShown()->GetValue().utf8_string(), "11000.0");
            EXPECT_EQ(cal.DutyShown()->GetValue().utf8_string(), "50.0");
            EXPECT_EQ(cal.VoltShown()->GetValue().utf8_string(), "5.0");
            Click(*cal.SpindleBox(), true);
            EXPECT_TRUE(spindleMode);
            // ChangeValue sends no text event, so the entry takes effect with Enter. A maximum of
            // 0 lies below the minimum of 1000; the minimum drops to 0 and the maximum ends 1
            // above it.
            cal.FieldCtrl(CalibPwmDialog::MaxS)->ChangeValue("0");
            GuiAct::Enter(*cal.FieldCtrl(CalibPwmDialog::MaxS));
            EXPECT_EQ(cal.FieldCtrl(CalibPwmDialog::MinS)->GetValue().utf8_string(), "0.0");
            EXPECT_EQ(cal.FieldCtrl(CalibPwmDialog::MaxS)->GetValue().utf8_string(), "1.0");
            Click(*cal.InvertBox(), true);
            EXPECT_TRUE(m_store.Current()->general->InvertPwm) << "at once";
            SaveScreenshot(&cal, "IoDialogs_CalibPwm");
            GuiAct::Press(cal, wxID_OK);
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(dialog.SaveSettings());
    }
    // Checked after the block, when the dialog is gone: the output ends at zero. The spindle call
    // is searched for in the list, since the last entry is the PWM one.
    EXPECT_EQ(m_backEnd.calls.back(), "pwm 5 0");
    EXPECT_NE(std::find(m_backEnd.calls.begin(), m_backEnd.calls.end(), "out 3 off"), m_backEnd.calls.end())
        << "leaving switches the spindle off";
    const auto saved = m_store.Current()->general;
    EXPECT_DOUBLE_EQ(saved->MinS, 0);
    EXPECT_DOUBLE_EQ(saved->MaxS, 1);
    EXPECT_DOUBLE_EQ(saved->MaxPwmDuty, 90);
    EXPECT_TRUE(saved->InvertPwm);
    // A second ParaFile reads the disk afresh, so a value held just in m_parameters would not
    // pass.
    ParaFile onDisk;
    std::string value;
    ASSERT_TRUE(onDisk.Open(m_folder.Path() + "/ParameterTable.txt"));
    ASSERT_TRUE(onDisk.GetValue("MaxS", value));
    EXPECT_EQ(value, "1.0");
}

// A rule that moves one limit to keep the minimum below the maximum rewrites
// only what it moves and leaves every typed entry to Save's check: a maximum
// voltage typed out of range earlier is still refused, naming its field.
TEST_F(IoDialogs, ALimitRuleLeavesEveryTypedEntryToTheCheck)
{
    ASSERT_NO_FATAL_FAILURE(OpenCalibration());
    CalibPwmDialog dialog(Frame(), m_backEnd, m_store, m_parameters, false, nullptr);
    std::string told;
    Dialogs().Expect("PWM Output Calibration", [&](wxDialog& d) {
        auto& cal = dynamic_cast<CalibPwmDialog&>(d);
        const auto type = [](wxTextCtrl& field, const char* text) {
            field.SetFocus();
            field.Clear();
            for (const char* k = text; *k; ++k)
                GuiAct::Type(field, static_cast<wchar_t>(*k));
        };
        type(*cal.FieldCtrl(CalibPwmDialog::MaxVolt), "500");
        // 500 is below the minimum of 1000, which sets off the rule. The trailing blank is the
        // marker: a field written anew from its number would lose it.
        type(*cal.FieldCtrl(CalibPwmDialog::MaxS), "500 ");
        GuiAct::Enter(*cal.FieldCtrl(CalibPwmDialog::MaxS));
        EXPECT_NE(cal.FieldCtrl(CalibPwmDialog::MinS)->GetValue(), "1000.0") << "the rule lowered min. S";
        EXPECT_EQ(cal.FieldCtrl(CalibPwmDialog::MaxS)->GetValue(), "500 ") << "as typed";
        EXPECT_EQ(cal.FieldCtrl(CalibPwmDialog::MaxVolt)->GetValue(), "500") << "as typed";
        // Set up before the press, as the message box opens while Press is still running. The text
        // is kept for the check after the dialog.
        Dialogs().Answer("PWM Output Calibration", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        GuiAct::Press(cal, wxID_OK);
        EXPECT_TRUE(d.IsModal()) << "Save refused";
        GuiAct::Press(cal, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(told.substr(0, told.find('\n')), "\"max. V\": \"500\" is outside the range 1.0 to 400.0.");
    EXPECT_EQ(m_store.Current()->general->MaxPwmVolt, 10) << "nothing saved";
}

TEST_F(IoDialogs, SignalListsShowRowsAndTheModuleColumnOnDemand)
{
    IoMapping mapping;
    auto controller = std::make_shared<CorvaneModule>();
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    controller->m_mac.Set(mac);
    CorvaneModule* module = controller.get();
    mapping.SetModule(controller);
    mapping.NumberPins();
    const int a = module->NextFreeOutputPin(0);
    ASSERT_TRUE(mapping.AssignOutputPin(150, a, "lamp"));
    // Searching on from a gives a second pin, so signal 150 has two pins and fills two rows.
    ASSERT_TRUE(mapping.AssignOutputPin(150, module->NextFreeOutputPin(a), "lamp"));
    ASSERT_TRUE(mapping.AssignInput(151, IoPin::ModbusBit(10, 3, 2), true, "mb ten"));
    AxisMapping axes;

    auto* inputs = new InputListCtrl(Panel(), mapping, axes);
    auto* outputs = new OutputListCtrl(Panel(), mapping);
    inputs->SetSize(0, 0, 400, 300);
    outputs->SetSize(400, 0, 400, 300);
    EXPECT_EQ(inputs->GetColumnCount(), 4);
    EXPECT_EQ(outputs->GetColumnCount(), 3);

    inputs->SetModbusDevices(1);
    outputs->SetModbusDevices(1);
    inputs->Fill();
    outputs->Fill();
    EXPECT_EQ(inputs->GetColumnCount(), 5);
    EXPECT_EQ(outputs->GetColumnCount(), 4);

    const long mb = inputs->FindItem(-1, "I151");
    ASSERT_NE(mb, -1);
    // Input rows carry the signal number as data, output rows the address of their pin, which
    // tells two rows of one signal apart.
    EXPECT_EQ(inputs->GetItemData(mb), 151u);
    EXPECT_EQ(inputs->GetItemText(mb, 2), "-");
    // Device 10 is shown in hexadecimal.
    EXPECT_EQ(inputs->GetItemText(mb, 4), "MB: 0A");

    const long lamp = outputs->FindItem(-1, "O150");
    ASSERT_NE(lamp, -1);
    EXPECT_EQ(outputs->GetItemText(lamp + 1, 0), "O150");
    EXPECT_NE(outputs->GetItemText(lamp, 1), outputs->GetItemText(lamp + 1, 1));
    EXPECT_EQ(reinterpret_cast<const IoPin*>(outputs->GetItemData(lamp + 1)), &mapping.GetOutput(150)->m_pins[1]);
    EXPECT_EQ(outputs->GetItemText(lamp, 3), "#1");
    FlushGui(Frame());
    SaveScreenshot(Frame(), "IoDialogs_SignalLists");
}

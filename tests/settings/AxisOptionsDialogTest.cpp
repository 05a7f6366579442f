// The advanced axis options on screen: the homing option saved through the
// settings store, Cancel writing nothing, the Modbus modes held back without
// devices, and the axis' position register chosen and saved with a real
// Modbus object.

#include "settings/gui/AxisOptionsDialog.h"

#include "SettingsGuiActions.h"
#include "TempSettingsFile.h"

#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"
#include "modbus/gui/IoAssignDialog.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh settings store and an empty temporary parameter file. The dialog reads
// its options from the store, and ApplySettings updates both the store and the file.
class AxisOptions : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_settings.Opened());
    }
    // Puts the homing option into the store only. The file stays empty, which CancelWritesNothing
    // depends on.
    void Publish(int homing)
    {
        AxisParameters params;
        params.AbsEncType = homing;
        m_store.PublishAxisParameters(params);
    }

    // Must stay ahead of m_file and m_path, which are references obtained from it during
    // construction.
    TempSettingsFile m_settings{"axis_options_dialog_test", "ParameterTable.txt"};
    ParaFile& m_file = m_settings.File();
    const std::string& m_path = m_settings.Path();
    SettingsStore m_store;
};

// Closing with OK does not save by itself here: the caller runs ApplySettings afterwards, while
// the dialog still exists, and then destroys it. The option belongs to the machine rather than to
// an axis, so a choice made for axis 2 shows up when axis 0 is opened.
TEST_F(AxisOptions, HomingIsSavedForTheWholeMachine)
{
    Publish(1);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(2, "3: Z");
    EXPECT_EQ(d->AxisLabel()->GetValue(), "3: Z");
    EXPECT_TRUE(d->HomingButton(1)->GetValue());
    // The handler has to be queued before ShowModal, which does not return until the dialog is
    // closed.
    Dialogs().Expect("Advanced Axis Configuration", [](wxDialog& dialog) {
        SaveScreenshot(&dialog);
        Pick(static_cast<AxisOptionsDialog&>(dialog).HomingButton(2));
        GuiAct::Press(dialog, wxID_OK);
    });
    ASSERT_EQ(d->ShowModal(), wxID_OK);
    EXPECT_TRUE(d->ApplySettings());
    d->Destroy();
    EXPECT_EQ(m_store.Current()->axes->AbsEncType, 2);
    EXPECT_NE(m_settings.Text().find("AbsEncType=2"), std::string::npos);

    auto* other = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    other->SetAxis(0, "1: X");
    EXPECT_TRUE(other->HomingButton(2)->GetValue()) << "another axis shows the same option";
    other->Destroy();
}

// Option 5 has no button, so the first is shown. Saving then writes what is shown, and the stored
// 5 becomes 0 even though the user picked nothing.
TEST_F(AxisOptions, AnUnknownHomingOptionShowsAndSavesTheFirst)
{
    Publish(5);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(0, "1: X");
    EXPECT_TRUE(d->HomingButton(0)->GetValue());
    EXPECT_TRUE(d->ApplySettings());
    EXPECT_EQ(m_store.Current()->axes->AbsEncType, 0);
    d->Destroy();
}

// Picking a button changes only the dialog. As ApplySettings is not called after Cancel, the store
// keeps 0 and the file remains empty.
TEST_F(AxisOptions, CancelWritesNothing)
{
    Publish(0);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(1, "2: Y");
    Dialogs().Expect("Advanced Axis Configuration", [](wxDialog& dialog) {
        Pick(static_cast<AxisOptionsDialog&>(dialog).HomingButton(1));
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    d->Destroy();
    EXPECT_EQ(m_store.Current()->axes->AbsEncType, 0);
    EXPECT_EQ(m_settings.Text(), "");
}

// No BindModbus call is made here, so only the incremental mode can be used. Save stays enabled
// because that mode needs no register.
TEST_F(AxisOptions, ModbusModesWaitForARegisterChoice)
{
    Publish(0);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(0, "1: X");
    EXPECT_TRUE(d->StepModeButton(0)->GetValue());
    EXPECT_FALSE(d->StepModeButton(1)->IsEnabled());
    EXPECT_FALSE(d->StepModeButton(2)->IsEnabled());
    EXPECT_FALSE(d->ChangeButton()->IsEnabled());
    EXPECT_TRUE(d->SaveButton()->IsEnabled());
    d->Destroy();
}

TEST_F(AxisOptions, AFailedWriteNamesTheFile)
{
    Publish(0);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(0, "1: X");
    // The directory goes after the file was opened, so it is the write in ApplySettings that
    // fails. The message handler is set up before that call, since the message appears during it.
    fs::remove_all(m_settings.Dir());
    std::string message;
    ExpectMessage(&message);
    EXPECT_FALSE(d->ApplySettings());
    EXPECT_NE(message.find(m_path), std::string::npos) << message;
    d->Destroy();
}

// Adds a Modbus object with one device and its own table file, apart from the parameter file, so a
// test can make either write fail on its own.
class AxisOptionsModbus : public AxisOptions {
protected:
    void SetUp() override
    {
        AxisOptions::SetUp();
        ASSERT_TRUE(m_table.Opened());
        m_modbus.SetDisplayHex(false);
        // Registers 5 and 200 are the ones the picker offers. Number 7 differs in its sixth
        // argument and is left out of that list, so index 1 there means register 200.
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 5, "status", 100, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 200, "position", 100, false, true));
        ASSERT_TRUE(m_modbus.AddRegister(10, "Drive", 7, "command", 100, true, false));
        Publish(0);
    }
    // The Modbus objects are bound before SetAxis, so the axis' stored register and mode can be
    // shown straight away. The caller must Destroy() the dialog.
    AxisOptionsDialog* Open(int axis)
    {
        auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
        d->BindModbus(m_mapping, m_modbus, m_table.File());
        d->SetAxis(axis, wxString::Format("%d: A", axis + 1));
        return d;
    }
    // The false passed to MakeKey matches the flag that registers 5 and 200 were added with.
    ModbusRegister* Register(int number) const
    {
        return m_modbus.FindRegister(ModbusRegister::MakeKey(10, number, false));
    }
    // Sets the axis in the Modbus object directly, past the dialog and without saving the table.
    // This lets a test start from states the dialog would not produce, such as mode 7 or a Modbus
    // mode with no register.
    void StoreAxis(int axis, int number, int mode)
    {
        m_modbus.SetAxisRegister(axis, Register(number));
        m_modbus.SetAxisStepMode(axis, mode);
    }
    // Joins device name, device address, register name and register number, each followed by a
    // bar. Four empty fields therefore read "||||".
    static std::string Fields(const AxisOptionsDialog& d)
    {
        std::string text;
        for (int k = 0; k < 4; ++k)
            text += d.ModbusField(k)->GetValue().utf8_string() + "|";
        return text;
    }
    // Device address, register number and step mode of the axis.
    std::string Stored(int axis) const
    {
        const ModbusAxis a = m_modbus.GetAxis(axis);
        return std::to_string(a.deviceAddress) + "/" + std::to_string(a.positionRegister) + "/" +
               std::to_string(a.stepMode);
    }
    // The same three as the table file holds them.
    std::string InTable(int axis) const
    {
        std::string values;
        // Tries each value from 0 to 255 as a complete "key=value" line, with the axis index
        // padded to two digits, as in "AxisPosReg_01=200". A "?" in the result means that no such
        // line was found.
        for (const char* stem : {"AxisDevAdr", "AxisPosReg", "AxisStepMode"}) {
            const std::string key = wxString::Format("%s_%02d=", stem, axis).utf8_string();
            std::string found = "?";
            for (int v = 0; v < 256; ++v)
                if (TableHas(key + std::to_string(v)))
                    found = std::to_string(v);
            values += (values.empty() ? "" : "/") + found;
        }
        return values;
    }
    // Whole lines, whatever the file's line ends.
    bool TableHas(const std::string& line) const
    {
        const std::string text = m_table.Text();
        // A hit inside a longer line must not count: "AxisPosReg_01=20" is also found within
        // "AxisPosReg_01=200", but the character after it is a 0 and not a line end. The search
        // then goes on one character further, as a full match may still follow.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            const size_t end = at + line.size();
            if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\r' || text[end] == '\n'))
                return true;
        }
        return false;
    }

    TempSettingsFile m_table{"axis_options_modbus_test", "ModbusTable.txt"};
    // Declared before m_modbus, which is constructed with it.
    FakeClock m_clock;
    Modbus m_modbus{m_clock};
    IoMapping m_mapping;
};

// Walks the whole path: pick a Modbus mode, cancel the register picker, open it again and choose,
// then save. Index 1 is the second axis, whose table keys end in _01. Save is blocked from the
// moment the mode is picked until a register is chosen.
TEST_F(AxisOptionsModbus, ARegisterChosenThroughChangeIsSavedWithTheMode)
{
    auto* d = Open(1);
    EXPECT_TRUE(d->StepModeButton(0)->GetValue());
    EXPECT_TRUE(d->StepModeButton(1)->IsEnabled());
    EXPECT_TRUE(d->StepModeButton(2)->IsEnabled());
    EXPECT_FALSE(d->ChangeButton()->IsEnabled()) << "incremental mode";

    // The inner handlers are queued from within this one, each just before the press that opens
    // the picker, because that press returns only when the picker has closed.
    Dialogs().Expect("Advanced Axis Configuration", [this](wxDialog& dialog) {
        auto& options = static_cast<AxisOptionsDialog&>(dialog);
        Pick(options.StepModeButton(2));
        EXPECT_TRUE(options.ChangeButton()->IsEnabled());
        EXPECT_FALSE(options.SaveButton()->IsEnabled()) << "a Modbus mode needs its register";
        // A cancelled choice changes nothing.
        Dialogs().Expect("Select MODBUS register", [](wxDialog& io) { GuiAct::Press(io, wxID_CANCEL); });
        GuiAct::Press(options, options.ChangeButton()->GetId());
        EXPECT_EQ(options.GetRegister(), nullptr);
        EXPECT_EQ(Fields(options), "||||");

        Dialogs().Expect("Select MODBUS register", [](wxDialog& picker) {
            // A cast to a reference throws if some other dialog has opened, so a wrong window
            // cannot pass unnoticed.
            auto& io = dynamic_cast<IoAssignDialog&>(picker);
            io.ChooseSource(0);
            ASSERT_EQ(io.RegisterList()->GetCount(), 2u) << "read registers only";
            io.ChooseRegister(1);
            GuiAct::Press(io, wxID_OK);
        });
        GuiAct::Press(options, options.ChangeButton()->GetId());
        EXPECT_EQ(options.GetRegister(), Register(200));
        EXPECT_EQ(Fields(options), "Drive|10|position|200|");
        EXPECT_TRUE(options.StepModeButton(2)->GetValue());
        EXPECT_TRUE(options.SaveButton()->IsEnabled());
        SaveScreenshot(&options, "AxisOptionsDialog_Modbus");
        GuiAct::Press(options, wxID_OK);
    });
    ASSERT_EQ(d->ShowModal(), wxID_OK);
    // Nothing pending means that both pickers really opened. A handler that was never called would
    // otherwise skip its checks silently.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_TRUE(d->ApplySettings());
    d->Destroy();

    // Checks the Modbus object and the table file separately, as either could be updated without
    // the other.
    EXPECT_EQ(Stored(1), "10/200/2");
    EXPECT_EQ(InTable(1), "10/200/2") << m_table.Text();
    EXPECT_EQ(InTable(0), "0/0/0") << "other axes untouched";
    EXPECT_NE(m_settings.Text().find("AbsEncType=0"), std::string::npos) << "the homing option is saved too";

    auto* again = Open(1);
    EXPECT_TRUE(again->StepModeButton(2)->GetValue());
    EXPECT_EQ(Fields(*again), "Drive|10|position|200|");
    again->Destroy();
}

TEST_F(AxisOptionsModbus, StoredModesShowWithTheirRegister)
{
    // stored mode, register number (0: none defined), hex, shown button, fields
    struct Case {
        int mode;
        int number;
        bool hex;
        int shown;
        const char* fields;
    };
    // The address and number follow the display base: 10 and 200 become 0A and 00C8 in hex. A mode
    // beyond the known ones, here 7, shows as the second Modbus mode. A Modbus mode without a
    // register falls back to incremental, and a stored incremental mode shows empty fields even
    // when register 200 is set.
    const Case cases[] = {
        {2, 200, true, 2, "Drive|0A|position|00C8|"},
        {2, 200, false, 2, "Drive|10|position|200|"},
        {1, 5, false, 1, "Drive|10|status|5|"},
        {7, 5, false, 2, "Drive|10|status|5|"},
        {1, 0, false, 0, "||||"},
        {0, 200, false, 0, "||||"},
    };
    // Every round reuses axis 3, so StoreAxis and SetDisplayHex must both run before the dialog is
    // opened.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " register " << c.number << " hex " << c.hex);
        m_modbus.SetDisplayHex(c.hex);
        StoreAxis(3, c.number, c.mode);
        auto* d = Open(3);
        EXPECT_TRUE(d->StepModeButton(c.shown)->GetValue());
        EXPECT_EQ(d->ChangeButton()->IsEnabled(), c.shown != 0);
        EXPECT_EQ(Fields(*d), c.fields);
        EXPECT_TRUE(d->SaveButton()->IsEnabled());
        d->Destroy();
    }
}

// A mode whose register has disappeared cannot be kept, so the dialog shows incremental, and
// saving clears address, number and mode in both the object and the file.
TEST_F(AxisOptionsModbus, ARemovedRegisterShowsAndSavesIncremental)
{
    StoreAxis(0, 5, 1);
    m_modbus.RemoveRegister(10, 5, false);
    // Removing the register leaves the axis' mode at 1, so the fallback seen below comes from the
    // dialog.
    ASSERT_EQ(m_modbus.GetAxis(0).stepMode, 1);
    auto* d = Open(0);
    EXPECT_TRUE(d->StepModeButton(0)->GetValue());
    EXPECT_FALSE(d->ChangeButton()->IsEnabled());
    EXPECT_EQ(Fields(*d), "||||");
    EXPECT_TRUE(d->ApplySettings());
    d->Destroy();
    EXPECT_EQ(Stored(0), "0/0/0");
    EXPECT_EQ(InTable(0), "0/0/0") << m_table.Text();
}

// Within one open dialog, switching to incremental keeps the chosen register, and saving stores it
// with mode 0 as 10/5/0. Switching back therefore needs no new choice, and Save is enabled at
// once. This differs from opening an axis already stored as incremental, whose fields start empty.
TEST_F(AxisOptionsModbus, TheRegisterSurvivesTheIncrementalMode)
{
    StoreAxis(2, 5, 1);
    auto* d = Open(2);
    Pick(d->StepModeButton(0));
    EXPECT_FALSE(d->ChangeButton()->IsEnabled());
    EXPECT_EQ(Fields(*d), "Drive|10|status|5|") << "the fields keep the register";
    EXPECT_TRUE(d->ApplySettings());
    EXPECT_EQ(Stored(2), "10/5/0");
    Pick(d->StepModeButton(1));
    EXPECT_EQ(d->GetRegister(), Register(5));
    EXPECT_TRUE(d->SaveButton()->IsEnabled());
    d->Destroy();
}

// The Modbus object is bound but has no devices, which must look the same as no binding at all.
// Saving still succeeds and leaves the mode at 0.
TEST_F(AxisOptionsModbus, WithoutDevicesTheModbusModesStayOff)
{
    m_modbus.Clear();
    auto* d = Open(0);
    EXPECT_FALSE(d->StepModeButton(1)->IsEnabled());
    EXPECT_FALSE(d->StepModeButton(2)->IsEnabled());
    EXPECT_FALSE(d->ChangeButton()->IsEnabled());
    EXPECT_TRUE(d->ApplySettings());
    EXPECT_EQ(m_modbus.GetAxis(0).stepMode, 0);
    d->Destroy();
}

// The two files are written independently: a failed table write makes ApplySettings return false,
// yet the homing option has already reached its own file or still does. A false result therefore
// does not mean that nothing was saved.
TEST_F(AxisOptionsModbus, AFailedTableWriteNamesTheFile)
{
    StoreAxis(0, 5, 1);
    auto* d = Open(0);
    fs::remove_all(m_table.Dir());
    std::string message;
    ExpectMessage(&message);
    EXPECT_FALSE(d->ApplySettings());
    EXPECT_NE(message.find(m_table.Path()), std::string::npos) << message;
    EXPECT_NE(m_settings.Text().find("AbsEncType=0"), std::string::npos) << "the parameter table is still written";
    d->Destroy();
}

} // namespace

// The advanced axis options on screen: the homing option saved through the
// settings store, Cancel writing nothing, and the Modbus modes held back.

#include "settings/gui/AxisOptionsDialog.h"

#include "SettingsGuiActions.h"
#include "TempSettingsFile.h"

#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class AxisOptions : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_settings.Opened());
    }
    void Publish(int homing)
    {
        AxisParameters params;
        params.AbsEncType = homing;
        m_store.PublishAxisParameters(params);
    }

    TempSettingsFile m_settings{"axis_options_dialog_test", "ParameterTable.txt"};
    ParaFile& m_file = m_settings.File();
    const std::string& m_path = m_settings.Path();
    SettingsStore m_store;
};

TEST_F(AxisOptions, HomingIsSavedForTheWholeMachine)
{
    Publish(1);
    auto* d = new AxisOptionsDialog(Frame(), wxID_ANY, m_store, m_file);
    d->SetAxis(2, "3: Z");
    EXPECT_EQ(d->AxisLabel()->GetValue(), "3: Z");
    EXPECT_TRUE(d->HomingButton(1)->GetValue());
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
    fs::remove_all(m_settings.Dir());
    std::string message;
    ExpectMessage(&message);
    EXPECT_FALSE(d->ApplySettings());
    EXPECT_NE(message.find(m_path), std::string::npos) << message;
    d->Destroy();
}

} // namespace

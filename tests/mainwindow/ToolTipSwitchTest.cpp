#include "MenuFrameTest.h"
#include "parameters/GuiParameters.h"
#include "parameters/TableFiles.h"
#include "settings/gui/GUISettings.h"
#include "support/ParkedFile.h"
#include "support/TempFolder.h"

#include <gtk/gtk.h>

#include <map>
#include <string>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace {

// Each GTK widget under `widget` that carries a tooltip text, with that text.
void CollectTips(GtkWidget* widget, gpointer into)
{
    if (gchar* text = gtk_widget_get_tooltip_text(widget)) {
        (*static_cast<std::map<GtkWidget*, std::string>*>(into))[widget] = text;
        g_free(text);
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectTips, into);
}

std::map<GtkWidget*, std::string> TipsOf(wxWindow& window)
{
    std::map<GtkWidget*, std::string> tips;
    CollectTips(window.GetHandle(), &tips);
    return tips;
}

// Whether each widget with a tooltip text tells GTK it has a tooltip to show;
// the texts themselves are returned to compare them before and after.
std::map<GtkWidget*, std::string> ExpectTips(wxWindow& window, bool shown)
{
    const std::map<GtkWidget*, std::string> tips = TipsOf(window);
    EXPECT_FALSE(tips.empty()) << window.GetName() << " shows no control with a tooltip";
    for (const auto& [widget, text] : tips)
        EXPECT_EQ(bool(gtk_widget_get_has_tooltip(widget)), shown) << text;
    return tips;
}

// The main window with the GUI settings in a private file that is read at start.
class ToolTipSwitchTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_saved = TheGuiParameters();
        m_savedPath = GuiSettingsFile.GetName();
        ASSERT_TRUE(m_dir.Create("dz_tooltips_"));
        const std::string path = m_dir.Path() + "/GuiSettings.txt";
        std::ofstream(path) << "";
        ASSERT_TRUE(GuiSettingsFile.Open(path));
    }
    void TearDown() override
    {
        MenuFrameTest::TearDown();
        TheGuiParameters() = m_saved;
        if (!m_savedPath.empty())
            GuiSettingsFile.Open(m_savedPath);
        else
            ParkFile(GuiSettingsFile, "GuiSettings.txt");
    }
    // The GUI settings as the program reads them at start, with tooltips `on`.
    void StoreAndLoad(bool on)
    {
        GuiParameters stored = TheGuiParameters();
        stored.toolTipsEnabled = on;
        ASSERT_TRUE(stored.Save(GuiSettingsFile));
        TheGuiParameters().toolTipsEnabled = !on;
        TheGuiParameters().Load(GuiSettingsFile);
        ASSERT_EQ(TheGuiParameters().toolTipsEnabled, on);
    }
    // Opens the GUI settings dialog, checks its own tooltips are `shown`, then
    // ticks the box to `on` and confirms.
    void SwitchInDialog(bool shown, bool on)
    {
        Dialogs().Expect("GUI-Settings", [shown, on](wxDialog& d) {
            auto& settings = static_cast<GUISettings&>(d);
            EXPECT_EQ(settings.ToolTips()->GetValue(), shown);
            ExpectTips(d, shown);
            EXPECT_TRUE(TipsOf(*settings.SupportServer()).size() > 0) << "the server field lost its tooltip";
            settings.ToolTips()->SetValue(on);
            GuiAct::Press(d, wxID_OK);
        });
        Choose(MainMenuBar::Item::GuiSettings);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        FlushGui(m_frame);
    }

    TempFolder m_dir;
    GuiParameters m_saved;
    std::string m_savedPath;
};

TEST_F(ToolTipSwitchTest, StoredOffHoldsTheWindowsAndLaterDialogsTooltipsUntilTheDialogSwitchesThem)
{
    StoreAndLoad(false);
    OpenFrame();
    const auto off = ExpectTips(*m_frame, false);

    SwitchInDialog(false, true);
    EXPECT_EQ(ExpectTips(*m_frame, true), off) << "the tooltip texts changed while they were off";

    SwitchInDialog(true, false);
    ExpectTips(*m_frame, false);
    // A tooltip given while they are off stays off.
    m_frame->SetToolTip("late");
    ExpectTips(*m_frame, false);

    SwitchInDialog(false, true);
    ExpectTips(*m_frame, true);
}

} // namespace

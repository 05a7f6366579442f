/*
 * Drives the MDI dialog through window events and checks what reaches its two callbacks, what the
 * entry field shows and how far the window can be resized. The fixture builds a new dialog for
 * each test, with callbacks that record the sent lines and count the stops instead of running
 * anything. Type and Key hand their events straight to the entry field, so the handlers have
 * finished before the next check.
 */
#include "interpreter/gui/MdiDialog.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

class MdiDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp ends only that call, so this one must return too; m_dialog then
        // stays null, which TearDown allows for.
        if (IsSkipped())
            return;
        m_dialog = new MdiDialog(Frame());
        m_dialog->SetCallbacks(
            [this](const std::string& line) {
                m_sent.push_back(line);
                return true;
            },
            [this] { ++m_stops; });
        m_dialog->Show();
        m_entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", m_dialog));
        ASSERT_NE(m_entry, nullptr);
    }
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        GuiTest::TearDown();
    }
    void Type(const std::string& line)
    {
        // ChangeValue sends no text event, so the dialog reacts only to the Enter that follows.
        m_entry->ChangeValue(line);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, m_entry->GetId());
        enter.SetEventObject(m_entry);
        m_entry->ProcessWindowEvent(enter);
    }
    void Key(int code)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(m_entry);
        m_entry->ProcessWindowEvent(key);
    }

    MdiDialog* m_dialog = nullptr;
    wxTextCtrl* m_entry = nullptr;
    std::vector<std::string> m_sent;
    int m_stops = 0;
};

TEST_F(MdiDialogTest, EnteredLinesRunUpperCasedAndRecallWithTheArrows)
{
    auto* stop = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON1", m_dialog));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->IsEnabled());
    EXPECT_EQ(m_dialog->GetTitle(), "Dodizor2 MDI");
    Type("g0 x1");
    Type("B");
    Type("G0 X1");
    EXPECT_EQ(m_sent, (std::vector<std::string>{"G0 X1", "B", "G0 X1"}));
    EXPECT_TRUE(m_entry->GetValue().empty());
    EXPECT_TRUE(stop->IsEnabled());
    // B came between the two G0 X1 lines, so both are stored: Up gives G0 X1, then B, and Down
    // goes back to G0 X1 and then to an empty field.
    Key(WXK_UP);
    EXPECT_EQ(m_entry->GetValue(), "G0 X1");
    Key(WXK_UP);
    EXPECT_EQ(m_entry->GetValue(), "B");
    Key(WXK_DOWN);
    EXPECT_EQ(m_entry->GetValue(), "G0 X1");
    Key(WXK_DOWN);
    EXPECT_TRUE(m_entry->GetValue().empty());
    EXPECT_EQ(m_sent.size(), 3u) << "recalling runs nothing";
    SaveScreenshot(m_dialog, "mdi_dialog");
    wxCommandEvent press(wxEVT_BUTTON, stop->GetId());
    press.SetEventObject(stop);
    stop->ProcessWindowEvent(press);
    EXPECT_EQ(m_stops, 1);
    Key(WXK_ESCAPE);
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(MdiDialogTest, TwentyOneEntriesKeepTheNewestTwenty)
{
    for (int i = 1; i <= 21; ++i)
        Type("G0 X" + std::to_string(i));
    EXPECT_EQ(m_dialog->History().Entries().size(), 20u);
    // More presses than entries: G0 X1 was dropped as the oldest, so the recall stops at G0 X2.
    for (int i = 0; i < 25; ++i)
        Key(WXK_UP);
    EXPECT_EQ(m_entry->GetValue(), "G0 X2");
}

TEST_F(MdiDialogTest, OnlyTheWidthCanChange)
{
    const wxSize min = m_dialog->GetMinSize();
    m_dialog->SetSize(wxSize(900, 400));
    EXPECT_LE(m_dialog->GetSize().x, 600);
    EXPECT_EQ(m_dialog->GetMaxSize().y, min.y);
}

} // namespace

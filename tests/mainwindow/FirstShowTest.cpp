#include "config/gui/ConfigDialog.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the toolkit writes to the standard error stream while in scope.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCapture() { Restore(); }
    std::string Take()
    {
        Restore();
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(m_path.c_str());
        return text.str();
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path = "first_show_stderr_" + std::to_string(getpid()) + ".txt";
    int m_saved = -1;
};

class FirstShowTest : public GuiTest {};

void ShowEveryPage(Dodizor2Frame& frame)
{
    for (size_t page = 0; page < frame.Notebook()->GetPageCount(); ++page) {
        frame.Notebook()->SetSelection(page);
        FlushGui(&frame);
    }
}

// The shown controls below `window` that are laid out smaller than their minimum size.
void CollectSquashed(wxWindow& window, std::string& squashed)
{
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const wxSize min = child->GetMinSize(), size = child->GetSize();
        if (size.x < min.x || size.y < min.y)
            squashed += " " + child->GetName().utf8_string() + " " + std::to_string(size.x) + "x" +
                        std::to_string(size.y) + " < " + std::to_string(min.x) + "x" + std::to_string(min.y);
        CollectSquashed(*child, squashed);
    }
}

// A control handed a negative size makes the toolkit complain and draws it
// wrongly until the next resize: not at the first show, nor at the smallest
// size the frame allows, where the pages scroll rather than squeeze.
TEST_F(FirstShowTest, NoControlIsGivenANegativeSize)
{
    StderrCapture capture;
    auto* frame = new Dodizor2Frame(nullptr);
    frame->Show();
    ShowEveryPage(*frame);
    wxWindow* shown = frame->Notebook()->GetCurrentPage();
    const int tall = shown->GetSize().y;
    frame->SetSize(wxSize(1024, 600));
    // The toolkit hands the window its new size on its own time.
    const bool shrunk = FlushGuiUntil([&] { return shown->GetSize().y < tall; }, frame);
    ShowEveryPage(*frame);
    std::string squashed;
    for (size_t page = 0; page < frame->Notebook()->GetPageCount(); ++page)
        CollectSquashed(*frame->Notebook()->GetPage(page), squashed);
    const wxSize size = frame->GetSize();
    const std::string output = capture.Take();
    EXPECT_TRUE(shrunk) << "the pages follow the window to its smallest size";
    EXPECT_EQ(size, wxSize(1024, 600)) << "the frame allows 1024 x 600";
    EXPECT_EQ(squashed, "") << "every control keeps its minimum size";
    EXPECT_EQ(output.find("allocate widget"), std::string::npos) << output;
    EXPECT_EQ(output.find("Negative content"), std::string::npos) << output;
    frame->Destroy();
    FlushGui();
}

// Configuration > Machine... fits the width of the smallest screen the main
// window allows (1024), and none of its pages squeezes a control below its
// minimum (the toolkit complains of such a one on the standard error stream).
TEST_F(FirstShowTest, TheConfigurationDialogFitsANarrowScreenAndSqueezesNoControl)
{
    StderrCapture capture;
    auto* frame = new Dodizor2Frame(nullptr, [](int) { return true; });
    frame->Show();
    FlushGui(frame);
    wxSize size;
    std::string squashed;
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [&](wxDialog& d) {
        size = d.GetSize();
        wxNotebook* pages = static_cast<ConfigDialog&>(d).Notebook();
        for (size_t page = 0; page < pages->GetPageCount(); ++page) {
            pages->SetSelection(page);
            FlushGui(&d);
            std::string here;
            CollectSquashed(*pages->GetPage(page), here);
            if (!here.empty())
                squashed += pages->GetPageText(page).utf8_string() + ":" + here + "\n";
        }
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent pick(wxEVT_MENU, frame->Menus().IdOf(MainMenuBar::Item::ConfigMachine));
    frame->GetEventHandler()->ProcessEvent(pick);
    const std::string output = capture.Take();
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{title});
    EXPECT_LE(size.x, 1024) << "its widest page is laid out in columns";
    EXPECT_EQ(squashed, "") << "every control keeps its minimum size";
    EXPECT_EQ(output.find("Gtk-CRITICAL"), std::string::npos) << output;
    EXPECT_EQ(output.find("Negative content"), std::string::npos) << output;
    frame->Destroy();
    FlushGui();
}

} // namespace

#include "mainwindow/gui/Dodizor2Frame.h"
#include "support/gui/GuiTest.h"

#include <wx/notebook.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

// A control handed a negative size at the first layout makes the toolkit
// complain and draws it wrongly until the next resize.
TEST_F(FirstShowTest, NoControlIsGivenANegativeSize)
{
    StderrCapture capture;
    auto* frame = new Dodizor2Frame(nullptr);
    frame->Show();
    for (size_t page = 0; page < frame->Notebook()->GetPageCount(); ++page) {
        frame->Notebook()->SetSelection(page);
        FlushGui(frame);
    }
    frame->SetSize(wxSize(1024, 600));
    FlushGui(frame);
    const std::string output = capture.Take();
    frame->Destroy();
    FlushGui();
    EXPECT_EQ(output.find("allocate widget"), std::string::npos) << output;
    EXPECT_EQ(output.find("Negative content"), std::string::npos) << output;
}

} // namespace

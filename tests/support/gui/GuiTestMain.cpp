// main of every GUI test program: starts the wx application once, routes wx
// error logs and assertions into the test and registers the dialog script.

#include "support/gui/GuiTest.h"

#include "app/gui/ProgramApp.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

bool g_guiAvailable = false;
std::mutex g_errorsLock;
std::vector<std::string> g_errors;

void RecordError(const std::string& text)
{
    std::lock_guard<std::mutex> g(g_errorsLock);
    g_errors.push_back(text);
}

// Error-level records become test failures instead of message boxes.
class ErrorLogCollector : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            RecordError(msg.utf8_string());
    }
};

void OnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    RecordError("wx assertion \"" + cond.utf8_string() + "\" " + msg.utf8_string() + " in " + func.utf8_string() +
                " at " + file.utf8_string() + ":" + std::to_string(line));
}

// The program's own application set-up (toolkit modes, the start's key
// filter and idle work): windows under test behave as they do in the program.
class GuiTestApp : public ProgramApp {};

ModalDialogScript* g_script = nullptr;

// A case starts with the pointer in the screen's far corner: an earlier case
// on the same display may have left it over a control of this one, whose
// hover tip or highlight would then show in its screenshots.
void ParkPointer()
{
    static Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    const int screen = DefaultScreen(dpy);
    XWarpPointer(dpy, None, RootWindow(dpy, screen), 0, 0, 0, 0, DisplayWidth(dpy, screen) - 1,
                 DisplayHeight(dpy, screen) - 1);
    XSync(dpy, False);
}

// Without a display every test is skipped before any fixture's SetUp, so no
// derived fixture goes on to build windows after its base has skipped.
class DisplayCheck : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!g_guiAvailable)
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
    }
};

// test.sh runs GUI cases side by side, and CTest hands each one a display of
// its own as a resource ("id:101,slots:1").
void UseAllocatedDisplay()
{
    const char* allocated = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (!allocated)
        return;
    const std::string text(allocated);
    const std::size_t from = text.find("id:");
    if (from == std::string::npos)
        return;
    const std::size_t to = text.find(',', from);
    const std::string id = text.substr(from + 3, to == std::string::npos ? std::string::npos : to - from - 3);
    setenv("DISPLAY", (":" + id).c_str(), 1);
}

} // namespace

bool GuiAvailable()
{
    return g_guiAvailable;
}

std::vector<std::string> TakeGuiErrors()
{
    std::lock_guard<std::mutex> g(g_errorsLock);
    std::vector<std::string> out;
    out.swap(g_errors);
    return out;
}

ModalDialogScript& Dialogs()
{
    static ModalDialogScript script;
    return script;
}

void GuiTest::SetUp()
{
    if (!GuiAvailable())
        GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
    TakeGuiErrors();
    Dialogs().Reset();
    ParkPointer();
    m_context = std::make_unique<AppContext>();
}

void GuiTest::TearDown()
{
    if (!GuiAvailable())
        return;
    EXPECT_EQ(Dialogs().Pending(), 0u) << "expected dialogs never opened";
    Dialogs().Reset();
    if (m_frame) {
        m_frame->Destroy();
        m_frame = nullptr;
        m_panel = nullptr;
    }
    FlushGui();
    for (const std::string& e : TakeGuiErrors())
        ADD_FAILURE() << "wx error: " << e;
    // After the windows: a closing dialog still saves into the GUI record.
    m_context.reset();
}

wxFrame* GuiTest::Frame()
{
    if (!m_frame) {
        m_frame = new wxFrame(nullptr, wxID_ANY, "test frame", wxPoint(20, 20), wxSize(800, 600));
        m_panel = new wxPanel(m_frame, wxID_ANY);
        m_frame->Show();
        FlushGui(m_frame);
    }
    return m_frame;
}

wxWindow* GuiTest::Panel()
{
    Frame();
    return m_panel;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    UseAllocatedDisplay();
    // The desktop's choosers store their state through GSettings; in memory a
    // test neither touches the user's settings nor starts a settings daemon's
    // threads.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    const char* display = std::getenv("DISPLAY");
    wxApp::SetInstance(new GuiTestApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (display && *display && wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit()) {
        g_guiAvailable = true;
        wxImage::AddHandler(new wxPNGHandler);
        // Errors and assertions, which the program keeps from the operator, fail the case.
        delete wxLog::SetActiveTarget(new ErrorLogCollector);
        wxSetAssertHandler(OnWxAssert);
        g_script = &Dialogs();
        g_script->Register();
    }

    ::testing::AddGlobalTestEnvironment(new DisplayCheck);
    const int rc = RUN_ALL_TESTS();

    if (g_guiAvailable) {
        g_script->Unregister();
        FlushGui();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return rc;
}

// The real program's start under a real window manager (openbox), started
// by the test on its own display: the boxes of a start open above the main
// window and take the operator's click, at a first start and at a restart,
// and the toolkit reports no layout fault on its standard error.

#include <gtest/gtest.h>

#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls the condition until it holds or the limit has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::vector<Window> WindowList(Display* dpy, const char* property)
{
    std::vector<Window> windows;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, property, False), 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            windows.push_back(static_cast<Window>(reinterpret_cast<unsigned long*>(data)[i]));
    if (data)
        XFree(data);
    return windows;
}

// The window manager's stacking order, bottom first.
std::vector<Window> Stacking(Display* dpy)
{
    return WindowList(dpy, "_NET_CLIENT_LIST_STACKING");
}

// Where a window stands in the stacking order; -1 when not managed.
int StackPlace(Display* dpy, Window w)
{
    const std::vector<Window> order = Stacking(dpy);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == w)
            return static_cast<int>(i);
    return -1;
}

// A window manager that ended may leave its mark on the root window: one
// runs while the window the mark names is there.
bool WindowManagerRuns(Display* dpy)
{
    const std::vector<Window> check = WindowList(dpy, "_NET_SUPPORTING_WM_CHECK");
    XWindowAttributes attr;
    return !check.empty() && XGetWindowAttributes(dpy, check.front(), &attr) != 0;
}

class WindowManagerStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
        if (std::system("command -v openbox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
        m_dpy = XOpenDisplay(nullptr);
        ASSERT_NE(m_dpy, nullptr) << display;
        X11Windows::IgnoreVanishedWindows();
        ASSERT_FALSE(WindowManagerRuns(m_dpy)) << "the test's display has a window manager already";
        ASSERT_TRUE(fs::exists(std::string(DZ_BINARY_DIR) + "/bin/dodizor2"));
        m_rootBefore = X11Windows::RootProperties(m_dpy);
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        m_manager = fork();
        ASSERT_GE(m_manager, 0);
        if (m_manager == 0) {
            execvp(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        ASSERT_TRUE(WaitFor([this] { return WindowManagerRuns(m_dpy); }, 60s)) << "openbox did not start";
    }
    void TearDown() override
    {
        for (pid_t pid : {m_program, m_manager}) {
            if (pid <= 0)
                continue;
            int status;
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, pid == m_manager ? SIGTERM : SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        // The display goes on to other cases as it came: without the manager's marks.
        if (m_dpy && m_manager > 0) {
            for (Atom property : X11Windows::RootProperties(m_dpy))
                if (std::find(m_rootBefore.begin(), m_rootBefore.end(), property) == m_rootBefore.end())
                    XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), property);
            XSync(m_dpy, False);
        }
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    // The window of the program with that title, once the window manager has it.
    Window ManagedWindow(const std::string& title, std::chrono::seconds limit)
    {
        Window found = 0;
        WaitFor(
            [&] {
                found = X11Windows::Find(m_dpy, DefaultRootWindow(m_dpy), title, m_program);
                return (found != 0 && StackPlace(m_dpy, found) >= 0) || waitpid(m_program, nullptr, WNOHANG) != 0;
            },
            limit);
        return found != 0 && StackPlace(m_dpy, found) >= 0 ? found : 0;
    }

    // A click of the first button at the window's point, as the pointer gives it.
    void ClickAt(Window w, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XFlush(m_dpy);
    }

    // A box of the start: above the main window, and its OK button closes
    // it on a click. The box's window is a child of the manager's frame.
    void AnswerBoxOnTop(const char* title, Window main)
    {
        SCOPED_TRACE(title);
        const Window box = ManagedWindow(title, 120s);
        ASSERT_NE(box, 0u) << "no box titled " << title;
        // The desktop may still be mapping the main window: its order counts once it has.
        ASSERT_TRUE(WaitFor([&] { return StackPlace(m_dpy, main) >= 0; }, 60s));
        XSync(m_dpy, False);
        EXPECT_GT(StackPlace(m_dpy, box), StackPlace(m_dpy, main)) << "the box opened beneath the main window";
        XWindowAttributes attr;
        ASSERT_TRUE(XGetWindowAttributes(m_dpy, box, &attr));
        // The OK button stands centred at the foot of the box.
        const auto open = [&] { return X11Windows::Find(m_dpy, DefaultRootWindow(m_dpy), title, m_program) == box; };
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            ClickAt(box, attr.width / 2, attr.height - 22);
            closed = WaitFor([&] { return !open(); }, 10s);
        }
        EXPECT_TRUE(closed) << "the click on OK did not reach the box";
    }

    // SIGTERM, then the exit status; -1 when it did not end in time.
    int Terminate()
    {
        if (kill(m_program, SIGTERM) != 0)
            return -1;
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(m_program, &status, WNOHANG) == m_program; }, 120s);
        m_program = 0;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Display* m_dpy = nullptr;
    pid_t m_manager = 0;
    pid_t m_program = 0;
    std::vector<Atom> m_rootBefore;
};

// The safety notice and the rights hint are not ticked away: both come at
// every start, after the splash, over the main window; the restart opens the
// window maximised from its stored place.
TEST_F(WindowManagerStart, TheStartNoticesOpenOnTopAndTakeTheClickAtFirstStartAndRestart)
{
    ProgramFolders folders("wm_notices");
    std::ofstream(folders.Root() / "config/dodizor2/GuiSettings.txt", std::ios::trunc) << "";
    for (const char* start : {"first start", "restart"}) {
        SCOPED_TRACE(start);
        const fs::path output = folders.Root() / (std::string(start) + ".out");
        m_program = folders.Start(std::string(DZ_BINARY_DIR) + "/bin/dodizor2", output.string());
        ASSERT_NE(m_program, 0);
        const Window main = ManagedWindow("Dodizor2 Main Screen", 120s);
        ASSERT_NE(main, 0u) << ReadAll(folders.Log());
        ASSERT_NO_FATAL_FAILURE(AnswerBoxOnTop("Important information", main));
        ASSERT_NO_FATAL_FAILURE(AnswerBoxOnTop("Additional hint", main));
        EXPECT_TRUE(
            WaitFor([&] { return ReadAll(folders.Log()).find("start-up complete") != std::string::npos; }, 120s))
            << ReadAll(folders.Log());
        EXPECT_EQ(Terminate(), 0) << ReadAll(folders.Log());
        const std::string printed = ReadAll(output);
        EXPECT_EQ(printed.find("Gtk-CRITICAL"), std::string::npos) << printed;
    }
    EXPECT_NE(ReadAll(folders.Root() / "config/dodizor2/GuiSettings.txt").find("mainWindowMax=1"), std::string::npos)
        << "the restart was to open the window maximised";
}

} // namespace

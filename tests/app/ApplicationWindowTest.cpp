// Starts the real program on the test's X display with private folders:
// finds its window, takes a screenshot, runs a second copy beside it, and
// asks it to close.

#include <gtest/gtest.h>

#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <wx/image.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Shot {
    int width = 0;
    int height = 0;
    double paintedShare = 0; // share of pixels that are not black
    wxImage image;
};

Shot Capture(Display* dpy, Window w)
{
    Shot shot;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, w, &attr))
        return shot;
    XImage* img = XGetImage(dpy, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (!img)
        return shot;
    shot.width = attr.width;
    shot.height = attr.height;
    shot.image.Create(attr.width, attr.height);
    long painted = 0;
    for (int y = 0; y < attr.height; ++y)
        for (int x = 0; x < attr.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char r = (p & img->red_mask) >> 16, g = (p & img->green_mask) >> 8, b = p & img->blue_mask;
            shot.image.SetRGB(x, y, r, g, b);
            if (r | g | b)
                ++painted;
        }
    shot.paintedShare = double(painted) / (double(attr.width) * attr.height);
    XDestroyImage(img);
    return shot;
}

bool WaitExit(pid_t pid, int& status, std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window shows before start-up has finished logging: wait for its last line.
bool WaitForLogLine(const fs::path& log, const std::string& line, std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ReadAll(log).find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class ApplicationWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            GTEST_SKIP() << "cannot open X display " << display;
        X11Windows::IgnoreVanishedWindows();
        ASSERT_TRUE(fs::exists(std::string(DZ_BINARY_DIR) + "/bin/dodizor2"));
    }
    void TearDown() override
    {
        for (pid_t pid : m_started) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    pid_t Launch(const ProgramFolders& folders)
    {
        pid_t pid = folders.Start(std::string(DZ_BINARY_DIR) + "/bin/dodizor2");
        if (pid != 0)
            m_started.push_back(pid);
        return pid;
    }

    // Polls until the process shows a painted window of that name.
    // Windows that overlap read back black where covered: minShare 0 only
    // waits for the window.
    Shot WaitForWindow(pid_t pid, const std::string& name, Window* found = nullptr, double minShare = 0.9)
    {
        Window win = 0;
        Shot shot;
        // Generous: under the sanitizers on a loaded machine the program starts slowly.
        auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            if (!win)
                win = X11Windows::Find(m_dpy, DefaultRootWindow(m_dpy), name, pid);
            if (win) {
                shot = Capture(m_dpy, win);
                if (shot.paintedShare >= minShare)
                    break;
            }
            int status;
            if (waitpid(pid, &status, WNOHANG) != 0) {
                ADD_FAILURE() << "program ended before its window appeared";
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_NE(win, 0u) << "no window titled " << name << " appeared";
        if (found)
            *found = win;
        return shot;
    }

    // SIGTERM, then the exit status; -1 when it did not end in time.
    int Terminate(pid_t pid)
    {
        if (kill(pid, SIGTERM) != 0)
            return -1;
        int status = 0;
        if (!WaitExit(pid, status, 120s) || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    Display* m_dpy = nullptr;
    std::vector<pid_t> m_started;
};

TEST_F(ApplicationWindow, OpensMainFrameAndClosesCleanlyOnTerminate)
{
    ProgramFolders folders("main");
    pid_t pid = Launch(folders);
    ASSERT_NE(pid, 0);
    Shot shot = WaitForWindow(pid, "Dodizor2 Main Screen");
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    EXPECT_GT(shot.paintedShare, 0.9) << "window was not painted";
    // The harness has started the toolkit; it only may lack the PNG writer.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    fs::path png = fs::path(DZ_BINARY_DIR) / "screenshots" / "main_window.png";
    fs::create_directories(png.parent_path());
    EXPECT_TRUE(shot.image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Terminate(pid), 0);
    const std::string log = ReadAll(folders.Log());
    EXPECT_NE(log.find("start of log"), std::string::npos);
    const auto end = log.rfind("end of log");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(log.find('\n', end), log.size() - 1) << "\"end of log\" is not the last line";
}

TEST_F(ApplicationWindow, SecondCopyWithTheSameFoldersEndsAndLeavesTheFirstLogAlone)
{
    ProgramFolders folders("same");
    pid_t first = Launch(folders);
    ASSERT_NE(first, 0);
    WaitForWindow(first, "Dodizor2 Main Screen");
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "start-up complete", 120s));
    const std::string logBefore = ReadAll(folders.Log());
    ASSERT_FALSE(logBefore.empty());

    pid_t second = Launch(folders);
    ASSERT_NE(second, 0);
    // The second copy says so in a box of its own; the operator closes it.
    Window box = 0;
    WaitForWindow(second, "Dodizor2", &box);
    ASSERT_NE(box, 0u);
    X11Windows::RequestClose(m_dpy, box);
    int status = 0;
    ASSERT_TRUE(WaitExit(second, status, 120s)) << "second copy did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(folders.Log()), logBefore);
    EXPECT_EQ(Terminate(first), 0);
}

TEST_F(ApplicationWindow, CopiesWithDifferentFoldersRunSideBySide)
{
    ProgramFolders a("side_a"), b("side_b");
    pid_t first = Launch(a);
    pid_t second = Launch(b);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    Window one = 0, two = 0;
    WaitForWindow(first, "Dodizor2 Main Screen", &one, 0.0);
    WaitForWindow(second, "Dodizor2 Main Screen", &two, 0.0);
    EXPECT_NE(one, two);
    EXPECT_EQ(Terminate(first), 0);
    EXPECT_EQ(Terminate(second), 0);
}

} // namespace

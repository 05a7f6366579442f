// Starts the real program on the test's X display, finds its window, takes a
// screenshot and asks it to close.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Depth-first search for a viewable window with the given name.
Window FindWindow(Display* dpy, Window w, const std::string& name)
{
    char* wname = nullptr;
    if (XFetchName(dpy, w, &wname) && wname) {
        bool match = name == wname;
        XFree(wname);
        XWindowAttributes attr;
        if (match && XGetWindowAttributes(dpy, w, &attr) && attr.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindWindow(dpy, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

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

} // namespace

TEST(ApplicationWindow, OpensMainFrameAndClosesCleanlyOnTerminate)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        GTEST_SKIP() << "cannot open X display " << display;

    const std::string exe = std::string(DZ_BINARY_DIR) + "/bin/dodizor2";
    ASSERT_TRUE(fs::exists(exe)) << exe;

    // A private home so the program touches no real configuration.
    fs::path home = fs::temp_directory_path() / ("dz_app_test_" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);

    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);

    // The GUI comes up in its own time; poll for the window and its first paint.
    Window win = 0;
    Shot shot;
    auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        if (!win)
            win = FindWindow(dpy, DefaultRootWindow(dpy), "Dodizor2");
        if (win) {
            shot = Capture(dpy, win);
            if (shot.paintedShare > 0.9)
                break;
        }
        int status;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "program ended before its window appeared";
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(win, 0u) << "no window titled Dodizor2 appeared";
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    EXPECT_GT(shot.paintedShare, 0.9) << "window was not painted";

    {
        wxInitializer init;
        wxImage::AddHandler(new wxPNGHandler);
        fs::path png = fs::path(DZ_BINARY_DIR) / "screenshots" / "main_window.png";
        fs::create_directories(png.parent_path());
        EXPECT_TRUE(shot.image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
    }

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    bool exited = WaitExit(pid, status, 20s);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(dpy);
    fs::remove_all(home);
    ASSERT_TRUE(exited) << "program did not close within 20 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Starts the real program on the test's X display with private folders:
// finds its window, takes a screenshot, runs a second copy beside it, and
// asks it to close.

#include <gtest/gtest.h>

#include "hotkeys/HotkeyCatalog.h"
#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <wx/image.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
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

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Polls the log until the line is in it `times` times.
bool WaitForLogLine(const fs::path& log, const std::string& line, std::chrono::seconds limit, size_t times = 1)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (CountOf(ReadAll(log), line) >= times)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Three axes of 1.5 m travel at up to 50 mm/s, no homing asked.
std::string ThreeAxisSettings()
{
    std::string settings = "WarnHomeMode=2\r\n";
    for (int c = 0; c < 3; ++c) {
        const std::string n = "_0" + std::to_string(c) + "=";
        settings += "Axis#" + std::to_string(c) + "=" + "XYZ"[c] + "\r\nResolution" + n + "400\r\nMaxVelocity" + n +
                    "50\r\nWorkAcceler" + n + "1000\r\nStopAcceler" + n + "2000\r\nMinPosition" + n +
                    "-500\r\nMaxPosition" + n + "1000\r\nDisplayAxis" + n + "1\r\n";
    }
    return settings;
}

// One hot key: the catalog action of that name on a function key.
std::string HotkeyFile(const std::string& action, const std::string& key, int code)
{
    int number = -1;
    const auto entries = HotkeyCatalog::Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::string(entries[i].name) == action)
            number = static_cast<int>(i);
    EXPECT_GE(number, 0) << action;
    return "HK_File_Version=3\r\nHK_Actnum_00=" + std::to_string(number) + "\r\nHK_Type_00=1\r\nHK_Char_00=" + key +
           "\r\nHK_Code_00=" + std::to_string(code) + "\r\nHK_Mod_00=0\r\n";
}

bool HaveXdotool()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// Runs xdotool on the test's display; true when it succeeded.
bool Xdotool(const std::string& args)
{
    return std::system(("xdotool " + args).c_str()) == 0;
}

// A clean end writes "end of log" as the log's last line.
void ExpectEndOfLogLast(const std::string& log)
{
    const auto end = log.rfind("end of log");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find('\n', end), log.size() - 1) << "\"end of log\" is not the last line";
}

class ApplicationWindow : public ::testing::Test {
protected:
    static constexpr double PaintedShare = 0.7;
    // The tool-path view's black background takes a third of a full-screen
    // main window once it has drawn; an unpainted window reads below 0.1.
    static constexpr double MainWindowPaintedShare = 0.6;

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
    // waits for the window. The main window's tool-path view is black, a
    // third of a full-screen window, so a painted main window reads about 0.68.
    Shot WaitForWindow(pid_t pid, const std::string& name, Window* found = nullptr, double minShare = PaintedShare)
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

    // Starts the program and waits for its main window and the end of its start.
    Window LaunchToTheMainWindow(const ProgramFolders& folders, pid_t& pid)
    {
        pid = Launch(folders);
        EXPECT_NE(pid, 0);
        if (pid == 0)
            return 0;
        Window win = 0;
        WaitForWindow(pid, "Dodizor2 Main Screen", &win, 0.0);
        EXPECT_TRUE(WaitForLogLine(folders.Log(), "start-up complete", 120s)) << ReadAll(folders.Log());
        return win;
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
    pid_t pid = 0;
    // The start ends once the tool-path view has drawn its first picture and
    // the splash is gone: only then is the whole window painted.
    ASSERT_NE(LaunchToTheMainWindow(folders, pid), 0u);
    Shot shot = WaitForWindow(pid, "Dodizor2 Main Screen", nullptr, MainWindowPaintedShare);
    // A first start fills the screen (without a window manager: all of it).
    EXPECT_EQ(shot.width, DisplayWidth(m_dpy, DefaultScreen(m_dpy)));
    EXPECT_EQ(shot.height, DisplayHeight(m_dpy, DefaultScreen(m_dpy)));
    EXPECT_GE(shot.paintedShare, MainWindowPaintedShare) << "window was not painted";
    // The harness has started the toolkit; it only may lack the PNG writer.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    fs::path png = fs::path(DZ_BINARY_DIR) / "screenshots" / "main_window.png";
    fs::create_directories(png.parent_path());
    EXPECT_TRUE(shot.image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Terminate(pid), 0);
    const std::string log = ReadAll(folders.Log());
    EXPECT_NE(log.find("start of log"), std::string::npos);
    // The build ships the splash picture; the priority step reports either way.
    EXPECT_NE(log.find("splash picture shown"), std::string::npos);
    EXPECT_NE(log.find("process priority"), std::string::npos);
    ExpectEndOfLogLast(log);
}

// A termination signal while the start shows a modal dialog (an undecided
// machine opens the hardware set-up): the dialog ends, the start goes on and
// the program closes cleanly as Quit closes it.
TEST_F(ApplicationWindow, TerminateWhileAModalDialogIsOpenClosesCleanly)
{
    ProgramFolders folders("modal");
    std::ofstream(folders.Root() / "config/dodizor2/ParameterTable.txt") << "Language=English\r\nDemoMode=0\r\n";
    pid_t pid = Launch(folders);
    ASSERT_NE(pid, 0);
    Window dialog = 0;
    WaitForWindow(pid, "Select Controller Hardware", &dialog, 0.0);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(Terminate(pid), 0) << ReadAll(folders.Log());
    const std::string log = ReadAll(folders.Log());
    EXPECT_NE(log.find("termination signal"), std::string::npos) << log;
    ExpectEndOfLogLast(log);
}

// With the power-off button shown only that button closes for the operator;
// a termination signal (the desktop logs out or shuts down) still runs the
// close sequence, which writes the window's settings.
TEST_F(ApplicationWindow, TerminateClosesCleanlyAlsoWithThePowerButtonShown)
{
    ProgramFolders folders("poweroff");
    const fs::path settings = folders.Root() / "config/dodizor2/GuiSettings.txt";
    folders.AddToConfig("GuiSettings.txt", "PowerButtonShow=1\r\n");
    pid_t pid = 0;
    ASSERT_NE(LaunchToTheMainWindow(folders, pid), 0u);
    EXPECT_EQ(Terminate(pid), 0) << ReadAll(folders.Log());
    const std::string log = ReadAll(folders.Log());
    EXPECT_NE(log.find("OnClose() after Wait"), std::string::npos) << log;
    ExpectEndOfLogLast(log);
    const std::string stored = ReadAll(settings);
    EXPECT_NE(stored.find("mainWindowWidth="), std::string::npos) << stored;
    EXPECT_NE(stored.find("PowerButtonShow=1"), std::string::npos) << stored;
}

TEST_F(ApplicationWindow, SecondCopyWithTheSameFoldersEndsAndLeavesTheFirstLogAlone)
{
    ProgramFolders folders("same");
    pid_t first = Launch(folders);
    ASSERT_NE(first, 0);
    WaitForWindow(first, "Dodizor2 Main Screen", nullptr, MainWindowPaintedShare);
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
    // The first copy goes on logging its own timers; the second copy neither
    // truncates that log nor writes into it.
    const std::string logAfter = ReadAll(folders.Log());
    EXPECT_EQ(logAfter.substr(0, logBefore.size()), logBefore);
    std::size_t starts = 0;
    for (std::size_t at = logAfter.find("start of log"); at != std::string::npos;
         at = logAfter.find("start of log", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u);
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
    EXPECT_EQ(Terminate(first), 0) << ReadAll(a.Log());
    EXPECT_EQ(Terminate(second), 0) << ReadAll(b.Log());
}

// The real program in real time: a short program from its hot folder, started
// by a hot key on the simulated machine, runs to its end; SIGTERM then ends
// the program cleanly.
TEST_F(ApplicationWindow, RunsAProgramInRealTimeAndEndsCleanlyOnTerminate)
{
    ProgramFolders folders("run");
    const fs::path hot = folders.Root() / "hot";
    fs::create_directories(hot);
    // 50 mm at 1000 mm/min: three seconds of feed.
    std::ofstream(hot / "job.nc") << "%\nG90 G21\nG0 X0 Y0 Z0\nG1 X50 F1000\nM30\n";
    folders.AddToConfig("ParameterTable.txt",
                        "WatchFileMode=4\r\nWatchFileDir=" + hot.string() + "/\r\n" + ThreeAxisSettings());
    // F5 (the toolkit's key code 344) starts the program.
    folders.AddToConfig("Hotkeys.txt", HotkeyFile("Start program", "F5", 344));

    pid_t pid = Launch(folders);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "job.nc loaded, 5 lines", 120s)) << ReadAll(folders.Log());
    Window win = 0;
    WaitForWindow(pid, "Dodizor2 - Program: job.nc", &win, 0.0);
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "start-up complete", 120s));

    // The start button is released by the window's next tick after the
    // preview: the key is pressed again until the start is taken.
    XSetInputFocus(m_dpy, win, RevertToParent, CurrentTime);
    const KeyCode f5 = XKeysymToKeycode(m_dpy, XK_F5);
    bool started = false;
    for (int press = 0; press < 240 && !started; ++press) {
        XTestFakeKeyEvent(m_dpy, f5, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, f5, False, CurrentTime);
        XFlush(m_dpy);
        started = WaitForLogLine(folders.Log(), "UserAction: StartButton", 1s);
    }
    ASSERT_TRUE(started) << ReadAll(folders.Log());
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Completed at:", 120s)) << ReadAll(folders.Log());
    const std::string log = ReadAll(folders.Log());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        log, m, std::regex("Completed at: \\d\\d:\\d\\d:\\d\\d  Elapsed time: 00:00:(\\d\\d)  Line: \\d+")));
    // The simulated machine moves in real time.
    EXPECT_GE(std::stoi(m[1].str()), 3);
    // A hot-folder file goes once it has run without error.
    EXPECT_FALSE(fs::exists(hot / "job.nc"));

    EXPECT_EQ(Terminate(pid), 0);
    ExpectEndOfLogLast(ReadAll(folders.Log()));
}

// The jog lines of the log in order ("Start a=0": a jog began; "Stop a=1":
// a running jog was stopped; other activities mean the call did nothing).
std::vector<std::string> JogCalls(const std::string& log)
{
    std::vector<std::string> calls;
    const std::regex line("Hotkey_Jog(Start|Stop) a=(\\d+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        calls.push_back((*it)[1].str() + " a=" + (*it)[2].str());
    return calls;
}

// A jog hot key held down with the keyboard's auto-repeat: the program sees
// one start and one stop. With the key held, the keyboard going to another
// window stops the jog, and a press after coming back starts a new one.
TEST_F(ApplicationWindow, HeldJogKeyStartsOnceAndStopsOnReleaseOrFocusLoss)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh --tests installs it)";
    ProgramFolders folders("jogkey");
    folders.AddToConfig("ParameterTable.txt", ThreeAxisSettings());
    // F6 is the toolkit's key code 345.
    folders.AddToConfig("Hotkeys.txt", HotkeyFile("Jog X+", "F6", 345));

    pid_t pid = 0;
    const Window win = LaunchToTheMainWindow(folders, pid);
    ASSERT_NE(win, 0u);
    const std::string window = std::to_string(win);
    const auto log = [&folders] { return ReadAll(folders.Log()); };
    // The display is shared: a failed step must not leave the key held.
    struct KeyUpAtEnd {
        ~KeyUpAtEnd() { Xdotool("keyup F6"); }
    } keyUpAtEnd;

    // The server repeats a held key after its delay; the program logs each
    // repeat it swallows. Held until a few have come.
    XAutoRepeatOn(m_dpy);
    XSync(m_dpy, False);
    size_t repeats = 0;
    const auto holdUntilRepeated = [&] {
        repeats += 5;
        ASSERT_TRUE(WaitForLogLine(folders.Log(), "key filter: repeat swallowed", 20s, repeats)) << log();
    };

    ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
    ASSERT_TRUE(Xdotool("keydown F6"));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStart", 20s)) << log();
    holdUntilRepeated();
    ASSERT_TRUE(Xdotool("keyup F6"));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStop a=1", 20s)) << log();

    // Held again, then the keyboard goes to a window of another program.
    ASSERT_TRUE(Xdotool("keydown F6"));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStart", 20s, 2)) << log();
    holdUntilRepeated();
    const Window other = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(m_dpy, other);
    XSync(m_dpy, False);
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(other)));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStop a=1", 20s, 2)) << log();
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "key filter: the keyboard went to another program", 20s)) << log();
    // Released where the program does not see it.
    ASSERT_TRUE(Xdotool("keyup F6"));

    // Back in the program, the key starts a jog again.
    ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
    ASSERT_TRUE(Xdotool("keydown F6"));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStart", 20s, 3)) << log();
    ASSERT_TRUE(Xdotool("keyup F6"));
    ASSERT_TRUE(WaitForLogLine(folders.Log(), "Hotkey_JogStop a=1", 20s, 3)) << log();
    XDestroyWindow(m_dpy, other);
    XSync(m_dpy, False);

    // From the first press on, every call is a real start or stop of the
    // machine's jog (the window's activation before it may stop nothing).
    const std::string text = log();
    EXPECT_EQ(JogCalls(text.substr(text.find("Hotkey_JogStart"))),
              (std::vector<std::string>{"Start a=0", "Stop a=1", "Start a=0", "Stop a=1", "Start a=0", "Stop a=1"}))
        << text;
    EXPECT_EQ(Terminate(pid), 0);
}

// The hot keys a shipped parameter set gives a new machine, as its import
// writes them to Hotkeys.txt.
std::string ShippedHotkeys(const std::string& set)
{
    std::ifstream in(std::string(DZ_BINARY_DIR) + "/defaults/" + set);
    std::string keys;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = line == "[Hotkeys]";
            continue;
        }
        if (inside)
            keys += line + "\r\n";
    }
    return keys;
}

// F6 of the shipped mill's keys, pressed on the main window as the keyboard
// sends it, opens the MDI window.
TEST_F(ApplicationWindow, F6OfTheShippedKeysOpensTheMdiWindow)
{
    ProgramFolders folders("mdikey");
    folders.AddToConfig("ParameterTable.txt", ThreeAxisSettings());
    const std::string keys = ShippedHotkeys("Mill/Mill 3-axis.ini");
    ASSERT_NE(keys.find("HK_Char_06=F6"), std::string::npos) << keys;
    folders.AddToConfig("Hotkeys.txt", keys);

    pid_t pid = 0;
    const Window win = LaunchToTheMainWindow(folders, pid);
    ASSERT_NE(win, 0u);
    EXPECT_EQ(X11Windows::Find(m_dpy, DefaultRootWindow(m_dpy), "Dodizor2 MDI", pid), 0u);

    XSetInputFocus(m_dpy, win, RevertToParent, CurrentTime);
    const KeyCode f6 = XKeysymToKeycode(m_dpy, XK_F6);
    XTestFakeKeyEvent(m_dpy, f6, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, f6, False, CurrentTime);
    XFlush(m_dpy);
    Window mdi = 0;
    WaitForWindow(pid, "Dodizor2 MDI", &mdi, 0.0);
    EXPECT_NE(mdi, 0u) << ReadAll(folders.Log());
    EXPECT_EQ(Terminate(pid), 0);
}

} // namespace

#include "support/gui/Screenshot.h"

#include "support/gui/GuiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <gdk/gdk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace {

Display* XDisplay()
{
    static Display* dpy = XOpenDisplay(nullptr);
    return dpy;
}

wxImage GrabScreen(const wxRect& r)
{
    Display* dpy = XDisplay();
    wxImage out;
    if (!dpy || r.width <= 0 || r.height <= 0)
        return out;
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy));
    const int sh = DisplayHeight(dpy, DefaultScreen(dpy));
    wxRect cut = r.Intersect(wxRect(0, 0, sw, sh));
    if (cut.IsEmpty())
        return out;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), cut.x, cut.y, cut.width, cut.height, AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.Create(cut.width, cut.height);
    for (int y = 0; y < cut.height; ++y)
        for (int x = 0; x < cut.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            out.SetRGB(x, y, (p & img->red_mask) >> 16, (p & img->green_mask) >> 8, p & img->blue_mask);
        }
    XDestroyImage(img);
    return out;
}

} // namespace

void FlushGui(wxWindow* window)
{
    // The toolkit talks to the X server on a connection of its own: syncing it
    // makes the server act on what it asked (a window hidden, a picture drawn)
    // and queues the events that causes, such as the exposure of what lay under
    // a closed dialog, before the screen is read on the test's connection.
    GdkDisplay* toolkit = gdk_display_get_default();
    for (int round = 0; round < 20; ++round) {
        if (Display* dpy = XDisplay())
            XSync(dpy, False);
        if (toolkit)
            gdk_display_sync(toolkit);
        if (window)
            window->Update();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        if (toolkit)
            gdk_display_sync(toolkit);
        if (!wxTheApp->Pending() && !wxTheApp->HasPendingEvents())
            break;
    }
}

bool FlushGuiUntil(const std::function<bool()>& done, wxWindow* window, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        FlushGui(window);
        std::this_thread::yield(); // the toolkit's and the test's other threads go on
    }
    return true;
}

wxImage CaptureWindow(wxWindow* window)
{
    if (!window)
        return {};
    wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    // The X server draws on its own time: read back until two captures agree
    // (bounded; GTK paints from its frame clock). A loaded machine may map the
    // window late, so two equal blank captures are trusted only after a while.
    // The window is raised before every capture: a chooser that just closed
    // hands the focus back to its parent on its own time, which raises that.
    wxImage last;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (top)
            top->Raise();
        window->Refresh();
        FlushGui(window);
        wxImage now = GrabScreen(window->GetScreenRect());
        const bool blank = now.IsOk() && !IsPainted(now, wxRect(0, 0, now.GetWidth(), now.GetHeight()));
        if (attempt > 1 && SameImage(now, last) && (!blank || attempt > 15))
            return now;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

void SaveImage(const wxImage& image, const std::string& name)
{
    std::string file = name;
    if (file.empty()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        file = info ? std::string(info->test_suite_name()) + "_" + info->name() : "screenshot";
        std::replace(file.begin(), file.end(), '/', '_');
    }
    std::filesystem::create_directories(DZ_SCREENSHOT_DIR);
    const std::string path = std::string(DZ_SCREENSHOT_DIR) + "/" + file + ".png";
    EXPECT_TRUE(image.IsOk() && image.SaveFile(path, wxBITMAP_TYPE_PNG)) << "screenshot " << path;
}

wxImage SaveScreenshot(wxWindow* window, const std::string& name)
{
    wxImage image = CaptureWindow(window);
    SaveImage(image, name);
    return image;
}

double ShareNear(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance)
{
    if (!image.IsOk())
        return 0;
    const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (r.IsEmpty())
        return 0;
    long near = 0;
    for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
                ++near;
    return double(near) / (double(r.width) * r.height);
}

bool SameImage(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const size_t pixels = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight());
    return std::equal(a.GetData(), a.GetData() + pixels * 3, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha()));
}

bool IsPainted(const wxImage& image, const wxRect& area)
{
    if (!image.IsOk())
        return false;
    const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (r.IsEmpty())
        return false;
    return ShareNear(image, r, MainColour(image, r), 0) < 1.0;
}

wxColour MainColour(const wxImage& image, const wxRect& area)
{
    const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    std::map<unsigned long, long> counts;
    for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x)
            ++counts[(unsigned long)image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y)];
    unsigned long best = 0;
    long most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            best = rgb;
        }
    return wxColour((best >> 16) & 0xFF, (best >> 8) & 0xFF, best & 0xFF);
}

/*
 * Compares the X11 window that has the input focus with this program's own top-level windows.
 * Focus may sit in a child window and a window manager may add a frame, so DesktopWindowOf first
 * lifts both sides to the level just below the root. Without an X11 display the answer is false.
 */
#include "mainwindow/gui/KeyboardOwner.h"

#include <wx/toplevel.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#ifdef GDK_WINDOWING_X11
namespace {
// The window's ancestor just below the root: a window manager's frame, or
// the top-level window itself without one. 0 when the window is gone.
Window DesktopWindowOf(Display* display, Window window)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        // A parent of 0 means the climb began at the root itself.
        if (parent == 0 || parent == root)
            return window;
        window = parent;
    }
}
} // namespace
#endif

bool AnotherProgramHasTheKeyboard()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay))
        return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
    // Windows can vanish between two requests; untrapped, the X error would end the program. Every
    // path from here must reach the pop.
    gdk_x11_display_error_trap_push(gdkDisplay);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    bool another = false;
    if (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        const Window holder = DesktopWindowOf(display, focus);
        // A focus window that has vanished counts as nobody's.
        another = holder != 0;
        for (auto node = wxTopLevelWindows.GetFirst(); node != nullptr && another; node = node->GetNext()) {
            GtkWidget* widget = node->GetData()->GetHandle();
            // Top-level windows not yet realized have no GdkWindow and are passed over.
            GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
            if (window != nullptr && GDK_IS_X11_WINDOW(window) &&
                DesktopWindowOf(display, GDK_WINDOW_XID(window)) == holder)
                another = false;
        }
    }
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return another;
#else
    return false;
#endif
}

#pragma once
// Finding and closing another process's top-level windows on the X display,
// for tests and benchmarks that start the real program.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>
#include <vector>

namespace X11Windows {

// Other programs' windows may go while the tree is searched; the default
// handler would end this process on the first BadWindow. Call once after
// opening the display.
inline void IgnoreVanishedWindows()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// The display for a program that watches the real program's windows, with
// vanished windows ignored; null (and said on stderr) without one.
inline Display* OpenWatchingDisplay()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
    else
        IgnoreVanishedWindows();
    return dpy;
}

// The process that owns a window, from _NET_WM_PID; 0 when unknown.
inline long WindowPid(Display* dpy, Window w)
{
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Depth-first search for a viewable window with the given name, of the
// given process when pid is not 0.
inline Window Find(Display* dpy, Window w, const std::string& name, long pid = 0)
{
    char* wname = nullptr;
    if (XFetchName(dpy, w, &wname) && wname) {
        bool match = name == wname && (pid == 0 || WindowPid(dpy, w) == pid);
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
            found = Find(dpy, children[i], name, pid);
        if (children)
            XFree(children);
    }
    return found;
}

// The properties set on the root window, as a window manager leaves its
// marks there.
inline std::vector<Atom> RootProperties(Display* dpy)
{
    int count = 0;
    Atom* atoms = XListProperties(dpy, DefaultRootWindow(dpy), &count);
    std::vector<Atom> list(atoms, atoms + count);
    if (atoms)
        XFree(atoms);
    return list;
}

// What the window manager sends when the operator clicks the close box.
inline void RequestClose(Display* dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

} // namespace X11Windows

#include "mainwindow/gui/ScrollingPage.h"

#include <gtk/gtk.h>

ScrollingPage::ScrollingPage(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL)
{
    SetScrollRate(10, 10);
    // An overlay bar shows only while the pointer is near it: nothing would
    // tell that the lower controls are there.
    if (GtkWidget* widget = GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

bool ScrollingPage::Layout()
{
    if (m_fitting || GetSizer() == nullptr)
        return wxScrolledWindow::Layout();
    m_fitting = true;
    FitInside(); // lays the controls out on the new area
    m_fitting = false;
    return true;
}

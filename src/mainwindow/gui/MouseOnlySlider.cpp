/*
 * Clears the can-focus flag on the slider's native widget and, by recursion, on its nested
 * children, the container's internal ones included.
 */
#include "mainwindow/gui/MouseOnlySlider.h"

#include <gtk/gtk.h>
#include <wx/slider.h>

namespace {

void NoFocus(GtkWidget* widget, gpointer)
{
    gtk_widget_set_can_focus(widget, FALSE);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), NoFocus, nullptr);
}

} // namespace

void KeepKeyboardFocusOff(wxSlider& slider)
{
    if (GtkWidget* widget = slider.GetHandle())
        NoFocus(widget, nullptr);
}

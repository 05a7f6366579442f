#include "mainwindow/gui/ToolTipSwitch.h"

#include <gtk/gtk.h>

namespace {

// Marks a widget whose tooltip was switched off here.
constexpr const char* SwitchedOff = "dz-tooltip-switched-off";
// Marks a widget watched for a tooltip set while they are off.
constexpr const char* Watched = "dz-tooltip-watched";

bool s_enabled = true;
gulong s_mapHook = 0;

void SwitchOff(GtkWidget* widget)
{
    if (!gtk_widget_get_has_tooltip(widget))
        return;
    g_object_set_data(G_OBJECT(widget), SwitchedOff, GINT_TO_POINTER(1));
    gtk_widget_set_has_tooltip(widget, FALSE);
}

void SwitchOn(GtkWidget* widget)
{
    if (!g_object_get_data(G_OBJECT(widget), SwitchedOff))
        return;
    g_object_set_data(G_OBJECT(widget), SwitchedOff, nullptr);
    gtk_widget_set_has_tooltip(widget, TRUE);
}

// Setting a tooltip text switches the widget's tooltip on again.
void OnHasTooltip(GObject* object, GParamSpec*, gpointer)
{
    if (!s_enabled)
        SwitchOff(GTK_WIDGET(object));
}

void Hold(GtkWidget* widget)
{
    if (!g_object_get_data(G_OBJECT(widget), Watched)) {
        g_object_set_data(G_OBJECT(widget), Watched, GINT_TO_POINTER(1));
        g_signal_connect(widget, "notify::has-tooltip", G_CALLBACK(OnHasTooltip), nullptr);
    }
    SwitchOff(widget);
}

void Apply(GtkWidget* widget, gpointer)
{
    if (s_enabled)
        SwitchOn(widget);
    else
        Hold(widget);
    // Internal children too: a control's tooltip may sit on an inner widget.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), Apply, nullptr);
}

// A window shown takes the switch with all its widgets, those of hidden pages
// included; a widget added later takes it when it appears.
gboolean OnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    if (!s_enabled) {
        GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
        if (GTK_IS_WINDOW(widget))
            Apply(widget, nullptr);
        else
            Hold(widget);
    }
    return TRUE;
}

} // namespace

void ApplyToolTipsEnabled(bool enabled)
{
    if (s_mapHook == 0)
        s_mapHook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, nullptr, nullptr);
    s_enabled = enabled;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        Apply(GTK_WIDGET(w->data), nullptr);
    g_list_free(windows);
}

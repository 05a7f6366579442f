#include "support/gui/RedrawProbe.h"

#include "support/gui/GuiTest.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#include <functional>

RedrawProbe::RedrawProbe(wxWindow* top) : m_top(top)
{
    // The theme's transitions (after a focus change, say) restyle widgets on
    // the frame clock for a while after the change; without them a change
    // is drawn at once.
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &m_animations, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    // Whatever is pending now belongs to the time before the probe.
    Settle();
    m_signal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
    m_hook = g_signal_add_emission_hook(
        m_signal, 0,
        [](GSignalInvocationHint*, guint count, const GValue* values, gpointer self) -> gboolean {
            if (count > 0)
                static_cast<RedrawProbe*>(self)->Record(g_value_get_object(values));
            return TRUE;
        },
        this, nullptr);
}

RedrawProbe::~RedrawProbe()
{
    g_signal_remove_emission_hook(m_signal, m_hook);
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", m_animations, nullptr);
}

void RedrawProbe::Settle()
{
    FlushGui(m_top);
    // A round trip to the display server: the exposures its last requests
    // caused (a page mapped, a window raised) are queued before the frames
    // below, however late a loaded server would send them.
    if (GdkDisplay* display = gdk_display_get_default()) {
        gdk_display_sync(display);
        FlushGui(m_top);
    }
    // GTK restyles, lays out and paints on its frame clock, once a frame:
    // two whole frames run everything queued before this call.
    auto* top = static_cast<GtkWidget*>(m_top->GetHandle());
    GdkFrameClock* clock = top ? gtk_widget_get_frame_clock(top) : nullptr;
    if (clock) {
        int painted = 0;
        const gulong id =
            g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
        for (int i = 0; i < 1000 && painted < 2; ++i) {
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
            g_main_context_iteration(nullptr, TRUE);
        }
        g_signal_handler_disconnect(clock, id);
    }
    FlushGui(m_top);
}

void RedrawProbe::Record(void* drawn)
{
    auto* widget = static_cast<GtkWidget*>(drawn);
    auto* top = static_cast<GtkWidget*>(m_top->GetHandle());
    if (widget != top && !gtk_widget_is_ancestor(widget, top))
        return;
    // The nearest wx window whose widget is the drawn one or holds it.
    std::string name = "?";
    std::function<bool(wxWindow*)> find = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren())
            if (find(child))
                return true;
        auto* handle = static_cast<GtkWidget*>(w->GetHandle());
        if (handle && (handle == widget || gtk_widget_is_ancestor(widget, handle))) {
            name = w->GetName().utf8_string();
            return true;
        }
        return false;
    };
    find(m_top);
    ++m_draws[name];
}

std::map<std::string, int> RedrawProbe::Take()
{
    Settle();
    std::map<std::string, int> out;
    out.swap(m_draws);
    return out;
}

int RedrawProbe::Total(const std::map<std::string, int>& draws)
{
    int total = 0;
    for (const auto& [name, count] : draws)
        total += count;
    return total;
}

std::string RedrawProbe::Describe(const std::map<std::string, int>& draws)
{
    std::string text;
    for (const auto& [name, count] : draws)
        text += (text.empty() ? "" : ", ") + name + " x" + std::to_string(count);
    return text.empty() ? "nothing" : text;
}

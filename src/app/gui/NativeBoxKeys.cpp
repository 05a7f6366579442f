#include "app/gui/NativeBoxKeys.h"

#include "app/KeyFilter.h"

#include <gtk/gtk.h>

namespace {

// The toolkit's modifier bits, as the hot keys store them.
int ModifiersOf(guint state)
{
    int modifiers = 0;
    if ((state & GDK_MOD1_MASK) != 0)
        modifiers |= 1;
    if ((state & GDK_CONTROL_MASK) != 0)
        modifiers |= 2;
    if ((state & GDK_SHIFT_MASK) != 0)
        modifiers |= 4;
    if ((state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0)
        modifiers |= 8;
    return modifiers;
}

gboolean OnKeyPress(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    if (count < 2)
        return TRUE;
    // A key goes to its window first: one emission a press on the box itself.
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    const auto* event = static_cast<const GdkEventKey*>(g_value_get_boxed(&values[1]));
    // Our own windows are plain toolkit windows, never its dialogs.
    if (widget == nullptr || event == nullptr || !GTK_IS_DIALOG(widget) || event->keyval != GDK_KEY_Escape ||
        !gtk_window_get_modal(GTK_WINDOW(widget)))
        return TRUE;
    static_cast<KeyFilter*>(data)->Filter(
        {HotkeyTarget::Transition::Down, KeyFilter::KeyEscape, false, ModifiersOf(event->state), true, event->time});
    return TRUE;
}

} // namespace

NativeBoxKeys::NativeBoxKeys(KeyFilter& filter) : m_filter(filter)
{
    // The signal exists once the widget class does.
    gpointer widgets = g_type_class_ref(GTK_TYPE_WIDGET);
    m_signal = g_signal_lookup("key-press-event", GTK_TYPE_WIDGET);
    g_type_class_unref(widgets);
    if (m_signal != 0)
        m_hook = g_signal_add_emission_hook(m_signal, 0, OnKeyPress, &m_filter, nullptr);
}

NativeBoxKeys::~NativeBoxKeys()
{
    if (m_hook != 0)
        g_signal_remove_emission_hook(m_signal, m_hook);
}

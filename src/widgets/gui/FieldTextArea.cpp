/*
 * Asks GTK for the text area of a field's native entry; a widget that is no realized GtkEntry
 * gives 0.
 */
#include "widgets/gui/FieldTextArea.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

int TextAreaWidth(wxTextCtrl& field)
{
    auto* widget = static_cast<GtkWidget*>(field.GetHandle());
    if (widget == nullptr || !GTK_IS_ENTRY(widget) || !gtk_widget_get_realized(widget))
        return 0;
    GdkRectangle area{};
    gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
    return area.width;
}

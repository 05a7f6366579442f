/*
 * Measures a GTK entry's laid-out text against the area it is drawn in.
 */
#include "support/gui/FieldText.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <algorithm>

int TextOverflow(wxTextCtrl& field)
{
    GtkWidget* widget = static_cast<GtkWidget*>(field.GetHandle());
    // Anything but a GtkEntry gives 0, so ShowsWholeText is true for it.
    if (widget == nullptr || !GTK_IS_ENTRY(widget))
        return 0;
    GdkRectangle area{};
    gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
    int width = 0;
    pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(widget)), &width, nullptr);
    // Text 130 wide in an area of 100 gives 30.
    return std::max(0, width - area.width);
}

bool ShowsWholeText(wxTextCtrl& field)
{
    return TextOverflow(field) == 0;
}

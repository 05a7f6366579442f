/*
 * Renders each of the program's top-level windows into its own pixel buffer through GTK and cairo,
 * then hands the buffers to CaptureComposer, which makes one frame of them. Windows that GTK
 * cannot draw register a reader in a list shared by the whole process; after a window is drawn,
 * the pictures of its registered children are copied over the result. That list has no lock, so
 * registration, capture and removal all belong on the GUI thread.
 */
#include "support/gui/WindowCapture.h"

#include "support/CaptureComposer.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The window's content as the toolkit draws it, offscreen.
bool DrawWindow(wxTopLevelWindow* window, CaptureComposer::Window& image)
{
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (!widget || !gtk_widget_is_drawable(widget))
        return false;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk)
        return false;
    int x = 0, y = 0;
    // The origin is in screen coordinates. It travels with the image, and LaySurfaces subtracts it
    // to find a child's place inside the picture.
    gdk_window_get_origin(gdk, &x, &y);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    image.x = x;
    image.y = y;
    image.width = width;
    image.height = height;
    image.stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // The pixels belong to the surface, so they are copied out before it is destroyed. Rows are
    // stride bytes apart, which is why the size is stride times height.
    image.pixels.assign(data, data + static_cast<size_t>(image.stride) * static_cast<size_t>(height));
    cairo_surface_destroy(surface);
    return true;
}

struct Surface {
    wxWindow* window;
    std::function<wxImage()> read;
};

std::vector<Surface>& Surfaces()
{
    static std::vector<Surface> surfaces;
    return surfaces;
}

// The pictures of the surfaces inside `top`, over the toolkit's drawing of it.
void LaySurfaces(wxTopLevelWindow* top, CaptureComposer::Window& image)
{
    // Entries are laid in order of registration, so where two surfaces overlap the later one wins.
    for (const Surface& surface : Surfaces()) {
        if (wxGetTopLevelParent(surface.window) != top || !surface.window->IsShownOnScreen())
            continue;
        const wxImage picture = surface.read();
        if (!picture.IsOk())
            continue;
        const wxPoint at = surface.window->GetScreenPosition() - wxPoint(image.x, image.y);
        const unsigned char* rgb = picture.GetData();
        const int width = picture.GetWidth();
        // Clips the picture to the image, since a child may stick out on any side. With at.x = -10
        // and a picture 50 wide, columns 0 to 39 are written, read from picture columns 10 to 49.
        // Without the clip the writes would leave the pixel buffer.
        const int x0 = std::max(0, at.x), x1 = std::min(image.width, at.x + width);
        const int y0 = std::max(0, at.y), y1 = std::min(image.height, at.y + picture.GetHeight());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* from = rgb + (static_cast<size_t>(y - at.y) * width + (x - at.x)) * 3;
                uint8_t* to = &image.pixels[static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * 4];
                // wxImage stores red, green, blue; the cairo pixel has blue first in little-endian
                // memory. The fourth byte is unused in RGB24 and stays as it is.
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
    }
}

} // namespace

void WindowCapture::ReadSurfaceWith(wxWindow& window, std::function<wxImage()> read)
{
    wxASSERT(wxIsMainThread());
    Surfaces().push_back({&window, std::move(read)});
    // Destroy events of child windows propagate up to this handler too, hence the comparison with
    // the target. Without the removal, the next capture would use a dangling window pointer.
    window.Bind(wxEVT_DESTROY, [target = &window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == target)
            std::erase_if(Surfaces(), [target](const Surface& s) { return s.window == target; });
        event.Skip();
    });
}

CaptureFrame WindowCapture::CaptureOwnWindows()
{
    std::vector<wxTopLevelWindow*> windows;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w))
            windows.push_back(top);
    return Capture(windows);
}

bool WindowCapture::OwnWindowActive()
{
    wxASSERT(wxIsMainThread());
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w); top && top->IsShown() && top->IsActive())
            return true;
    return false;
}

CaptureFrame WindowCapture::Capture(const std::vector<wxTopLevelWindow*>& windows)
{
    wxASSERT(wxIsMainThread());
    std::vector<CaptureComposer::Window> images;
    for (wxTopLevelWindow* window : windows) {
        if (!window || !window->IsShown() || window->IsIconized())
            continue;
        CaptureComposer::Window image;
        // A window that cannot be drawn is left out, and the others still make up the frame.
        if (!DrawWindow(window, image))
            continue;
        LaySurfaces(window, image);
        images.push_back(std::move(image));
    }
    return CaptureComposer::Compose(images);
}

/*
 * Copies a finished RGB picture into a wxImage, gives that to the panel as its bitmap and counts
 * the pictures shown.
 */
#include "camera/gui/CameraImagePanel.h"

#include "camera/RgbImage.h"

#include <wx/image.h>

#include <cstring>

CameraImagePanel::CameraImagePanel(wxWindow* parent, const wxString& name)
    : wxImagePanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxRAISED_BORDER | wxTAB_TRAVERSAL, name)
{
    SetDoubleBuffered(true);
    SetStretch(false);
    SetMinSize(wxSize(320, 200));
}

void CameraImagePanel::GetDisplaySize(int& width, int& height) const
{
    const wxSize size = GetSize();
    width = size.GetWidth();
    height = size.GetHeight();
}

void CameraImagePanel::ShowPicture(const RgbImage& picture)
{
    // The pixels are left uncleared because the copy below overwrites all of them, three bytes
    // each.
    wxImage image(picture.GetWidth(), picture.GetHeight(), false);
    std::memcpy(image.GetData(), picture.GetData(),
                static_cast<std::size_t>(picture.GetWidth()) * static_cast<std::size_t>(picture.GetHeight()) * 3);
    SetBitmap(wxBitmap(image));
    ++m_shown;
}

#pragma once

#include "camera/CameraDisplayTarget.h"
#include "widgets/gui/wxImagePanel.h"

// The picture panel of the camera windows: the camera manager hands it the
// processed picture, drawn unscaled at the top left.
class CameraImagePanel final : public wxImagePanel, public CameraDisplayTarget {
public:
    CameraImagePanel(wxWindow* parent, const wxString& name);

    void GetDisplaySize(int& width, int& height) const override;
    void ShowPicture(const RgbImage& picture) override;
    int GetPicturesShown() const { return m_shown; }

private:
    int m_shown = 0;
};

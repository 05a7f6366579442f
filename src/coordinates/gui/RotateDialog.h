#pragma once

#include "coordinates/RotationSteps.h"
#include "foundation/AxisVector.h"
#include "widgets/gui/BaseDialog.h"

#include <array>

#include <wx/image.h>

class AxisMapping;
class kwxAngularMeter;
class wxBitmap;
class wxButton;
class wxChoice;
class wxStaticBitmap;

// "Rotation": steps the workpiece rotation about Z and the targets of the
// rotary axes A, B and C. It changes nothing itself: on "Execute" the caller
// runs RotationLine() and moves the axes marked changed.
class RotateDialog : public BaseDialog {
public:
    // Its place among the GUI parameters' window places.
    static constexpr int WindowId = 11;

    // `angle`: the rotation in force; `work`: the current work position;
    // `lastAxis` (0 A, 1 B, 2 C) is kept by the caller between uses.
    RotateDialog(wxWindow* parent, const AxisMapping& mapping, double angle, const AxisVector& work, int& lastAxis);

    const RotationSteps& Steps() const { return m_steps; }
    std::string RotationLine() const { return m_steps.RotationLine(); }
    // Rotary axes by axis-name index 4 (A) to 6 (C).
    bool IsAxisChanged(int name) const { return m_steps.IsAxisChanged(name - 4); }
    double GetAxisTarget(int name) const { return m_steps.GetAxisTarget(name - 4); }

    // Buttons: rotation "+90", "-90", "+15", "-15", "Reset"; axis "+90",
    // "-90", "+15", "-15".
    wxButton* RotationButton(int i) const { return m_rotationButtons[static_cast<std::size_t>(i)]; }
    wxButton* AxisButton(int i) const { return m_axisButtons[static_cast<std::size_t>(i)]; }
    wxChoice* AxisChoice() const { return m_choice; }
    kwxAngularMeter* AngleMeter() const { return m_angleMeter; }
    kwxAngularMeter* AxisMeter() const { return m_axisMeter; }
    bool HasPreview() const { return m_source.IsOk(); }
    wxStaticBitmap* Preview() const { return m_preview; }
    // The 32 x 32 picture beside the preview; the opener supplies it.
    void SetAxisPicture(const wxBitmap& picture);
    wxStaticBitmap* AxisPicture() const { return m_axisPicture; }

private:
    void ReadRotaryAxis();
    void ShowAxisTarget();
    void UpdatePreview();

    RotationSteps m_steps;
    int& m_lastAxis;
    wxImage m_source;
    std::array<wxButton*, 5> m_rotationButtons{};
    std::array<wxButton*, 4> m_axisButtons{};
    wxChoice* m_choice = nullptr;
    kwxAngularMeter* m_angleMeter = nullptr;
    kwxAngularMeter* m_axisMeter = nullptr;
    wxStaticBitmap* m_preview = nullptr;
    wxStaticBitmap* m_axisPicture = nullptr;
};

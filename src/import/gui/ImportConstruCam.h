#pragma once

#include "import/ConstruCamOptions.h"
#include "widgets/gui/BaseDialog.h"

class wxRadioButton;
class wxTextCtrl;

// "ConstruCam Import Filter": how the F and S words of a ConstruCAM program
// are rewritten on loading.
class ImportConstruCam : public BaseDialog {
public:
    ImportConstruCam(wxWindow* parent, const ConstruCamOptions& initial);

    // The choices, and each number as its field's check read it; a field
    // whose text is no number within its range keeps the value shown at the start.
    ConstruCamOptions GetOptions() const;
    // The DIN/ISO filter's question: runs the dialog; false when cancelled.
    static bool Ask(void* parent, ConstruCamOptions& options);

    wxRadioButton* m_leaveF = nullptr;
    wxRadioButton* m_mmPerSecond = nullptr;
    wxRadioButton* m_constantF = nullptr;
    wxTextCtrl* m_feed = nullptr;
    wxRadioButton* m_leaveS = nullptr;
    wxRadioButton* m_constantS = nullptr;
    wxTextCtrl* m_speed = nullptr;

private:
    ConstruCamOptions m_initial;
};

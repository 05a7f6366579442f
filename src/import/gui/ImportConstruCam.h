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
};

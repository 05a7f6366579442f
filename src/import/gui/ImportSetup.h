#pragma once

#include "widgets/gui/BaseDialog.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

// The first question of a DXF import: convert with the stored settings or
// set the import up first (only with the right to).
class ImportSetup : public BaseDialog {
public:
    explicit ImportSetup(wxWindow* parent);

    // Entities the reader left out, by kind; hidden when empty.
    void SetSkipped(const wxString& text);

    wxTextCtrl* m_fileName = nullptr;
    wxStaticText* m_layerCount = nullptr;
    wxStaticText* m_skipped = nullptr;
    wxButton* m_setupButton = nullptr;
    wxButton* m_startButton = nullptr;
    bool m_setupRequested = false;
};

#pragma once

#include "widgets/gui/BaseDialog.h"

class RichTextDisplay;
class wxButton;

// "GCode Editor": one G-code text in edit mode with Save and Cancel. Its
// user loads the text, shows it and, after Save, writes the file itself.
// Each user remembers the editor's place under a window id of its own.
class GCodeEditor : public BaseDialog {
public:
    static constexpr int NcProgramWindow = 1;
    static constexpr int MacroWindow = 3;

    GCodeEditor(wxWindow* parent, int windowId, bool highlight = true);

    RichTextDisplay& Display() { return *m_display; }
    // Save is offered only for a text that may be written back: not for a
    // file that could not be read or is too long to edit.
    int ShowModal() override;

private:
    RichTextDisplay* m_display = nullptr;
    wxButton* m_save = nullptr;
};

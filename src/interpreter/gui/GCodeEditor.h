#pragma once

#include "widgets/gui/BaseDialog.h"

#include <cstdint>

class Clock;
class RichTextDisplay;
class UiMessageQueue;
class wxButton;

// "GCode Editor": one G-code text in edit mode with Save and Cancel. Its
// user opens the file, shows it and, after Save, writes the file itself.
// Each user remembers the editor's place under a window id of its own.
class GCodeEditor : public BaseDialog {
public:
    static constexpr int NcProgramWindow = 1;
    static constexpr int MacroWindow = 3;
    // Larger files are read on a worker behind a progress dialog with Abort.
    static constexpr std::uintmax_t InPlaceBytes = 1u << 20;

    // Worker loads end through queue, which the window drains; clock times
    // the progress dialog's estimate.
    GCodeEditor(wxWindow* parent, int windowId, UiMessageQueue& queue, Clock& clock, bool highlight = true);

    RichTextDisplay& Display() { return *m_display; }
    // A new program's header (create), a small file at once, a larger one
    // once the editor shows, so that its progress dialog stands above it.
    void Open(const wxString& path, bool create);
    // Save is offered only for a text that may be written back: not while it
    // loads, nor for a file that could not be read, was not loaded whole or
    // is too long to edit.
    int ShowModal() override;

private:
    void FollowEditable();

    RichTextDisplay* m_display = nullptr;
    wxButton* m_save = nullptr;
    UiMessageQueue& m_queue;
    Clock& m_clock;
    wxString m_deferred; // the file read once the editor shows
};

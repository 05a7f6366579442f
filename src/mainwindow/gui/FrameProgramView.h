#pragma once

#include "mainwindow/ProgramView.h"

#include <array>
#include <functional>

#include <wx/string.h>

class Clock;
class GCodeGrafic;
class GUI_Handler;
class MessageListStore;
class ProgressDialog;
class TextDisplay;
class wxFrame;
class wxStatusBar;
class wxWindow;

// The program session's view on the main window's widgets: the program
// line list, the tool-path view (may be null), title, status bar fields 0
// and 2, the operator's messages and the start toggle.
class FrameProgramView : public ProgramView {
public:
    FrameProgramView(wxFrame& frame, TextDisplay& list, GCodeGrafic* toolPath, MessageListStore& messages,
                     wxStatusBar& statusBar, GUI_Handler& handler, Clock& clock);
    ~FrameProgramView() override;

    void ShowText(const TextControl* text) override;
    void SetListMode(int mode) override;
    void SelectLine(int line) override;
    void MarkErrorLine(int line, int column, int length) override;
    void ShowPreview(std::unique_ptr<Preview> preview) override;
    void ResetTrail() override;
    void ShowProgramName(const std::string& path) override;
    void ShowProgress(int line, int lineCount, long long estimateSeconds) override;
    void Print(const std::string& text) override;
    // Also in the status bar's last field, until the next program is loaded
    // or a preview passes again.
    static constexpr int ErrorField = 5;
    void ShowError(const std::string& text) override;
    void ClearError() override;
    void ClearMessages() override;
    void ReleaseStart() override;
    bool ShowJobProgress(const std::string& title, int position, int total) override;
    bool JobProgressAborted() const override;
    void HideJobProgress() override;

    // The tool-path view is going; nothing is drawn any more.
    void DropToolPath() { m_toolPath = nullptr; }

    // "Elapsed time: …" while a program runs, from the seconds since its start.
    void ShowElapsed(int line, int lineCount, long long seconds);

    // The machine-state field: homed or not, and the active modes.
    static wxString MachineStateText(const std::function<bool(int bit)>& modeBit);
    // "Estimated time: %H:%M:%S " and the like.
    static std::string TimeText(const char* label, long long seconds);
    // The fields' widths for the bar: the line, time and machine-state fields
    // hold the longest texts they show (a program of ten million lines, 999
    // hours, every mode); the user field the shortest (it grows with a name).
    static std::array<int, 6> StatusWidths(const wxWindow& bar);

private:
    void ShowLine(int line, int lineCount);

    wxFrame& m_frame;
    TextDisplay& m_list;
    GCodeGrafic* m_toolPath;
    MessageListStore& m_messages;
    wxStatusBar& m_statusBar;
    GUI_Handler& m_handler;
    Clock& m_clock;
    ProgressDialog* m_progress = nullptr; // shown while a long job runs
    bool m_progressToShow = false;        // built, to be shown at the next tick
};

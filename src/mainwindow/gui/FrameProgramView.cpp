#include "mainwindow/gui/FrameProgramView.h"

#include "foundation/FormatString.h"
#include "foundation/MessageListStore.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineValueText.h"
#include "mainwindow/RunTimeText.h"
#include "mainwindow/gui/TextDisplay.h"
#include "toolpath/Preview.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "widgets/gui/ProgressDialog.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/statusbr.h>

#include <algorithm>

namespace {
constexpr const char* ProgramName = "Dodizor2";
}

FrameProgramView::FrameProgramView(wxFrame& frame, TextDisplay& list, GCodeGrafic* toolPath, MessageListStore& messages,
                                   wxStatusBar& statusBar, GUI_Handler& handler, Clock& clock)
    : m_frame(frame), m_list(list), m_toolPath(toolPath), m_messages(messages), m_statusBar(statusBar),
      m_handler(handler), m_clock(clock)
{}

FrameProgramView::~FrameProgramView()
{
    HideJobProgress();
}

bool FrameProgramView::ShowJobProgress(const std::string& title, int position, int total)
{
    if (m_progress == nullptr) {
        m_progress = new ProgressDialog(&m_frame, m_clock);
        m_progress->SetMessage(wxString::FromUTF8(title));
        m_progress->SetRange(total);
        // The window stays usable: its menus open during a long load, and
        // whatever must wait for the job refuses itself. Disabling and
        // enabling the whole window would also restyle every control of it,
        // a long stop of the GUI thread.
        m_progress->LeaveParentEnabled();
        m_progressToShow = true;
    } else if (m_progressToShow) {
        // Shown a tick after it was built: each is a long step of the GUI thread.
        m_progressToShow = false;
        m_progress->Show();
    }
    // The tick keeps the GUI running; the dialog must not handle events itself.
    m_progress->ShowProgress(position);
    return !m_progress->IsAborted();
}

bool FrameProgramView::JobProgressAborted() const
{
    return m_progress != nullptr && m_progress->IsAborted();
}

void FrameProgramView::HideJobProgress()
{
    if (m_progress == nullptr)
        return;
    m_progress->Destroy();
    m_progress = nullptr;
}

void FrameProgramView::ShowText(const TextControl* text)
{
    m_list.SetText(text);
}

void FrameProgramView::SetListMode(int mode)
{
    m_list.SetMode(mode);
}

void FrameProgramView::SelectLine(int line)
{
    m_list.SetCurrentLine(line);
}

void FrameProgramView::MarkErrorLine(int line, int column, int length)
{
    m_list.MarkErrorLine(line, column, length);
}

void FrameProgramView::ShowPreview(std::unique_ptr<Preview> preview)
{
    if (m_toolPath == nullptr)
        return;
    m_toolPath->ShowPreview(std::move(preview));
    m_toolPath->Frames().RequestFit();
    m_toolPath->Refresh();
    // The first part of the new frame right after the hand-over, ahead of
    // idle calls (the toolkit repaints what the load changed first), but in
    // a turn of its own: the hand-over and the frame together would stop
    // the GUI thread for too long.
    m_toolPath->RenderChangesSoon();
}

void FrameProgramView::ResetTrail()
{
    if (m_toolPath != nullptr)
        m_toolPath->ResetLivePath();
}

void FrameProgramView::ShowProgramName(const std::string& path)
{
    if (path.empty()) {
        m_frame.SetTitle(ProgramName);
        m_statusBar.SetStatusText(wxEmptyString, 0);
        m_statusBar.SetStatusText(wxEmptyString, ErrorField);
        return;
    }
    const wxString name = wxFileName(wxString::FromUTF8(path)).GetFullName();
    m_frame.SetTitle(wxString::Format(_("%s - Program: %s"), ProgramName, name));
    m_statusBar.SetStatusText(wxString::Format(_("File loaded: %s"), wxString::FromUTF8(path)), 0);
    m_statusBar.SetStatusText(wxEmptyString, ErrorField);
}

void FrameProgramView::ShowLine(int line, int lineCount)
{
    std::string text;
    if (lineCount == 0)
        m_statusBar.SetStatusText(wxEmptyString, 2);
    else if (MachineValueText::LineProgress(line, lineCount, text))
        m_statusBar.SetStatusText(wxString::FromUTF8(text), 2);
}

void FrameProgramView::ShowProgress(int line, int lineCount, long long estimateSeconds)
{
    ShowLine(line, lineCount);
    m_statusBar.SetStatusText(
        lineCount == 0 ? wxString() : wxString::FromUTF8(TimeText(_("Estimated time:").utf8_str(), estimateSeconds)),
        3);
}

void FrameProgramView::ShowElapsed(int line, int lineCount, long long seconds)
{
    ShowLine(line, lineCount);
    m_statusBar.SetStatusText(wxString::FromUTF8(TimeText(_("Elapsed time:").utf8_str(), seconds)), 3);
}

std::array<int, 6> FrameProgramView::StatusWidths(const wxWindow& bar)
{
    std::string line;
    MachineValueText::LineProgress(9999999, 9999999, line);
    int time = 0;
    for (const wxString& label : {_("Estimated time:"), _("Elapsed time:")})
        time = std::max(time, bar.GetTextExtent(wxString::FromUTF8(TimeText(label.utf8_str(), 999 * 3600 - 1))).x);
    const int margin = bar.FromDIP(16);
    const int user = bar.GetTextExtent(_("User logged out")).x;
    int modes = 0;
    for (const bool set : {false, true})
        modes = std::max(modes, bar.GetTextExtent(MachineStateText([set](int) { return set; })).x);
    return {-300,          user + margin,  bar.GetTextExtent(wxString::FromUTF8(line)).x + margin,
            time + margin, modes + margin, -250};
}

wxString FrameProgramView::MachineStateText(const std::function<bool(int bit)>& modeBit)
{
    const wxString homed = modeBit(MsbAllHomed) ? _("Homed") : _("Not homed");
    return homed + wxString::FromUTF8(" \u2022 " + MachineValueText::ModalStatus(modeBit));
}

std::string FrameProgramView::TimeText(const char* label, long long seconds)
{
    return std::string(label) + " " + RunTimeText(seconds) + " ";
}

void FrameProgramView::Print(const std::string& text)
{
    m_messages.AddLine(text);
}

void FrameProgramView::ShowError(const std::string& text)
{
    Print(text);
    m_statusBar.SetStatusText(wxString::FromUTF8(text), ErrorField);
}

void FrameProgramView::ClearError()
{
    m_statusBar.SetStatusText(wxEmptyString, ErrorField);
}

void FrameProgramView::ClearMessages()
{
    m_messages.Clear();
}

void FrameProgramView::ReleaseStart()
{
    m_handler.SetControlState(GUI_Handler::KeyStart, false);
}

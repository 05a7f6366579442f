#pragma once

#include "widgets/ProgramLoad.h"

#include <wx/statbox.h>
#include <wx/timer.h>

#include <ctime>
#include <functional>
#include <future>
#include <memory>

class wxStyledTextCtrl;
class wxStyledTextEvent;
class BackgroundJob;
class CallBackHook;
class Clock;
class MyScroller;
class ProgramRowView;
class ProgressDialog;
class UiMessageQueue;

// The NC-program text area: a box labelled "G-Code" around a styled text
// control coloured by the G-code tokenizer, with colours and styles from
// the GUI settings. Read-only until a text is set or loaded.
class RichTextDisplay : public wxStaticBox {
public:
    RichTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, const wxString& name = wxASCII_STR(wxStaticBoxNameStr),
                    bool useLexer = true);
    ~RichTextDisplay() override;

    void SetText(const wxString& text);
    wxString GetText() const;
    // A missing file opens empty; one that cannot be read opens read-only
    // with the reason shown, and IsEditable() turns false so it is not saved.
    // Once BindLoader was called, files load on a worker behind a progress
    // dialog with Abort; the display stays read-only until the load ends.
    void LoadFile(const wxString& path, bool newProgram);
    // The queue the GUI drains (job completions) and the clock of the
    // remaining-time estimate. Unbound, LoadFile reads in place.
    void BindLoader(UiMessageQueue& queue, Clock& clock);
    bool IsLoaderBound() const { return m_job != nullptr; }
    bool IsLoading() const { return m_load != nullptr || m_pending; }
    // Called when a worker load has ended and its outcome is shown (or its
    // abort): the editor's Save follows IsEditable then.
    void OnLoadEnded(std::function<void()> ended) { m_loadEnded = std::move(ended); }
    // Breaks a running load; the display then stays read-only.
    void CancelLoad();
    // The open progress dialog of a running load, else null.
    ProgressDialog* LoadProgress() const { return m_progress; }
    // GUI thread, from the display's timer: shows the worker's progress and
    // passes an Abort on to it.
    void PollLoad();
    // Blocks until the worker has posted its outcome (tests and shutdown).
    void WaitForLoad();
    // What runs on the worker; tests put in one they can hold.
    using Loader = std::function<ProgramLoad::Result(const std::string& path, int editLimit, CallBackHook* hook)>;
    void SetLoader(Loader loader) { m_loader = std::move(loader); }
    bool IsEditable() const { return m_editable; }
    // Programs with more lines open read-only in a row view that shows only
    // the rows on the screen; the text editor never holds them. The GUI
    // settings give the limit at construction.
    void SetEditLimit(int lines) { m_editLimit = lines; }
    // The row view while a program above the edit limit is shown, else null.
    ProgramRowView* RowView() const { return m_rowView; }
    const wxString& GetReadOnlyReason() const { return m_readOnlyReason; }

    void ApplyStyles();
    void SetEditMode(bool edit);
    // 0 plain, 1 italic, 2 bold, 3 bold italic; other kinds change nothing.
    static void SetStyleKind(wxStyledTextCtrl& control, int style, int kind);

    // The GUI setting that colours a style: 0 and 19 take the comment and the active ones.
    static int SettingOfStyle(int style);

    wxStyledTextCtrl& Control() { return *m_text; }
    // Wall time of a new program's header; tests fix it.
    void SetTimeSource(std::function<std::time_t()> now) { m_now = std::move(now); }

private:
    void OnSize(wxSizeEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void ShowRowView(ProgramLoad::Result& result);
    void HideRowView();
    void ShowLoaded(const wxString& path, ProgramLoad::Result& result);
    void ShowText(const wxString& text);
    // The same for text known to be UTF-8, handed to the control unconverted.
    void ShowUtf8(const std::string& text);
    // Puts a whole text into the control with put(): no undo step and no
    // change event carry a copy of it.
    template <typename Put> void PutWholeText(Put put);
    void StartLoad(const wxString& path);
    void FinishLoad(const wxString& path, const std::shared_future<ProgramLoad::Result>& outcome);
    void EndProgress();
    void DropLoad();

    struct LoadState;

    wxStyledTextCtrl* m_text = nullptr;
    MyScroller* m_scroller = nullptr;
    ProgramRowView* m_rowView = nullptr;
    int m_editLimit;
    bool m_useLexer;
    bool m_edit = false;
    bool m_editable = true;
    wxString m_readOnlyReason;
    std::function<std::time_t()> m_now = [] { return std::time(nullptr); };
    Loader m_loader = &ProgramLoad::Run;
    std::function<void()> m_loadEnded;
    Clock* m_clock = nullptr;
    std::unique_ptr<BackgroundJob> m_job;
    std::shared_ptr<LoadState> m_load; // while a load runs
    wxString m_pendingPath;            // asked for while another load ran
    bool m_pending = false;
    ProgressDialog* m_progress = nullptr;
    wxTimer m_progressTimer;
    // Completions posted after the display is gone find this expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

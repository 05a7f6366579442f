/*
 * Shows a G-code program in one of two ways: in a styled text control, or, above the edit limit,
 * in a read-only row view laid over it. LoadFile drops the load before it and reads the file
 * directly, or on a worker once BindLoader has been called. The worker shares only a LoadState
 * with the display: a timer carries its percentage to the progress window and the operator's Abort
 * back to it. The completion passes through FinishLoad to ShowLoaded, which picks the view.
 * m_editable and m_readOnlyReason record whether the text may be edited and why not, and must be
 * set before the text is put in.
 */
#include "widgets/gui/RichTextDisplay.h"

#include "foundation/BackgroundJob.h"
#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/TextControl.h"
#include "parameters/GuiParameters.h"
#include "widgets/GcodeTokenizer.h"
#include "widgets/ProgramText.h"
#include "widgets/gui/MyScroller.h"
#include "widgets/gui/ProgramRowView.h"
#include "widgets/gui/ProgressDialog.h"

#include <wx/app.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

wxColour TextColour(int index)
{
    const RgbColour& c = TheGuiParameters().colours[index];
    return {c.r, c.g, c.b};
}

} // namespace

// Styles and settings share their numbers except for two: default text takes the settings of
// comments, and identifiers take those of the active style.
int RichTextDisplay::SettingOfStyle(int style)
{
    if (style == GuiParameters::StyleDefault)
        return GuiParameters::StyleComment;
    if (style == GuiParameters::StyleIdentifier)
        return GuiParameters::StyleActive;
    return style;
}

RichTextDisplay::RichTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 const wxString& name, bool useLexer)
    : wxStaticBox(parent, id, _("G-Code"), pos, size, 0, name), m_editLimit(TheGuiParameters().editLimitLines),
      m_useLexer(useLexer)
{
    const wxSize client = GetClientSize();
    const int ruler = TheGuiParameters().rulerWidth;
    m_text = new wxStyledTextCtrl(this, wxID_ANY, wxPoint(0, 0), wxSize(client.x - ruler - 1, client.y), 0);
    // Styles and lays out lines on idle: asks for idle events when the
    // application sends them only to windows that ask.
    m_text->SetExtraStyle(m_text->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    m_scroller = new MyScroller(this, wxID_ANY, wxPoint(client.x - ruler, 0), wxSize(ruler, client.y));
    m_scroller->Show();
    // Touches both the text control and the scroller, so it has to follow the creation of both.
    SetEditMode(false);
    m_text->SetWrapMode(wxSTC_WRAP_NONE);
    m_text->SetEdgeMode(wxSTC_EDGE_LINE);
    ApplyStyles();
    Bind(wxEVT_SIZE, &RichTextDisplay::OnSize, this);
    m_text->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
        m_text->SetFocus();
        e.Skip();
    });
    m_text->Bind(wxEVT_STC_STYLENEEDED, &RichTextDisplay::OnStyleNeeded, this);
    m_progressTimer.SetOwner(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { PollLoad(); }, m_progressTimer.GetId());
}

RichTextDisplay::~RichTextDisplay()
{
    // A running load is broken off; its completion finds the display gone.
    m_alive.reset();
    // The flag is set before the job is destroyed, so that a running worker leaves at its next
    // CheckBreak.
    CancelLoad();
    m_job.reset();
    EndProgress();
    // A deleted child removes itself from its parent's list, so the toolkit does not delete it a
    // second time.
    delete m_scroller;
    delete m_text;
}

// Kind 0 is plain, 1 italic, 2 bold and 3 both; any other value leaves the style as it was.
void RichTextDisplay::SetStyleKind(wxStyledTextCtrl& control, int style, int kind)
{
    if (kind < 0 || kind > 3)
        return;
    control.StyleSetItalic(style, kind == 1 || kind == 3);
    control.StyleSetBold(style, kind == 2 || kind == 3);
}

void RichTextDisplay::ApplyStyles()
{
    m_text->SetSelBackground(true, TextColour(GuiParameters::SelBackColorN));
    m_text->SetBackgroundColour(TextColour(GuiParameters::BackColorNorm));
    const wxFont font(TheGuiParameters().fontSize, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    m_text->StyleSetBackground(wxSTC_STYLE_DEFAULT, TextColour(GuiParameters::BackColorNorm));
    m_text->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    // Copies the default style over all others. Font and background of the default must therefore
    // be set before it, and the single styles after it.
    m_text->StyleClearAll();
    // With the container lexer the control does not colour by itself but raises the style-needed
    // event, which OnStyleNeeded answers.
    if (m_useLexer)
        m_text->SetLexer(wxSTC_LEX_CONTAINER);
    m_text->SetSelEOLFilled(true);
    m_text->SetSelForeground(true, TextColour(GuiParameters::SelForeColor));
    for (int style = 0; style < kGcodeStyleCount; ++style) {
        const int setting = SettingOfStyle(style);
        m_text->StyleSetFont(style, font);
        m_text->StyleSetForeground(style, TextColour(setting));
        m_text->StyleSetBackground(style, TextColour(GuiParameters::BackColorNorm));
        SetStyleKind(*m_text, style, TheGuiParameters().tokenStyles[setting]);
    }
    // Restyle everything with the new settings.
    m_text->ClearDocumentStyle();
    m_text->Colourise(0, -1);
}

void RichTextDisplay::OnStyleNeeded(wxStyledTextEvent& event)
{
    // Only the lines from the first unstyled one to the requested end.
    const int firstLine = m_text->LineFromPosition(m_text->GetEndStyled());
    const int lastLine = m_text->LineFromPosition(event.GetPosition());
    std::vector<uint8_t> styles;
    for (int line = firstLine; line <= lastLine; ++line) {
        const int start = m_text->PositionFromLine(line);
        // Raw bytes, because the control counts positions and styles in bytes, not characters. The
        // line end is included, so it gets styled too and the styled end reaches the next line.
        const wxCharBuffer bytes = m_text->GetLineRaw(line);
        const std::string_view text(bytes.data(), bytes.length());
        styles.assign(text.size(), 0);
        GcodeTokenizer::StyleLine(text, styles);
        m_text->StartStyling(start);
        m_text->SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
    }
}

void RichTextDisplay::SetEditMode(bool edit)
{
    m_edit = edit;
    if (edit) {
        m_text->SetEOLMode(wxSTC_EOL_LF);
        const int margin = TheGuiParameters().marginLineNumbers;
        m_text->SetMarginWidth(margin, 50);
        m_text->SetMarginType(margin, wxSTC_MARGIN_NUMBER);
        m_text->StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour(75, 75, 75));
        m_text->StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour(220, 220, 220));
        m_text->SetUseVerticalScrollBar(true);
        m_text->SetUseHorizontalScrollBar(true);
        m_text->SetScrollWidthTracking(true);
        m_scroller->Hide();
    } else {
        m_text->SetMarginWidth(0, 0);
        m_text->SetMarginType(0, wxSTC_MARGIN_TEXT);
        m_text->SetUseVerticalScrollBar(false);
        m_scroller->Show();
    }
    // Edit mode sets the look; typing also needs m_editable. During a load the look is that of
    // edit mode, yet the control stays read-only.
    m_text->SetReadOnly(!(edit && m_editable));
    m_text->SetEditable(edit && m_editable);
}

void RichTextDisplay::SetText(const wxString& text)
{
    DropLoad();
    HideRowView();
    ApplyStyles();
    // Must be set before SetEditMode, which reads it: a control left read-only would ignore the
    // new text.
    m_editable = true;
    m_readOnlyReason.clear();
    SetEditMode(true);
    m_text->SetText(text);
}

// Returns what the text control holds, which is not always the program: it is empty during a
// background load and behind the row view, and holds the reason after a failed or aborted load.
wxString RichTextDisplay::GetText() const
{
    return m_text->GetText();
}

// Shared by the display and the worker's hook.
struct RichTextDisplay::LoadState {
    // Written by the worker, read by PollLoad on the GUI thread.
    std::atomic<int> percent{0};
    // Set on the GUI thread, read by the worker. It is not cleared again; each load gets a new
    // state instead.
    std::atomic<bool> cancel{false};
};

namespace {

// Publishes the worker's progress and breaks the load when asked to.
class LoadHook : public CallBackHook {
public:
    // Keeps references only, so the state must outlive the hook; the job holds a shared pointer to
    // it for that.
    explicit LoadHook(std::atomic<int>& percent, std::atomic<bool>& cancel) : m_percent(percent), m_cancel(cancel) {}
    int CheckBreak(int progress) override
    {
        // Relaxed order is enough: both values stand alone, and the loaded text travels through
        // the job's future, not through them.
        m_percent.store(progress, std::memory_order_relaxed);
        if (m_cancel.load(std::memory_order_relaxed))
            throw Error_t(ErrorCode::UserBreak);
        return 0;
    }

private:
    std::atomic<int>& m_percent;
    std::atomic<bool>& m_cancel;
};

} // namespace

void RichTextDisplay::BindLoader(UiMessageQueue& queue, Clock& clock)
{
    // Job and clock are set together: StartLoad is reached only with a job and then uses the clock
    // unchecked.
    m_job = std::make_unique<BackgroundJob>(queue);
    m_clock = &clock;
}

void RichTextDisplay::LoadFile(const wxString& path, bool newProgram)
{
    DropLoad();
    m_editable = true;
    m_readOnlyReason.clear();
    HideRowView();
    if (newProgram) {
        ShowText(
            wxString::FromUTF8(ProgramText::NewProgramHeader(wxTheApp->GetAppDisplayName().utf8_string(), m_now())));
        // Typing starts behind the start mark, where the program runs.
        m_text->DocumentEnd();
        return;
    }
    if (m_job) {
        StartLoad(path);
        return;
    }
    // Without a job the file is read right here, with no hook and therefore no progress or Abort.
    ProgramLoad::Result result = m_loader(path.utf8_string(), m_editLimit, nullptr);
    ShowLoaded(path, result);
}

void RichTextDisplay::StartLoad(const wxString& path)
{
    // Nothing may be edited or saved before the text is there.
    m_editable = false;
    m_readOnlyReason = wxString::Format(_("Loading %s ..."), path);
    ShowText(wxEmptyString);
    SetLabel(_("G-Code") + " - " + m_readOnlyReason);
    if (m_job->IsRunning()) {
        // The broken-off job has not ended yet; this one starts when it has.
        m_pending = true;
        m_pendingPath = path;
        return;
    }
    auto state = std::make_shared<LoadState>();
    m_load = state;

    m_progress = new ProgressDialog(wxGetTopLevelParent(this), *m_clock);
    m_progress->SetMessage(m_readOnlyReason);
    m_progress->SetRange(100);
    m_progress->Show();
    m_progressTimer.Start(100);

    const std::weak_ptr<int> alive = m_alive;
    m_job->Start(
        [loader = m_loader, file = path.utf8_string(), limit = m_editLimit, state] {
            LoadHook hook(state->percent, state->cancel);
            ProgramLoad::Result result = loader(file, limit, &hook);
            // A break that came while the last lines were read still counts.
            hook.CheckBreak(100);
            return result;
        },
        [this, alive, state, path](const std::shared_future<ProgramLoad::Result>& outcome) {
            if (!alive.lock())
                return;
            // The state identifies the load: after DropLoad m_load is empty or belongs to another
            // one, and this result is ignored.
            if (state == m_load)
                FinishLoad(path, outcome);
            else if (m_pending) {
                m_pending = false;
                StartLoad(m_pendingPath);
            }
        });
}

void RichTextDisplay::DropLoad()
{
    // Its outcome is dropped when it comes.
    CancelLoad();
    m_load.reset();
    m_pending = false;
    EndProgress();
    SetLabel(_("G-Code"));
}

void RichTextDisplay::PollLoad()
{
    if (!m_load || m_progress == nullptr)
        return;
    m_progress->ShowProgress(m_load->percent.load(std::memory_order_relaxed));
    // Abort is only passed on here. The window stays until the worker has stopped and its
    // completion arrives.
    if (m_progress->IsAborted())
        m_load->cancel = true;
}

void RichTextDisplay::CancelLoad()
{
    if (m_load)
        m_load->cancel = true;
}

void RichTextDisplay::WaitForLoad()
{
    if (m_job)
        m_job->Wait();
}

void RichTextDisplay::EndProgress()
{
    // Safe to repeat: DropLoad and the destructor call this whether or not a load is running.
    m_progressTimer.Stop();
    if (m_progress != nullptr) {
        // Deleted now, not on idle, so the window behind is enabled at once.
        delete m_progress;
        m_progress = nullptr;
    }
}

void RichTextDisplay::FinishLoad(const wxString& path, const std::shared_future<ProgramLoad::Result>& outcome)
{
    // Abort pressed while the worker read its last lines still counts: the
    // operator was told nothing would be shown.
    const bool aborted = (m_progress != nullptr && m_progress->IsAborted()) || (m_load && m_load->cancel);
    EndProgress();
    m_load.reset();
    SetLabel(_("G-Code"));
    const auto notShown = [this, &path](bool wasAborted) {
        m_editable = false;
        m_readOnlyReason =
            wasAborted ? wxString::Format(_("Loading %s was aborted; it is not shown and cannot be saved."), path)
                       : wxString::Format(_("The file %s cannot be read; it is not shown and cannot be saved."), path);
        ShowText(m_readOnlyReason);
    };
    try {
        // Rethrows what the worker threw. The result is a copy, as a shared future gives only
        // const access and ShowRowView moves the rows out.
        ProgramLoad::Result result = outcome.get();
        if (aborted)
            notShown(true);
        else
            ShowLoaded(path, result);
    } catch (const Error_t& e) {
        notShown(e.Is(ErrorCode::UserBreak));
    } catch (const std::exception&) {
        notShown(aborted);
    }
    // Called after aborted and failed loads too, but not for a dropped one, which does not get
    // this far.
    if (m_loadEnded)
        m_loadEnded();
}

void RichTextDisplay::ShowLoaded(const wxString& path, ProgramLoad::Result& result)
{
    m_editable = true;
    m_readOnlyReason.clear();
    if (result.status == ProgramText::Status::Unreadable) {
        m_editable = false;
        m_readOnlyReason =
            wxString::Format(_("The file %s cannot be read; it is not shown and cannot be saved."), path);
        ShowText(m_readOnlyReason);
    } else if (result.rows) {
        ShowRowView(result);
    } else {
        ShowUtf8(result.text);
    }
}

// Replaces the whole text as a load, not as an edit. A read-only control refuses changes even from
// code, so the lock is lifted first; change events and undo recording are off meanwhile, and the
// emptied undo buffer keeps the operator from undoing back to the previous text. The lock is then
// set again from m_editable, which the caller must have set.
template <typename Put> void RichTextDisplay::PutWholeText(Put put)
{
    SetEditMode(true);
    m_text->SetReadOnly(false);
    const int events = m_text->GetModEventMask();
    m_text->SetModEventMask(0);
    m_text->SetUndoCollection(false);
    put();
    m_text->SetUndoCollection(true);
    m_text->SetModEventMask(events);
    m_text->EmptyUndoBuffer();
    m_text->SetReadOnly(!m_editable);
    m_text->SetEditable(m_editable);
}

void RichTextDisplay::ShowText(const wxString& text)
{
    PutWholeText([&] { m_text->SetText(text); });
}

void RichTextDisplay::ShowUtf8(const std::string& text)
{
    // The loaded text is UTF-8 already: no round trip through wide characters.
    PutWholeText([&] { m_text->SetTextRaw(text.c_str()); });
}

void RichTextDisplay::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // With a size of zero the widths computed below would be negative.
    if (client.x == 0 || client.y == 0)
        return;
    const int ruler = TheGuiParameters().rulerWidth;
    if (m_rowView != nullptr)
        m_rowView->SetClientSize(client.x - ruler - 5, client.y - ruler - 10);
    // In edit mode the control has its own scroll bars, so the scroller is shrunk out of the way.
    // The row view is shown in this mode too, as ShowText switches it on.
    if (m_edit) {
        m_text->SetClientSize(client.x - ruler - 5, client.y - ruler - 10);
        m_scroller->SetSize(1, 1);
        m_scroller->Move(client.x - ruler, 0);
    } else {
        m_text->SetClientSize(client.x - ruler - 1, client.y);
        m_scroller->SetClientSize(ruler, client.y);
        m_scroller->Move(client.x - ruler, 0);
    }
    event.Skip();
}

// Expects no row view to exist: LoadFile has removed any earlier one with HideRowView.
void RichTextDisplay::ShowRowView(ProgramLoad::Result& result)
{
    m_editable = false;
    m_readOnlyReason =
        wxString::Format(_("%d lines: above the edit limit of %d lines, the program is shown read-only."),
                         result.lineCount, m_editLimit);
    // Empties the control beneath, so that no earlier text stays in it while the rows are shown.
    ShowText(wxEmptyString);
    m_text->Hide();
    m_rowView = new ProgramRowView(this, wxID_ANY, m_text->GetPosition(), m_text->GetSize());
    m_rowView->SetText(std::move(result.rows), result.firstLine, result.lineCount);
    m_rowView->SetToolTip(m_readOnlyReason);
    SetLabel(_("G-Code") + " - " + m_readOnlyReason);
}

// Also resets the title, so LoadFile calls it before StartLoad writes the loading text there.
void RichTextDisplay::HideRowView()
{
    if (m_rowView == nullptr)
        return;
    m_rowView->Destroy();
    m_rowView = nullptr;
    m_text->Show();
    SetLabel(_("G-Code"));
}

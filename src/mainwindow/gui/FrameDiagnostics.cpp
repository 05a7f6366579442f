/*
 * Keeps the input and output lists, the part count, the buffer gauge and the alarm lamps in step
 * with the machine. BindMapping fills the rows from the I/O mapping, and Tick then updates the
 * marks from the published signals. DiagnosticsIoModel links list rows to signal numbers and
 * yields the marks to change, while a tick by the operator goes the other way, through
 * OnOutputTicked to the back end's queue. Controls are looked up by name once, and one that is not
 * found is skipped wherever it is used.
 */
#include "mainwindow/gui/FrameDiagnostics.h"

#include "foundation/LogMessage.h"
#include "io/BackEndSignals.h"
#include "io/OutputSignal.h"
#include "mainwindow/GUI_Handler.h"
#include "motion/BackEnd.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/Parameters.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// The MachineType value for which BindMapping may list the THC limit input.
constexpr int PlasmaCutter = 5;

template <class T> T* FindDiagnosticsControl(wxWindow& root, const char* name)
{
    // Gives null both when no window has the name and when the window found is of another type, so
    // callers test one pointer for both cases.
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &root));
}

void Fill(wxCheckListBox& list, const std::vector<DiagnosticsIoModel::Row>& rows)
{
    // The texts are gathered first and set in one call, with the list frozen, so it is not redrawn
    // row by row.
    wxArrayString texts;
    for (const auto& row : rows)
        texts.Add(wxString::FromUTF8(row.text));
    list.Freeze();
    list.Set(texts);
    list.Thaw();
}

} // namespace

FrameDiagnostics::FrameDiagnostics(wxWindow& root, GUI_Handler& handler, Sources sources)
    : m_handler(handler), m_sources(std::move(sources)),
      m_inputs(FindDiagnosticsControl<wxCheckListBox>(root, "ID_CHECKLISTBOX2")),
      m_outputs(FindDiagnosticsControl<wxCheckListBox>(root, "ID_CHECKLISTBOX1")),
      m_partCount(FindDiagnosticsControl<wxTextCtrl>(root, "ID_TEXTCTRL4")),
      m_bufferGauge(FindDiagnosticsControl<wxGauge>(root, "ID_GAUGE1")), m_counter([this](const std::string& text) {
          // ChangeValue, unlike SetValue, sends no text event, so showing a count does not look
          // like typing.
          if (m_partCount)
              m_partCount->ChangeValue(wxString::FromUTF8(text));
      })
{
    if (m_inputs) {
        // Inputs are read, never set: a tick by the operator is undone.
        m_inputs->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
            const auto row = static_cast<unsigned>(e.GetInt());
            // The box has already flipped when the event arrives, so inverting it brings the
            // former mark back. Check sends no event, so this does not call itself again.
            m_inputs->Check(row, !m_inputs->IsChecked(row));
        });
        m_inputs->Enable();
    }
    if (m_outputs) {
        m_outputs->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) { OnOutputTicked(e.GetInt()); });
        m_outputs->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) { OnOutputDoubleClicked(e.GetInt()); });
    }
    if (auto* reset = FindDiagnosticsControl<wxButton>(root, "ID_BUTTON11")) {
        reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetPartCount(); });
        reset->Enable();
    }
}

void FrameDiagnostics::BindMapping(const IoMapping* mapping, const AxisMapping& axes, const AxisParameters& params,
                                   const GeneralSettings& general)
{
    if (!mapping) {
        // An empty model makes the Fill calls below empty both lists, and no signal of the former
        // mapping stays bound to a row.
        m_model = DiagnosticsIoModel();
    } else {
        DiagnosticsIoModel::Options options;
        options.hideWheel = params.WheelHideIo;
        // Both conditions are needed: type 5 with ThcUseLimits off does not list the input, nor
        // does another type with it on.
        options.listThcLimitInput = general.MachineType == PlasmaCutter && general.ThcUseLimits;
        m_model.Fill(*mapping, axes, options);
    }
    if (m_inputs)
        Fill(*m_inputs, m_model.Rows(DiagnosticsIoModel::Side::Inputs));
    if (m_outputs) {
        Fill(*m_outputs, m_model.Rows(DiagnosticsIoModel::Side::Outputs));
        // Hidden, the page lays the group out when it is shown.
        if (wxSizer* group = m_outputs->GetContainingSizer(); group && m_outputs->IsShownOnScreen())
            group->Layout();
    }
    // Captions are set even without a mapping; AlarmCaption is given the null pointer then.
    for (int alarm : {1, 2})
        m_handler.SetDisplayText(alarm == 1 ? GUI_Handler::KeyAlarm1 : GUI_Handler::KeyAlarm2,
                                 DiagnosticsIoModel::AlarmCaption(mapping, axes, alarm));
}

void FrameDiagnostics::Tick(bool pageShown)
{
    BackEnd* backEnd = m_sources.backEnd();
    const BackEndSignals* signals = m_sources.signals ? m_sources.signals() : nullptr;
    // Without a back end or signals nothing is written, so lamps, marks and gauge keep their last
    // state.
    if (!backEnd || !signals)
        return;
    m_handler.SetDisplayValue(GUI_Handler::KeyAlarm1, signals->GetInput(DiagnosticsIoModel::Alarm1Input) ? 1 : 0);
    m_handler.SetDisplayValue(GUI_Handler::KeyAlarm2, signals->GetInput(DiagnosticsIoModel::Alarm2Input) ? 1 : 0);
    // The lamps are written before this return because they are seen on other pages too.
    if (!pageShown)
        return;
    if (m_inputs)
        RefreshList(*m_inputs, DiagnosticsIoModel::Side::Inputs,
                    [signals](int signal) { return signals->GetInput(signal); });
    if (m_outputs)
        RefreshList(*m_outputs, DiagnosticsIoModel::Side::Outputs,
                    [signals](int signal) { return signals->GetOutputState(signal); });
    if (m_bufferGauge) {
        // Held within the gauge's range before comparing: with a range of 100, levels 130 and 140
        // both become 100, and the second writes nothing.
        const int level = std::clamp(backEnd->GetBufferLevel(), 0, m_bufferGauge->GetRange());
        if (level != m_shownBufferLevel) {
            m_bufferGauge->SetValue(level);
            m_shownBufferLevel = level;
        }
    }
}

void FrameDiagnostics::RefreshList(wxCheckListBox& list, DiagnosticsIoModel::Side side,
                                   const std::function<bool(int)>& state)
{
    const int count = static_cast<int>(list.GetCount());
    if (count == 0)
        return;
    // The toolkit knows how many rows its view shows; before it is drawn, the
    // client height in text lines stands in.
    const int perPage = list.GetCountPerPage();
    // Both calls pass a height and a row height in the same unit. With 12 rows known these are 12
    // and 1; otherwise they are pixels, such as 200 and 20 for ten lines of text. The top item can
    // be -1 when there is none yet, hence the lower bound of 0 in the second call.
    const auto [first, last] =
        perPage > 0 ? DiagnosticsIoModel::VisibleRange(list.GetTopItem(), perPage, 1, count)
                    : DiagnosticsIoModel::VisibleRange(std::max(list.GetTopItem(), 0), list.GetClientSize().y,
                                                       list.GetCharHeight(), count);
    // Rows outside first to last are left alone until a later tick finds them in view.
    for (const DiagnosticsIoModel::Change& change : m_model.Refresh(side, first, last, state)) {
        list.Check(static_cast<unsigned>(change.row), change.on);
        ++m_marksWritten;
    }
}

void FrameDiagnostics::OnOutputTicked(int row)
{
    LogMessage(19, "UserAction: OutputToggled");
    // A negative signal means that the row stands for no output, and nothing is queued.
    const int signal = m_model.SignalAt(DiagnosticsIoModel::Side::Outputs, row);
    BackEnd* backEnd = m_sources.backEnd();
    if (signal < 0 || !backEnd || !m_outputs)
        return;
    const bool on = m_outputs->IsChecked(static_cast<unsigned>(row));
    // The list was changed by the operator and not by RefreshList, so the model has to be told
    // which mark is now shown.
    m_model.MarkShown(DiagnosticsIoModel::Side::Outputs, row, on);
    // The output is only queued here; the following ticks show the state the machine reports.
    backEnd->QueueSetOutput(signal, on);
}

void FrameDiagnostics::OnOutputDoubleClicked(int row)
{
    // Double clicks on other rows do nothing; the list is handed over as the window for the test.
    if (m_outputs && m_sources.testPwm &&
        m_model.SignalAt(DiagnosticsIoModel::Side::Outputs, row) == OutputSignal::kPwmOutput)
        m_sources.testPwm(*m_outputs);
}

void FrameDiagnostics::ShowPartCount()
{
    // With no active state the field keeps its text.
    if (Parameters* state = m_sources.state())
        m_counter.Show(*state);
}

void FrameDiagnostics::ResetPartCount()
{
    LogMessage(19, "UserAction: ResetPartCounter");
    // The right check is handed on to the counter and not made here.
    if (Parameters* state = m_sources.state())
        m_counter.Reset(*state, m_sources.right);
}

#pragma once

#include "mainwindow/DiagnosticsIoModel.h"
#include "mainwindow/PartCounter.h"

#include <functional>

class AxisMapping;
class AxisParameters;
class BackEnd;
class BackEndSignals;
class GUI_Handler;
class GeneralSettings;
class IoMapping;
class Parameters;
class wxCheckListBox;
class wxGauge;
class wxTextCtrl;
class wxWindow;

// The live parts of the diagnostics page: the input and output lists, the
// part counter and its Reset, the look-ahead buffer gauge, and the alarm lamps
// and captions of every page.
// The rows come from the I/O mapping; the marks from the machine's published
// signals, written for the visible rows only and only when they change.
class FrameDiagnostics {
public:
    struct Sources {
        std::function<BackEnd*()> backEnd; // none before a machine is attached
        // The machine's published inputs and outputs (the marks and the alarm lamps).
        std::function<const BackEndSignals*()> signals;
        std::function<Parameters*()> state;     // the active machine state
        std::function<bool(int)> right;         // silent right check
        std::function<void(wxWindow&)> testPwm; // double click on the PWM output: its test over the list
    };

    // Finds the lists, the part-count field and its Reset under root.
    FrameDiagnostics(wxWindow& root, GUI_Handler& handler, Sources sources);

    // The mapping the lists show; null empties them. Must outlive this or be unbound.
    void BindMapping(const IoMapping* mapping, const AxisMapping& axes, const AxisParameters& params,
                     const GeneralSettings& general);
    // The main timer: alarm lamps always; the I/O marks and the look-ahead
    // buffer gauge only while the page is shown.
    void Tick(bool pageShown);
    void ShowPartCount();
    void ResetPartCount();

    const DiagnosticsIoModel& Model() const { return m_model; }
    // Marks written by the refreshes so far.
    int MarksWritten() const { return m_marksWritten; }

private:
    void RefreshList(wxCheckListBox& list, DiagnosticsIoModel::Side side, const std::function<bool(int)>& state);
    void OnOutputTicked(int row);
    void OnOutputDoubleClicked(int row);

    GUI_Handler& m_handler;
    Sources m_sources;
    wxCheckListBox* m_inputs = nullptr;
    wxCheckListBox* m_outputs = nullptr;
    wxTextCtrl* m_partCount = nullptr;
    wxGauge* m_bufferGauge = nullptr;
    int m_shownBufferLevel = 0;
    DiagnosticsIoModel m_model;
    PartCounter m_counter;
    int m_marksWritten = 0;
};

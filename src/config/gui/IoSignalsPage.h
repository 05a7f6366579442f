#pragma once

#include "io/IoPin.h"
#include "io/IoSignalEditor.h"
#include "modbus/gui/IoAssignDialog.h"

#include <wx/panel.h>

#include <array>
#include <functional>
#include <memory>

class AxisMapping;
class InputListCtrl;
class IoSignalState;
class OutputListCtrl;
class wxButton;
class wxListEvent;
class wxMouseEvent;

// The configuration's input/output page. It edits the live mapping, which
// the worker sees only once it is published: the page keeps the state it
// found, so Cancel can put it back exactly and Save can publish the edits.
class IoSignalsPage : public wxPanel {
public:
    // onModified: an add, edit or remove happened (cancelled ones count too).
    IoSignalsPage(wxWindow* parent, std::function<void()> onModified);
    ~IoSignalsPage() override;

    // Shows the mapping of `services`, naming per-axis inputs after `axes`.
    // Without an opener each add or edit opens an IoAssignDialog.
    void BindMapping(IoAssignDialog::Services services, const AxisMapping& axes,
                     IoSignalEditor::SessionOpener opener = {});
    bool IsBound() const { return m_mapping != nullptr; }
    // Whether the mapping differs from the state it had when bound.
    bool HasChanges() const;
    // Puts the mapping back as it was when bound.
    void Restore();
    // Hands the edits to the worker; they become the state Restore goes back to.
    void Publish();
    // The axis names changed.
    void RefillInputs();

    InputListCtrl* Inputs() const { return m_inputs; }
    OutputListCtrl* Outputs() const { return m_outputs; }
    enum ButtonId {
        InputEdit,
        InputAdd,
        InputRemove,
        OutputEdit,
        OutputAdd,
        OutputDuplicate,
        OutputRemove,
        NumButtons
    };
    wxButton* Button(ButtonId id) const { return m_buttons[static_cast<size_t>(id)]; }

private:
    void OnInputSelected(wxListEvent& event);
    void OnInputDeselected();
    void OnOutputSelected(wxListEvent& event);
    void OnOutputDeselected();
    void EditSelectedInput();
    void AddInput();
    void RemoveInput();
    void EditSelectedOutputPin();
    void AddOutputSignal(int number);
    void RemoveOutputPin();
    void EnableInputButtons(bool selected, bool removable);
    void EnableOutputButtons(bool selected, bool duplicable);
    void ShowNotice(IoSignalEditor::Notice notice, IoSignalEditor::Caption caption);

    std::function<void()> m_onModified;
    IoMapping* m_mapping = nullptr;
    std::unique_ptr<IoSignalEditor> m_editor;
    std::unique_ptr<IoSignalState> m_found;
    wxSizer* m_lists = nullptr;
    InputListCtrl* m_inputs = nullptr;
    OutputListCtrl* m_outputs = nullptr;
    std::array<wxButton*, NumButtons> m_buttons{};
    // Remembered by value: the mapping copies a signal on its first edit
    // after a publication, so pointers into it would go stale.
    int m_selectedInput = -1;
    int m_selectedOutput = -1;
    IoPin m_selectedPin;
};

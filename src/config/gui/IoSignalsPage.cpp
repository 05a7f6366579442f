/*
 * Shows the inputs and outputs of a mapping in two lists and turns button presses and double
 * clicks into edits of it. The constructor lays out titles and disabled buttons; BindMapping then
 * creates the editor, the snapshot and the lists, and must run before an edit can. Selecting a row
 * stores the signal's number, for outputs also its pin; edit and remove methods hand these to the
 * IoSignalEditor and then drop them. HasChanges, Restore and Publish work against the snapshot in
 * m_found.
 */
#include "config/gui/IoSignalsPage.h"

#include "io/IoMapping.h"
#include "io/IoSignalState.h"
#include "io/gui/InputListCtrl.h"
#include "io/gui/OutputListCtrl.h"
#include "modbus/Modbus.h"
#include "modbus/gui/IoAssignDialogSession.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <utility>

// onModified is called without a check after edits, so it must hold a callable; an empty
// std::function would throw.
IoSignalsPage::IoSignalsPage(wxWindow* parent, std::function<void()> onModified)
    : wxPanel(parent, wxID_ANY), m_onModified(std::move(onModified))
{
    // In the order of ButtonId, since a text and its button share one index.
    const wxString texts[NumButtons] = {_("Edit"), _("Add"),       _("Remove"), _("Edit"),
                                        _("Add"),  _("Duplicate"), _("Remove")};
    for (size_t b = 0; b < m_buttons.size(); ++b) {
        m_buttons[b] = new wxButton(this, wxID_ANY, texts[b]);
        // The handlers use m_mapping and m_editor, which are null until BindMapping, so no button
        // may be pressed before then.
        m_buttons[b]->Disable();
    }
    // Each column starts with its title at index 0 and its button row at index 1; BindMapping
    // later inserts the list between them.
    auto* inputs = new wxBoxSizer(wxVERTICAL);
    inputs->Add(new wxStaticText(this, wxID_ANY, _("Inputs")), wxSizerFlags().Border(wxALL, 4));
    auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
    inputRow->AddStretchSpacer();
    for (ButtonId id : {InputEdit, InputAdd, InputRemove})
        inputRow->Add(Button(id), wxSizerFlags().Border(wxALL, 4));
    inputRow->AddStretchSpacer();
    inputs->Add(inputRow, wxSizerFlags().Expand());

    auto* outputs = new wxBoxSizer(wxVERTICAL);
    outputs->Add(new wxStaticText(this, wxID_ANY, _("Outputs")), wxSizerFlags().Border(wxALL, 4));
    auto* outputRow = new wxBoxSizer(wxHORIZONTAL);
    for (ButtonId id : {OutputEdit, OutputAdd, OutputDuplicate, OutputRemove})
        outputRow->Add(Button(id), wxSizerFlags(1).Border(wxALL, 4));
    outputs->Add(outputRow, wxSizerFlags().Expand());

    m_lists = new wxBoxSizer(wxHORIZONTAL);
    m_lists->Add(inputs, wxSizerFlags(1).Expand());
    m_lists->Add(outputs, wxSizerFlags(1).Expand());
    SetSizer(m_lists);

    Button(InputEdit)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSelectedInput(); });
    Button(InputAdd)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddInput(); });
    Button(InputRemove)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveInput(); });
    Button(OutputEdit)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSelectedOutputPin(); });
    Button(OutputAdd)->Bind(wxEVT_BUTTON,
                            [this](wxCommandEvent&) { AddOutputSignal(m_mapping->FindFreeOutputNumber()); });
    Button(OutputDuplicate)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_selectedOutput >= 0)
            AddOutputSignal(m_selectedOutput);
    });
    Button(OutputRemove)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveOutputPin(); });
}

// Defined here because the header only declares IoSignalState, and unique_ptr needs the complete
// type to delete it.
IoSignalsPage::~IoSignalsPage() = default;

void IoSignalsPage::BindMapping(IoAssignDialog::Services services, const AxisMapping& axes,
                                IoSignalEditor::SessionOpener opener)
{
    m_mapping = &services.mapping;
    const int devices = services.modbus ? services.modbus->GetNumDevices() : 0;
    if (!opener)
        opener = [this, services] {
            // services is captured by copy, since the editor keeps the opener and calls it after
            // this parameter is gone.
            return std::make_unique<IoAssignDialogSession>(wxGetTopLevelParent(this), services);
        };
    m_editor = std::make_unique<IoSignalEditor>(
        *m_mapping, std::move(opener),
        [this](IoSignalEditor::Notice n, IoSignalEditor::Caption c) { ShowNotice(n, c); });
    // Taken while both Add buttons are still disabled, so it holds the mapping as found. It is set
    // whenever m_mapping is, which HasChanges relies on.
    m_found = std::make_unique<IoSignalState>(IoSignalState::Capture(*m_mapping));

    m_inputs = new InputListCtrl(this, *m_mapping, axes);
    m_outputs = new OutputListCtrl(this, *m_mapping);
    if (devices > 0) { // the module column shows the devices
        m_inputs->SetModbusDevices(devices);
        m_inputs->Fill();
        m_outputs->SetModbusDevices(devices);
        m_outputs->Fill();
    }
    const wxSize listSize = ConvertDialogToPixels(wxSize(200, 160));
    m_inputs->SetMinSize(listSize);
    m_outputs->SetMinSize(listSize);
    // Index 1 lies between title and button row. A plain 0 for GetItem would also match its
    // pointer overloads and be ambiguous, hence size_t{0}.
    m_lists->GetItem(size_t{0})->GetSizer()->Insert(1, m_inputs, wxSizerFlags(1).Expand().Border(wxALL, 4));
    m_lists->GetItem(size_t{1})->GetSizer()->Insert(1, m_outputs, wxSizerFlags(1).Expand().Border(wxALL, 4));
    Layout();

    m_inputs->Bind(wxEVT_LIST_ITEM_SELECTED, &IoSignalsPage::OnInputSelected, this);
    m_inputs->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnInputDeselected(); });
    m_inputs->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { EditSelectedInput(); });
    m_outputs->Bind(wxEVT_LIST_ITEM_SELECTED, &IoSignalsPage::OnOutputSelected, this);
    m_outputs->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnOutputDeselected(); });
    // A right click leaves no output row selected.
    m_outputs->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { OnOutputDeselected(); });
    m_outputs->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { EditSelectedOutputPin(); });
    Button(InputAdd)->Enable();
    Button(OutputAdd)->Enable();
}

// Compares a fresh capture with the snapshot instead of keeping a flag, so a call of m_onModified
// alone does not make this true. An unbound page has no changes.
bool IoSignalsPage::HasChanges() const
{
    return m_mapping && !(IoSignalState::Capture(*m_mapping) == *m_found);
}

void IoSignalsPage::Restore()
{
    if (m_mapping && HasChanges())
        m_found->Restore(*m_mapping);
}

void IoSignalsPage::Publish()
{
    if (!m_mapping)
        return;
    // Publishing comes first, then the new snapshot, so that a later Restore keeps what was
    // published.
    m_mapping->Publish();
    *m_found = IoSignalState::Capture(*m_mapping);
}

void IoSignalsPage::RefillInputs()
{
    if (m_inputs)
        m_inputs->Fill();
}

void IoSignalsPage::EnableInputButtons(bool selected, bool removable)
{
    Button(InputEdit)->Enable(selected);
    Button(InputRemove)->Enable(selected && removable);
}

// Duplicate adds to the selected output itself, so it is offered only while that output's pin list
// has room.
void IoSignalsPage::EnableOutputButtons(bool selected, bool duplicable)
{
    Button(OutputEdit)->Enable(selected);
    Button(OutputRemove)->Enable(selected);
    Button(OutputDuplicate)->Enable(selected && duplicable);
}

void IoSignalsPage::OnInputSelected(wxListEvent& event)
{
    m_inputs->m_selRow = static_cast<int>(event.GetIndex());
    if (m_inputs->m_selRow < 0)
        return;
    // The item data of an input row is its signal number; one that the mapping does not know
    // enables no button.
    const int n = static_cast<int>(m_inputs->GetItemData(m_inputs->m_selRow));
    if (!m_mapping->GetInput(n))
        return;
    m_selectedInput = n;
    EnableInputButtons(true, IoSignalEditor::MayRemoveInput(n));
}

void IoSignalsPage::OnInputDeselected()
{
    m_selectedInput = -1;
    m_inputs->m_selRow = -1;
    EnableInputButtons(false, false);
}

void IoSignalsPage::OnOutputSelected(wxListEvent& event)
{
    m_outputs->m_selRow = static_cast<int>(event.GetIndex());
    if (m_outputs->m_selRow < 0)
        return;
    long n = 0;
    // The number is read from the row's text after its first character: one letter followed by 12
    // gives 12. Text that does not parse gives 0, which is then looked up like any other number.
    if (!m_outputs->GetItemText(m_outputs->m_selRow).Mid(1).ToLong(&n))
        n = 0;
    const OutputSignal* output = m_mapping->GetOutput(static_cast<int>(n));
    if (!output)
        return;
    m_selectedOutput = static_cast<int>(n);
    // Here the item data is the address of the row's pin, not a number as in the input list.
    m_selectedPin = *reinterpret_cast<const IoPin*>(m_outputs->GetItemData(m_outputs->m_selRow));
    EnableOutputButtons(true, !output->IsPinListFull());
}

void IoSignalsPage::OnOutputDeselected()
{
    // After a right click the row can still be highlighted, so its selected state is cleared here.
    // This needs m_selRow, which is therefore reset afterwards.
    if (m_outputs->m_selRow >= 0)
        m_outputs->SetItemState(m_outputs->m_selRow, 0, wxLIST_STATE_SELECTED);
    m_outputs->m_selRow = -1;
    m_selectedOutput = -1;
    m_selectedPin = IoPin();
    EnableOutputButtons(false, false);
}

void IoSignalsPage::EditSelectedInput()
{
    // A double click does not guarantee a selection, so that is tested before the editor is asked.
    // When the editor returns false, the list and the selection stay as they are and nothing is
    // reported.
    if (m_selectedInput < 0 || !m_editor->EditInput(m_selectedInput))
        return;
    m_inputs->Fill();
    // The row stays in view, but the edit may have moved or deleted its signal.
    m_selectedInput = -1;
    m_onModified();
}

void IoSignalsPage::AddInput()
{
    bool assigned = false;
    m_editor->AddInput(assigned);
    if (assigned)
        m_inputs->Fill();
    m_onModified();
}

void IoSignalsPage::RemoveInput()
{
    if (m_selectedInput < 0 || !m_editor->RemoveInput(m_selectedInput))
        return;
    m_selectedInput = -1;
    m_inputs->m_selRow = -1;
    m_inputs->Fill();
    m_onModified();
}

void IoSignalsPage::EditSelectedOutputPin()
{
    if (m_selectedOutput < 0)
        return;
    // Number and pin together say which row is meant, as an output can have several pins. No
    // result is tested, so the list is refilled and the selection dropped after each call.
    m_editor->EditOutputPin(m_selectedOutput, m_selectedPin);
    m_outputs->Fill();
    m_selectedOutput = -1;
    m_selectedPin = IoPin();
    m_onModified();
}

void IoSignalsPage::AddOutputSignal(int number)
{
    bool assigned = false;
    m_editor->AddOutput(number, assigned);
    m_onModified();
    if (assigned)
        m_outputs->Fill();
}

void IoSignalsPage::RemoveOutputPin()
{
    if (m_selectedOutput < 0)
        return;
    m_editor->RemoveOutputPin(m_selectedOutput, m_selectedPin);
    m_outputs->m_selRow = -1;
    m_selectedOutput = -1;
    m_selectedPin = IoPin();
    m_outputs->Fill();
    m_onModified();
}

void IoSignalsPage::ShowNotice(IoSignalEditor::Notice notice, IoSignalEditor::Caption caption)
{
    using Notice = IoSignalEditor::Notice;
    using Caption = IoSignalEditor::Caption;
    wxString text;
    // Neither switch has a default: a new Notice or Caption needs its own case, or the box appears
    // with an empty text or title.
    switch (notice) {
    case Notice::SameInputNumber:
        text = _("Input signal with same number already exists\nPlease choose a different number");
        break;
    case Notice::InputRefused:
        text = _("Input pin assignment not possible");
        break;
    case Notice::OutputRefused:
        text = _("Output pin assignment not possible");
        break;
    case Notice::EstopHardwired:
        text = _("For safety reasons the E-stop input is hardwired and\ncannot be changed. Please contact the "
                 "supplier of your controller\nif you need a different pin assignment or polarity.");
        break;
    }
    wxString title;
    switch (caption) {
    case Caption::AddInput:
        title = _("Add Input");
        break;
    case Caption::EditInput:
        title = _("Edit Input");
        break;
    case Caption::AddOutput:
        title = _("Add Output");
        break;
    case Caption::EditOutput:
        title = _("Edit Output");
        break;
    }
    wxMessageBox(text, title, wxOK, wxGetTopLevelParent(this));
}

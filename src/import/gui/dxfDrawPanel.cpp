/*
 * Builds the segment editor window and passes the operator's actions to m_editor, then brings the
 * list, fields and drawing into line with the result. Selecting a row sets the two check boxes,
 * empties the three value fields and enables them when the segment has values of its own. Numbers
 * reach the editor through Enter in a field, or through OK for text typed but not entered. Edits
 * apply to the editor's selected row, so a selection has to come first.
 */
#include "import/gui/dxfDrawPanel.h"

#include "import/gui/BasicDrawPane.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "import/gui/SegmentListCtrl.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

dxfDrawPanel::dxfDrawPanel(wxWindow* parent, PostProcessor& processor, wxWindowID id, const wxPoint& pos,
                           const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "wxID_ANY"),
      m_editor(processor)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The list works on m_editor, which the initializer list has already built from the processor.
    m_segmentList = new SegmentListCtrl(this, wxID_ANY, m_editor.List(), wxDefaultPosition,
                                        ConvertDialogToPixels(wxSize(100, 100)));
    column->Add(m_segmentList, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    const auto cell = wxSizerFlags().Border(wxALL, 5).CenterVertical();
    m_enabledCheck = new wxCheckBox(this, wxID_ANY, _("Enabled"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_CHECKBOX1");
    m_moveToEndButton = new wxButton(this, wxID_ANY, _("Move to end"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "ID_BUTTON1");
    // Kept for the layout operators know; it has no action of its own.
    m_moveToFirstButton = new wxButton(this, wxID_ANY, _("Move to first"), wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "ID_BUTTON2");
    m_moveToFirstButton->Disable();
    m_ownValuesCheck = new wxCheckBox(this, wxID_ANY, _("Own Values"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "ID_CHECKBOX2");
    m_powerLabel = new wxStaticText(this, wxID_ANY, _("Power"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    m_powerText = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                 wxDefaultValidator, "ID_TEXTCTRL1");
    m_feedLabel = new wxStaticText(this, wxID_ANY, _("Feed"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    m_feedText = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "ID_TEXTCTRL2");
    m_toolLabel = new wxStaticText(this, wxID_ANY, _("Tool"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");
    m_toolText = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "ID_TEXTCTRL3");
    grid->Add(m_enabledCheck, cell);
    grid->Add(m_moveToEndButton, cell);
    // The grid fills two columns from left to right, so an empty cell is needed here to put the
    // next button under Move to end. The spacer after Own Values likewise completes its row;
    // dropping either one would shift all labels and fields that follow.
    grid->AddStretchSpacer();
    grid->Add(m_moveToFirstButton, wxSizerFlags().Border(wxLEFT | wxRIGHT, 5).CenterVertical());
    grid->Add(m_ownValuesCheck, cell);
    grid->AddStretchSpacer();
    grid->Add(m_powerLabel, cell);
    grid->Add(m_powerText, wxSizerFlags().Border(wxALL, 5).Expand());
    grid->Add(m_feedLabel, cell);
    grid->Add(m_feedText, wxSizerFlags().Border(wxLEFT | wxRIGHT, 5).Expand());
    grid->Add(m_toolLabel, cell);
    grid->Add(m_toolText, wxSizerFlags().Border(wxALL, 5).Center());
    column->Add(grid, wxSizerFlags().Expand());

    m_deactivateRefreshCheck = new wxCheckBox(this, wxID_ANY, _("deactivate Refresh"), wxDefaultPosition, wxDefaultSize,
                                              0, wxDefaultValidator, "ID_CHECKBOX3");
    m_viewDeletedCheck = new wxCheckBox(this, wxID_ANY, _("view deleted"), wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "ID_CHECKBOX4");
    m_resetPanZoomButton = new wxButton(this, wxID_ANY, _("Reset Pan/Zoom"), wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "ID_BUTTON3");
    m_optimizeButton = new wxButton(this, wxID_ANY, _("Optimize Segments"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_BUTTON4");
    m_optimizeButton->SetToolTip(_("Be carefully on double lines"));
    column->Add(m_deactivateRefreshCheck, wxSizerFlags().Border(wxALL, 5));
    column->Add(m_viewDeletedCheck, wxSizerFlags().Border(wxLEFT | wxRIGHT, 5));
    column->Add(m_resetPanZoomButton, wxSizerFlags().Border(wxALL, 5));
    column->Add(m_optimizeButton, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 5));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->Realize();
    column->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));

    // Left empty for now; the drawing pane is added at the end of the constructor.
    m_paneSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // An empty item 350 dialog units wide sets the least width of the drawing area. The item 250
    // units high in the row below does the same for its height.
    right->Add(ConvertDialogToPixels(wxSize(350, 0)).x, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, ConvertDialogToPixels(wxSize(0, 250)).y);
    row->Add(m_paneSizer, wxSizerFlags(1).Expand());
    right->Add(row, wxSizerFlags(1).Expand());
    top->Add(column, wxSizerFlags().Expand());
    top->Add(right, wxSizerFlags(1).Expand().Border(wxALL, 5));
    // No segment is selected yet, so the value fields start disabled. OnSegmentSelected and
    // OnOwnValuesClick switch them on.
    EnableValueFields(false);
    // The first field holds the laser power in laser mode, the Z depth otherwise.
    if (processor.m_settings.m_laserMode)
        SetFloatValidator(m_powerText, 0, 100, nullptr);
    else
        ImportControls::LimitLength(m_powerText);
    // Checked refuses a field that has no validator, so a value field left without one could not
    // be entered with Enter.
    ImportControls::LimitFeed(m_feedText);
    SetIntValidator(m_toolText, 0, 999999, nullptr);

    m_segmentList->Bind(wxEVT_LIST_ITEM_SELECTED, &dxfDrawPanel::OnSegmentSelected, this);
    m_enabledCheck->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnEnabledClick, this);
    m_moveToEndButton->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnMoveToEndClick, this);
    m_ownValuesCheck->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnOwnValuesClick, this);
    m_powerText->Bind(wxEVT_TEXT_ENTER, &dxfDrawPanel::OnPowerTextEnter, this);
    m_feedText->Bind(wxEVT_TEXT_ENTER, &dxfDrawPanel::OnFeedTextEnter, this);
    m_toolText->Bind(wxEVT_TEXT_ENTER, &dxfDrawPanel::OnToolTextEnter, this);
    m_deactivateRefreshCheck->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnDeactivateRefreshClick, this);
    m_viewDeletedCheck->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnViewDeletedClick, this);
    m_resetPanZoomButton->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnResetPanZoomClick, this);
    m_optimizeButton->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnOptimizeSegmentsClick, this);
    // Handlers bound at run time are called before the dialog's built-in ones, so OnOk sees the
    // click first and decides whether the dialog may close.
    Bind(wxEVT_BUTTON, &dxfDrawPanel::OnOk, this, wxID_OK);

    // Several handlers use m_pane without testing it, so it has to exist before the dialog starts
    // handling events. It must also be in its sizer before SetSizerAndFit measures the window.
    m_pane = new BasicDrawPane(this, m_editor);
    m_paneSizer->Add(m_pane, wxSizerFlags(1).Expand());
    SetSizerAndFit(top);
}

dxfDrawPanel::~dxfDrawPanel() = default;

// The untyped parent keeps wx types out of the hook's signature. It must have been made from a
// wxWindow pointer, as the cast back from void checks and adjusts nothing. The result of ShowModal
// is not needed because edits are written as they are made.
void dxfDrawPanel::Run(void* parent, PostProcessor& processor)
{
    dxfDrawPanel dialog(static_cast<wxWindow*>(parent), processor);
    dialog.ShowModal();
}

void dxfDrawPanel::ResetPanZoom()
{
    m_editor.Preview().ResetPanZoom();
    // The view is reset in any case; the repaint is left out while the preview reports that
    // nothing has been rendered.
    if (m_editor.Preview().Rendered())
        m_pane->PaintNow();
}

// Labels and fields are switched together, so the greyed labels show that the segment has no
// values of its own.
void dxfDrawPanel::EnableValueFields(bool on)
{
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_powerLabel, m_feedLabel, m_toolLabel, m_powerText, m_feedText, m_toolText})
        w->Enable(on);
}

void dxfDrawPanel::OnSegmentSelected(wxListEvent& event)
{
    // When the editor does not take the row, the check boxes and fields keep their state; the pane
    // is repainted either way.
    if (m_editor.Select(static_cast<int>(event.GetIndex()))) {
        m_enabledCheck->SetValue(m_editor.SelectedEnabled());
        m_ownValuesCheck->SetValue(m_editor.SelectedOwnValues());
        // ChangeValue also marks a field as unmodified. Without this, OK could write a number
        // typed for the previous segment into the newly selected one.
        for (myTextCtrl* t : {m_powerText, m_feedText, m_toolText})
            t->ChangeValue(wxEmptyString);
        EnableValueFields(m_editor.SelectedOwnValues());
    }
    m_pane->PaintNow();
}

void dxfDrawPanel::OnEnabledClick(wxCommandEvent&)
{
    // A negative row means that nothing is selected, so there is no segment to change.
    if (m_editor.SelectedRow() < 0)
        return;
    m_editor.SetEnabled(m_enabledCheck->GetValue());
    m_pane->PaintNow();
    // The list is redrawn as well, so that its rows show the new state.
    m_segmentList->Refresh();
}

void dxfDrawPanel::OnOwnValuesClick(wxCommandEvent&)
{
    if (m_editor.SelectedRow() < 0)
        return;
    const bool on = m_ownValuesCheck->GetValue();
    // The editor returns the texts to show for power, feed and tool, in that order. They arrive as
    // UTF-8 and are put in with ChangeValue, so OK does not take them for typed input.
    const auto texts = m_editor.SetOwnValues(on);
    m_powerText->ChangeValue(wxString::FromUTF8(texts[0]));
    m_feedText->ChangeValue(wxString::FromUTF8(texts[1]));
    m_toolText->ChangeValue(wxString::FromUTF8(texts[2]));
    EnableValueFields(on);
}

bool dxfDrawPanel::Checked(myTextCtrl* field, double* value)
{
    // Enter takes a value as OK would: refused naming the field, the field keeps the keyboard.
    wxValidator* check = field->GetValidator();
    // The order matters: the number is read only after the validator has accepted the text, and
    // the caller's value may be used only when this returns true.
    return check != nullptr && check->Validate(this) && NumberField::Take(field, value);
}

// A refused number returns early, so nothing is stored and the focus does not move. An accepted
// one is stored before the focus goes on to the feed field; feed leads to tool, and tool back to
// power.
void dxfDrawPanel::OnPowerTextEnter(wxCommandEvent& event)
{
    double value = 0;
    if (!Checked(m_powerText, &value))
        return;
    m_editor.SetPower(value);
    m_feedText->SetFocus();
    // Passes the event on, so that further handlers can still process the Enter key.
    event.Skip();
}

void dxfDrawPanel::OnFeedTextEnter(wxCommandEvent& event)
{
    double value = 0;
    if (!Checked(m_feedText, &value))
        return;
    m_editor.SetFeed(value);
    m_toolText->SetFocus();
    event.Skip();
}

void dxfDrawPanel::OnToolTextEnter(wxCommandEvent& event)
{
    double value = 0;
    if (!Checked(m_toolText, &value))
        return;
    // The field's upper limit of 999999 was checked just before, so the number fits an int.
    m_editor.SetTool(static_cast<int>(value));
    m_powerText->SetFocus();
    event.Skip();
}

void dxfDrawPanel::OnOk(wxCommandEvent& event)
{
    // A value typed and not yet entered is taken too, after the same check.
    if (!Validate())
        return;
    // Shared by all three fields, so each successful read has to be followed at once by its
    // setter, before the next read overwrites it.
    double value = 0;
    const auto typed = [&value](myTextCtrl* field) {
        // A disabled field belongs to a segment without own values, and an unmodified one holds
        // nothing the operator typed. Both are passed over, so OK does not overwrite stored values
        // with them.
        return field->IsEnabled() && field->IsModified() && NumberField::Take(field, &value);
    };
    if (typed(m_powerText))
        m_editor.SetPower(value);
    if (typed(m_feedText))
        m_editor.SetFeed(value);
    if (typed(m_toolText))
        m_editor.SetTool(static_cast<int>(value));
    // Hands the click to the dialog's own handler, which closes it. The early return after a
    // failed check leaves this out, so the dialog stays open.
    event.Skip();
}

void dxfDrawPanel::OnMoveToEndClick(wxCommandEvent&)
{
    // The keyboard goes back to the list only when the editor reports a move.
    if (m_editor.MoveToEnd())
        m_segmentList->SetFocus();
}

void dxfDrawPanel::OnDeactivateRefreshClick(wxCommandEvent&)
{
    // Sets the flag and nothing more; the current drawing stays as it is.
    m_editor.Preview().m_noLiveRefresh = m_deactivateRefreshCheck->GetValue();
}

void dxfDrawPanel::OnViewDeletedClick(wxCommandEvent&)
{
    m_editor.Preview().m_viewDeleted = m_viewDeletedCheck->GetValue();
    // Setting the flag draws nothing by itself, so the pane is repainted to show the change at
    // once.
    m_pane->PaintNow();
}

void dxfDrawPanel::OnResetPanZoomClick(wxCommandEvent&)
{
    ResetPanZoom();
}

void dxfDrawPanel::OnOptimizeSegmentsClick(wxCommandEvent&)
{
    m_editor.Optimize();
    m_pane->PaintNow();
    // Optimizing can change the segments, so the list is filled anew rather than just redrawn.
    m_segmentList->Fill();
}

/*
 * Builds a modal warning whose OK button follows a confirmation box, and offers one static entry
 * that combines the rights check with the dialog. The constructor lays out the texts first, then
 * creates the standard buttons, and only then can look up OK and tie it to the box. The answer is
 * read from the live checkbox, so it has to be taken while the dialog object still exists.
 */
#include "realmachine/gui/MaintenanceDialog.h"

#include "users/UserManagement.h"
#include "widgets/gui/StatusPictures.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

MaintenanceDialog::MaintenanceDialog(wxWindow* parent, wxWindowID id) : BaseDialog(parent, id, _("Maintenance Mode"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticBitmap(panel, wxID_ANY, StatusPictures::FromImagesFolder(StatusPicture::Attention),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1"),
              wxSizerFlags().Border(wxALL, 5));
    auto* heading = new wxStaticText(panel, wxID_ANY, _("Warning, Danger!"));
    wxFont font = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    // The system font may be missing on a platform, and an invalid font has no point size to
    // enlarge, so the GUI font steps in.
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + 6);
    font.MakeBold();
    heading->SetFont(font);
    grid->Add(heading, wxSizerFlags().CenterVertical().Border(wxALL, 5));
    // Fills the picture column of the two-column grid, so that the next text lands under the
    // heading. Each later row needs the same filler.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(
                  panel, wxID_ANY,
                  _("You are about to enter the maintenance mode. This mode allows\nsome limited operation of the "
                    "machine while the safety door is open.\nThis is meant for recovery from faults only, which "
                    "would otherwise\nbe impossible with the door locked. Switching on outputs or moving \nthe axes "
                    "must be done with great caution and at your own risk.\nAbuse of the maintenance mode could lead "
                    "to severe injuries or\neven death!")),
              wxSizerFlags().Border(wxALL, 5));
    grid->AddSpacer(0);
    m_confirm = new wxCheckBox(panel, wxID_ANY, _("I have read and understood this"));
    grid->Add(m_confirm, wxSizerFlags().Border(wxALL, 5));
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(
                  panel, wxID_ANY,
                  _("Maintenance mode is only available while being logged in as \nadministrator. To continue with "
                    "normal operation and execution \nof CNC programs you have to leave maintenance mode, first.")),
              wxSizerFlags().Border(wxALL, 5));
    panel->SetSizer(grid);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    // The lookup works only after the button sizer has created OK. The box starts unticked, so OK
    // starts disabled to match.
    m_ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
    if (m_ok != nullptr)
        m_ok->Disable();
    m_confirm->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_ok != nullptr)
            m_ok->Enable(m_confirm->IsChecked());
    });
    Centre();
}

bool MaintenanceDialog::IsConfirmed() const
{
    return m_confirm->IsChecked();
}

bool MaintenanceDialog::AskToEnable(wxWindow* parent, const UserManagement& users)
{
    if (!users.CheckRight(kRight, false))
        return false;
    MaintenanceDialog dialog(parent);
    // The box is checked again after OK, so the answer does not depend on the button having been
    // found and disabled.
    return dialog.ShowModal() == wxID_OK && dialog.IsConfirmed();
}

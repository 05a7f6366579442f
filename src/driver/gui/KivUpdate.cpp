/*
 * Leads the user through writing a firmware file to one module. Prepare fills the dialog from the
 * module record and proposes a file; OnUpdate asks for confirmation, checks and loads the file,
 * then starts the transfer on a worker. From there a timer drives Pump, which shows the progress
 * and collects the result, and Finished restores the controls and reports the outcome. The
 * transferring flag links these steps: while it is set, Update stays disabled and closing is
 * vetoed.
 */
#include "driver/gui/KivUpdate.h"

#include "driver/DriverFirmwareTarget.h"
#include "driver/FirmwareUpdate.h"
#include "foundation/LogMessage.h"
#include "foundation/MacAddress.h"
#include "widgets/gui/ProgressDialog.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <filesystem>

namespace {

// The record's text fields have a fixed size and may fill it without a terminating zero, so the
// length is bounded by the field: 16 characters in a 16-byte field all come through.
std::string Fixed(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

// Time between two pump ticks, so progress and the end of a transfer show up about a tenth of a
// second late at most while the GUI is responsive.
constexpr int kPumpMillis = 100;

} // namespace

KivUpdate::KivUpdate(wxWindow* parent, wxWindowID id, Clock& clock, std::string updateFolder, TargetFactory targets)
    : wxDialog(parent, id, _("Firmware Update"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER),
      m_clock(clock), m_folder(std::move(updateFolder)), m_targets(std::move(targets)),
      m_seeds(&FirmwareUpdate::FreshSeed), m_timer(this)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Info")), wxSizerFlags().Border(wxALL, 5));
    m_info = new wxStaticText(this, wxID_ANY, _("Name:\nHardware:\nSoftware:\nMAC No:\n"), wxDefaultPosition,
                              wxDefaultSize, wxBORDER_SUNKEN);
    m_info->SetMinSize(ConvertDialogToPixels(wxSize(150, -1)));
    grid->Add(m_info, wxSizerFlags().Expand().Border(wxALL, 5));
    grid->Add(new wxStaticText(this, wxID_ANY, _("File")), wxSizerFlags().CenterVertical().Border(wxALL, 5));
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    m_file = new myTextCtrl(this, wxID_ANY);
    m_file->SetMinSize(ConvertDialogToPixels(wxSize(200, -1)));
    fileRow->Add(m_file, wxSizerFlags(1).CenterVertical());
    m_browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_browse->Disable();
    fileRow->Add(m_browse, wxSizerFlags().Border(wxLEFT, 5));
    grid->Add(fileRow, wxSizerFlags().Expand().Border(wxALL, 5));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_update = new wxButton(this, wxID_ANY, _("Update"));
    m_update->Disable();
    buttons->Add(m_update, wxSizerFlags().Border(wxALL, 5));
    buttons->Add(new wxButton(this, wxID_CANCEL), wxSizerFlags().Border(wxALL, 5));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, wxSizerFlags(1).Expand());
    top->Add(buttons, wxSizerFlags().Right());
    SetSizerAndFit(top);

    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_update->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdate(); });
    m_file->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateEnabled(); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        Prepare();
        event.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Pump(); });
    // No way out while the module is being written.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes through even during a transfer; the destructor then
        // waits for the worker.
        if (m_transferring && event.CanVeto())
            event.Veto();
        else
            event.Skip();
    });
}

KivUpdate::~KivUpdate()
{
    // The order matters: no tick may arrive during teardown, and the worker writes its progress
    // through this object, so it has to end before the members go.
    m_timer.Stop();
    m_pump.Wait(); // its result is dropped: nobody is left to tell
    delete m_progressDialog;
}

KivUpdate::TargetFactory KivUpdate::DriverTargets(DoriVozevu& driver)
{
    // The driver is captured by reference and must outlive the returned factory.
    return [&driver](uint32_t handle) -> std::unique_ptr<FirmwareTarget> {
        return std::make_unique<DriverFirmwareTarget>(driver, handle);
    };
}

// Runs when the dialog is initialised, so the module record has to be filled in before the dialog
// is shown.
void KivUpdate::Prepare()
{
    MacAddress mac;
    mac.Set(m_record.mac);
    const std::string name = Fixed(m_record.name, sizeof m_record.name);
    m_info->SetLabel(wxString::Format(_("Name: %s\nHardware: %s\nSoftware: %s\nMAC No: %s"), wxString::FromUTF8(name),
                                      wxString::FromUTF8(Fixed(m_record.hw, sizeof m_record.hw)),
                                      wxString::FromUTF8(Fixed(m_record.sw, sizeof m_record.sw)),
                                      wxString::FromUTF8(mac.ToString())));
    m_prefix = FirmwareFile::MaskPrefix(name);
    m_browse->Enable();
    const std::string proposed = FirmwareFile::ProposeFile(m_folder, m_prefix);
    if (!proposed.empty()) {
        // ChangeValue sends no text event, hence the explicit UpdateEnabled further down.
        m_file->ChangeValue(wxString::FromUTF8((std::filesystem::path(m_folder) / proposed).string()));
        m_fileChosen = true;
    }
    UpdateEnabled();
    Layout();
    Fit();
}

void KivUpdate::UpdateEnabled()
{
    // Typing a path is not enough by itself: a file must have been proposed or picked once, after
    // which the text may be edited freely but not emptied. A record with handle 0 never enables
    // the button.
    m_update->Enable(!m_transferring && m_record.handle != 0 && m_fileChosen && !m_file->IsEmpty());
}

void KivUpdate::OnBrowse()
{
    wxFileDialog files(this, _("Select firmware file"), wxString::FromUTF8(m_folder), wxEmptyString,
                       wxString::FromUTF8(m_prefix + "*.rom"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (files.ShowModal() == wxID_OK) {
        m_file->ChangeValue(files.GetPath());
        m_fileChosen = true;
    }
    UpdateEnabled();
}

void KivUpdate::OnUpdate()
{
    if (m_transferring)
        return;
    const int answer = wxMessageBox(
        _("IMPORTANT NOTE!\nProgramming an obsolete or incompatible version or loss of power or connection\nduring "
          "the update process can render the hardware inoperable or can even damage\nit. So always make sure that "
          "the firmware file you select is newer that the\ncurrently installed version and matches the hardware "
          "module type. DO NOT SWITCH\nPOWER OFF and DO NOT DISCONNECT the network plug under any circumstance while "
          "the\nupdate is being performed. Do you still want to proceed with the update?"),
        _("Update - Warning"), wxYES_NO | wxICON_WARNING, this);
    if (answer != wxYES)
        return;

    const std::string hardware = Fixed(m_record.hw, sizeof m_record.hw);
    const std::string path = m_file->GetValue().utf8_string();
    // The file is checked here, before any worker touches the module.
    FirmwareError error = FirmwareFile::CheckVersion(hardware, path);
    auto file = std::make_shared<FirmwareFile>();
    // Loading is tried only after the version check passed, so the first error is the one
    // reported.
    if (error == FirmwareError::None)
        error = file->Load(path);
    if (error != FirmwareError::None) {
        Finished(error);
        return;
    }

    // Set before the worker starts, so that a close request or a second click finds the transfer
    // already marked.
    m_transferring = true;
    m_progress = 0;
    m_update->Disable();
    m_browse->Disable();
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->Disable();
    m_progressDialog = new ProgressDialog(this, m_clock);
    m_progressDialog->SetTitle(_("Firmware Update"));
    m_progressDialog->SetMessage(_("Performing update..."));
    m_progressDialog->SetRange(static_cast<int64_t>(FirmwareFile::kImageSize));
    if (wxWindow* abort = m_progressDialog->FindWindow("ID_BUTTON1"))
        abort->Disable(); // a transfer cannot be stopped halfway
    m_progressDialog->Show();

    // Seed and target are obtained here on the calling thread; the worker gets them ready-made.
    const uint32_t seed = m_seeds();
    std::shared_ptr<FirmwareTarget> target = m_targets(m_record.handle);
    // The closure shares ownership of file and target, which keeps both alive after this method
    // returns. On the worker, the progress callback touches nothing of the dialog but the progress
    // value; windows are left to Pump and Finished.
    m_pump.Start(
        [this, file, target, seed] {
            return FirmwareUpdate::Transfer(*file, *target, seed, [this](uint32_t address) { m_progress = address; });
        },
        [this](std::shared_future<FirmwareError> result) { Finished(result.get()); });
    m_timer.Start(kPumpMillis);
}

void KivUpdate::Pump()
{
    // Progress comes first because draining can run Finished, which deletes the progress dialog.
    if (m_progressDialog != nullptr)
        m_progressDialog->ShowProgress(m_progress.load());
    m_pump.Drain();
}

// Also called straight from OnUpdate when the file is rejected. No timer runs and no progress
// dialog exists then, so stopping the one and deleting the null pointer have no effect.
void KivUpdate::Finished(FirmwareError error)
{
    m_timer.Stop();
    // Deleted at once (not at idle time): it gives the dialog back its input when it goes.
    delete m_progressDialog;
    m_progressDialog = nullptr;
    // Cleared before UpdateEnabled, which would otherwise keep the Update button disabled.
    m_transferring = false;
    m_browse->Enable();
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->Enable();
    UpdateEnabled();
    LogMessage(0, "Firmware update of %s: %s", Fixed(m_record.name, sizeof m_record.name).c_str(),
               error == FirmwareError::None ? "done" : FirmwareErrorText(error));
    if (error == FirmwareError::None) {
        wxMessageBox(_("Please wait until the hardware module stops blinking\nwith both LEDs alternating or simply "
                       "wait for 10 seconds.\nThen cycle the power and wait again for at least 5\nseconds. After "
                       "that, press OK."),
                     _("Update successful"), wxOK, this);
        // EndModal is valid only for a dialog shown modally; the caller of ShowModal receives
        // kUpdated as the sign of success.
        if (IsModal())
            EndModal(kUpdated);
        return;
    }
    // The error text is chosen at run time, so it is looked up in the translations by value. The
    // dialog stays open afterwards, ready for another file or another try.
    wxMessageBox(wxGetTranslation(wxString::FromUTF8(FirmwareErrorText(error))), _("Update failed"), wxOK, this);
}

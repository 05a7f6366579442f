/*
 * Carries out the help menu: manuals, online help, log options, support package, remote support
 * and updates. The plain items are bound by Bind; the others are bound when their archive, server
 * or update offer is handed over, so their handlers find what they need. Handlers that open modal
 * windows hold an input gate section meanwhile, and several first refuse while the machine is
 * busy. The support request collects its answers before it writes the package, and an update is
 * downloaded here but left to the installer until the program has ended.
 */
#include "mainwindow/gui/HelpMenuHandlers.h"

#include "foundation/Folders.h"
#include "foundation/GuardedFolders.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/Log_Client.h"
#include "foundation/Print.h"
#include "foundation/gui/LogDialog.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/SupportRequestText.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/TableFiles.h"
#include "support/SupportPackage.h"
#include "support/UpdateDownload.h"
#include "support/UpdateInstaller.h"
#include "support/gui/RemoteSupportDialog.h"
#include "support/gui/WxZipWriter.h"
#include "widgets/gui/OpenPdfFile.h"
#include "widgets/gui/ReplaceQuestion.h"
#include "widgets/gui/TextEditor.h"
#include "widgets/gui/myTextCtrl.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

namespace {

// Also handed to SupportRequestText::Compose as its translator, hence the plain signature: English
// in, UTF-8 out.
std::string Translated(const char* english)
{
    return wxGetTranslation(english).utf8_string();
}

// The dealer's support address; none when the dealer file names none.
std::string SupportMail()
{
    std::string mail;
    DealerFile.GetValue("Support_mail", mail);
    return mail;
}

// Decides whether an existing support window still fits the current server. A further setting that
// should lead to a new window has to be compared here too.
bool SameServer(const HttpsClient::Settings& a, const HttpsClient::Settings& b)
{
    return a.baseUrl == b.baseUrl && a.caFile == b.caFile && a.timeoutMs == b.timeoutMs;
}

} // namespace

HelpMenuHandlers::HelpMenuHandlers(MenuHost& host, MainMenuBar& menus)
    : m_host(host), m_menus(menus), m_chooseFolder(DesktopFolderChooser)
{}

std::string HelpMenuHandlers::DesktopFolderChooser(wxWindow& parent)
{
    // Opens on the home folder: without a folder the desktop's chooser shows its "Recent" list.
    wxDirDialog chooser(&parent, _("Choose the folder for the support file"), wxGetHomeDir(),
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // An empty string stands for a cancelled choice; CreateSupportPackage then stops without
    // writing.
    if (chooser.ShowModal() != wxID_OK)
        return std::string();
    return chooser.GetPath().utf8_string();
}

void HelpMenuHandlers::SetFolderChooser(FolderChooser choose)
{
    // An empty function brings the desktop's chooser back, so m_chooseFolder can be called without
    // a test.
    m_chooseFolder = choose ? std::move(choose) : FolderChooser(DesktopFolderChooser);
}

HelpMenuHandlers::~HelpMenuHandlers()
{
    // Ends a running session and takes the banner down while the banner still exists.
    delete m_remoteSupport;
}

void HelpMenuHandlers::Bind()
{
    using I = MainMenuBar::Item;
    m_menus.Bind(I::UserManual, [this] { OpenManual(UserManual); });
    m_menus.Bind(I::ReferenceManual, [this] { OpenManual(ReferenceManual); });
    m_menus.Bind(I::OnlineHelp, [this] { OnOnlineHelp(); });
    m_menus.Bind(I::LogfileOptions, [this] { OnLogfileOptions(); });
}

void HelpMenuHandlers::UseParameterArchive(ParameterArchive& archive)
{
    // Kept as a pointer, so the archive must outlive this object. The menu item is bound after it
    // is set, because CreateSupportPackage dereferences it without a test.
    m_archive = &archive;
    m_menus.Bind(MainMenuBar::Item::SupportRequest, [this] { OnSupportRequest(); });
}

void HelpMenuHandlers::SetRemoteSupportServer(const HttpsClient::Settings& settings)
{
    // A support window that is already open keeps the server it was made with; OnRemoteSupport
    // compares the two at the next choice.
    m_relay = settings;
    // Bound with the first server: an item without a server behind it stays as unbound ones do.
    const bool server = !settings.baseUrl.empty();
    // An empty address disables the item but leaves it bound. A later server then just enables it
    // again, and the handler is not bound twice.
    if (server && !m_menus.IsBound(MainMenuBar::Item::RemoteSupport))
        m_menus.Bind(MainMenuBar::Item::RemoteSupport, [this] { OnRemoteSupport(); });
    m_menus.Enable(MainMenuBar::Item::RemoteSupport, server);
}

void HelpMenuHandlers::OfferUpdate(const UpdateOffer& offer, UpdateInstaller& installer)
{
    // Read before the offer is stored: the first offer binds the item, later ones replace the data
    // it works with. The installer is kept as a pointer and must outlive this object.
    const bool bound = m_update.has_value();
    m_update = offer;
    m_installer = &installer;
    if (!bound)
        m_menus.Bind(MainMenuBar::Item::CheckUpdates, [this] { OnCheckUpdates(); });
}

std::string HelpMenuHandlers::ManualPath(const char* name)
{
    // The file name itself goes through the translation, so each language can name its own manual.
    return Utils::GetHelpFolder() + Translated(name) + ".pdf";
}

std::string HelpMenuHandlers::ShippedManualPath()
{
    return Utils::GetAppSubdirPath("manual") + "/index.html";
}

bool HelpMenuHandlers::OpenShippedManual(const char* instead, const char* chapter)
{
    const std::string& shipped = m_shippedManual;
    // With an error code the check does not throw: a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(shipped, ec))
        return false;
    LogMessage(19, "Open manual: %s", shipped.c_str());
    // The text arrives in English, marked for translation, and is translated here. A window that
    // is no frame or has no status bar goes without the notice.
    if (instead != nullptr)
        if (auto* frame = dynamic_cast<wxFrame*>(&m_host.Window()); frame && frame->GetStatusBar())
            frame->SetStatusText(wxGetTranslation(instead), 0);
    // A viewer that has been set takes the place of OpenPdfFile, here and in OpenManual.
    if (m_view)
        m_view(shipped, chapter);
    else
        OpenPdfFile(shipped, chapter);
    return true;
}

void HelpMenuHandlers::OpenManual(const char* name)
{
    // The PDF in the help folder comes first, then the shipped manual. When neither exists, the
    // PDF's path still goes to the viewer. The name is compared by address, so callers must pass
    // the class's own constant and not an equal string.
    const std::string path = ManualPath(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) &&
        OpenShippedManual(name == ReferenceManual
                              ? wxTRANSLATE("There is no separate reference manual: the user manual's chapter on "
                                            "the G-code dialect is shown.")
                              : nullptr,
                          name == ReferenceManual ? "gcode" : ""))
        return;
    LogMessage(19, "Open PDF: %s", path.c_str());
    if (m_view)
        m_view(path, {});
    else
        OpenPdfFile(path);
}

void HelpMenuHandlers::OnOnlineHelp()
{
    const std::string path = Utils::GetHelpFolder() + Translated(HelpFile);
    LogMessage(19, "Open help: %s", path.c_str());
    std::error_code ec;
    // The same order as for the manuals: the help file, then the shipped manual's chapter. The
    // message below appears when both are absent.
    if (!std::filesystem::is_regular_file(path, ec) &&
        OpenShippedManual(wxTRANSLATE("There is no online help: the user manual's chapter on messages, with "
                                      "what to do about them, is shown."),
                          "messages"))
        return;
    if (!std::filesystem::is_regular_file(path, ec)) {
        wxMessageBox(wxString::Format(_("The help file could not be found:\n%s"), wxString::FromUTF8(path)),
                     _("Online Help"), wxOK | wxCENTRE, &m_host.Window());
        return;
    }
    if (!wxLaunchDefaultApplication(wxString::FromUTF8(path)))
        wxMessageBox(wxString::Format(_("No program is set up to show the help file:\n%s"), wxString::FromUTF8(path)),
                     _("Online Help"), wxOK | wxCENTRE, &m_host.Window());
}

void HelpMenuHandlers::OnLogfileOptions()
{
    LogMessage(19, "UserAction: LogfileOptions");
    // Asked before the input section is opened and before any dialog appears.
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    GuiParameters& gui = TheGuiParameters();
    LogDialog dialog(&m_host.Window());
    dialog.SetMask(gui.logMask);
    dialog.SetLevel(gui.logLevel);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The driver side's shared log ring filters by the same choice.
    ApplyLogOptions(dialog.GetMask(), dialog.GetLevel());
    // The choice is already in force and is kept in the parameters before it is saved, so a failed
    // write loses it for the next start but not for this run.
    gui.logMask = dialog.GetMask();
    gui.logLevel = dialog.GetLevel();
    if (!gui.Save(GuiSettingsFile))
        wxMessageBox(wxString::Format(_("The log settings are in force but could not be saved to\n%s"),
                                      wxString::FromUTF8(GuiSettingsFile.GetName())),
                     _("Logfile settings"), wxOK | wxICON_WARNING | wxCENTRE, &m_host.Window());
}

void HelpMenuHandlers::OnSupportRequest()
{
    wxBusyCursor wait;
    LogMessage(19, "UserAction: Support");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    TextEditor editor(&m_host.Window());
    editor.SetTitle(_("Please describe the problem in detail:"));
    // "Quit" would read as quitting the program.
    editor.SetCancelLabel(_("Cancel request"));
    // Cancelling the description ends the request before anything is collected.
    if (editor.ShowModal() != wxID_OK)
        return;
    SupportRequestText::Sender sender;
    const auto general = TheGeneralSettings();
    sender.info = general->MachineDescr;
    sender.moduleAddress = general->ControllerAdr;
    CreateSupportPackage(SupportRequestText::Compose(sender, editor.m_text->GetValue().utf8_string(), Translated));
}

void HelpMenuHandlers::CreateSupportPackage(const std::string& message)
{
    SupportPackage::Inputs in;
    in.message = message;
    const std::string program = m_host.CurrentProgram();
    std::error_code ec;
    // The question comes up just when the loaded program exists as a file. Otherwise, or after a
    // No, ncFile stays empty.
    if (!program.empty() && std::filesystem::is_regular_file(program, ec) &&
        wxMessageBox(_("Do you want to send the actual loaded NC-file for debugging purpose?"), _("Send G-Code File"),
                     wxYES_NO | wxCENTRE, &m_host.Window()) == wxYES)
        in.ncFile = program;
    // Looked up once and used twice: an empty address selects the wording without one, here and in
    // the closing message.
    const std::string mail = SupportMail();
    wxMessageBox(mail.empty() ? _("Please choose a folder on a local drive to save\nthe supportfile.zip. You have to "
                                  "send this file to your dealer's support.")
                              : wxString::Format(_("Please choose a folder on a local drive to save\nthe "
                                                   "supportfile.zip. You have to send this file as attachment to "
                                                   "the\nfollowing email address: %s"),
                                                 wxString::FromUTF8(mail)),
                 wxMessageBoxCaptionStr, wxOK | wxCENTRE, &m_host.Window());
    in.targetFolder = m_chooseFolder(m_host.Window());
    if (in.targetFolder.empty())
        return;
    // The operator chose a folder, not the package in it.
    if (!MayReplaceFile(&m_host.Window(),
                        (std::filesystem::path(in.targetFolder) / SupportPackage::PackageName).string(),
                        _("Send Error Report")))
        return;
    in.logPath = Utils::GetUserDataFolder() + "/" + ControllerLogName;
    ParameterArchive& archive = *m_archive;
    // SupportPackage chooses the path and calls back for the export, which covers all parameter
    // sections.
    in.exportParameters = [&archive](const std::string& path) { return archive.Export(path, ParameterSections::All); };
    in.openZip = [](int fd) -> std::unique_ptr<ZipWriter> {
        auto zip = std::make_unique<WxZipWriter>(fd);
        // A writer that could not be set up is turned into null, which is how this callback
        // reports failure.
        if (!zip->IsOk())
            return nullptr;
        return zip;
    };
    const SupportPackage::Result result = SupportPackage::Create(in);
    if (!result.ok) {
        wxMessageBox(
            wxString::Format(_("The support file could not be written:\n%s"), wxString::FromUTF8(result.error)),
            _("Send Error Report"), wxOK | wxICON_ERROR | wxCENTRE, &m_host.Window());
        return;
    }
    // Built from the same folder and package name as the path in the replace question above.
    const std::string stored = (std::filesystem::path(in.targetFolder) / SupportPackage::PackageName).string();
    Print(Translated(wxTRANSLATE("All information stored successfully.")));
    Print(wxString::Format(_("The support file is %s"), wxString::FromUTF8(stored)).utf8_string());
    Print((mail.empty() ? _("Please send this file to your dealer's support.")
                        : _("Please send this file to: ") + wxString::FromUTF8(mail))
              .utf8_string());
}

void HelpMenuHandlers::OnRemoteSupport()
{
    if (!m_relay || m_relay->baseUrl.empty())
        return;
    // One window, shown again on each choice; made anew for another server
    // only while it has no session.
    if (m_remoteSupport && !SameServer(m_dialogServer, *m_relay) &&
        m_remoteSupport->Controller().GetState() == RemoteSupportController::State::Idle) {
        // The pointer is cleared before Destroy, because wxWidgets may delete a top-level window
        // later, from its idle handling. The member then no longer refers to the dying window, and
        // its destroy handler cannot clear a successor.
        std::exchange(m_remoteSupport, nullptr)->Destroy();
    }
    // Shown once in the life of this object. The flag is set before the box opens, and the input
    // section ends with this block, ahead of the support window, which is not modal.
    if (!m_supportNoticeShown) {
        m_supportNoticeShown = true;
        OperatorInputGate::Section modal(m_host.Inputs());
        wxMessageBox(_("Remote support is a beta version for testing purposes only.\nTo receive remote support, you "
                       "must hold\na remote support contract."),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
    }
    if (m_remoteSupport == nullptr) {
        // Read anew for the start and each poll: the machine's state changes during a session.
        auto* dialog = new RemoteSupportDialog(&m_host.Window(), *m_relay, m_supportInfo, nullptr, m_banner);
        // Whoever destroys it, this forgets it.
        dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
            // Destroy events of child windows travel up to the dialog as well, so the sender is
            // compared. The second test protects a newer dialog from the late end of an older one.
            if (event.GetEventObject() == dialog && m_remoteSupport == dialog)
                m_remoteSupport = nullptr;
            event.Skip();
        });
        m_remoteSupport = dialog;
        // Remembered for the comparison at the next choice. A window whose session is not idle is
        // kept and shown again even when the server has changed.
        m_dialogServer = *m_relay;
    }
    m_remoteSupport->Show();
    m_remoteSupport->Raise();
}

void HelpMenuHandlers::OnCheckUpdates()
{
    if (m_host.RefuseWhenBusy() || !m_update)
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    wxWindow* parent = &m_host.Window();
    // Versions are held in hundredths: 412 is shown as 4.12.
    if (wxMessageBox(wxString::Format(_("Your installed version is: %.2f\nThe current version is:    %.2f\n\nDo you "
                                        "want to download and install the update?"),
                                      m_update->installedVersion / 100.0, m_update->choice.version / 100.0),
                     _("Proceed Update"), wxYES_NO | wxICON_QUESTION | wxCENTRE, parent) != wxYES)
        return;
    // The download comes before the second question. A No there ends the update with nothing
    // scheduled, as does a failed or cancelled download.
    const std::optional<ProgUpdate::Offer> package = DownloadUpdate();
    if (!package)
        return;
    if (wxMessageBox(_("'Never change a running system!'\nPlease only perform updates if the software or the support "
                       "team tells you\nto do so or if you are sure the update fixes a problem you encountered.\nMake "
                       "sure you've made a backup of the whole system including all\nparameter settings so you could "
                       "restore the original version in the case\nsomething goes wrong or if the update doesn't behave "
                       "as expected.\nDo you still want to proceed with the update?"),
                     _("Update - Warning"), wxYES_NO | wxICON_WARNING | wxCENTRE, parent) != wxYES)
        return;
    // Nothing is installed at this point: the installer gets the package's path and acts after the
    // program has ended.
    m_installer->Schedule(package->path);
    LogMessage(0x8006, "update %s chosen for installation after the program ends", package->name.c_str());
    wxMessageBox(_("The update is installed when the program has been closed."), _("Check for Updates"),
                 wxOK | wxICON_INFORMATION | wxCENTRE, parent);
}

std::optional<ProgUpdate::Offer> HelpMenuHandlers::DownloadUpdate()
{
    UpdateDownload download(m_update->settings, m_update->choice);
    {
        // The inner scope takes the progress window down before a failure message can appear.
        wxProgressDialog progress(_("Download Update"), wxString::FromUTF8(m_update->choice.name), 100,
                                  &m_host.Window(),
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
        while (!download.Finished()) {
            const size_t total = download.Total();
            // With a known size the bar shows the percentage: 3 MB of 12 MB gives 25. It is held
            // at 99, because a wxPD_AUTO_HIDE dialog closes at its maximum of 100, and the
            // download may still have work to do after the last byte. An unknown size of 0 would
            // divide by zero, so the bar pulses instead.
            const bool goOn =
                total > 0 ? progress.Update(static_cast<int>(std::min<size_t>(99, download.Received() * 100 / total)))
                          : progress.Pulse();
            // Cancelling does not leave the loop: it goes on until the download reports that it
            // has finished, so Result is read after the end. Cancel may be called again on later
            // passes.
            if (!goOn)
                download.Cancel();
            // Sets the pace of the polling; the progress calls above keep the window responsive in
            // between.
            wxMilliSleep(50);
        }
    }
    std::string error;
    std::optional<ProgUpdate::Offer> package = download.Result(error);
    // A cancelled download is the operator's own wish and gets no message. Other failures are
    // logged and shown, and the caller gets an empty result in both cases.
    if (!package && error != UpdateDownload::Cancelled) {
        LogMessage(0x8006, "update download failed: %s", error.c_str());
        wxMessageBox(wxString::Format(_("Download failed:\n%s"), wxString::FromUTF8(error)), _("Update Error"),
                     wxOK | wxICON_ERROR | wxCENTRE, &m_host.Window());
    }
    return package;
}

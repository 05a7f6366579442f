#include "app/gui/AppStartup.h"

#include "app/AppContext.h"
#include "app/CommandLineArchive.h"
#include "app/HotkeyTableTarget.h"
#include "app/InstanceLockFolder.h"
#include "app/MachineHardware.h"
#include "app/ParameterBackup.h"
#include "app/ProgramInfo.h"
#include "app/SystemAdvisor.h"
#include "app/gui/AppMenuHandlers.h"
#include "app/gui/ConfigDialogServices.h"
#include "app/gui/HardwareSetup.h"
#include "app/gui/NativeBoxKeys.h"
#include "app/gui/SampleProgramsMenu.h"
#include "app/gui/SplashScreen.h"
#include "app/gui/StartupUpdateCheck.h"
#include "app/gui/UserMenus.h"
#include "app/gui/WxKeyFilter.h"
#include "app/gui/WxLogForwarder.h"
#include "coordinates/SpindleMapping.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "foundation/Clock.h"
#include "foundation/Folders.h"
#include "foundation/GuardedFolders.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/Log_Client.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "foundation/UiMessageQueue.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/IoMappingHandsetInputs.h"
#include "interpreter/MachineState.h"
#include "mainwindow/ModulePrompts.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/ConnectionQuestions.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuRights.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/ParameterSections.h"
#include "parameters/Parameters.h"
#include "parameters/SectionBoxes.h"
#include "parameters/TableFiles.h"
#include "parameters/gui/TreeFileDialog.h"
#include "platform/PacketDriver.h"
#include "realmachine/RealMachineConnection.h"
#include "support/SupportSessionInfo.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "users/UserManagement.h"
#include "users/gui/WxUserPrompt.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/WxWindowPlacement.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;

namespace {

void Log(const char* text)
{
    LogMessage(LogAlways | LogMessageLevel, "%s", text);
}

// The built-in administrator's user number: the user a new machine is set up with.
constexpr int AdministratorNumber = 2;

// The work area of the window's screen, maximised: a smaller window cuts the
// status fields, a larger one hides its lower controls.
void FillDisplay(wxTopLevelWindow& window)
{
    const int index = wxDisplay::GetFromWindow(&window);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxSize least = window.GetMinSize();
    window.SetMinSize(wxSize(std::min(least.x, area.width), std::min(least.y, area.height)));
    window.SetSize(area);
    window.Maximize(true);
}

// Under a window manager the toolkit shows a new top-level window only once
// the desktop has told the size of its frame. A box opened before that is
// mapped first, as a child of a window the desktop does not know yet, and the
// main window mapped after it covers it: the hidden box holds the input. The
// start's boxes wait until the desktop has mapped the window; false when the
// limit ran out.
bool WaitUntilMapped(wxWindow& window, Clock& clock, int64_t limitMicros)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr || !window.IsShown())
        return true;
    const auto mapped = [widget] {
        GdkWindow* gdk = gtk_widget_get_window(widget);
        return gtk_widget_get_mapped(widget) && gdk != nullptr &&
               (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
    };
    const int64_t deadline = clock.NowMicros() + limitMicros;
    wxGUIEventLoop loop;
    const wxEventLoopActivator active(&loop);
    while (!mapped()) {
        if (clock.NowMicros() >= deadline)
            return false;
        loop.DispatchTimeout(50);
    }
    return true;
}

} // namespace

AppStartup::AppStartup(AppContext& context, Options options)
    : m_context(context), m_options(std::move(options)),
      m_home(m_options.homeFolder.empty() ? Utils::GetResourceFolder() : m_options.homeFolder),
      m_language(std::make_unique<LanguageLoader>((fs::path(m_home) / "lang").string()))
{
    Build();
    m_nativeBoxKeys = std::make_unique<NativeBoxKeys>(m_keys);
    ProgramApp::Attach(*this);
}

AppStartup::~AppStartup()
{
    ProgramApp::Detach(*this);
    m_context.UiMessages().SetWake({});
    // A window still open here (an exit past its close, a caller that gave
    // up) goes first: its handlers reach this object and the context.
    if (m_frame != nullptr && wxTheApp != nullptr) {
        Dodizor2Frame* frame = m_frame;
        frame->Destroy();
        // Its destroy handler clears m_frame.
        for (int pass = 0; pass < 4 && m_frame == frame && wxTheApp->IsScheduledForDestruction(frame); ++pass)
            wxTheApp->ProcessIdle();
    }
    Shutdown();
    CloseSplash();
    m_userMenus.reset();
    if (m_userPrompt)
        m_context.Users().SetPrompt(nullptr);
}

void AppStartup::Provide(const std::string& service, Service action)
{
    m_services[service] = std::move(action);
}

void AppStartup::ProvideMainWindowServices()
{
    Provide(FileWatcher, [this] {
        if (m_frame != nullptr)
            m_frame->StartFileWatcher();
    });
    // A USB hand-wheel is looked for only where a machine is configured.
    Provide(PostStartChecks, [this] {
        if (m_frame == nullptr)
            return;
        if (TheGeneralSettings()->UsesHardware())
            m_frame->DetectRemoteControl();
        m_frame->PostStartChecks();
    });
    // The checks wait for the tool-path view's first picture.
    SetRenderedProbe([this] {
        return m_frame == nullptr || m_frame->ToolPathView() == nullptr || m_frame->ToolPathView()->HasRendered();
    });
    Provide(HotFolderLoad, [this] {
        if (m_frame != nullptr)
            m_frame->LoadHotFolderFile();
    });
}

void AppStartup::ProvideFirstStartDialog()
{
    Provide(FirstStart, [this] {
        // No parameter file has named the macro and icon folders yet: the
        // set's macros go where the interpreter will look for them.
        m_context.Settings().EditGeneralSettings([](GeneralSettings& s) {
            if (s.MacroDir.empty())
                s.MacroDir = "macros";
            if (s.IconDir.empty())
                s.IconDir = "icons";
        });
        if (m_context.Backup().RunFirstStart(TreeFileDialog::Chooser(nullptr), m_home + "/defaults"))
            m_setImported = true;
    });
}

void AppStartup::RunService(const std::string& name)
{
    auto it = m_services.find(name);
    if (it == m_services.end() || !it->second) {
        LogMessage(LogAlways | LogMessageLevel, "start-up service skipped, not provided: %s", name.c_str());
        return;
    }
    it->second();
}

void AppStartup::Build()
{
    auto step = [this](const char* name, std::function<void()> action) {
        m_sequence.Add(name, [action] {
            action();
            return true;
        });
    };
    m_sequence.Add("single instance", [this] { return CheckSingleInstance(); });
    step("packet driver", [this] { CheckPacketDriver(); });
    step("load measurement",
         [this] { m_load = std::make_unique<CpuLoadMeter>(m_options.clocks ? *m_options.clocks : m_systemClocks); });
    step("keep awake", [this] { m_awake.Acquire(ProgramInfo::Name, "machine control running"); });
    step("image handlers", [] { wxInitAllImageHandlers(); });
    m_sequence.Add("log file", [this] { return OpenLog(); });
    // Saved with the general settings, never read back.
    step("application texts", [] { GeneralSettings::SetApplicationTexts(ProgramInfo::Version, ProgramInfo::Name); });
    step("parameter files", [this] { LoadParameterFiles(); });
    step("command-line archive", [this] { ReadArgument(); });
    step("parameter file check", [this] { CheckParameterFiles(); });
    step("general settings", [this] {
        if (m_filesPresent)
            m_context.Settings().Load(ParameterTableFile, true);
    });
    step("splash screen", [this] { ShowSplash(); });
    step("stored data", [this] { LoadStoredData(); });
    step("language", [this] { ChooseLanguage(); });
    step("first work offset", [this] { UseTheSetsWorkOffset(); });
    step("startup done", [] {
        Log("Dodizor2App::OnInit()");
        Parameters::SetStartupDone();
    });
    step("main window", [this] { OpenMainWindow(); });
    // The window owns the table; keys reach it through the key filter.
    step(HotkeyTable, [this] { LoadHotkeyTable(); });
    step(InitMachine, [this] {
        Log("InitMachine()");
        if (m_frame != nullptr && !WaitUntilMapped(*m_frame, Clock::System(), 10'000'000))
            Log("the desktop has not shown the main window yet");
        // The window is up: the splash, on top of everything, would cover the
        // machine start's, the login's and the import's boxes.
        CloseSplash();
        ShowStartNotices();
        ConnectHardware();
        RunIfProvided(InitMachine);
        Log("Init() ok");
    });
    step("timer resolution", [this] { LogTimerResolution(); });
    step("process priority", [this] { m_priority.Raise(); });
    step(EnableDrawing, [this] {
        if (m_frame && m_frame->ToolPathView()) {
            m_frame->ToolPathView()->EnableDrawing();
            Log("tool-path view drawing");
        }
    });
    step("load warning", [this] { WarnAboutLoad(); });
    step("login", [this] { Login(); });
    step("command-line archive import", [this] { ImportArgument(); });
    step(Verbatim("PC advice"), [this] { StartAdvisor(); });
}

bool AppStartup::Run()
{
    m_startupComplete = m_sequence.Run();
    // Drained when a message arrives: a polling timer would wake the idle
    // program twenty times a second for the few messages it ever gets.
    if (m_startupComplete && wxTheApp != nullptr)
        m_context.UiMessages().SetWake([alive = std::weak_ptr<bool>(m_alive), this] {
            wxTheApp->CallAfter([alive, this] {
                if (!alive.expired())
                    DrainMessages();
            });
        });
    return m_startupComplete;
}

void AppStartup::DrainMessages()
{
    m_context.UiMessages().Drain([this](UiMessage& message) { Handle(message); });
}

// Finished jobs are completed; texts for the operator are shown.
void AppStartup::Handle(UiMessage& message)
{
    if (const auto* job = std::get_if<JobFinished>(&message)) {
        job->Complete();
    } else if (const auto* text = std::get_if<ParameterMessage>(&message)) {
        LogMessage(LogAlways | LogWarning, "%s: %s", text->title.c_str(), text->text.c_str());
        // Failed writes are told together, in one box; those before the
        // post-start checks wait for their folder check, which names them.
        if (text->title == SaveFailedTitle) {
            if (m_postStartDone || (m_startupComplete && m_frame == nullptr))
                ShowWaitingWriteFailures(m_frame);
        } else if (NoticeBoxScope::IsOpen()) {
            // Messages are drained on while a box waits (in its loop): later
            // ones go to the message list rather than piling up boxes.
            Print(text->title + ": " + text->text);
        } else {
            const NoticeBoxScope open;
            wxMessageBox(wxString::FromUTF8(text->text), wxString::FromUTF8(text->title), wxOK | wxICON_ERROR, m_frame);
        }
    } else if (const auto* tool = std::get_if<ToolOffsetChanged>(&message)) {
        LogMessage(Log3DGraphics | LogVerbose, "tool %d orientation %g %g %g", tool->tool, tool->vector.x,
                   tool->vector.y, tool->vector.z);
    }
}

void AppStartup::RunIfProvided(const std::string& name)
{
    auto it = m_services.find(name);
    if (it != m_services.end() && it->second)
        it->second();
}

void AppStartup::Idle()
{
    if (m_frame != nullptr) {
        m_frame->ResetIdleTickCount();
        m_frame->DrawToolPath();
    }
    if (!m_startupComplete)
        return;
    // The splash goes once the main window is up, before any question, and
    // never outlives the window (it would keep the program running).
    CloseSplash();
    if (m_frame == nullptr)
        return;
    // Set before the checks run: a dialog they open runs a nested loop.
    if (!m_postStartDone && (!m_rendered || m_rendered())) {
        m_postStartDone = true;
        RunService(PostStartChecks);
        ShowWaitingWriteFailures(m_frame);
    }
    if (m_postStartDone && !m_completeLogged && m_advisorDone.load()) {
        // One line that says start-up and its background advice are over.
        m_completeLogged = true;
        LogMessage(LogAlways | LogMessageLevel, "start-up complete");
    }
    if (m_postStartDone)
        RunIfProvided(HotFolderLoad);
}

int AppStartup::FilterEvent(wxEvent& event)
{
    return WxKeyFilter(m_keys).Filter(event);
}

void AppStartup::Idle(wxIdleEvent& event)
{
    // The start's own dialogs run before the window's idle work may.
    if (!m_startupComplete)
        return;
    Idle();
    if (m_frame != nullptr && m_frame->ToolPathBuilding())
        event.RequestMore();
}

void AppStartup::EventLoopEntered()
{
    if (m_frame != nullptr)
        RunIfProvided(FileWatcher);
}

bool AppStartup::CheckSingleInstance()
{
    const std::string folder = InstanceLockFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    m_instance = std::make_unique<wxSingleInstanceChecker>();
    if (!m_instance->Create(wxString::Format("%s-%s", ProgramInfo::Name, wxGetUserId()), wxString::FromUTF8(folder)))
        return true; // no lock possible: better two instances than none
    if (!m_instance->IsAnotherRunning())
        return true;
    const wxString text = wxString::Format(_("%s is already running"), ProgramInfo::Name);
    std::fprintf(stderr, "%s\n", text.utf8_str().data());
    wxMessageBox(text, ProgramInfo::Name, wxOK | wxICON_ERROR | wxCENTRE);
    m_instance.reset();
    return false;
}

void AppStartup::CheckPacketDriver()
{
    std::string message;
    if (CheckDriverService(&message, [](const char* english) { return wxGetTranslation(english).utf8_string(); }))
        return;
    // Without raw network access only the simulation back-end can run.
    LogMessage(LogAlways | LogWarning, "packet driver: %s", message.c_str());
    m_networkAccessTold = true;
    wxMessageBox(wxString::FromUTF8(message), _("Network access"), wxOK | wxICON_WARNING | wxCENTRE);
}

bool AppStartup::OpenLog()
{
    const std::string data = Utils::GetUserDataFolder();
    std::error_code ec;
    fs::create_directories(data, ec);
    if (::chdir(m_home.c_str()) != 0)
        LogMessage(LogAlways | LogWarning, "cannot enter the home folder %s", m_home.c_str());
    if (m_logFile.Open(data + "/" + ControllerLogName)) {
        m_previousSink = LogSink::Install(&m_logFile);
        m_logOpen = true;
    }
    m_previousWxLog = wxLog::SetActiveTarget(new WxLogForwarder);
    // A check of the catalogues: a walk through the program in a language
    // leaves the texts it did not translate in this file.
    if (const char* path = std::getenv("DZ_MISSING_TEXTS"); path && *path) {
        m_missingTextsPath = path;
        m_missingTexts = std::make_unique<MissingTextLog>();
    }
    Log("start of log");
    LogMessage(LogAlways | LogMessageLevel, "home directory: %s", m_home.c_str());
    return true;
}

void AppStartup::Shutdown()
{
    m_context.Backup().BindLiveTables(nullptr, nullptr, nullptr); // they go with this object
    m_context.Backup().BindHotkeyImport(nullptr);
    if (m_systemAdvisor)
        m_systemAdvisor->Stop();
    if (m_advisor.joinable())
        m_advisor.join();
    m_priority.Restore();
    if (!m_logOpen && m_previousWxLog == nullptr)
        return;
    wxLog::FlushActive();
    if (m_missingTexts) {
        if (!m_missingTexts->Write(m_missingTextsPath))
            LogMessage(LogAlways | LogWarning, "cannot write %s", m_missingTextsPath.c_str());
        m_missingTexts.reset();
    }
    Log("end of log");
    delete wxLog::SetActiveTarget(m_previousWxLog);
    m_previousWxLog = nullptr;
    if (m_logOpen) {
        LogSink::Install(m_previousSink);
        m_logFile.Close();
        m_logOpen = false;
    }
}

void AppStartup::LoadParameterFiles()
{
    Log("load parameter files");
    m_filesPresent = Parameters::OpenParameterFiles();
}

void AppStartup::ReadArgument()
{
    CommandLineArchive archive(m_options.argument);
    if (!archive.Given())
        return;
    if (!archive.Check()) {
        wxMessageBox(wxString::Format(_("Program was called with invalid argument: %s\nParameters will default to "
                                        "previous settings."),
                                      wxString::FromUTF8(archive.Path())),
                     _("Invalid argument"), wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    // Taken only once the start has logged its user in, under that user's rights.
    m_archive = archive.Path();
}

void AppStartup::ImportArgument()
{
    if (m_archive.empty())
        return;
    if (m_frame == nullptr) {
        LogMessage(LogAlways | LogWarning, "settings archive %s not imported: no main window", m_archive.c_str());
        return;
    }
    m_frame->ImportSettingsNamedAtStart(m_archive);
}

void AppStartup::CheckParameterFiles()
{
    std::string problem = ParameterTableFile.LoadProblem();
    if (!problem.empty()) {
        problem = wxString::Format(_("it cannot be read (%s)"), wxString::FromUTF8(problem)).utf8_string();
    } else if (ParameterTableFile.GetLineCount() > 0) {
        const AxisParameters::TableCheck check = AxisParameters::CheckTable(ParameterTableFile);
        if (check.damaged)
            problem = check.problem;
    }
    // The parameter table's own question follows.
    const std::string unloaded = Parameters::UnloadedFiles(&ParameterTableFile);
    if (!unloaded.empty())
        wxMessageBox(wxString::Format(_("These parameter files can be neither read nor created. Their settings take "
                                        "their defaults, and the program does not write them:\n%s"),
                                      wxString::FromUTF8(unloaded)),
                     _("Parameter files"), wxOK | wxICON_ERROR);
    if (problem.empty())
        return;
    LogMessage(LogAlways | LogWarning, "parameter table damaged: %s", problem.c_str());
    wxMessageDialog ask(nullptr,
                        wxString::Format(_("The machine parameters in %s are damaged: %s.\n\nChoose one of the "
                                           "predefined parameter sets now? It replaces the parameter table.\nOtherwise "
                                           "the program runs with what it could read, missing values take their "
                                           "defaults, and the file is not written."),
                                         wxString::FromUTF8(ParameterTableFile.GetName()), wxString::FromUTF8(problem)),
                        _("Parameter table"), wxYES_NO | wxICON_WARNING);
    ask.SetYesNoLabels(_("Predefined parameters..."), _("Keep the file"));
    m_setsOffered = true;
    if (ask.ShowModal() == wxID_YES) {
        Log("parameter table replaced by a predefined set");
        // Nothing of the damaged text stays beside the set's values.
        ParameterTableFile.Clear();
        m_firstStart = true;
        RunService(FirstStart);
    } else {
        Log("parameter table kept as it is on disk");
        ParameterTableFile.KeepOnDisk();
    }
}

void AppStartup::ShowSplash()
{
    Log("show splash screen");
    const wxString picture = wxString::FromUTF8((fs::path(m_home) / "stl" / "banner.png").string());
    wxBitmap bitmap;
    if (wxFileExists(picture) && bitmap.LoadFile(picture, wxBITMAP_TYPE_PNG) && bitmap.IsOk()) {
        m_splash = new SplashScreen(m_splashOpen, bitmap);
        Log("splash picture shown");
    } else {
        LogMessage(LogAlways | LogWarning, "no splash picture: %s", picture.utf8_string().c_str());
    }
    wxYield();
}

void AppStartup::CloseSplash()
{
    if (!m_splashOpen) {
        m_splash = nullptr;
        return;
    }
    if (m_splash != nullptr) {
        m_splash->Destroy();
        m_splash = nullptr;
        m_splashOpen = false;
    }
}

void AppStartup::LoadStoredData()
{
    // The log options start from the filters' own values: a GUI file
    // without them keeps the log as it runs.
    GuiParameters& gui = m_context.Gui();
    gui.logMask = LogFilter::GetMask();
    gui.logLevel = LogFilter::GetLevel();
    if (!m_filesPresent)
        return;
    SpindleMapping::ReadAll(SpindleMappingFile);
    m_context.Tools().Load(ToolTableFile);
    // The variables as stored, then the offset, tool and G92 in use when the
    // program last saved them, into the state the main window runs either
    // machine on.
    MachineState& state = MachineState::Sim();
    state.LoadVariables(VariableTableFile);
    state.LoadStateFromVarFile();
    // The log filters as the log options stored them.
    gui.Load(GuiSettingsFile);
    // The ring's client is made with the hardware, later: it takes them then.
    ApplyLogOptions(gui.logMask, gui.logLevel);
    m_context.ModbusModel().Load(ModbusTableFile);
}

void AppStartup::UseTheSetsWorkOffset()
{
    if (!m_setImported)
        return;
    // A new machine starts in the set's first work offset when its zero lies
    // in the Z travel: programs and drawing imports are written for work
    // coordinates, and in G53 their heights fall outside the travel.
    MachineState& state = MachineState::Sim();
    const double z = TheAxisParameters()->WorkOffset[0][2];
    if (state.GetAxisMin(2) <= z && z <= state.GetAxisMax(2)) {
        state.SetCurrOffsetFromFile(1);
        state.StoreStateVars();
        Log("work offset G54 in use");
    }
}

void AppStartup::ChooseLanguage()
{
    GeneralSettings settings = *m_context.Settings().Current()->general;
    if (m_filesPresent && !settings.Language.empty() && m_language->Load(settings.Language))
        return;
    // A first start through an archive named on the command line ends set
    // up as any first start: by the archive where the start's user may take
    // its machine parameters, else by the questions of a first start.
    std::string archiveLanguage;
    const bool archiveBrings = !m_filesPresent && !m_archive.empty() && SetUpThroughArchive(archiveLanguage);
    if (archiveBrings && !archiveLanguage.empty() && m_language->Load(archiveLanguage)) {
        settings.Language = archiveLanguage;
    } else {
        CloseSplash();
        const wxString caption = wxString::Format(_("%s translation"), ProgramInfo::Name);
        // Cancel keeps the program's own English; stored, so the question is not asked again.
        if (!m_language->Choose(nullptr, caption.utf8_string(), settings.Language)) {
            settings.Language = "English";
            m_language->Load(settings.Language);
        }
    }
    m_context.Settings().ApplyGeneralSettings(settings, ParameterTableFile);
    if (!m_filesPresent) {
        // The sets were offered for the parameter table already.
        if (!m_setsOffered && !archiveBrings) {
            m_firstStart = true;
            RunService(FirstStart);
        }
        // A new machine starts its maintenance interval today.
        MachineTimer timer;
        timer.Tick(false);
        timer.ClearMaintenance();
    }
}

bool AppStartup::SetUpThroughArchive(std::string& language)
{
    CloseSplash();
    const int carried = SectionBoxes::SectionsInFile(m_archive);
    // The archive is imported under the rights of the user the start logs
    // in: that user is logged in now, before anything is asked.
    OpenUsers();
    UserManagement& users = m_context.Users();
    users.LoginAtStartup();
    // What of the archive that user may not import, named as the import names it.
    const auto refused = [&users, carried] {
        std::vector<int> flags;
        const bool mayImport = users.CheckRight(MenuRights::ImportSettings, true);
        for (const int flag : ParameterSections::ExportOrder) {
            const int right = MenuRights::RightOfSection(flag);
            if ((carried & flag) != 0 && (!mayImport || (right != 0 && !users.CheckRight(right, true))))
                flags.push_back(flag);
        }
        return flags;
    };
    std::vector<int> missing = refused();
    if (!missing.empty()) {
        // One line a group, as the import's dialog names it (the macros' icons with the macros).
        std::vector<wxString> lines;
        for (const int flag : missing) {
            const char* label = SectionBoxes::LabelOfSection(flag);
            const wxString name = label != nullptr ? wxGetTranslation(label)
                                                   : wxString::FromUTF8(ParameterSections::GetSectionName(flag));
            if (std::find(lines.begin(), lines.end(), name) == lines.end())
                lines.push_back(name);
        }
        wxString names;
        for (const wxString& line : lines)
            names << "\n" << line;
        wxString text = wxString::Format(_("This first start takes the machine's settings from the archive %s.\nThe "
                                           "user the program starts with may not import these of them:%s\n\nLog in "
                                           "as a user who may? The Administrator chooses its first password at this "
                                           "login."),
                                         wxString::FromUTF8(m_archive), names);
        if (std::find(missing.begin(), missing.end(), ParameterSections::MachineParameters) != missing.end())
            text << "\n"
                 << _("Without the login they are left out, and the language and a predefined parameter set "
                      "are asked as at any first start.");
        wxMessageDialog offer(nullptr, text, _("First start"), wxYES_NO | wxICON_QUESTION);
        offer.SetYesNoLabels(_("Log in..."), _("Without login"));
        if (offer.ShowModal() == wxID_YES && users.Login(AdministratorNumber))
            missing = refused();
        LogMessage(LogAlways | LogMessageLevel, "first start through %s: %zu groups the user %s may not import",
                   m_archive.c_str(), missing.size(), users.Current().name.c_str());
    }
    if ((carried & ParameterSections::MachineParameters) == 0) {
        wxMessageBox(wxString::Format(_("The archive %s holds no machine parameters: choose the language and a "
                                        "predefined parameter set for this machine. The archive's settings are "
                                        "imported once the program has started."),
                                      wxString::FromUTF8(m_archive)),
                     _("First start"), wxOK | wxICON_INFORMATION);
        return false;
    }
    if (std::find(missing.begin(), missing.end(), ParameterSections::MachineParameters) != missing.end())
        return false;
    Log("first start through the archive named at start: it brings the machine's set-up");
    // Taken with the machine parameters after the login; the window is built in it.
    ParaFile machine(ParaFile::SectionReader);
    if (machine.OpenSection(m_archive, ParameterSections::GetSectionName(ParameterSections::MachineParameters)))
        machine.GetValue("Language", language);
    return true;
}

void AppStartup::OpenMainWindow()
{
    UserManagement& users = m_context.Users();
    m_frame = new Dodizor2Frame(nullptr, [&users](int right) { return users.CheckRight(right, true); });
    // The GUI record takes part in settings archives while the window uses
    // it; an import switches the window's back-end's Modbus exchange.
    m_context.Backup().IncludeGuiSettings(true);
    m_context.Backup().BindModbusExchange([frame = m_frame](bool on) { frame->SwitchModbus(on); });
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_frame) {
            m_userMenus.reset();
            m_keys.SetTarget(nullptr);
            m_hotkeyTarget.reset();
            m_frame = nullptr;
            m_context.Backup().IncludeGuiSettings(false);
            m_context.Backup().BindModbusExchange(nullptr);
            m_context.Backup().BindLiveTables(nullptr, nullptr, nullptr);
            m_context.Backup().BindHotkeyImport(nullptr);
        }
        event.Skip();
    });
    m_frame->BindModbus(m_context.ModbusModel(), ModbusTableFile);
    m_frame->BindSpecialGuiMode(
        {[&users](const std::string& key) { return users.GetFileValue(key); },
         [&users](const std::string& key, const std::string& value) { return users.SetFileValue(key, value); },
         [&users] { return users.GetUserLevel(); }});
    // The size, place and maximised state the window had when it was last
    // closed; at a first start, or when that place is on no screen now, the
    // whole screen.
    WxWindowPlacement placement(*m_frame);
    if (!m_context.Gui().LoadWindowPosAndSize(placement, 0))
        FillDisplay(*m_frame);
    // Made before it is shown, the window is shown at once: the toolkit
    // would otherwise wait for the desktop to tell its frame's size and then
    // lay the menu bar out, for one pass, in a sliver of the window (the
    // toolkit complains on standard error).
    gtk_widget_realize(m_frame->GetHandle());
    m_frame->Show();
    wxTheApp->SetTopWindow(m_frame);
    // The archive named on the command line is imported after the login;
    // the startup macro waits for it.
    if (!m_archive.empty())
        m_frame->HoldStartupMacro(true);
    // The simulated machine until the hardware connection decides otherwise.
    m_frame->AttachSimulation(m_options.machineClock ? *m_options.machineClock : Clock::System());
    m_frame->BindMachineTimer(std::make_unique<MachineTimer>());
    BindHardware();
    AppMenuHandlers::Install(*m_frame, m_context, *m_language);
    // The programs shipped with the controller, for a first cut without a file of one's own.
    m_frame->Menus().FileMenu()->Insert(
        2, wxID_ANY, _("Sample programs"),
        new SampleProgramsMenu(*m_frame, m_home + "/samples",
                               [frame = m_frame](const std::string& path) { frame->LoadNcFile(path); }));
    // Remote support names the program's version and the controller module.
    m_frame->HelpMenu().SetRemoteSupportInfo([this] {
        SupportSessionInfo info;
        info.version = wxGetTranslation(ProgramInfo::Version).utf8_string();
        const IoModule* module = m_hardware->Mapping().FirstModule();
        info.SetModule(module ? module->m_displayName : "", module ? module->m_mac : MacAddress());
        return info.ToJson();
    });
    if (m_options.installer) {
        m_updateCheck =
            std::make_unique<StartupUpdateCheck>(m_context, *m_options.installer, [this] { return m_frame; });
        m_updateCheck->Start();
    }
}

void AppStartup::LoadHotkeyTable()
{
    if (!m_frame)
        return;
    Hotkeys::Files files{&HotkeysFile, &GuiSettingsFile};
    if (m_frame->HotkeyTable().Load(HotkeysFile, false, files))
        Log("hot-key table loaded");
    else
        LogMessage(LogAlways | LogWarning, "hot-key table rejected, no hot keys: %s", HotkeysFile.GetName().c_str());
    m_frame->UpdateFunctionButtons();
    m_hotkeyTarget = std::make_unique<HotkeyTableTarget>(m_frame->HotkeyTable(), [frame = m_frame] {
        const ProgramSession* session = frame->Session();
        return session != nullptr && session->HasWorkToStop();
    });
    m_keys.SetTarget(m_hotkeyTarget.get());
}

void AppStartup::BindLiveTables()
{
    // An imported table takes effect at once; imports are refused while the machine runs.
    // The hot keys read the section as an import file: its old layout is
    // not taken for the oldest one, and a version they refuse writes nothing.
    m_context.Backup().BindHotkeyImport([this](ParaFile& section) -> std::optional<bool> {
        if (!m_frame)
            return std::nullopt;
        return m_frame->ImportHotkeySection(section);
    });
    m_context.Backup().BindLiveTables(
        nullptr,
        [this] {
            m_hardware->Mapping().ReadMapping(MappingTableFile);
            m_hardware->Mapping().Publish();
        },
        [this] { m_hardware->Logic().ReadFromFile(LogicArrayFile); });
}

void AppStartup::BindHardware()
{
    if (!m_hardware) {
        m_hardware = std::make_unique<MachineHardware>(Clock::System(), m_context.ModbusModel());
        // The I/O mapping with the logic array it drives.
        if (m_filesPresent) {
            m_hardware->Load(MappingTableFile, LogicArrayFile);
            Log("I/O mapping and logic array loaded");
        } else {
            // Without files signals can still be assigned in demo mode.
            m_hardware->Mapping().AddStandInWhenEmpty();
        }
    }
    m_hardwareSetup = std::make_unique<HardwareSetup>(
        *m_hardware, m_context.Settings(),
        HardwareSetup::Files{ParameterTableFile, MappingTableFile, Utils::GetUpdateFolder()}, Clock::System());
    ModulePrompts::Questions questions = ConnectionQuestions::Make(m_frame, [this] {
        CloseSplash();
        return m_frame != nullptr && m_hardwareSetup->Show(m_frame);
    });
    // Said once at the start: the search runs the simulation without asking again.
    if (m_networkAccessTold)
        questions.networkProblem = [](const std::string&) { return ConnectionPrompts::Simulate; };
    m_connectionPrompts =
        std::make_unique<ModulePrompts>(m_hardware->Mapping(), m_context.Settings(), std::move(questions));
    m_connectionPrompts->BindMappingReader(m_hardware->MappingReader());
    m_frame->BindHardware(*m_connectionPrompts, [this] { return m_hardware->MakeConnection(); });
    // The diagnostics page lists the same mapping the machine runs on, and
    // the configuration dialog edits it.
    m_frame->BindIoMapping(&m_hardware->Mapping());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, *m_language));
    // The network hand-set is found on that mapping as it stands when its key comes.
    m_handsetInputs = std::make_unique<IoMappingHandsetInputs>(m_hardware->Mapping());
    m_frame->UseHandsetInputs(*m_handsetInputs);
    BindLiveTables();
}

// Shown before the module search starts: its questions come from the
// window's timer and would otherwise open over a notice.
void AppStartup::ShowStartNotices()
{
    const GuiParameters& gui = m_context.Gui();
    if (m_frame == nullptr || (gui.GetDontAnoyFlag(SafetyNoticeId) && gui.GetDontAnoyFlag(RightsHintId)))
        return;
    CloseSplash();
    ShowDontAnoyMsgBox(_("Warning: It is highly recommended to read the user manual\ncompletely before using the "
                         "software. Failure to obey the\nsafety rules can result in serious injury or even death "
                         "as\nconsequence of faulty or unexpected machine movement."),
                       _("Important information"), SafetyNoticeId, wxOK | wxCENTRE, m_frame);
    ShowDontAnoyMsgBox(_("This software version supports user accounts and access rights.\nTo obtain access to the "
                         "machine parameter settings it is\nnecessary to login as administrator. (see Menu - User - "
                         "login...)\nIf you have problems, again, please read the manual. (see Menu -\nHelp - User "
                         "manual)"),
                       _("Additional hint"), RightsHintId, wxOK | wxCENTRE, m_frame);
}

void AppStartup::ConnectHardware()
{
    // The search runs on a worker; the window's timer attaches what it finds.
    if (m_frame != nullptr && !m_frame->ConnectHardware(true))
        LogMessage(LogAlways | LogWarning, "the module search did not start");
}

void AppStartup::LogTimerResolution()
{
    // Linux timers need no setting; the resolution is logged for support.
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) == 0)
        LogMessage(LogAlways | LogMessageLevel, "monotonic clock resolution: %.3f us",
                   static_cast<double>(res.tv_sec) * 1e6 + static_cast<double>(res.tv_nsec) / 1e3);
}

void AppStartup::WarnAboutLoad()
{
    const double load = m_load->ReadPercent();
    if (!CpuLoadMeter::NeedsWarning(load))
        return;
    wxMessageBox(wxString::Format(_("Warning!\nact. CPU-core load is: %0.f percent\nPlease be sure that you do not run "
                                    "programs in the background!"),
                                  load),
                 _("Message"), wxOK | wxCENTRE);
}

void AppStartup::OpenUsers()
{
    m_userPrompt = std::make_unique<WxUserPrompt>(m_frame);
    UserManagement& users = m_context.Users();
    users.SetPrompt(m_userPrompt.get());
    users.Open(Utils::GetConfigFolder());
    m_usersOpen = true;
}

void AppStartup::Login()
{
    // A first start through an archive logged its user in before the window.
    const bool loggedIn = m_usersOpen;
    if (loggedIn)
        m_userPrompt->SetParent(m_frame);
    else
        OpenUsers();
    UserManagement& users = m_context.Users();
    if (m_frame)
        m_userMenus = std::make_unique<UserMenus>(*m_frame, users);
    if (!loggedIn)
        users.LoginAtStartup();
    else if (m_userMenus)
        m_userMenus->OnUserLoggedIn();
}

void AppStartup::StartAdvisor()
{
    // Reads sysfs and /proc only; off the GUI thread so a slow file system
    // cannot hold up the window.
    SystemAdvisor::Facts facts = SystemAdvisor::ReadFacts();
    // The program holds no capability of its own: the helper may serve it.
    facts.askRawNetwork = [](std::string* why) { return PacketDriver::CanOpenRawSocket(why); };
    m_systemAdvisor = std::make_unique<SystemAdvisor>(m_options.sysRoot, std::move(facts), m_options.procStat);
    m_advisor = std::thread([this] {
        m_systemAdvisor->Advise();
        m_advisorDone = true;
        wxWakeUpIdle();
        // Only logged: the start does not wait for a quiet system.
        m_systemAdvisor->WaitForQuietLoad(Clock::System());
    });
}

#pragma once

#include "app/CpuLoadMeter.h"
#include "app/KeyFilter.h"
#include "app/ProcessPriority.h"
#include "app/StartupSequence.h"
#include "app/SystemCpuClocks.h"
#include "app/gui/LanguageLoader.h"
#include "app/gui/ProgramApp.h"
#include "app/gui/SleepInhibitor.h"
#include "foundation/LogFile.h"
#include "foundation/UiMessage.h"
#include "foundation/gui/MissingTextLog.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

class AppContext;
class Clock;
class SystemAdvisor;
class HardwareSetup;
class IoMappingHandsetInputs;
class MachineHardware;
class ModulePrompts;
class HotkeyTableTarget;
class NativeBoxKeys;
class Dodizor2Frame;
class LogSink;
class SplashScreen;
class StartupUpdateCheck;
class UpdateInstaller;
class UserMenus;
class WxUserPrompt;
class wxLog;
class wxSingleInstanceChecker;

// The program's start, step by step in a fixed, logged order: one instance
// per user, the log file, the parameter files, the splash, the language,
// the first-start set-up, the main window and the login. The application
// runs it from OnInit; tests run it in-process.
//
// Other areas hook in two ways: Provide fills one of the named services the
// start calls at its place (a first-start set-up, the machine
// initialisation, ...), and Sequence() takes whole steps of their own next
// to a named one. A service nobody provided is logged as skipped.
class AppStartup : private ProgramApp::Client {
public:
    using Service = std::function<void()>;

    // Steps others may insert next to.
    static constexpr const char* HotkeyTable = "hot-key table";
    static constexpr const char* EnableDrawing = "EnableDrawing";
    // Services the start calls; see where in Build(). InitMachine is an
    // optional addition to the hardware connection of its step.
    static constexpr const char* FirstStart = "LoadPredefinedParameters"; // first start only
    static constexpr const char* InitMachine = "InitMachine";
    // Called once the loop runs: the post-start checks once, on the first
    // idle after the view has drawn; then the hot-folder load on every idle;
    // the file watcher on every event loop entered while the window lives.
    static constexpr const char* PostStartChecks = "PostStartChecks";
    static constexpr const char* HotFolderLoad = "LoadHotFolderFile";
    static constexpr const char* FileWatcher = "StartFileWatcher";
    // The "don't show again" marks of the two notices the start shows.
    static constexpr int SafetyNoticeId = 1;
    static constexpr int RightsHintId = 2;

    struct Options {
        std::string homeFolder;        // empty: the program's resource folder
        std::string argument;          // the command line's first parameter
        CpuClocks* clocks = nullptr;   // null: this process's clocks
        Clock* machineClock = nullptr; // the simulated machine's time; null: the system's
        // Takes the update the operator chooses; null: no update check.
        UpdateInstaller* installer = nullptr;
        // Where the PC advice reads the system's devices and processor times.
        std::string sysRoot = "/sys";
        std::string procStat = "/proc/stat";
    };

    AppStartup(AppContext& context, Options options);
    ~AppStartup() override;
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    void Provide(const std::string& service, Service action);
    // The first start's service as the program has it: the dialog of
    // predefined sets, over the sets shipped in the home folder.
    void ProvideFirstStartDialog();
    // The services that work on the main window, as the program has them:
    // the post-start checks once the tool-path view has drawn its first
    // picture, the hot-folder load and the file watcher.
    void ProvideMainWindowServices();
    StartupSequence& Sequence() { return m_sequence; }

    // False when the program must end (another instance runs).
    bool Run();
    // Logs "end of log" and hands the log back; safe to call twice.
    void Shutdown();
    // Drains the context's queue on the GUI thread: finished jobs complete,
    // texts for the operator are shown. A completed Run() drains whenever a
    // message arrives; the application drains the last ones at its exit.
    void DrainMessages();

    // Whether the tool-path view has drawn its first picture; without a
    // probe the start counts as drawn.
    void SetRenderedProbe(std::function<bool()> probe) { m_rendered = std::move(probe); }
    // The application's idle and event-loop-entered handling; the
    // application calls them while this start lives (idle once Run is done).
    void Idle();
    void EventLoopEntered() override;
    bool PostStartDone() const { return m_postStartDone; }

    // Closes the splash if it is still there; any time, any number of times.
    void CloseSplash();
    SplashScreen* Splash() const { return m_splashOpen ? m_splash : nullptr; }

    Dodizor2Frame* Frame() const { return m_frame; }
    bool FirstStartRan() const { return m_firstStart; }
    const std::string& ArchivePath() const { return m_archive; }
    const std::string& HomeFolder() const { return m_home; }
    LanguageLoader& Language() { return *m_language; }
    KeyFilter& Keys() { return m_keys; }
    // The modules and I/O mapping the real machine is built on; null before the window.
    MachineHardware* Hardware() const { return m_hardware.get(); }

private:
    int FilterEvent(wxEvent& event) override;
    void Idle(wxIdleEvent& event) override;
    void Build();
    void RunService(const std::string& name);
    void RunIfProvided(const std::string& name);
    bool CheckSingleInstance();
    void CheckPacketDriver();
    bool OpenLog();
    void LoadParameterFiles();
    void ReadArgument();
    void ImportArgument();
    // Table files that cannot be read, and a damaged parameter table, are
    // named before their values are taken; a predefined set is offered.
    void CheckParameterFiles();
    void ShowSplash();
    void LoadStoredData();
    void ChooseLanguage();
    // A first start through the archive named at start: true when the
    // archive brings the machine's set-up under the user the start logs in
    // (offered a login of one with the right where that one lacks it);
    // language gets the archive's language then. False: the set-up is asked
    // as at any first start.
    bool SetUpThroughArchive(std::string& language);
    // The user manager on the parameter folder, its questions as dialogs.
    void OpenUsers();
    void UseTheSetsWorkOffset();
    // Tells the operator when the first start's set could not be imported,
    // or was imported with files that could not be written.
    void TellFirstStartSet(bool imported);
    void OpenMainWindow();
    void LoadHotkeyTable();
    // The modules a real machine is built on, and their search at start.
    void BindHardware();
    // Imports of the hot-key, mapping and logic tables reach the live objects.
    void BindLiveTables();
    // The safety notice and the hint on users and rights, each until the
    // operator ticks "don't display this message again".
    void ShowStartNotices();
    void ConnectHardware();
    void WarnAboutLoad();
    void Login();
    void LogTimerResolution();
    void StartAdvisor();
    void Handle(UiMessage& message);

    AppContext& m_context;
    Options m_options;
    std::string m_home;
    StartupSequence m_sequence;
    std::map<std::string, Service> m_services;
    SystemCpuClocks m_systemClocks;
    std::unique_ptr<CpuLoadMeter> m_load;
    SleepInhibitor m_awake;
    std::unique_ptr<wxSingleInstanceChecker> m_instance;
    LogFile m_logFile;
    LogSink* m_previousSink = nullptr;
    wxLog* m_previousWxLog = nullptr;
    // With DZ_MISSING_TEXTS set: the texts the catalogue missed, written there at the end.
    std::unique_ptr<MissingTextLog> m_missingTexts;
    std::string m_missingTextsPath;
    bool m_logOpen = false;
    bool m_networkAccessTold = false; // the start said raw network access is missing
    bool m_filesPresent = false;
    bool m_firstStart = false;
    bool m_setImported = false; // the first start took a machine set
    bool m_setsOffered = false; // for a damaged parameter table
    bool m_usersOpen = false;   // the start's user is logged in before the window
    std::string m_archive;
    SplashScreen* m_splash = nullptr;
    bool m_splashOpen = false;
    std::unique_ptr<LanguageLoader> m_language;
    KeyFilter m_keys;
    std::unique_ptr<NativeBoxKeys> m_nativeBoxKeys; // Esc in the toolkit's own boxes
    Dodizor2Frame* m_frame = nullptr;               // null again once the window is destroyed
    std::function<bool()> m_rendered;
    bool m_startupComplete = false;
    bool m_postStartDone = false;
    std::unique_ptr<WxUserPrompt> m_userPrompt;
    std::unique_ptr<UserMenus> m_userMenus;            // gone with the window
    std::unique_ptr<HotkeyTableTarget> m_hotkeyTarget; // the window's table; gone with it
    std::unique_ptr<StartupUpdateCheck> m_updateCheck;
    // Outlive the window: its machine uses them.
    std::unique_ptr<MachineHardware> m_hardware;
    std::unique_ptr<HardwareSetup> m_hardwareSetup;
    std::unique_ptr<ModulePrompts> m_connectionPrompts;
    std::unique_ptr<IoMappingHandsetInputs> m_handsetInputs;
    ProcessPriority m_priority;
    std::unique_ptr<SystemAdvisor> m_systemAdvisor;
    std::thread m_advisor;
    std::atomic<bool> m_advisorDone{false};
    bool m_completeLogged = false;
    // A drain scheduled before this object went finds it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

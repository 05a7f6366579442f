#pragma once

#include "mainwindow/ActionRights.h"
#include "mainwindow/CloseHost.h"
#include "mainwindow/DirectMoveView.h"
#include "mainwindow/FrameActivity.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/JogHost.h"
#include "mainwindow/JogListView.h"
#include "mainwindow/MainTickPace.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/RunFromChoice.h"
#include "mainwindow/SpecialGuiMode.h"
#include "mainwindow/TimerTickGuard.h"
#include "mainwindow/gui/MenuHost.h"
#include "mainwindow/gui/ProgramFileChooser.h"
#include "mainwindow/gui/WxGuiWidgets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class ActiveBackEndInputs;
class ConnectionPrompts;
class ConnectionWarning;
class HardwareSearch;
class RealMachineConnection;
class CameraModule;
class V4l2Io;
class CameraPwmMenu;
class FrameCameraDisplay;
class ConfigMenuHandlers;
struct ConfigDialogBinding;
class ParameterArchive;
class FileMenuHandlers;
class FileWatch;
class MachineStateOffsets;
class HelpMenuHandlers;
class RemoteSupportNotice;
class MessageList;
class MessageListMenu;
class MessageMirror;
class SettingsArchiveMenu;
struct SettingsSnapshot;
class CloseSequence;
class DirectMoves;
class FrameEstop;
class FrameRemoteControl;
class FrameHandWheelFactory;
class HandsetInputs;
class ModalOpenWatch;
class HandwheelModeSwitch;
class HidSystem;
class FrameHotkeys;
class FrameFunctionButtons;
class FramePostStart;
class SessionToolChanger;
class FramePowerButton;
class FrameMachineFunctions;
class Hotkeys;
class Clock;
class FrameEditCommands;
class FrameOverrides;
class FrameCoordPanels;
class FrameDiagnostics;
class IoMapping;
class ThcControlsDisplay;
class SpindleCoolantDisplay;
class FrameProgramView;
class JogControl;
class MachineState;
class MaintenanceSwitch;
class FrameWorkOffsets;
class MachineTimer;
class OperatingHoursTick;
class MainMenuBar;
class JogSettings;
class GCodeGrafic;
class ViewBar;
class MdiDialog;
class Modbus;
class GUI_Handler;
class PrgExecState;
class ParaFile;
class ProgramSession;
class Simulation;
class TextDisplay;
class UiMessageQueue;
class wxCloseEvent;
class wxEventFilter;
class wxCommandEvent;
class wxListCtrl;
class wxTextCtrl;
class wxBoxSizer;
class wxFlexGridSizer;
class wxNotebook;
class wxPanel;
class wxSizer;
class wxStatusBar;

// The main window: four notebook pages, the state and value displays and the
// status bar. Controls carry their "ID_…" window names; GUI_Handler reaches
// every copy of a control through its role key.
class Dodizor2Frame : public wxFrame,
                      private JogListView,
                      private JogHost,
                      private MenuHost,
                      private CloseHost,
                      private DirectMoveView {
public:
    // rights: silent check of a right id for the current user; none denies.
    // cameraIo: the cameras' device access (null: the system's).
    explicit Dodizor2Frame(wxWindow* parent, std::function<bool(int)> rights = {}, V4l2Io* cameraIo = nullptr);
    ~Dodizor2Frame() override;
    // The tool-path view goes while the frame is still shown: its GL context
    // must be made current to free its buffers.
    bool Destroy() override;

    GUI_Handler& Handler() { return *m_handler; }
    PrgExecState& ExecState() { return *m_execState; }
    wxNotebook* Notebook() { return m_notebook; }
    // The status bar field 4 summary of the modal state (the main timer keeps it current).
    void ShowModalStatus(const std::function<bool(int bit)>& modeBit);
    // A real machine is connected and no input is mapped as its E-stop.
    bool EstopInputMissing() const;
    // The function buttons follow the hot-key table (after it was loaded).
    void UpdateFunctionButtons() override;
    // Once after the first picture of the tool-path view (after AttachSimulation):
    // the saved G51/G68, the last job and the maintenance reminder.
    void PostStartChecks();

    // Connects the program page to a simulated machine whose time is clock:
    // File > Open, the tool-path view, start/stop/resume, rewind, line picks
    // and the read-outs refreshed by the main timer; the override sliders, the
    // jog settings and the jog buttons. Once, after construction.
    void AttachSimulation(Clock& clock);
    // Loads a program as File > Open does; refused while the machine runs.
    // source names the drawing it was made from; the watch follows that.
    void LoadNcFile(const std::string& path, const std::string& source = {});
    // File > Open asks this for the program's path (the open dialog by default).
    void SetProgramFileChooser(ProgramFileChooser::Choose choose) { m_chooseProgramFile = std::move(choose); }
    // The folder watch: made once an event loop runs; the hot-folder file
    // that waits is loaded on idle and on the main timer.
    void StartFileWatcher();
    void LoadHotFolderFile();
    FileWatch* Watch() { return m_fileWatch.get(); }
    CameraPwmMenu& CameraMenu() { return *m_cameraPwmMenu; }
    // Null before AttachSimulation.
    FrameCameraDisplay* CameraDisplay() { return m_cameraDisplay.get(); }
    // Told the path of every program the window loads.
    void SetLoadListener(std::function<void(const std::string&)> listener) { m_loadListener = std::move(listener); }
    // Shows "Machine running" when the machine is busy, or says why while a
    // load, rebuild or run-from scan holds the program; true then.
    bool RefuseWhenBusy() override { return RefuseWhileBusy(); }
    bool IsMachineBusy() override;
    bool IsProgramBusy() override;
    // The main timer's tick: finishes worker jobs, follows the run, refreshes
    // the read-outs and the trail.
    void OnTimer1();
    // Null before AttachSimulation.
    ProgramSession* Session() { return m_session.get(); }
    // The simulation when one is attached, else null.
    Simulation* Machine() { return m_machine.Sim(); }
    // The attached machine (simulation or real) and everything of it the window uses.
    FrameMachine& AttachedMachine() { return m_machine; }
    GCodeGrafic* ToolPathView() override { return m_toolPath; }
    TextDisplay& ProgramList() { return *m_programList; }
    // Shows the MDI window (made on first use) with the focus in its entry.
    void OpenMdi();
    MdiDialog* Mdi() { return m_mdi; }
    static constexpr int IdOpenMdi = wxID_HIGHEST + 1;
    // Creating and editing programs, the macros and the trajectory settings
    // (bound in AttachSimulation).
    void OnMenuCreateNcFile();
    void OnMenuMacros();
    void OnEditProgram();
    void OnTrajectorySettings();
    FrameEditCommands* EditCommands() { return m_editCommands.get(); }
    FrameOverrides& Overrides() { return *m_overrides; }
    JogSettings& Jog() { return *m_jogSettings; }
    FrameActivity Activity() const { return m_activity; }

    // Modbus configuration: the model and its table file, bound once at
    // start, enable the "Modbus..." item.
    void BindModbus(Modbus& modbus, ParaFile& table);
    // The users file's hole-job display mode: read now, written by a hole-job import.
    void BindSpecialGuiMode(SpecialGuiMode::UsersFile users);
    // Refused while the machine runs; the dialog with the exchange off.
    void OnMenuModbus();
    // The Modbus exchange of the active back-end on or off.
    void SwitchModbus(bool on);
    MainMenuBar& Menus() { return *m_menus; }
    // The program's parameter archive: settings import and export, and the
    // configuration in a support package. Must outlive the window.
    void UseParameterArchive(ParameterArchive& archive);
    // The settings archive the program was started with, imported for the
    // user the start logged in, as File > Import Settings would.
    void ImportSettingsNamedAtStart(const std::string& path);
    // Until that import is done the startup macro waits: the macro that runs
    // is the archive's, and nothing moves under the import. The import ends
    // the hold.
    void HoldStartupMacro(bool hold);
    FileMenuHandlers& FileMenu() { return *m_fileMenu; }
    HelpMenuHandlers& HelpMenu() { return *m_helpMenu; }
    MessageListMenu& MessageMenu() { return *m_messageMenu; }
    // Hot keys and the remote device pause while this is suspended.
    OperatorInputGate& Inputs() override { return m_inputGate; }
    // The coordinate read-outs of the four pages.
    FrameCoordPanels& CoordPanels() { return *m_coordPanels; }
    // Positions of the visible page, feed, speed and the tool from the active back-end.
    void UpdateCoordValues();
    // The running program's line and time in the status bar.
    void ShowRunProgress();
    // The same displays without acting on the machine (a nested tick).
    void RefreshMachineDisplays();
    // Work origin under the camera crosshair (hot key, camera display) and
    // the soft-limit switch; both kept by rights and the running program.
    void SetOffsetToCamera();
    void SetSoftLimits(bool on) override;

    // User rights and control enabling: after a log-in or log-out the menus
    // and the rights-bound controls follow the user; EnableJogging again
    // whenever the machine status, the activity or the program run changes.
    void ApplyUserRights();
    void EnableJogging();
    // -1 demo, 0 ready (also without a machine), above 0 a fault or the door.
    int MachineStatus() const;
    // The same as RefuseWhenBusy, for closing the window.
    bool RefuseWhileBusy() override;
    // Closing: null before AttachSimulation (then a close destroys at once).
    CloseSequence* Closing() { return m_closing.get(); }
    // A termination signal (the desktop logs out or shuts down): closes as
    // Quit does, also where the power-off option refuses Quit to the operator.
    void CloseOnSignal();
    // The hot-key table, its actions on this window (after AttachSimulation).
    Hotkeys& HotkeyTable();
    // Toggles, tool change, homing and user macros (after AttachSimulation).
    FrameMachineFunctions& MachineFunctionControls() { return *m_machineFunctions; }
    // A click on the start toggle: start, resume or stop the program.
    void PressStart();
    // A click on "Rewind": the program back to its first line.
    void PressRewind();
    // E-stop, door and traffic light, ticked by the main timer (after AttachSimulation).
    FrameEstop& Estop() { return *m_estop; }
    // Park, work origin, camera and axis-zero moves (after AttachSimulation).
    DirectMoves& Moves() { return *m_directMoves; }
    static constexpr const char* ShutdownMacroLine = "CALL \"Shutdown.txt\"";
    // "Homing completed": off again after a configuration change.
    static constexpr int HomingDoneOutput = 27;
    // Where the jog speed's spin button rests between two arrows (range 0..1000000).
    static constexpr int JogSpinRest = 500000;
    // USB hand-wheel or remote control: looked for once after start (on a
    // worker, the result taken by the main timer); null before AttachSimulation.
    void DetectRemoteControl();
    void DetectRemoteControl(HidSystem& hid, Clock& clock);
    FrameRemoteControl* RemoteControl() { return m_remote.get(); }
    // The network hand-set: the hot-key table makes it for an input on such a
    // module (inputs must outlive the window).
    void UseHandsetInputs(const HandsetInputs& inputs);
    FrameHandWheelFactory* HandWheels() { return m_handWheels.get(); }

    // The diagnostics page's I/O lists show this mapping (null: none); refilled
    // on every configuration change. The mapping must outlive the window or be unbound.
    void BindIoMapping(const IoMapping* mapping);
    FrameDiagnostics& Diagnostics() { return *m_diagnostics; }

    // Hardware connection: the module search's prompts and the maker of a
    // connection to the modules, bound once after AttachSimulation (binds
    // "Hardware..."). ConnectHardware searches on a worker while the window
    // stays live; the main timer then attaches the real machine, keeps the
    // simulation, or closes the window when the operator quits. A lost link
    // shows "Connection Problem"; its Cancel gives the modules up.
    using ConnectionFactory = std::function<std::unique_ptr<RealMachineConnection>()>;
    void BindHardware(ConnectionPrompts& prompts, ConnectionFactory makeConnection);
    bool ConnectHardware(bool interactive);
    bool IsSearchingHardware() const;
    // A double-click on a status picture: the modules are searched again
    // where a new attempt makes sense; true when the search started.
    bool ReconnectHardware();
    // Replace the attached machine while it is idle; false leaves it as it was.
    bool AttachRealMachine();
    bool AttachDemoMachine();
    // The live I/O mapping and the languages the "Machine..." dialog edits.
    void BindConfigDialog(ConfigDialogBinding binding);

    // Offset choices, G43/G49 toggles, rotation (after AttachSimulation).
    FrameWorkOffsets& WorkOffsetControls() { return *m_workOffsets; }
    MaintenanceSwitch& Maintenance() { return *m_maintenance; }

private:
    void BuildProgramPage(wxPanel* page);
    void BuildJogPage(wxPanel* page);
    void BuildDiagnosticsPage(wxPanel* page);
    void BuildCustomPage(wxPanel* page);
    // The "Coordinates", "Status" and "Messages" groups every page repeats.
    wxSizer* CoordinatesGroup(wxWindow* parent, int page, const char* zeroId, const char* choiceId, const char* g49Id,
                              const char* thcId, wxWindow* extra = nullptr);
    wxSizer* StatusGroup(wxWindow* parent, const char* pictureId, const char* alarm1Id, const char* alarm2Id);
    // The program page's group holds the message list, the others its mirrors.
    wxSizer* MessagesGroup(wxWindow* parent, const char* listId, const wxSize& minSize);
    // Lines printed on other threads, shown by the display tick.
    void ShowPendingMessages();
    void RegisterWithHandler();
    void EnableWhereImplemented();
    void OnMenuFileOpen();
    void OnStartToggle();
    void OnProgramLineSelected(int line);
    // "Homing recommended": Home now, No homing or Cancel.
    ProgramSession::HomingAnswer AskHoming();
    // The "Resume Program" dialog; its safe Z level and rapid choice are kept.
    RunFromChoice::Answer AskRunFrom(int flags);
    // Shows the "Machine running" box when the machine is busy; true then.
    bool IsMachineRunning();
    // Overrides, jog lists and jog buttons on the active back-end.
    void BindOverrides();
    void BindJogSettings();
    // Enter in the free step field: the keyboard goes to the step list.
    void HandKeyboardToStepList();
    bool m_stepListTakingFocus = false;
    // The Program page's jog speed field's own font, which it shrinks from.
    wxFont m_jogSpeedFont;
    // The jog speed and step lists from the axis parameters in force.
    void FillJogLists();
    void BindJogButtons();

    // JogListView
    void SelectSpeedRow(int row) override;
    void SelectStepRow(int row) override;
    void SetCustomStepChecked(bool checked) override;
    void ClearCustomStepText() override;
    void ShowJogSpeed(double speed, bool rapid) override;
    // JogHost
    bool CheckReady() override;
    bool CheckHoming() override;
    void ResetHandSet() override;
    void RestartTimer() override {}
    void MarkMoved() override;
    bool RoundPosition() const override;
    BackEnd* ActiveBackEnd() override;
    // MenuHost: what the file, configuration and help menus use.
    wxWindow& Window() override { return *this; }
    void LoadProgram(const std::string& path, const std::string& source) override;
    std::string CurrentProgram() override;
    void RebuildPreview() override;
    void ReselectTool() override;
    void MachineConfigChanged(bool modulesChanged) override;
    void RunStartupMacroAgain() override;
    void OffsetsChanged() override;
    void StoreJogSettings() override;
    // Labels, groups and controls for the machine kind and the display options.
    void ApplyMachineKind();
    // The offset choices' rows name the offsets by their comments.
    void UpdateOffsetNames();
    void UserMacrosChanged() override;
    MachineState& State() override;
    void GuiSettingsChanged() override;
    bool CloseProgram() override;
    bool HasRight(int right) override { return m_rights && m_rights(right); }
    Clock& TimeSource() override;
    WorkOffsetTarget& Offsets() override;

    WxGuiWidgets m_widgets;
    std::unique_ptr<MainMenuBar> m_menus;
    std::unique_ptr<GUI_Handler> m_handler;
    std::unique_ptr<PrgExecState> m_execState;
    wxNotebook* m_notebook = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    TextDisplay* m_programList = nullptr;
    MessageList* m_messages = nullptr;
    std::vector<MessageMirror*> m_messageMirrors;

    // The machine and the program on it (after AttachSimulation).
    Clock* m_clock = nullptr;
    std::unique_ptr<UiMessageQueue> m_queue;
    FrameMachine m_machine;
    GCodeGrafic* m_toolPath = nullptr;
    ViewBar* m_viewBar = nullptr; // the fit and standard views under the tool-path view
    std::unique_ptr<FrameProgramView> m_view;
    std::unique_ptr<ProgramSession> m_session;
    MdiDialog* m_mdi = nullptr;
    wxTimer m_timer1;
    // Ticks inside a modal window that a tick opened (the toolkit's timer
    // does not fire again while its own handler waits).
    wxTimer m_nestedTimer;
    wxWeakRef<wxWindow> m_focusBeforeModal; // the focused control when a modal window opened

    FrameActivity m_activity = FrameActivity::Idle;
    std::unique_ptr<FrameOverrides> m_overrides;
    std::unique_ptr<JogSettings> m_jogSettings;
    std::unique_ptr<JogControl> m_jog;

    // The menus' handlers and the pause of operator inputs around their dialogs.
    OperatorInputGate m_inputGate;
    std::unique_ptr<ConfigMenuHandlers> m_configMenu;
    std::unique_ptr<SettingsArchiveMenu> m_archiveMenu;
    std::unique_ptr<FileMenuHandlers> m_fileMenu;
    std::unique_ptr<FileWatch> m_fileWatch;
    std::unique_ptr<MachineStateOffsets> m_offsetTarget;
    std::unique_ptr<CameraModule> m_cameras; // only with the camera module switched on
    std::unique_ptr<CameraPwmMenu> m_cameraPwmMenu;
    std::unique_ptr<HelpMenuHandlers> m_helpMenu;
    std::unique_ptr<MessageListMenu> m_messageMenu;
    std::function<bool(int)> m_rights;
    std::function<void(const std::string&)> m_loadListener;
    // File > Open: where the program's path comes from.
    ProgramFileChooser::Choose m_chooseProgramFile = &ProgramFileChooser::ShowDialog;
    // Closing (CloseHost): the close box and Quit start it, the main timer
    // drives its wait, FinishClose saves and lets the window go.
    void OnCloseWindow(wxCloseEvent& event);
    bool PowerOffOnly() const override;
    std::unique_ptr<FramePowerButton> m_powerButton;
    void EndHandwheelMode() override;
    void StartShutdownMacro() override;
    bool IsBackEndBusy() const override;
    bool AskStopAndClose() override;
    void StopBackEnd() override;
    void FinishClose() override;
    void SaveOnClose();
    std::unique_ptr<CloseSequence> m_closing;

    // Direct moves (DirectMoveView): the park and zero toggles, the Z mode choice.
    void BindDirectMoves();
    bool CheckReady(bool allowMaintenance) override;
    MachineState& ActiveState() override;
    int ZMode() const override;
    double MoveSpeed() const override;
    void SetToggle(MoveToggle toggle, bool pressed) override;
    bool IsTogglePressed(MoveToggle toggle) const override;
    void Print(const std::string& text) override;
    void ResetHandSetKeepingOverride() override;
    std::unique_ptr<DirectMoves> m_directMoves;

    // The "Open Camera..." toggle and its camera display (after the direct moves).
    void BindCameraDisplay();
    std::unique_ptr<FrameCameraDisplay> m_cameraDisplay;

    // The hole-job display mode (BindSpecialGuiMode).
    void EnterHoleJobMode() override;
    std::unique_ptr<SpecialGuiMode> m_specialMode;
    std::unique_ptr<FrameEstop> m_estop;
    bool m_startupMacroHeld = false; // kept for the monitor of every machine attached
    // Hot keys: the table owned here, its prompt, jog settings and actions.
    void CreateHotkeys();
    std::unique_ptr<FrameHotkeys> m_hotkeys;
    std::unique_ptr<FrameFunctionButtons> m_functionButtons;
    std::unique_ptr<FramePostStart> m_postStart;
    std::unique_ptr<SessionToolChanger> m_toolChanger; // the tool list's "Move ATC to tool"
    void FollowRunInTrafficLight(bool wasRunning, bool running);
    // Machine-function toggles, tool change, homing and user macros, and the
    // inputs the hardware hot keys poll (after AttachSimulation).
    void CreateMachineFunctions();
    // Around the operator's modal windows: the keys reach the key filter again once one closes.
    void RememberKeyboardFocus();
    void RestoreKeyboardFocus();
    // Whatever control was clicked or disabled: the active window keeps a focused control.
    void KeepKeyboardInWindow();
    bool HoldsUsableFocus(wxWindow* focus) const;
    std::unique_ptr<FrameMachineFunctions> m_machineFunctions;
    std::unique_ptr<ActiveBackEndInputs> m_hotkeyInputs;

    // Rights and enabling: the silent right check (everything without user
    // management), and what the enabling was last computed for.
    std::function<bool(int)> m_operatorRights;
    // Asked where each action runs (jogs, moves, programs, MDI, macros, outputs).
    ActionRights m_actionRights;
    const ActionRights& Rights() const override { return m_actionRights; }
    struct EnabledFor {
        int status = -2;
        FrameActivity activity = FrameActivity::Idle;
        bool running = false;
        bool operator==(const EnabledFor&) const = default;
    } m_enabledFor;

    // Creating and editing programs, the macros and the trajectory settings.
    std::unique_ptr<FrameEditCommands> m_editCommands;
    void BindEditCommands();

    // Modbus configuration (BindModbus).
    Modbus* m_modbus = nullptr;
    ParaFile* m_modbusTable = nullptr;
    // Coordinate read-outs: layout for the machine, zero buttons, typed coordinates, offset colours.
    void ApplyCoordLayout();
    void UpdateOffsetState();
    void ZeroAxis(int axis);
    void EnterCoordinate(int channel);
    void OnPageChanged();
    void BindCoordButtons();
    // Page rights and the soft-limit check boxes, bound with the machine.
    void BindPagesAndSoftLimits();
    bool CheckRightWithMessage(int right);
    // Switches back from a page shown without its right.
    void HoldPageRights();
    int m_lastAllowedPage = 0;
    std::unique_ptr<FrameCoordPanels> m_coordPanels;
    std::unique_ptr<SpindleCoolantDisplay> m_spindleDisplay;
    int m_shownTool = 0;
    // The coolant output the spindle display asks for, until a tick that may act sets it.
    std::optional<bool> m_coolantOutput;
    bool m_redrawOffsets = true; // the read-outs were laid out anew

    // USB hand-wheel or remote control and the hand-wheel activity.
    void CreateRemoteControl();
    std::unique_ptr<HandwheelModeSwitch> m_handwheelMode;
    std::unique_ptr<HidSystem> m_hid;
    std::unique_ptr<FrameRemoteControl> m_remote;
    std::unique_ptr<FrameHandWheelFactory> m_handWheels;

    // Diagnostics page (I/O lists, part counter, alarm lamps) and the torch-height toggles.
    void FillIoLists();
    std::unique_ptr<FrameDiagnostics> m_diagnostics;
    std::unique_ptr<ThcControlsDisplay> m_thcDisplay;
    const IoMapping* m_ioMapping = nullptr;
    static constexpr int SpindleLoadInput = 80;
    bool m_wasRunning = false;

    // Hardware connection (BindHardware): the session, the E-stop handling and
    // the offsets follow a new machine; the search and the link warning.
    bool RebindMachine();
    void LimitSpindleToTool();
    void ForgetHoming();
    void ReapplyMachineIo(bool modulesChanged);
    void MakeEstop();
    // False once the window closes.
    bool FollowHardware();
    ConnectionPrompts* m_connectionPrompts = nullptr;
    ConnectionFactory m_makeConnection;
    std::unique_ptr<HardwareSearch> m_hardwareSearch;
    std::unique_ptr<ConnectionWarning> m_linkWarning;
    void GiveUpModules();
    bool m_giveUpModules = false;
    bool m_giveUpStopped = false; // the busy machine was told to stop

    // Work offsets, maintenance mode and the macro list: made with the machine.
    void CreateOperatingControls();
    void RestoreSavedModes();
    void SetDefaultLetterVariables();
    // The settings the machine was last homed or configured with: a later
    // configuration change forgets the homing only when it moves the zero.
    std::shared_ptr<const SettingsSnapshot> m_homedWith;
    // The activity the enabling follows: an MDI command counts as one.
    FrameActivity EnablingActivity() const;
    std::unique_ptr<FrameWorkOffsets> m_workOffsets;
    std::unique_ptr<MaintenanceSwitch> m_maintenance;

    // The statistics timer (once a second), the main timer's re-entry guard
    // and its wake-up of the idle processing.
public:
    // Operating hours, travel and lubrication; starts the statistics timer
    // and enables the user time's "Reset". Once, after AttachSimulation
    // (seconds are counted on its clock).
    void BindMachineTimer(std::unique_ptr<MachineTimer> timer);
    void OnTimer2();
    // The application's idle processing ran (called on every idle event).
    void ResetIdleTickCount() { m_timer1Guard.ResetIdleTicks(); }
    // The main timer's period, and how often it was (re)started: a restart
    // gives the next tick a full period.
    // The main timer's period while anything moves; a quiet window ticks
    // less often (MainTickPace) until something happens.
    static constexpr int MainTimerMs = MainTickPace::FastMs;
    const wxTimer& MainTimer() const { return m_timer1; }
    const MainTickPace& MainPace() const { return m_pace; }
    int MainTimerStarts() const { return m_timer1Starts; }
    // The tool-path view's paced frame, drawn from the idle processing so
    // that the main timer's tick never waits for the graphics; true when a
    // frame was drawn.
    bool DrawToolPath();
    // A frame of the tool-path view is drawn in parts: the next idle call should come soon.
    bool ToolPathBuilding() const;
    const TimerTickGuard& MainTimerGuard() const { return m_timer1Guard; }
    // Wakes the idle processing; a test replaces it to count the wake-ups.
    void SetIdleWake(std::function<void()> wake) { m_idleWake = std::move(wake); }

private:
    void OnResetUserTime();
    void StartTimer1();
    // What a tick shows that can change while nothing else reports it.
    struct TickSeen {
        AxisVector position;
        int state = 0, status = 0, cursor = 0;
        uint32_t modeBits = 0;
        bool operator==(const TickSeen&) const = default;
    };
    // Something may change that only the tick sees, or work is under way.
    bool TickFollowsLiveWork() const;
    void PaceMainTimer(const TickSeen& seen);
    // An operator's input or a worker's message: the timer is fast again.
    void WakeMainTimer();
    void OnMessageWhileQuiet();
    MainTickPace m_pace;
    TickSeen m_tickSeen;
    std::unique_ptr<wxEventFilter> m_inputWake;
    std::unique_ptr<ModalOpenWatch> m_modalWatch;
    int m_timer1Starts = 0;
    TimerTickGuard m_timer1Guard;
    std::function<void()> m_idleWake;
    wxTimer m_timer2;
    std::unique_ptr<MachineTimer> m_machineTimer;
    std::unique_ptr<OperatingHoursTick> m_hours;

    // Remote support: the notice shown while a supporter sees the program.
public:
    RemoteSupportNotice& SupportNotice() { return *m_supportNotice; }

private:
    std::unique_ptr<RemoteSupportNotice> m_supportNotice;
};

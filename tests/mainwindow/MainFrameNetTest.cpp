// The main window on the module emulator: the hardware connection at start,
// the traffic light and the emergency stop of a real machine, a lost link.

#include "EmulatedModules.h"
#include "FrameSteps.h"
#include "InstalledRawHelper.h"
#include "MachineConfigSteps.h"
#include "StopResumePath.h"

#include "coordinates/Transformation.h"
#include "driver/CorvaneModule.h"
#include "driver/DravelModule.h"
#include "driver/gui/InformeDialog.h"
#include "foundation/FolderSettings.h"
#include "handwheel/HandWheel.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/IoMappingHandsetInputs.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/gui/MdiDialog.h"
#include "io/LogicArray.h"
#include "mainwindow/EstopMonitor.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/MaintenanceSwitch.h"
#include "mainwindow/ModulePrompts.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameEstop.h"
#include "mainwindow/gui/FrameHandWheelFactory.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/TextDisplay.h"
#include "motion/BackEnd.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "parameters/gui/ParaFileDialog.h"
#include "platform/RawSocketHelper.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"
#include "realmachine/SafetyPlc.h"
#include "realmachine/StreamingMachine.h"
#include "realmachine/ThcScale.h"
#include "realmachine/gui/MaintenanceDialog.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "tools/gui/ToolChangeDialog.h"
#include "tools/gui/ToolListCtrl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stopwatch.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int EstopPin = 15, RedPin = 14, YellowPin = 16, GreenPin = 17, FloodPin = 21, HomedPin = 22;

class MainFrameNet : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ErrorTable::Register();
        // No macro of the machine's own parameter folder (a start-up macro,
        // say) runs with the cases: they start with an empty macro folder.
        ASSERT_TRUE(m_noMacros.Create("mainframenet_macros"));
        m_ownMacros = std::make_unique<StopResumePath::MacroFolderIn>(m_noMacros.Path());
        StreamingMachine::Configure(Context(), -1000, 1000, false, false);
        // Hardware chosen, not in demo mode: the search runs at once.
        Context().Settings().EditGeneralSettings([this](GeneralSettings& g) { g.DemoMode = DemoModeAtStart(); });
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "mainframe", WithRelay()));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start(EmulatorOptions()));
        // Pins are numbered once the modules are open; the search finds them open.
        ASSERT_EQ(m_map.CheckModulesOpen(), 2);
        auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
        ASSERT_NE(controller, nullptr);
        m_estopBit = controller->InputBitOfPin(EstopPin);
        ASSERT_TRUE(m_map.AssignInputPin(1, EstopPin, false, ""));
        ASSERT_TRUE(m_map.AssignOutputPin(EstopMonitor::OutputRed, RedPin, ""));
        ASSERT_TRUE(m_map.AssignOutputPin(EstopMonitor::OutputYellow, YellowPin, ""));
        ASSERT_TRUE(m_map.AssignOutputPin(EstopMonitor::OutputGreen, GreenPin, ""));
        ASSERT_TRUE(m_map.AssignOutputPin(RealMachine::FloodOutput, FloodPin, ""));
        ASSERT_TRUE(m_map.AssignOutputPin(RealMachine::HomedOutput, HomedPin, ""));
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(Clock::System());
        ModulePrompts::Questions questions;
        // The set-up dialog's OK with the hardware chosen and demo mode not
        // ticked; on the search's worker.
        questions.hardwareDialog = [this] {
            if (m_setupChoosesHardware)
                Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 2; });
        };
        m_prompts = std::make_unique<ModulePrompts>(m_map, Context().Settings(), std::move(questions));
        m_frame->BindHardware(*m_prompts, [this] {
            m_map.Publish();
            return std::make_unique<RealMachineConnection>(m_map, m_logic, *m_modules.driver, Clock::System(),
                                                           ModuleIo::Sources::FromSettingsStore(),
                                                           &Context().ModbusModel());
        });
    }

    virtual int DemoModeAtStart() const { return 2; }
    // With the relay, the frames pass the fault relay (m_modules.relay).
    virtual bool WithRelay() const { return false; }
    // Options of the emulator beyond the defaults.
    virtual std::vector<std::string> EmulatorOptions() const { return {}; }

    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        m_modules.Destroy(&m_map);
        m_ownMacros.reset();
        GuiTest::TearDown();
    }

    // Main-timer ticks with the event loop running until done or 30 s.
    bool TickUntil(const std::function<bool()>& done)
    {
        wxStopWatch watch;
        while (!done()) {
            if (watch.Time() > 30000)
                return false;
            wxTheApp->Yield(true);
            m_frame->OnTimer1();
            wxMilliSleep(5);
        }
        return true;
    }

    // An output as the machine commanded it to the module.
    bool Output(int signal) { return Machine().Signals().GetOutputState(signal); }
    FrameMachine& Machine() { return m_frame->AttachedMachine(); }

    bool ConnectAtStart()
    {
        return m_frame->ConnectHardware(true) &&
               TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); });
    }

    // The stop released and the start-up macro that follows it ended: a
    // program or a command given while it runs meets "Machine running".
    bool ReadyAfterTheStartUpMacro()
    {
        return TickUntil([&] {
            const EstopMonitor& estop = m_frame->Estop().Monitor();
            return Output(EstopMonitor::OutputYellow) && estop.MachineStatus() == EstopMonitor::StatusReady &&
                   estop.DeferredEstop() == 0 && !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive();
        });
    }

    void Emulator(const std::string& command) { ASSERT_NO_FATAL_FAILURE(m_modules.Command(command)); }

    // Every position the controller module reached so far, tick by tick,
    // from the emulator's trace (machine coordinates: nothing is homed). A
    // window that samples the position may miss a short move on a loaded host.
    std::vector<AxisVector> ReachedPositions()
    {
        std::vector<AxisVector> out;
        if (m_modules.Stat("executed") < 0) // the emulator writes its trace out when it answers
            return out;
        std::ifstream trace(m_modules.tracePath);
        const std::string module = "\"module\":\"" + m_modules.controllerMac.ToString() + "\"";
        for (std::string line; std::getline(trace, line);) {
            const size_t counts = line.find("\"counts\":[");
            if (line.find("\"event\":\"target\"") == std::string::npos || line.find(module) == std::string::npos ||
                counts == std::string::npos)
                continue;
            long c[3] = {};
            if (std::sscanf(line.c_str() + counts + 10, "%ld,%ld,%ld", &c[0], &c[1], &c[2]) != 3)
                continue;
            AxisVector at;
            for (int i = 0; i < 3; ++i)
                at[i] = static_cast<double>(c[i]) / StreamingMachine::CountsPerMm;
            out.push_back(at);
        }
        return out;
    }

    // Connected, counted as homed and at rest where the MDI line took it;
    // reached: how many positions the controller reached by then.
    void ConnectHomedAt(const char* line, size_t& reached)
    {
        ASSERT_TRUE(ConnectAtStart());
        ASSERT_TRUE(ReadyAfterTheStartUpMacro());
        Machine().State().SetModeBit(9, true);
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, line));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
        reached = ReachedPositions().size();
    }

    // Every record the controller received so far, in the order sent: its
    // type and data (the emulator's trace).
    std::vector<std::pair<int, std::vector<uint8_t>>> ReceivedRecords()
    {
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        if (m_modules.Stat("executed") < 0)
            return out;
        std::ifstream trace(m_modules.tracePath);
        const std::string module = "\"module\":\"" + m_modules.controllerMac.ToString() + "\"";
        for (std::string line; std::getline(trace, line);) {
            const size_t type = line.find("\"type\":"), data = line.find("\"data\":\"");
            if (line.find("\"sn\":") == std::string::npos || line.find(module) == std::string::npos ||
                type == std::string::npos || data == std::string::npos)
                continue;
            std::vector<uint8_t> bytes;
            for (size_t k = data + 8; k + 1 < line.size() && line[k] != '"'; k += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(k, 2), nullptr, 16)));
            out.emplace_back(std::stoi(line.substr(type + 7)), std::move(bytes));
        }
        return out;
    }

    // The "Connection Problem" warning while it is shown, else null.
    static InformeDialog* ShownWarning()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<InformeDialog*>(w); d && d->IsShown())
                return d;
        return nullptr;
    }
    static void PressCancel(InformeDialog& warning)
    {
        auto* cancel = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON1", &warning));
        ASSERT_NE(cancel, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
    }

    // The operator's double-click on a status picture, on its page.
    void DoubleClickPicture(const char* name)
    {
        auto* picture = wxWindow::FindWindowByName(name, m_frame);
        ASSERT_NE(picture, nullptr) << name;
        for (size_t page = 0; page < m_frame->Notebook()->GetPageCount(); ++page)
            if (m_frame->Notebook()->GetPage(page)->IsDescendant(picture))
                m_frame->Notebook()->SetSelection(page);
        m_frame->Raise();
        FlushGui(m_frame);
        ASSERT_TRUE(picture->IsShownOnScreen()) << name;
        const wxRect area = picture->GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
        mouse.MouseDblClick();
        FlushGui(m_frame);
    }

    // Messages that contain text.
    int MessagesWith(const std::string& text)
    {
        auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        int n = 0;
        for (int row = 0; messages && row < messages->GetItemCount(); ++row)
            n += messages->GetItemText(row).utf8_string().find(text) != std::string::npos;
        return n;
    }

    // The operator presses the start toggle: Start, or Stop while a program runs.
    void PressStart()
    {
        auto* start = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame));
        ASSERT_TRUE(start && start->IsEnabled());
        start->SetValue(!start->GetValue());
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, start->GetId());
        click.SetEventObject(start);
        click.SetInt(start->GetValue());
        start->ProcessWindowEvent(click);
    }

    int MessagesSaying(const std::string& text)
    {
        auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        int n = 0;
        for (int row = 0; messages && row < messages->GetItemCount(); ++row)
            n += messages->GetItemText(row).utf8_string() == text;
        return n;
    }

    TempFolder m_noMacros;
    std::unique_ptr<StopResumePath::MacroFolderIn> m_ownMacros;
    IoMapping m_map;
    EmulatedModules m_modules;
    LogicArray m_logic;
    std::unique_ptr<ModulePrompts> m_prompts;
    int m_estopBit = -1;
    Dodizor2Frame* m_frame = nullptr;
    std::atomic<bool> m_setupChoosesHardware{false};
};

TEST_F(MainFrameNet, StartUpConnectsTheModuleAndTheLightTurnsYellow)
{
    ASSERT_FALSE(Machine().IsReal());
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_NE(Machine().Real(), nullptr);
    EXPECT_TRUE(Machine().Real()->IsConnected());
    EXPECT_EQ(m_frame->MachineStatus(), 0);
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputYellow); }));
    EXPECT_FALSE(Output(EstopMonitor::OutputRed));
    EXPECT_FALSE(Output(EstopMonitor::OutputGreen));
}

// A controller connected with no input mapped as its E-stop: the message
// list says so at the connect and the status line until one is mapped.
TEST_F(MainFrameNet, AConnectWithoutAnEstopInputSaysSoUntilOneIsMapped)
{
    m_map.RemoveInput(1);
    ASSERT_TRUE(ConnectAtStart());
    const std::string warning = "No input is mapped as E-stop";
    auto status = [&] { return m_frame->GetStatusBar()->GetStatusText(4).utf8_string(); };
    EXPECT_TRUE(TickUntil([&] { return status().rfind("No E-stop input mapped", 0) == 0; })) << status();
    EXPECT_EQ(MessagesWith(warning), 1);

    // Every connect says it again: the search of the Hardware menu, and the
    // reconnect of a lost link.
    ASSERT_TRUE(m_frame->ConnectHardware(false));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    EXPECT_EQ(MessagesWith(warning), 2);
    Emulator("silent 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 2; }));
    Emulator("silent 0");
    ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP9"));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && ShownWarning() == nullptr; }));
    EXPECT_EQ(MessagesWith(warning), 3);
    EXPECT_TRUE(TickUntil([&] { return status().rfind("No E-stop input mapped", 0) == 0; })) << status();

    ASSERT_TRUE(m_map.AssignInputPin(1, EstopPin, false, ""));
    m_map.Publish();
    EXPECT_TRUE(TickUntil([&] { return status().find("E-stop") == std::string::npos; })) << status();
    EXPECT_EQ(MessagesWith(warning), 3);
}

TEST_F(MainFrameNet, AnEmergencyStopAtTheModuleTurnsTheLightRedAndSwitchesOutputsOff)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputYellow); }));
    Machine().Back().QueueSetOutput(RealMachine::FloodOutput, true);
    ASSERT_TRUE(TickUntil([&] { return Output(RealMachine::FloodOutput); }));
    Emulator("estop " + std::to_string(m_estopBit));
    Emulator("press 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1; }));
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputRed); }));
    EXPECT_FALSE(Output(EstopMonitor::OutputYellow));
    ASSERT_TRUE(TickUntil([&] { return !Output(RealMachine::FloodOutput); })) << "outputs stay on after the stop";
    // Released, the machine is ready again and the light yellow.
    Emulator("press 0");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    EXPECT_FALSE(Output(EstopMonitor::OutputRed));
}

TEST_F(MainFrameNet, ALostLinkShowsConnectionProblemAndCancelGivesTheModuleUp)
{
    ASSERT_TRUE(ConnectAtStart());
    Emulator("silent 1");
    InformeDialog* warning = nullptr;
    ASSERT_TRUE(TickUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<InformeDialog*>(w); d && d->IsShown())
                warning = d;
        return warning != nullptr;
    }));
    auto* cancel = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON1", warning));
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->ProcessWindowEvent(click);
    ASSERT_TRUE(TickUntil([&] { return !Machine().IsReal(); }));
    ASSERT_NE(Machine().Sim(), nullptr);
    EXPECT_EQ(m_frame->MachineStatus(), 0);
}

// The operator cancels the warning while the machine is busy, held at an
// M0 breakpoint of an MDI line: the simulation cannot take over a busy
// machine, and the warning stays away while it waits. Once the machine has
// come to rest the simulation takes over and says so; a double-click on a
// status picture then connects the modules again.
TEST_F(MainFrameNet, CancelOnTheWarningOfABusyMachineWaitsForItThenTheSimulationTakesOver)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);
    int warningsWhileHeld = -1;
    Dialogs().Answer("M0/M1 Breakpoint", wxID_OK, [&](wxDialog&) {
        ASSERT_TRUE(m_frame->Session()->IsMdiActive());
        Emulator("silent 1");
        InformeDialog* warning = nullptr;
        ASSERT_TRUE(TickUntil([&] { return (warning = ShownWarning()) != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(PressCancel(*warning));
        warningsWhileHeld = 0;
        for (int tick = 0; tick < 3; ++tick) {
            m_frame->OnTimer1();
            FlushGui(m_frame);
            warningsWhileHeld += ShownWarning() != nullptr;
        }
        EXPECT_TRUE(Machine().IsReal()) << "the busy machine was let go";
    });
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "M0"));
    ASSERT_TRUE(TickUntil([&] { return Dialogs().Pending() == 0; }));
    EXPECT_EQ(warningsWhileHeld, 0) << "the warning came back while the machine was busy";

    int warnings = 0;
    ASSERT_TRUE(TickUntil([&] {
        warnings += ShownWarning() != nullptr;
        return !Machine().IsReal();
    }));
    EXPECT_EQ(warnings, 0) << "the warning came back while the machine came to rest";
    EXPECT_FALSE(m_frame->Session()->IsMdiActive());
    EXPECT_EQ(MessagesSaying("Connection to the machine given up: the simulation runs instead."), 1);

    Emulator("silent 0");
    ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP2"));
    EXPECT_EQ(MessagesSaying("Trying to reconnect hardware..."), 1);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    EXPECT_TRUE(Machine().Real()->IsConnected());
}

// A double-click on any status picture of a machine whose link was lost
// searches the modules again and connects them anew; on a machine that
// answers it does nothing.
TEST_F(MainFrameNet, ADoubleClickOnAStatusPictureReconnectsALostLinkOnly)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
    const RealMachine* answering = Machine().Real();
    for (const char* picture : {"ID_STATICBITMAP2", "ID_STATICBITMAP9", "ID_STATICBITMAP3", "ID_STATICBITMAP8"}) {
        ASSERT_NO_FATAL_FAILURE(DoubleClickPicture(picture));
        m_frame->OnTimer1();
        EXPECT_FALSE(m_frame->IsSearchingHardware()) << picture;
        EXPECT_EQ(Machine().Real(), answering) << picture;
    }
    EXPECT_EQ(MessagesSaying("Trying to reconnect hardware..."), 0);

    for (const char* picture : {"ID_STATICBITMAP9", "ID_STATICBITMAP8"}) {
        SCOPED_TRACE(picture);
        Emulator("silent 1");
        ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 2; }));
        Emulator("silent 0");
        ASSERT_NO_FATAL_FAILURE(DoubleClickPicture(picture));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
        EXPECT_TRUE(Machine().Real()->IsConnected());
        EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && ShownWarning() == nullptr; }));
    }
    EXPECT_EQ(MessagesSaying("Trying to reconnect hardware..."), 2);
}

// The adapter is unplugged and plugged in again (it comes back under a new
// interface index): the socket the link had is dead, so the machine stops
// answering; the double-click's search opens the adapter's socket anew and
// the machine connects through it.
TEST_F(MainFrameNet, AReconnectOpensTheSocketOfAnAdapterThatWentAwayAndCameBackAgain)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
    std::string error;
    ASSERT_TRUE(m_modules.net.ReplugHostIf(&error)) << error;
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 2; }));
    ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP2"));
    EXPECT_EQ(MessagesSaying("Trying to reconnect hardware..."), 1);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }))
        << "the search did not reach the module through the adapter that came back";
    EXPECT_TRUE(Machine().Real()->IsConnected());
    EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
}

// The link's threads run as an ordinary user in the group that may start the
// raw-network helper, installed as the package installs it; the rest of this
// process stays root for the namespaces and the emulator. The threads cannot
// open a raw socket themselves: whatever socket the link has, the helper
// opened it.
class MainFrameNetAsOperator : public MainFrameNet {
protected:
    static constexpr uid_t Operator = 65534;
    static constexpr gid_t OperatorGroup = 64992;

    void SetUp() override
    {
        ASSERT_TRUE(m_helperFolder.Create("dz-netraw-frame-"));
        ASSERT_EQ(chmod(m_helperFolder.Path().c_str(), 0755), 0);
        const std::string helper = m_helperFolder.Path() + "/dodizor2-netraw";
        const std::string skip = InstalledRawHelper::Install(DZ_NETRAW_HELPER, helper, OperatorGroup);
        if (skip.empty()) {
            RawSocketHelper::SetPath(helper);
            m_modules.onDriverThread = [this] {
                // This thread alone: the raw calls, not the C library's, which change every thread.
                const gid_t groups[] = {OperatorGroup};
                m_dropped = syscall(SYS_setgroups, 1, groups) == 0 &&
                            syscall(SYS_setresgid, Operator, Operator, Operator) == 0 &&
                            syscall(SYS_setresuid, Operator, Operator, Operator) == 0;
                const int fd = socket(AF_PACKET, SOCK_RAW, 0);
                m_ownSocketError = fd < 0 ? errno : 0;
                if (fd >= 0)
                    close(fd);
            };
        }
        MainFrameNet::SetUp();
        if (!skip.empty())
            GTEST_SKIP() << skip;
    }

    void TearDown() override
    {
        MainFrameNet::TearDown();
        RawSocketHelper::SetPath("");
    }

    TempFolder m_helperFolder;
    bool m_dropped = false;
    int m_ownSocketError = 0;
};

TEST_F(MainFrameNetAsOperator, TheLinkConnectsThroughTheHelperAndAgainAfterTheAdapterCameBack)
{
    ASSERT_TRUE(m_dropped) << "the link's thread kept root";
    ASSERT_EQ(m_ownSocketError, EPERM) << "the link's thread may open raw sockets itself";
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    std::string error;
    ASSERT_TRUE(m_modules.net.ReplugHostIf(&error)) << error;
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 2; }));
    ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP9"));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }))
        << "no socket from the helper for the adapter that came back";
    EXPECT_TRUE(Machine().Real()->IsConnected());
    EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
}

TEST_F(MainFrameNet, HardwareMenuSearchesAgainAndConnects)
{
    ASSERT_TRUE(ConnectAtStart());
    // The set-up dialog of the menu leaves the choice as it is: hardware.
    ASSERT_TRUE(m_frame->ConnectHardware(false));
    EXPECT_FALSE(Machine().IsReal()) << "the modules are let go for the search";
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    EXPECT_TRUE(Machine().Real()->IsConnected());
}

// Started in demo mode, where nothing asks for homing.
class MainFrameNetDemoStart : public MainFrameNet {
protected:
    int DemoModeAtStart() const override { return 1; }
};

// The machine connected through Hardware... after a start in demo mode is
// not homed: the first MDI line asks for homing, and Cancel keeps it still.
TEST_F(MainFrameNetDemoStart, TheMachineConnectedAfterADemoStartAsksForHoming)
{
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware(); }));
    ASSERT_FALSE(Machine().IsReal()) << "demo mode";
    m_setupChoosesHardware = true;
    wxCommandEvent hardware(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hardware));
    m_frame->ProcessWindowEvent(hardware);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    ASSERT_FALSE(Machine().State().GetModeBit(9));

    bool asked = false;
    Dialogs().Answer("Homing recommended", wxID_CANCEL, [&](wxDialog&) { asked = true; });
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X1"));
    EXPECT_TRUE(asked) << "no homing question on the machine";
    EXPECT_FALSE(m_frame->IsMachineBusy());
    EXPECT_FALSE(m_frame->Session()->IsMdiActive());
}

// A saved machine configuration reaches the modules: the machine connects
// again with the new mapping, so the E-stop moved to another pin acts there.
TEST_F(MainFrameNet, ASavedConfigurationConnectsTheModulesAgainWithTheNewMapping)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_net_config_"));
    std::vector<std::pair<ParaFile*, std::string>> tables;
    for (ParaFile* file : {&ParameterTableFile, &MappingTableFile, &VariableTableFile})
        tables.emplace_back(file, file->GetName());
    struct Restore {
        std::vector<std::pair<ParaFile*, std::string>>& tables;
        ~Restore()
        {
            for (auto& [file, before] : tables)
                if (!before.empty())
                    file->Open(before);
        }
    } restore{tables};
    for (auto& [file, before] : tables) {
        const std::string path = folder.Path() + "/" + std::to_string(reinterpret_cast<uintptr_t>(file));
        std::ofstream(path) << "";
        ASSERT_TRUE(file->Open(path));
    }
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputYellow); }));
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    int pin = 1, bit = -1;
    for (; pin < 64 && bit < 0; ++pin)
        if (pin != EstopPin && controller->InputBitOfPin(pin) >= 0 && controller->InputBitOfPin(pin) != m_estopBit)
            bit = controller->InputBitOfPin(pin);
    ASSERT_GE(bit, 0) << "another input pin";
    m_map.RemoveInput(1);
    ASSERT_TRUE(m_map.AssignInputPin(1, pin - 1, false, ""));

    SaveMachineConfiguration(*m_frame);
    ASSERT_TRUE(TickUntil(
        [&] { return !m_frame->IsSearchingHardware() && Machine().IsReal() && Output(EstopMonitor::OutputYellow); }));

    Emulator("estop " + std::to_string(bit));
    Emulator("press 1");
    EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1; })) << "the E-stop on its new pin acts";
    Emulator("press 0");
}

TEST_F(MainFrameNet, AnEmergencyStopShowsTheStopPictureUntilReleased)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputYellow); }));
    auto* picture = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP2", m_frame));
    ASSERT_NE(picture, nullptr);
    const wxColour stopRed(210, 0, 0), ringYellow(255, 210, 0);
    auto share = [&](const wxColour& colour) {
        FlushGui(m_frame);
        const wxImage image = CaptureWindow(picture);
        return ShareNear(image, wxRect(image.GetSize()), colour);
    };
    EXPECT_LT(share(stopRed), 0.05) << "no stop sign while ready";

    Emulator("estop " + std::to_string(m_estopBit));
    Emulator("press 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1 && Output(EstopMonitor::OutputRed); }));
    EXPECT_GT(share(stopRed), 0.2) << "the red stop disc";
    EXPECT_GT(share(ringYellow), 0.1) << "in its yellow ring";
    SaveScreenshot(m_frame);

    Emulator("press 0");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    EXPECT_LT(share(stopRed), 0.05) << "released, the stop sign goes";
}

// In an emergency stop a machine that is not homed is not offered a homing
// run: the line is refused with the reason and nothing moves.
TEST_F(MainFrameNet, AnEmergencyStopRefusesALineWithoutTheHomingQuestion)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return Output(EstopMonitor::OutputYellow); }));
    Machine().State().SetModeBit(9, false);
    Emulator("estop " + std::to_string(m_estopBit));
    Emulator("press 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1 && Output(EstopMonitor::OutputRed); }));

    // The reason in the machine's own words, not a status number.
    const std::string reason = "emergency stop switch triggered";
    const int before = MessagesSaying(reason);
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X1"));
    ASSERT_TRUE(TickUntil([&] { return MessagesSaying(reason) > before; }));
    EXPECT_EQ(MessagesWith("(status 1)"), 0);
    EXPECT_FALSE(m_frame->IsMachineBusy());
    Emulator("press 0");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
}

// An emergency stop greys what would move the machine or switch its outputs,
// and the release gives it back: the start toggle of a loaded program,
// "Change Tool", the spindle toggles and "Home all".
TEST_F(MainFrameNet, AnEmergencyStopGreysStartToolChangeSpindleAndHoming)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    TempFolder folder;
    ASSERT_TRUE(folder.Create("estop_controls"));
    const std::string program = folder.Path() + "/line.nc";
    std::ofstream(program) << "%\nG0 X1\nM2\n";
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    const char* const controls[] = {"ID_TOGGLEBUTTON1", "ID_BUTTON1", "ID_TOGGLEBUTTON2", "ID_BUTTON14"};
    auto enabled = [&](const char* name) {
        wxWindow* w = wxWindow::FindWindowByName(name, m_frame);
        return w != nullptr && w->IsEnabled();
    };
    for (const char* name : controls)
        EXPECT_TRUE(enabled(name)) << name << " while ready";

    Emulator("estop " + std::to_string(m_estopBit));
    Emulator("press 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1; }));
    for (const char* name : controls)
        EXPECT_TRUE(TickUntil([&] { return !enabled(name); })) << name << " in the emergency stop";
    Emulator("press 0");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
    for (const char* name : controls)
        EXPECT_TRUE(TickUntil([&] { return enabled(name); })) << name << " after the release";
}

// The module restarts in the middle of a run: the run ends with the link's
// error (message list and status bar), never "Completed at:", and the
// operator reads where the module last stood and to home. Connected again,
// the machine is not homed: the status bar says so, the homed output is
// off, and both Start and an MDI line ask for homing as on a fresh machine.
TEST_F(MainFrameNet, AModuleRestartEndsTheRunAndTheMachineIsNotHomedAfterIt)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);
    Machine().Back().QueueSetOutput(RealMachine::HomedOutput, true);
    ASSERT_TRUE(TickUntil([&] { return Output(RealMachine::HomedOutput); }));
    TempFolder folder;
    ASSERT_TRUE(folder.Create("restart_run"));
    const std::string program = folder.Path() + "/zigzag.nc";
    {
        std::ofstream out(program);
        out << "%\nG90 G64 G1 X0 Y0 F3000\n";
        for (int i = 1; i <= 120; ++i)
            out << "G1 X" << (i % 2 ? 10 : 0) << " Y" << i << "\n";
        out << "M30\n";
    }
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning() && m_modules.Stat("executed") >= 300; }));

    m_modules.emulator.Stop();
    ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }))
        << "the run hangs";
    EXPECT_GE(MessagesSaying("network communication error"), 1);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(5).utf8_string().rfind("network communication error", 0), 0u)
        << m_frame->GetStatusBar()->GetStatusText(5).utf8_string();
    EXPECT_EQ(MessagesWith("Completed at:"), 0);
    EXPECT_EQ(MessagesWith("home the machine"), 1);
    EXPECT_EQ(MessagesWith("Last position the module confirmed (machine coordinates): X "), 1);
    EXPECT_EQ(MessagesWith("the module restarted"), 1);
    EXPECT_FALSE(Machine().State().GetModeBit(9));

    ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP2"));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    EXPECT_FALSE(Output(RealMachine::HomedOutput));
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(4).utf8_string().rfind("Not homed", 0), 0u)
        << m_frame->GetStatusBar()->GetStatusText(4).utf8_string();
    int asked = 0;
    // The program is opened again: its error mark goes.
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    Dialogs().Answer("Homing recommended", wxID_CANCEL, [&](wxDialog&) { ++asked; });
    ASSERT_NO_FATAL_FAILURE(PressStart());
    EXPECT_TRUE(TickUntil([&] { return Dialogs().Pending() == 0; }));
    Dialogs().Answer("Homing recommended", wxID_CANCEL, [&](wxDialog&) { ++asked; });
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X1"));
    EXPECT_TRUE(TickUntil([&] { return Dialogs().Pending() == 0; }));
    EXPECT_EQ(asked, 2) << "Start and the MDI line ask for homing";
    EXPECT_FALSE(m_frame->Session()->IsRunning());
}

// The tool table of a test, in its own folder; emptied again afterwards.
struct ToolFileIn {
    explicit ToolFileIn(const std::string& path) { ok = ToolTableFile.Create(path); }
    ~ToolFileIn()
    {
        ToolTableFile.Close();
        TheToolTable().Clear();
    }
    ToolFileIn(const ToolFileIn&) = delete;
    ToolFileIn& operator=(const ToolFileIn&) = delete;
    bool ok = false;
};

// At the end of a run on the real machine the use time of the tool in the
// spindle goes into the tool table: the next selection goes on from there.
TEST_F(MainFrameNet, TheToolUseTimeIsStoredAtTheEndOfARun)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("tool_use"));
    const ToolFileIn file(folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(file.ok);
    // The tool is taken by number only, without a change procedure.
    const int changeMode = TheGeneralSettings()->ToolChangeMode;
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 2; });
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = 1;
    tool.maxLife = 100;
    TheToolTable().AddTool(tool);
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);

    const std::string program = folder.Path() + "/spindle.nc";
    std::ofstream(program) << "%\nT1 M6\nM3 S1000\nG4 P1\nM5\nM2\n";
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); }));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    Context().Settings().EditGeneralSettings([changeMode](GeneralSettings& g) { g.ToolChangeMode = changeMode; });

    ToolRecord stored;
    ASSERT_TRUE(TheToolTable().GetTool(stored, 1, -1));
    EXPECT_GT(stored.useTime, 0.0) << "a second of spindle time";
    ParaFile onDisk;
    ASSERT_TRUE(onDisk.Open(folder.Path() + "/ToolTable.txt"));
    ToolTable reread;
    reread.Load(onDisk);
    ASSERT_TRUE(reread.GetTool(stored, 1, -1));
    EXPECT_GT(stored.useTime, 0.0) << "in the tool table file";
}

// The shipped macro files on the modules: standing at X0 Y5 Z10, a run from
// line 7 with the retract option goes up to the safe Z level, over to X30 Y0,
// starts the spindle, goes down to Z-1 and runs line 7; Stop then lifts the
// tool to the safe level and switches the spindle output off.
TEST_F(MainFrameNet, RunFromALineApproachesFromAboveAndStopLiftsTheToolAndStopsTheSpindle)
{
    namespace Path = StopResumePath;
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_stopresume"));
    Path::CopyShippedMacros(folder.Path());
    const Path::ParameterTableIn table(folder.Path());
    ASSERT_TRUE(table.IsOpen());
    const Path::MacroFolderIn macros(folder.Path());
    const ToolFileIn tools(folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(tools.ok);
    Path::EndMillAsTool1();
    Path::UseStopSettings(Context().Settings());
    size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G0 X0 Y5 Z10", before));

    const std::string program = folder.Path() + "/runfrom.nc";
    std::ofstream(program) << Path::Program;
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true); // as a click on line 7
    FlushGui(m_frame);
    ASSERT_EQ(m_frame->Session()->GetRunFromLine(), Path::RunFromLine);
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        auto field = [&](const char* name) { return wxWindow::FindWindowByName(name, &d)->GetId(); };
        GuiAct::SetText(d, field("ID_TEXTCTRL1"), "15");
        GuiAct::SetText(d, field("ID_TEXTCTRL2"), "3000");
        auto* retract = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("ID_RADIOBUTTON2", &d));
        ASSERT_TRUE(retract && retract->GetValue()) << "retract is the default";
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_EQ(Dialogs().Pending(), 0u);
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); })) << "the run begins after the scan";
    auto position = [&] { return Machine().Back().GetActualPosition(); };
    ASSERT_TRUE(TickUntil(
        [&] { return position()[1] > 10.0 || (!m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy()); }));
    std::vector<Path::Sample> path;
    const std::vector<AxisVector> reached = ReachedPositions();
    for (size_t i = before; i < reached.size(); ++i)
        Path::Record(path, reached[i], false);
    EXPECT_TRUE(Path::ApproachesThenRunsLine7(path, false));
    EXPECT_TRUE(Machine().State().GetModeBit(MsbSpindleCw)) << "the spindle runs on line 7";

    ASSERT_NO_FATAL_FAILURE(PressStart()); // Stop
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    EXPECT_EQ(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame)->GetLabel(), "Resume");
    EXPECT_NEAR(position()[2], Path::SafeZ, 0.01) << "the tool stays in the work";
    EXPECT_FALSE(Machine().State().GetModeBit(MsbSpindleCw)) << "the spindle keeps turning after the stop";
}

// On the modules, a stop while the run from a line approaches its start ends
// the approach at once: the machine stands where the stop came, within its
// ramp, the tool is not lowered to the line and the spindle stays off.
TEST_F(MainFrameNet, StopDuringTheRunFromApproachStandsWithinItsRamp)
{
    namespace Path = StopResumePath;
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_stopapproach"));
    Path::CopyShippedMacros(folder.Path());
    const Path::ParameterTableIn table(folder.Path());
    ASSERT_TRUE(table.IsOpen());
    const Path::MacroFolderIn macros(folder.Path());
    const ToolFileIn tools(folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(tools.ok);
    Path::EndMillAsTool1();
    Path::UseStopSettings(Context().Settings());
    size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G0 X0 Y5 Z10", before));

    const std::string program = folder.Path() + "/runfrom.nc";
    std::ofstream(program) << Path::Program;
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
    FlushGui(m_frame);
    ASSERT_EQ(m_frame->Session()->GetRunFromLine(), Path::RunFromLine);
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        auto field = [&](const char* name) { return wxWindow::FindWindowByName(name, &d)->GetId(); };
        GuiAct::SetText(d, field("ID_TEXTCTRL1"), "15");
        GuiAct::SetText(d, field("ID_TEXTCTRL2"), "300"); // 6 s across
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_EQ(Dialogs().Pending(), 0u);
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); })) << "the run begins after the scan";
    auto position = [&] { return Machine().Back().GetActualPosition(); };
    ASSERT_TRUE(TickUntil([&] { return position()[0] > 3.0 || !m_frame->IsMachineBusy(); }));
    const double stoppedAt = position()[0];
    ASSERT_LT(stoppedAt, 20.0) << "the approach was over before the stop";

    ASSERT_NO_FATAL_FAILURE(PressStart()); // Stop
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    // 300 mm/min is 5 mm/s: the ramp down from it is short, and the main
    // timer's tick between the look and the click adds a few hundredths.
    EXPECT_LT(position()[0], stoppedAt + 1.0) << "the approach ran on after the stop";
    const std::vector<AxisVector> reached = ReachedPositions();
    for (size_t i = before; i < reached.size(); ++i)
        EXPECT_GE(reached[i][2], 10.0 - 1e-3) << "went down after the stop, X" << reached[i][0];
    EXPECT_FALSE(Machine().State().GetModeBit(MsbSpindleCw)) << "the spindle started";
    EXPECT_EQ(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame)->GetLabel(), "Resume");
}

// On the modules, a stop while the end macro moves the machine, or while the
// program holds stops back with M53 P0, ends the move at once: the machine
// stands within the stop's ramp, and the stop macro follows as after any
// stop (the tool lifted to the safe level, the spindle off). An operator's
// own stop macro of one plain lift starts where the machine stands after a
// stop anywhere: it does not drive on to where the stopped move was going.
TEST_F(MainFrameNet, StopDuringTheEndMacroOrUnderM53StandsWithinItsRamp)
{
    namespace Path = StopResumePath;
    const char* const lift = "%\nG91 G0 Z-0.5\nM99\n";
    const char* const fastMacro = "%\nG91 G1 X100 F3000\nM99\nSimulation\nM99\n";
    const char* const plain = "%\nG21 G90 T1 M6\nG1 Z2 F600\nM30\n";
    const struct {
        const char* name;
        const char* macro;     // the macro file the case writes, null: none
        const char* macroText; // its text
        const char* stopMacro; // null: the shipped one
        const char* program;
        double moveZ; // where the tool stands during the move the stop ends
        double stopZ; // where the stop macro leaves it
        double runOn; // the stop's ramp and the main timer's tick between the look and the click
    } cases[] = {
        {"end macro", "PrgEnd.txt", "%\nG91 G1 X30 F300\nM99\n", nullptr,
         "%\nG21 G90 T1 M6\nS10000 M3\nG1 Z2 F600\nM30\n", 2.0, 5.0, 1.0},
        {"M53 P0", nullptr, nullptr, nullptr, "%\nG21 G90 T1 M6\nM53 P0\nS10000 M3\nG1 Z2 F600\nG1 X30 F300\nM30\n",
         2.0, 5.0, 1.0},
        {"end macro, plain lift", "PrgEnd.txt", fastMacro, lift, plain, 2.0, 1.5, 5.0},
        {"start macro, plain lift", "PrgStart.txt", fastMacro, lift, plain, 10.0, 9.5, 5.0},
        {"tool change, plain lift", "M6.txt", fastMacro, lift, plain, 10.0, 9.5, 5.0},
        {"M53 P0, plain lift", nullptr, nullptr, lift, "%\nG21 G90 T1 M6\nM53 P0\nG1 Z2 F600\nG1 X100 F3000\nM30\n",
         2.0, 1.5, 5.0},
        {"program, plain lift", nullptr, nullptr, lift, "%\nG21 G90 T1 M6\nG1 Z2 F600\nG1 X100 F3000\nM30\n", 2.0, 1.5,
         5.0},
    };
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_stopend"));
    const Path::MacroFolderIn macros(folder.Path());
    const ToolFileIn tools(folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(tools.ok);
    Path::EndMillAsTool1();
    Path::UseStopSettings(Context().Settings());
    size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G0 X0 Y5 Z10", before));
    auto position = [&] { return Machine().Back().GetActualPosition(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path::CopyShippedMacros(folder.Path());
        const bool toolChange = c.macro != nullptr && std::string(c.macro) == "M6.txt";
        // Only the tool change case runs the changer's macro; the others take the tool by number.
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) { g.ToolChangeMode = toolChange ? 1 : 2; });
        if (c.macro != nullptr)
            std::ofstream(folder.Path() + "/" + c.macro) << c.macroText;
        if (c.stopMacro != nullptr)
            std::ofstream(folder.Path() + "/PrgStop.txt") << c.stopMacro;
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 X0 Y5 Z10"));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
        const std::string program = folder.Path() + "/end.nc";
        std::ofstream(program) << c.program;
        m_frame->LoadNcFile(program);
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
        ASSERT_NO_FATAL_FAILURE(PressStart());
        ASSERT_TRUE(TickUntil([&] { return position()[0] > 3.0 || !m_frame->IsMachineBusy(); }));
        const double stoppedAt = position()[0];
        ASSERT_LT(stoppedAt, 20.0) << "the move was over before the stop";
        ASSERT_NEAR(position()[2], c.moveZ, 1e-3);

        ASSERT_NO_FATAL_FAILURE(PressStart()); // Stop
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
        EXPECT_LT(position()[0], stoppedAt + c.runOn) << "the move ran on after the stop";
        EXPECT_NEAR(position()[2], c.stopZ, 1e-3) << "the stop macro did not lift the tool";
        EXPECT_FALSE(Machine().State().GetModeBit(MsbSpindleCw)) << "the spindle keeps turning after the stop";
    }
}

// On the modules, a stop or an emergency stop while the automatic tool
// change moves the changer ends it between two states: the changer's state
// is no longer known, and the next automatic change from "Change Tool" asks
// the operator to verify the tools first.
TEST_F(MainFrameNet, AToolChangeEndedByAStopLeavesTheChangerStateUnknown)
{
    namespace Path = StopResumePath;
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_stopchange"));
    const Path::MacroFolderIn macros(folder.Path());
    const ToolFileIn tools(folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(tools.ok);
    Path::EndMillAsTool1();
    Path::UseStopSettings(Context().Settings());
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 1; });
    std::ofstream(folder.Path() + "/M6.txt") << "%\nG91 G1 X30 F300\nM99\nSimulation\nM99\n";
    size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G0 X0 Y5 Z10", before));
    const std::string program = folder.Path() + "/change.nc";
    std::ofstream(program) << "%\nG21 G90 T1 M6\nM30\n";
    auto position = [&] { return Machine().Back().GetActualPosition(); };
    // A change that ends keeps the changer's state known.
    Machine().State().SetVar(MachineFunctionRunner::ChangerKnownVar, 1.0);
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); }));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    EXPECT_NEAR(position()[0], 30.0, 1e-3);
    EXPECT_EQ(Machine().State().GetVar(MachineFunctionRunner::ChangerKnownVar), 1.0);
    for (const bool estop : {false, true}) {
        SCOPED_TRACE(estop ? "emergency stop" : "stop");
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 X0 Y5 Z10"));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
        Machine().State().SetVar(MachineFunctionRunner::ChangerKnownVar, 1.0);
        m_frame->LoadNcFile(program);
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
        ASSERT_NO_FATAL_FAILURE(PressStart());
        ASSERT_TRUE(TickUntil([&] { return position()[0] > 3.0 || !m_frame->IsMachineBusy(); }));
        ASSERT_LT(position()[0], 20.0) << "the change was over before the stop";
        if (estop) {
            Emulator("estop " + std::to_string(m_estopBit));
            Emulator("press 1");
        } else {
            ASSERT_NO_FATAL_FAILURE(PressStart()); // Stop
        }
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
        if (estop) {
            Emulator("press 0");
            ASSERT_TRUE(ReadyAfterTheStartUpMacro());
            Machine().State().SetModeBit(9, true);
        }
        EXPECT_EQ(Machine().State().GetVar(MachineFunctionRunner::ChangerKnownVar), 0.0);

        std::string told;
        Dialogs().Answer("Change Tool", wxID_OK, [](wxDialog& d) {
            auto& dialog = dynamic_cast<ToolChangeDialog&>(d);
            ASSERT_GT(dialog.List().GetItemCount(), 0);
            dialog.List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            auto* mode = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE1", &d));
            ASSERT_NE(mode, nullptr);
            mode->SetSelection(1); // automatic
        });
        Dialogs().Answer(wxMessageBoxCaptionStr, wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        auto* change = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON1", m_frame));
        ASSERT_TRUE(change && change->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, change->GetId());
        click.SetEventObject(change);
        change->ProcessWindowEvent(click);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find("The state of the tool changer is undefined"), std::string::npos) << told;
        EXPECT_FALSE(m_frame->IsMachineBusy()) << "the change ran on a changer nobody knows";
    }
}

// The settings archive section the window imports, with the table and the
// macro folder of the test.
struct ArchiveIn {
    explicit ArchiveIn(Dodizor2Frame& frame) : sections(TheSettingsStore(), TheToolTable(), MachineState::Sim())
    {
        if (folder.Create("net_archive"))
            table = std::make_unique<StopResumePath::ParameterTableIn>(folder.Path());
        sections.RegisterWith(archive);
        frame.UseParameterArchive(archive);
    }
    bool Ready() const { return table && table->IsOpen(); }
    TempFolder folder;
    std::unique_ptr<StopResumePath::ParameterTableIn> table;
    ParameterArchive archive;
    StandardArchiveSections sections;
};

// On the modules, an imported G54 is in use at once, by File > Import
// Settings as by the archive named at start: the machine state and the
// read-out take it with no move, and the next move goes where the read-out
// says. An import asked for while the machine moves takes nothing.
TEST_F(MainFrameNet, AnImportedG54IsInUseAtOnceAndNothingIsImportedUnderMotion)
{
    ArchiveIn in(*m_frame);
    ASSERT_TRUE(in.Ready());
    const std::string path = in.folder.Path() + "/offsets.ini";
    double g54 = -40;
    Context().Settings().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0][2] = g54; });
    size_t reached = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G54 G0 X0 Y0", reached));
    auto workZ = [&] {
        return Machine().State().GetActiveTrans()->MachineToWork(Machine().Back().GetActualPosition())[2];
    };
    // What the read-out shows: the offset the machine state published for it.
    auto shownZ = [&] {
        return Machine().State().GetPublishedTrans().MachineToWork(Machine().Back().GetActualPosition())[2];
    };
    enum class Way { Menu, NamedAtStart };
    for (const Way way : {Way::Menu, Way::NamedAtStart}) {
        SCOPED_TRACE(way == Way::Menu ? "File > Import Settings" : "named at start");
        ASSERT_TRUE(TickUntil([&] { return std::abs(shownZ() + g54) < 1e-6; })) << shownZ();
        ASSERT_NEAR(Machine().Back().GetActualPosition()[2], 0, 1e-6);
        g54 -= 20;
        std::ofstream(path) << "[Offsets]\nOffsetG54_02=" << g54 << "\n";
        if (way == Way::Menu) {
            Dialogs().Answer("Import Parameters", wxID_OK, [&path](wxDialog& dialog) {
                auto& d = static_cast<ParaFileDialog&>(dialog);
                d.FileField()->SetValue(path);
                d.SetSectionBoxes(ParameterSections::Offsets);
            });
            wxCommandEvent choose(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::ImportSettings));
            m_frame->ProcessWindowEvent(choose);
            FlushGui(m_frame);
            EXPECT_EQ(Dialogs().Pending(), 0u);
        } else {
            m_frame->ImportSettingsNamedAtStart(path);
        }
        ASSERT_EQ(TheAxisParameters()->WorkOffset[0][2], g54);
        m_frame->OnTimer1();
        FlushGui(m_frame);
        EXPECT_NEAR(workZ(), -g54, 1e-6) << "the machine state keeps the G54 it had";
        EXPECT_NEAR(shownZ(), -g54, 1e-6) << "the read-out keeps the G54 it had";
        const size_t before = ReachedPositions().size();
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G54 G0 X0 Y0"));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
        const std::vector<AxisVector> after = ReachedPositions();
        for (size_t i = before; i < after.size(); ++i)
            EXPECT_NEAR(after[i][2], 0, 1e-6) << "Z moved";
        EXPECT_NEAR(shownZ(), -g54, 1e-6) << "the read-out jumped with no move";
    }

    // A move under way: the import is refused and said so; nothing of it is taken.
    std::ofstream(path) << "[Offsets]\nOffsetG54_02=-5\n";
    // G53 for its line only: with G53 modal a line that joins it with G1 is refused.
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ModalG53 = 2; });
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G53 G1 X200 F3000"));
    ASSERT_TRUE(TickUntil([&] { return m_frame->IsMachineBusy(); }));
    Dialogs().Answer("Machine running", wxID_OK);
    m_frame->ImportSettingsNamedAtStart(path);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_TRUE(m_frame->IsMachineBusy());
    EXPECT_EQ(TheAxisParameters()->WorkOffset[0][2], g54);
    EXPECT_EQ(MessagesSaying("The settings archive " + path + " was not imported: the machine is busy."), 1);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
}

// A settings archive named at start, with new axis parameters and its own
// Startup.txt, while the E-stop is released before the login is done: the
// startup macro waits for the import, and the one that runs is the
// archive's, with the archive's parameters in force. Nothing moves before
// the import.
TEST_F(MainFrameNet, TheStartupMacroOfAnArchiveNamedAtStartRunsAfterItsImport)
{
    ArchiveIn in(*m_frame);
    ASSERT_TRUE(in.Ready());
    // G53 for its line only: with G53 modal a line that joins it with G0 is refused.
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ModalG53 = 1; });
    const StopResumePath::MacroFolderIn macros(in.folder.Path());
    std::ofstream(in.folder.Path() + "/Startup.txt") << "%\nG90 G53 G0 Y7\nM99\n";
    const std::string path = in.folder.Path() + "/machine.ini";
    std::ofstream(path) << "[MachineParameters]\nMaxVelocity_00=50\n"
                        << "[Macros]\nFilename=Startup.txt\nNumLines=3\n%\nG90 G53 G0 X20\nM99\n";
    ASSERT_EQ(TheAxisParameters()->Axis[0].MaxVelocity, 100);
    // As the start does while an archive named on its command line waits for the login.
    m_frame->HoldStartupMacro(true);
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0 && Output(EstopMonitor::OutputYellow); }));
    // The stop is released while the login waits: ticks pass, nothing starts.
    for (int tick = 0; tick < 20; ++tick) {
        wxTheApp->Yield(true);
        m_frame->OnTimer1();
        ASSERT_FALSE(m_frame->IsMachineBusy()) << "moving before the import, tick " << tick;
    }
    m_frame->ImportSettingsNamedAtStart(path);
    EXPECT_EQ(TheAxisParameters()->Axis[0].MaxVelocity, 50) << "the archive's parameters are in force";
    ASSERT_TRUE(TickUntil([&] {
        const AxisVector at = Machine().Back().GetActualPosition();
        return !m_frame->IsMachineBusy() && std::abs(at[0] - 20) < 1e-6;
    })) << "the archive's startup macro did not run";
    for (const AxisVector& at : ReachedPositions())
        EXPECT_NEAR(at[1], 0, 1e-6) << "the startup macro of the folder ran";
}

// The servo-ready input of X on the emergency stop's pin: the stop reads
// active until homing brings the drives up, so "Home all" stays offered in
// it and homing runs instead of the refusal (with the pins apart the stop
// greys it, as AnEmergencyStopGreysStartToolChangeSpindleAndHoming shows).
TEST_F(MainFrameNet, HomeAllRunsInAnEmergencyStopThatSharesTheServoReadyPin)
{
    ASSERT_TRUE(m_map.AssignInputPin(10, EstopPin, true, ""));
    ASSERT_TRUE(ConnectAtStart());
    Emulator("estop " + std::to_string(m_estopBit));
    Emulator("press 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 1; }));
    auto* home = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON14", m_frame));
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(TickUntil([&] { return home->IsEnabled(); })) << "Home all greyed";
    const std::string refusal = "emergency stop switch triggered";
    const int refusedBefore = MessagesSaying(refusal);
    const std::string done = "Homing completed";
    const int doneBefore = MessagesSaying(done);
    wxCommandEvent click(wxEVT_BUTTON, home->GetId());
    click.SetEventObject(home);
    home->ProcessWindowEvent(click);
    EXPECT_EQ(MessagesSaying(refusal), refusedBefore) << "homing was refused";
    // Homing may end between two ticks: what shows it ran is its end.
    EXPECT_TRUE(TickUntil([&] { return MessagesSaying(done) > doneBefore && !m_frame->IsMachineBusy(); }))
        << "homing never ran to its end";
    Emulator("press 0");
}

// A plasma cutter whose controller has torch-height control.
class MainFrameNetPlasma : public MainFrameNet {
protected:
    std::vector<std::string> EmulatorOptions() const override { return {"--name", "Corvane+THC Acme"}; }
};

// Each M46 that switches the torch-height control on hands the controller
// the velocity of the cut after it as parameter 5, in the controller's own
// velocity encoding: once per activation.
TEST_F(MainFrameNetPlasma, TorchHeightControlLearnsTheCutVelocityOncePerActivation)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.MachineType = 5;
        g.ThcDivider = 50; // voltages up to 500 V
    });
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);
    Machine().State().SetModeBit(MsbArcOk, true); // the arc burns
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_thc"));
    const std::string program = folder.Path() + "/thc.nc";
    std::ofstream(program) << "%\nG90 G1 X2 F1200\nM46 V120\nG1 X6 F600\nG1 X9 F300\nM47\nG1 X12 F900\n"
                              "M46 V120\nG1 X15 F450\nM47\nM30\n";
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); }));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    EXPECT_EQ(MessagesWith("Completed"), 1);

    constexpr int VelocityRecord = 4, ParameterRecord = 22;
    std::vector<std::pair<int, int>> told; // the raw velocity before it, the value of parameter 5
    int velocity = 0;
    for (const auto& [type, data] : ReceivedRecords()) {
        if (type == VelocityRecord && data.size() >= 2)
            velocity = data[0] | (data[1] << 8);
        if (type == ParameterRecord && data.size() >= 6 && (data[0] | (data[1] << 8)) == 5)
            told.emplace_back(velocity, static_cast<int>(data[2] | (data[3] << 8) | (data[4] << 16) |
                                                         (static_cast<uint32_t>(data[5]) << 24)));
    }
    ASSERT_EQ(told.size(), 2u) << "one per activation";
    for (const auto& [before, value] : told) {
        EXPECT_GT(before, 0);
        EXPECT_EQ(value, before) << "the velocity of the cut, as the controller reads it";
    }
    EXPECT_LT(told[1].first, told[0].first) << "each activation's own cut: F450 after F600";
}

// The torch-height slider reaches the controller as its spindle override,
// and "Set as 100%" makes the voltage at the present override the new target
// at 100 %.
TEST_F(MainFrameNetPlasma, TheTorchHeightOverrideReachesTheControllerAndSetAs100RescalesTheVoltage)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.MachineType = 5;
        g.ThcDivider = 50;
    });
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);
    // The target voltage of the cut: 120 V, kept when the control goes off
    // at the line's end (in automatic mode the measured voltage would replace it).
    auto* autoVolt = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_CHECKBOX1", m_frame));
    ASSERT_NE(autoVolt, nullptr);
    autoVolt->SetValue(false);
    wxCommandEvent unticked(wxEVT_CHECKBOX, autoVolt->GetId());
    unticked.SetEventObject(autoVolt);
    unticked.SetInt(0);
    autoVolt->ProcessWindowEvent(unticked);
    for (const char* line : {"#981=120", "M46"}) {
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, line));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsMachineBusy() && !m_frame->Session()->IsMdiActive(); }));
    }
    constexpr int SpindleOverrideRecord = 16, ParameterRecord = 22;
    auto last = [&](int type, int parameter) -> std::optional<int32_t> {
        std::optional<int32_t> value;
        for (const auto& [t, data] : ReceivedRecords()) {
            if (t == SpindleOverrideRecord && type == t && data.size() >= 2)
                value = data[0] | (data[1] << 8);
            if (t == ParameterRecord && type == t && data.size() >= 6 && (data[0] | (data[1] << 8)) == parameter)
                value = static_cast<int32_t>(data[2] | (data[3] << 8) | (data[4] << 16) |
                                             (static_cast<uint32_t>(data[5]) << 24));
        }
        return value;
    };

    auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowByName("ID_SLIDER3", m_frame));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(120);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    moved.SetInt(120);
    slider->ProcessWindowEvent(moved);
    EXPECT_TRUE(TickUntil([&] { return last(SpindleOverrideRecord, 0) == 1024 * 120 / 100; }))
        << "the controller's override stays at " << last(SpindleOverrideRecord, 0).value_or(-1);

    auto* setAs100 = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON15", m_frame));
    ASSERT_NE(setAs100, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, setAs100->GetId());
    click.SetEventObject(setAs100);
    setAs100->ProcessWindowEvent(click);
    // 120 V at 120 % is the new target: 144 V.
    EXPECT_TRUE(TickUntil([&] {
        return last(ParameterRecord, RealMachine::ThcVoltageParameter) == ThcScale::VoltageParameter(144.0, 50.0) &&
               last(SpindleOverrideRecord, 0) == 1024;
    })) << "parameter "
        << last(ParameterRecord, RealMachine::ThcVoltageParameter).value_or(-1) << ", override "
        << last(SpindleOverrideRecord, 0).value_or(-1);
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_DOUBLE_EQ(Machine().State().GetLetterIndexVar('#', 981), 144.0);
}

// The controller's one override command carries the spindle on a mill and
// the torch height on a plasma cutter: after a lost link and the reconnect
// the controller runs at the value of the slider the operator sees, and only
// that value is sent.
TEST_F(MainFrameNetPlasma, AReconnectSendsOnlyTheOverrideOfTheMachineKind)
{
    const struct {
        const char* name;
        int machineType;
        const char* slider;
        int percent;
        int after; // the slider moved after the attach: what came before it, the attach sent
    } cases[] = {
        {"mill", 0, "ID_SLIDER1", 70, 50},
        {"plasma cutter", 5, "ID_SLIDER3", 120, 60},
    };
    auto move = [&](const char* name, int percent) {
        auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowByName(name, m_frame));
        ASSERT_NE(slider, nullptr);
        slider->SetValue(percent);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        moved.SetInt(percent);
        slider->ProcessWindowEvent(moved);
    };
    // The spindle override values the controller received from record
    // `from` on, before the first one of `until`; none without that one.
    constexpr int SpindleOverrideRecord = 16;
    auto overridesBefore = [&](size_t from, int until) -> std::optional<std::vector<int>> {
        std::vector<int> out;
        const auto records = ReceivedRecords();
        for (size_t i = from; i < records.size(); ++i) {
            const auto& [type, data] = records[i];
            if (type != SpindleOverrideRecord || data.size() < 2)
                continue;
            const int value = data[0] | (data[1] << 8);
            if (value == until)
                return out;
            out.push_back(value);
        }
        return std::nullopt;
    };
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = 0; });
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) { g.MachineType = c.machineType; });
        ASSERT_NO_FATAL_FAILURE(move(c.slider, c.percent));

        Emulator("silent 1");
        ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 2; }));
        const size_t before = ReceivedRecords().size();
        Emulator("silent 0");
        ASSERT_NO_FATAL_FAILURE(DoubleClickPicture("ID_STATICBITMAP9"));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->IsSearchingHardware() && Machine().IsReal(); }));
        ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; }));
        EXPECT_EQ(dynamic_cast<wxSlider*>(wxWindow::FindWindowByName(c.slider, m_frame))->GetValue(), c.percent);
        ASSERT_NO_FATAL_FAILURE(move(c.slider, c.after));
        std::optional<std::vector<int>> sent;
        ASSERT_TRUE(TickUntil([&] { return (sent = overridesBefore(before, 1024 * c.after / 100)).has_value(); }));
        // The new connection starts the controller at 100 %; the attach then
        // sends the operator's value and nothing after it.
        const int expected = 1024 * c.percent / 100;
        ASSERT_FALSE(sent->empty());
        EXPECT_EQ(sent->back(), expected) << "the controller does not run at the slider's value";
        for (const int value : *sent)
            EXPECT_TRUE(value == 1024 || value == expected) << "the other kind's override was sent: " << value;
    }
}

// A run from line 5 of a program that sets neither X nor Y before it, with a
// G54 offset: every position the controller reaches lies on the path from
// where the machine stands, up, down and along lines 5 and 6.
TEST_F(MainFrameNet, RunFromALineStartsWhereTheMachineStandsForAxesNoLineSet)
{
    namespace Path = StopResumePath;
    TempFolder folder;
    ASSERT_TRUE(folder.Create("net_runfrom_offset"));
    Path::CopyShippedMacros(folder.Path());
    const Path::ParameterTableIn table(folder.Path());
    ASSERT_TRUE(table.IsOpen());
    const Path::MacroFolderIn macros(folder.Path());
    Path::UseStopSettings(Context().Settings());
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        p.WorkOffset[0] = AxisVector();
        p.WorkOffset[0][0] = 30;
        p.WorkOffset[0][1] = 20;
        p.WorkOffset[0][2] = -40;
    });
    size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectHomedAt("G54 G0 X-30 Y-20 Z10", before));
    ASSERT_GT(before, 0u) << "no trace of the move to the start";

    const std::string program = folder.Path() + "/plunge_then_cut.nc";
    std::filesystem::copy_file(std::string(DZ_RUNFROM_PROGRAMS) + "/plunge_then_cut.nc", program);
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    m_frame->ProgramList().Select(4, true); // as a click on line 5
    FlushGui(m_frame);
    ASSERT_EQ(m_frame->Session()->GetRunFromLine(), 5);
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        auto field = [&](const char* name) { return wxWindow::FindWindowByName(name, &d)->GetId(); };
        GuiAct::SetText(d, field("ID_TEXTCTRL1"), "15");
        GuiAct::SetText(d, field("ID_TEXTCTRL2"), "3000");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_EQ(Dialogs().Pending(), 0u);
    ASSERT_TRUE(TickUntil([&] { return m_frame->Session()->IsRunning(); })) << "the run begins after the scan";
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    const std::vector<AxisVector> all = ReachedPositions();
    ASSERT_GT(all.size(), before);
    const std::vector<AxisVector> reached(all.begin() + static_cast<std::ptrdiff_t>(before) - 1, all.end());
    using Path::To;
    // The end macro's lift, where the trace holds it, joins the path.
    EXPECT_TRUE(Path::FollowsPath(reached, Path::WithEndLift({To(0, 0, -30), To(0, 0, -25), To(0, 0, -41),
                                                              To(60, 0, -41), To(60, 40, -41), To(60, 40, -30)},
                                                             reached)));
    EXPECT_EQ(MessagesWith("Completed"), 1);
}

} // namespace

// The door key asks the module to unlock the door only while the machine is
// idle: in a program that stands at M0 the drives are ready, and an unlock
// there would switch them, the spindle and the coolant off under the program.
TEST_F(MainFrameNet, TheDoorKeyUnlocksTheDoorOnlyWhenTheMachineIsIdle)
{
    constexpr int DoorPin = 23;
    ASSERT_FALSE(m_map.IsOutputAssigned(RealMachine::UnlockDoorOutput));
    ASSERT_TRUE(m_map.AssignOutputPin(RealMachine::UnlockDoorOutput, DoorPin, ""));
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.SafetyDoorMode = 1; });
    Hotkeys& table = m_frame->HotkeyTable();
    int door = -1;
    for (int i = 0; i < table.GetActionCount(); ++i)
        if (table.GetActionName(i) == "Handwheel door")
            door = i;
    ASSERT_TRUE(table.AssignKey(door, HotkeyBinding::Keyboard(WXK_F12, 0)));
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().State().SetModeBit(9, true);
    const RealMachine* real = Machine().Real();
    ASSERT_NE(real, nullptr);

    TempFolder folder;
    ASSERT_TRUE(folder.Create("door_key"));
    const std::string program = folder.Path() + "/pause.nc";
    std::ofstream(program) << "%\nG1 X1 F600\nM0\nG1 X2\nM2\n";
    m_frame->LoadNcFile(program);
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
    // The operator presses the key while the program stands at M0, once the
    // drives have left the motion state; then goes on.
    Dialogs().Answer("M0/M1 Breakpoint", wxID_OK, [&](wxDialog&) {
        ASSERT_TRUE(TickUntil([&] { return real->Safety().GetDriveState() == SafetyPlc::Ready; }));
        ASSERT_TRUE(m_frame->Session()->IsRunning());
        table.DispatchKey(WXK_F12, 0, KeyPhase::Pressed);
        EXPECT_FALSE(Output(RealMachine::UnlockDoorOutput)) << "the door stays locked";
        EXPECT_EQ(real->Safety().GetDriveState(), SafetyPlc::Ready) << "the drives stay on";
        EXPECT_EQ(MessagesWith("The door stays locked while the machine works"), 1) << "the refusal says why";
    });
    ASSERT_NO_FATAL_FAILURE(PressStart());
    ASSERT_TRUE(TickUntil([&] { return Dialogs().Pending() == 0; }));
    ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }));
    ASSERT_TRUE(TickUntil([&] { return real->Safety().GetDriveState() == SafetyPlc::Ready; }));
    EXPECT_FALSE(Output(RealMachine::UnlockDoorOutput));
    table.DispatchKey(WXK_F12, 0, KeyPhase::Pressed);
    EXPECT_TRUE(Output(RealMachine::UnlockDoorOutput)) << "idle: the door is unlocked";
    EXPECT_EQ(real->Safety().GetDriveState(), SafetyPlc::Unlocked);
}

// A network hand-set beside the controller.
class MainFrameNetHandset : public MainFrameNet {
protected:
    std::vector<std::string> EmulatorOptions() const override { return {"--ext-name", "NetDravel3 Acme"}; }
    std::unique_ptr<IoMappingHandsetInputs> m_handsetInputs; // outlives the window
};

// After a restart the stored hot keys load before the module search has
// found the hand-set: its key bound to "Handwheel feed" works once the
// search has found it.
TEST_F(MainFrameNetHandset, AHandSetBoundToHotKeysWorksAfterARestart)
{
    constexpr int FeedKeyInput = 63, FeedKeyBit = 3; // pin 4 of the hand-set
    Hotkeys& table = m_frame->HotkeyTable();
    int feed = -1;
    for (int i = 0; i < table.GetActionCount(); ++i)
        if (table.GetActionName(i) == "Handwheel feed")
            feed = i;
    ASSERT_GE(feed, 0);
    TempFolder folder;
    ASSERT_TRUE(folder.Create("handset_keys"));
    const std::string path = folder.Path() + "/Hotkeys.txt";
    {
        ParaFile stored;
        ASSERT_TRUE(stored.Create(path));
        Parameters::SetInt(stored, "HK_File_Version", 3);
        Parameters::SetIndexedInt(stored, "HK_Actnum", 0, feed);
        Parameters::SetIndexedInt(stored, "HK_Type", 0, static_cast<int>(HotkeyType::HardwareSignal));
        Parameters::SetIndexedInt(stored, "HK_SigNum", 0, FeedKeyInput);
        ASSERT_TRUE(stored.Write());
    }
    // As the start does: the hand-set is looked for on the machine's
    // mapping, then the stored keys are loaded, then the modules searched.
    m_handsetInputs = std::make_unique<IoMappingHandsetInputs>(m_map);
    m_frame->UseHandsetInputs(*m_handsetInputs);
    ParaFile keys;
    ASSERT_TRUE(keys.Open(path));
    ASSERT_TRUE(table.Load(keys, false, Hotkeys::Files{&keys, nullptr}));
    ASSERT_EQ(table.GetBindingCount(feed), 1);
    EXPECT_EQ(m_frame->HandWheels()->Wheel(), nullptr) << "no hand-set found yet";

    ASSERT_TRUE(ConnectAtStart());
    HandWheel* wheel = m_frame->HandWheels()->Wheel();
    ASSERT_NE(wheel, nullptr) << "the hand-set the search found serves the keys bound to it";
    EXPECT_EQ(table.GetHandWheel(), wheel);
    EXPECT_EQ(Machine().Back().GetHandwheelKind(), BackEnd::NetworkHandset);
    ASSERT_NE(dynamic_cast<DravelModule*>(m_map.ModuleAt(1)), nullptr);
    ASSERT_EQ(wheel->GetMode(), HandWheel::Mode::Idle);

    // The key pressed on the hand-set reaches its logic through the hot keys.
    Emulator("input 1 " + std::to_string(FeedKeyBit) + " 1");
    EXPECT_TRUE(TickUntil([&] { return wheel->GetMode() == HandWheel::Mode::FeedOverride; }));
    Emulator("input 1 " + std::to_string(FeedKeyBit) + " 0");
    EXPECT_TRUE(TickUntil([&] { return !Machine().Back().GetInput(FeedKeyInput); }));
}

// Maintenance mode lasts while the door stays open: once it is closed and the
// machine is ready, the mode is off and the next opening is a door fault again.
TEST_F(MainFrameNet, MaintenanceModeEndsWhenTheMachineIsReadyAgain)
{
    constexpr int DoorPin = 23;
    ASSERT_TRUE(m_map.AssignInputPin(SafetyPlc::DoorInput1, DoorPin, false, ""));
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.SafetyDoorMode = 1; });
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    const std::string door = "input 0 " + std::to_string(controller->InputBitOfPin(DoorPin));
    auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON22", m_frame));
    ASSERT_NE(toggle, nullptr);

    Emulator(door + " 1");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == EstopMonitor::StatusDoorOpen; }));
    ASSERT_TRUE(toggle->IsEnabled()) << "the door is open: maintenance mode may be chosen";
    Dialogs().Expect("Maintenance Mode", [](wxDialog& d) {
        GuiAct::Check(*dynamic_cast<MaintenanceDialog&>(d).ConfirmBox(), true);
        GuiAct::Press(d, wxID_OK);
    });
    toggle->SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, toggle->GetId());
    click.SetEventObject(toggle);
    click.SetInt(1);
    toggle->ProcessWindowEvent(click);
    ASSERT_TRUE(m_frame->Maintenance().IsOn());
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == EstopMonitor::StatusMaintenance; }));

    Emulator(door + " 0");
    ASSERT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == EstopMonitor::StatusReady; }));
    EXPECT_FALSE(m_frame->Maintenance().IsOn()) << "ready again: maintenance mode is off";
    EXPECT_FALSE(toggle->GetValue());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    Machine().Back().QueueSetOutput(RealMachine::FloodOutput, true);
    ASSERT_TRUE(TickUntil([&] { return Output(RealMachine::FloodOutput); }));

    Emulator(door + " 1");
    ASSERT_TRUE(TickUntil([&] {
        const int status = m_frame->MachineStatus();
        return status == EstopMonitor::StatusDoorOpen || status == EstopMonitor::StatusMaintenance;
    }));
    EXPECT_EQ(m_frame->MachineStatus(), EstopMonitor::StatusDoorOpen) << "no override without a new confirmation";
    EXPECT_TRUE(TickUntil([&] { return !Output(RealMachine::FloodOutput); })) << "the opening switches outputs off";
}

// The module link behind a relay that can cut it.
class MainFrameNetRelay : public MainFrameNet {
protected:
    bool WithRelay() const override { return true; }
};

// A link that stops answering for a while is disturbed before it is lost:
// the warning shows, and goes by itself once the frames pass again.
TEST_F(MainFrameNetRelay, TheConnectionWarningShowsWhileTheLinkIsDisturbedAndGoesWhenItRecovers)
{
    ASSERT_TRUE(ConnectAtStart());
    ASSERT_TRUE(ReadyAfterTheStartUpMacro());
    ASSERT_EQ(ShownWarning(), nullptr);
    FaultRelay::Faults cut;
    cut.cut = true;
    m_modules.relay.Set(cut);
    // The frames pass again the moment the warning shows: well before the
    // link would be given up.
    ASSERT_TRUE(TickUntil([&] {
        if (ShownWarning() == nullptr)
            return false;
        m_modules.relay.Set(FaultRelay::Faults{});
        return true;
    })) << "no warning while the link is cut";
    ASSERT_TRUE(Machine().Real()->IsLinkUp()) << "lost, not only disturbed, before the warning showed";
    EXPECT_TRUE(TickUntil([&] { return ShownWarning() == nullptr; })) << "the warning stays after the link recovered";
    ASSERT_TRUE(Machine().IsReal());
    EXPECT_TRUE(Machine().Real()->IsLinkUp()) << "disturbed, not lost";
    EXPECT_EQ(m_frame->MachineStatus(), EstopMonitor::StatusReady);
}

#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/KeyboardOwner.h"
#include "mainwindow/gui/ModalOpenWatch.h"
#include "mainwindow/gui/OperatorInputWake.h"

#include "camera/CameraModule.h"
#include "coordinates/CoordFormat.h"
#include "coordinates/CoordinateEntry.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "coordinates/gui/CoordDialog.h"
#include "driver/gui/ConnectionWarning.h"
#include "foundation/Clock.h"
#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "foundation/MessageListStore.h"
#include "foundation/NumberText.h"
#include "foundation/UiMessageQueue.h"
#include "foundation/gui/MessageList.h"
#include "foundation/gui/MessageMirror.h"
#include "hotkeys/Hotkeys.h"
#include "import/gui/ImportControls.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/gui/MdiDialog.h"
#include "interpreter/gui/OperatorPromptDialog.h"
#include "interpreter/gui/RunFromDialog.h"
#include "mainwindow/ActiveBackEndInputs.h"
#include "mainwindow/AxisZeroing.h"
#include "mainwindow/CloseSequence.h"
#include "mainwindow/ConnectionPrompts.h"
#include "mainwindow/ControlEnabling.h"
#include "mainwindow/DiagnosticsIoModel.h"
#include "mainwindow/DirectMovePlan.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/FramePages.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/HandwheelModeSwitch.h"
#include "mainwindow/HardwareSearch.h"
#include "mainwindow/HomingReference.h"
#include "mainwindow/JogControl.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/MachineLayout.h"
#include "mainwindow/MachineStateOffsets.h"
#include "mainwindow/MachineValueText.h"
#include "mainwindow/MaintenanceSwitch.h"
#include "mainwindow/OperatingHoursTick.h"
#include "mainwindow/OperatorCommands.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramFolders.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/SessionToolChanger.h"
#include "mainwindow/SpindleCoolantDisplay.h"
#include "mainwindow/StartParameters.h"
#include "mainwindow/ThcControlsDisplay.h"
#include "mainwindow/gui/CameraPwmMenu.h"
#include "mainwindow/gui/ConfigMenuHandlers.h"
#include "mainwindow/gui/DinIsoPreFilter.h"
#include "mainwindow/gui/FileMenuHandlers.h"
#include "mainwindow/gui/FileWatch.h"
#include "mainwindow/gui/FittingStatusBar.h"
#include "mainwindow/gui/FrameCameraDisplay.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameDiagnostics.h"
#include "mainwindow/gui/FrameEditCommands.h"
#include "mainwindow/gui/FrameEnabling.h"
#include "mainwindow/gui/FrameEstop.h"
#include "mainwindow/gui/FrameFunctionButtons.h"
#include "mainwindow/gui/FrameHandWheelFactory.h"
#include "mainwindow/gui/FrameHotkeyHost.h"
#include "mainwindow/gui/FrameHotkeys.h"
#include "mainwindow/gui/FrameMachineFunctions.h"
#include "mainwindow/gui/FramePostStart.h"
#include "mainwindow/gui/FramePowerButton.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/FrameRemoteControl.h"
#include "mainwindow/gui/FrameWorkOffsets.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "mainwindow/gui/JogPictures.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MessageListMenu.h"
#include "mainwindow/gui/MouseOnlySlider.h"
#include "mainwindow/gui/RemoteSupportNotice.h"
#include "mainwindow/gui/ScrollingPage.h"
#include "mainwindow/gui/SettingsArchiveMenu.h"
#include "mainwindow/gui/TextDisplay.h"
#include "mainwindow/gui/ToolTipSwitch.h"
#include "modbus/gui/ModbusDialog.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "platform/HidapiSystem.h"
#include "platform/V4l2Io.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"
#include "realmachine/gui/MaintenanceDialog.h"
#include "support/gui/WindowCapture.h"
#include "toolpath/Preview.h"
#include "toolpath/ViewAnimation.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "toolpath/gui/ViewBar.h"
#include "widgets/gui/FieldTextArea.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/TileToggleButton.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/WxWindowPlacement.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxLed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

namespace {

const wxColour LampGrey(128, 128, 128);
// The MDI window's geometry entry ("mdiWindow") in the GUI parameters.
constexpr int MdiWindowId = 2;

template <class W> W* Named(W* window, const char* name)
{
    window->SetName(name);
    return window;
}

wxButton* Button(wxWindow* parent, const char* name, const wxString& label)
{
    long style = label.Contains("\n") ? wxBU_EXACTFIT : 0;
    return Named(new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style), name);
}

wxToggleButton* Toggle(wxWindow* parent, const char* name, const wxString& label)
{
    return Named(new wxToggleButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), name);
}

wxLed* FunctionLamp(wxWindow* parent, bool coolant)
{
    auto* led = coolant ? new wxLed(parent, wxID_ANY, LampGrey, wxColour(130, 130, 255), wxColour(32, 32, 64))
                        : new wxLed(parent, wxID_ANY, LampGrey, wxColour(255, 255, 0), wxColour(64, 64, 0));
    led->SetOn(false);
    return led;
}

wxLed* AlarmLamp(wxWindow* parent)
{
    auto* led = new wxLed(parent, wxID_ANY, LampGrey, wxColour(255, 64, 0), wxColour(63, 16, 0));
    led->SetOn(false);
    return led;
}

wxTextCtrl* ReadOnlyText(wxWindow* parent, const char* name, const wxString& value, long style = 0)
{
    return Named(new myTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, wxTE_READONLY | style),
                 name);
}

// A narrow read-out shows its whole text: the font shrinks (to 6 pt at the
// least) while the text is wider than the field, and grows back to the
// field's own size when there is room.
void FitTextToField(wxTextCtrl& field, const wxFont& own)
{
    // The toolkit's field keeps a margin around its text.
    const int room = TextAreaWidth(field);
    if (room <= 0)
        return;
    wxFont font = own;
    const auto wider = [&] {
        int width = 0;
        field.GetTextExtent(field.GetValue(), &width, nullptr, nullptr, nullptr, &font);
        return width > room;
    };
    while (wider() && font.GetPointSize() > 6)
        font.SetPointSize(font.GetPointSize() - 1);
    if (font != field.GetFont())
        field.SetFont(font);
}

wxTextCtrl* ToolField(wxWindow* parent, const char* name, int minWidth)
{
    wxTextCtrl* field = ReadOnlyText(parent, name, "-", wxTE_CENTRE);
    field->SetForegroundColour(wxColour(255, 255, 128));
    field->SetBackgroundColour(wxColour(0, 0, 160));
    field->SetFont(wxFont(18, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "DejaVu Sans"));
    field->SetMinSize(wxSize(minWidth, -1));
    return field;
}

wxSlider* OverrideSlider(wxWindow* parent, const char* name, int minimum, bool labelsRight)
{
    long style = wxSL_VERTICAL | wxSL_INVERSE | wxSL_LABELS | wxSL_MIN_MAX_LABELS | (labelsRight ? wxSL_RIGHT : 0);
    auto* slider =
        Named(new wxSlider(parent, wxID_ANY, 100, minimum, 150, wxDefaultPosition, wxDefaultSize, style), name);
    slider->SetMinSize(parent->ConvertDialogToPixels(wxSize(37, 50)));
    slider->SetMaxSize(wxSize(-1, 300));
    slider->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // The arrow keys jog whatever was clicked last.
    KeepKeyboardFocusOff(*slider);
    return slider;
}

wxStaticBitmap* Picture(wxWindow* parent, const char* name, const wxBitmap& bitmap)
{
    return Named(new wxStaticBitmap(parent, wxID_ANY, bitmap), name);
}

wxBitmapButton* JogButton(wxWindow* parent, const char* name)
{
    const wxBitmap arrow = JogPictures::Draw(JogPictures::OfButton(name), JogPictures::ButtonSize);
    return Named(
        new wxBitmapButton(parent, wxID_ANY, arrow, wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW | wxBU_EXACTFIT),
        name);
}

wxChoice* OffsetChoice(wxWindow* parent, const char* name)
{
    wxArrayString offsets;
    offsets.Add(_("G53 (machine coordinates)"));
    for (int g = 54; g <= 59; ++g)
        offsets.Add(wxString::Format("G%d (%s)", g, _("workpiece offset")));
    auto* choice = Named(new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, offsets), name);
    choice->SetSelection(0);
    // The wheel must never change the work offset while the operator scrolls past.
    choice->Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
    return choice;
}

// The size a group box needs for its frame and label alone.
wxSize LabelledBoxSize(wxStaticBox* box)
{
    const wxSize label = box->GetTextExtent(box->GetLabel());
    return wxSize(label.x + 20, label.y + 10);
}

// GTK reports a group box's best width as the width its controls had at the
// last layout, so a group never gets narrower than it once was: let the label
// decide its width and the sizer the rest.
void FitStaticBoxesToLabels(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (auto* box = dynamic_cast<wxStaticBox*>(child))
            box->CacheBestSize(LabelledBoxSize(box));
        FitStaticBoxesToLabels(child);
    }
}

// The remote-support server of the GUI settings; an empty address offers none.
HttpsClient::Settings SupportServer(const GuiParameters& gui)
{
    HttpsClient::Settings server;
    server.baseUrl = gui.supportServer;
    server.caFile = gui.supportCaFile;
    return server;
}

int IdOf(wxWindow* root, const char* name)
{
    wxWindow* w = wxWindow::FindWindowByName(name, root);
    return w ? w->GetId() : 0;
}

} // namespace

Dodizor2Frame::Dodizor2Frame(wxWindow* parent, std::function<bool(int)> rights, V4l2Io* cameraIo)
    : wxFrame(parent, wxID_ANY, _("Dodizor II Main Screen"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "wxID_ANY"),
      m_widgets(this)
{
    // Without user management the operator may always jog and change the overrides.
    m_operatorRights = rights ? rights : [](int) { return true; };
    m_rights = rights;
    m_actionRights = ActionRights(m_operatorRights, [this](const std::string& text) {
        if (m_view)
            m_view->Print(text);
    });
    // Start waits while the machine reports a fault.
    m_handler = std::make_unique<GUI_Handler>(m_widgets, std::move(rights), [this] { return MachineStatus(); });
    m_overrides = std::make_unique<FrameOverrides>(
        *m_handler, m_operatorRights, [this] { return ActiveBackEnd(); }, m_activity);
    m_jogSettings = std::make_unique<JogSettings>(static_cast<JogListView&>(*this));
    m_jog = std::make_unique<JogControl>(static_cast<JogHost&>(*this), *m_jogSettings, m_activity);
    m_widgets.LoadPictures(Utils::GetImagesFolder());

    SetTitle(wxString::Format(_("%s Main Screen"), "Dodizor2"));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    SetIcon(wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON));

    m_menus = std::make_unique<MainMenuBar>(*this);
    m_menus->Bind(MainMenuBar::Item::Quit, [this] {
        LogMessage(19, "UserAction: Quit");
        Close();
    });
    m_configMenu = std::make_unique<ConfigMenuHandlers>(static_cast<MenuHost&>(*this), *m_menus);
    m_configMenu->Bind();
    m_archiveMenu = std::make_unique<SettingsArchiveMenu>(static_cast<MenuHost&>(*this), *m_menus);
    m_fileMenu = std::make_unique<FileMenuHandlers>(static_cast<MenuHost&>(*this), *m_menus);
    m_helpMenu = std::make_unique<HelpMenuHandlers>(static_cast<MenuHost&>(*this), *m_menus);
    m_helpMenu->Bind();
    if (TheGuiParameters().camSupport) {
        m_cameras =
            std::make_unique<CameraModule>(cameraIo ? *cameraIo : V4l2Io::System(), Clock::System(), GuiSettingsFile);
        m_cameras->Cams().OpenCameras();
    }
    m_cameraPwmMenu = std::make_unique<CameraPwmMenu>(static_cast<MenuHost&>(*this), *m_menus);
    m_cameraPwmMenu->BindCamera(m_cameras.get());

    m_spindleDisplay = std::make_unique<SpindleCoolantDisplay>(*m_handler);
    m_coordPanels = std::make_unique<FrameCoordPanels>(
        FrameCoordPanels::Handlers{[this](int axis) { ZeroAxis(axis); },
                                   [this](int axis) {
                                       if (m_machineFunctions)
                                           m_machineFunctions->HomeAxis(axis);
                                   },
                                   [this](int channel) { EnterCoordinate(channel); }});
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    auto* outer = Named(new wxPanel(this, wxID_ANY), "ID_PANEL1");
    auto* outerSizer = new wxBoxSizer(wxHORIZONTAL);
    m_notebook = Named(new wxNotebook(outer, wxID_ANY), "ID_NOTEBOOK1");
    struct PageSpec {
        const char* name;
        const char* title;
        void (Dodizor2Frame::*build)(wxPanel*);
    } pages[] = {{"ID_PANEL2", wxTRANSLATE("Program"), &Dodizor2Frame::BuildProgramPage},
                 {"ID_PANEL3", wxTRANSLATE("Jog/Setup"), &Dodizor2Frame::BuildJogPage},
                 {"ID_PANEL5", wxTRANSLATE("Diagnostics"), &Dodizor2Frame::BuildDiagnosticsPage},
                 {"ID_PANEL4", wxTRANSLATE("Custom"), &Dodizor2Frame::BuildCustomPage}};
    for (const PageSpec& p : pages) {
        wxPanel* page = Named(new ScrollingPage(m_notebook), p.name);
        page->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
        (this->*p.build)(page);
        m_notebook->AddPage(page, wxGetTranslation(p.title), m_notebook->GetPageCount() == 0);
    }
    outerSizer->Add(m_notebook, wxSizerFlags(1).Expand().Border(wxALL, 5));
    outer->SetSizer(outerSizer);
    frameSizer->Add(outer, wxSizerFlags(1).Expand());
    SetSizer(frameSizer);
    // Remote support: the notice above the pages and the server from the GUI settings.
    m_supportNotice = std::make_unique<RemoteSupportNotice>(*this, *frameSizer);
    m_helpMenu->UseRemoteSupportBanner(*m_supportNotice);
    m_helpMenu->SetRemoteSupportServer(SupportServer(TheGuiParameters()));
    ApplyToolTipsEnabled(TheGuiParameters().toolTipsEnabled);
    FitStaticBoxesToLabels(m_notebook);
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        e.Skip();
        OnPageChanged();
    });

    // A text longer than its field is cut with an ellipsis instead of running into
    // the next one; the last field keeps the latest error in sight.
    auto* bar = Named(new FittingStatusBar(this), "ID_STATUSBAR1");
    const std::array<int, 6> widths = FrameProgramView::StatusWidths(*bar);
    // The user's and the machine's state show whole, whatever the names and translations.
    bar->SetFields(std::vector<int>(widths.begin(), widths.end()), {1, 4});
    m_statusBar = bar;
    SetStatusBar(m_statusBar);

    frameSizer->Fit(this);
    frameSizer->SetSizeHints(this);
    SetMinSize(wxSize(1024, 600));
    // The size of a first start; a stored placement replaces it.
    SetSize(wxSize(1024, 768));
    Centre();
    Layout();
    ApplyCoordLayout();

    RegisterWithHandler();
    EnableWhereImplemented();
    ApplyMachineKind();
    UpdateOffsetNames();
    std::vector<wxListCtrl*> messageLists{m_messages};
    for (MessageMirror* mirror : m_messageMirrors) {
        mirror->AttachTo(*m_messages);
        messageLists.push_back(mirror);
    }
    m_messageMenu = std::make_unique<MessageListMenu>(std::move(messageLists), m_messages->GetStore());
    m_execState = std::make_unique<PrgExecState>(m_handler.get());
    m_diagnostics = std::make_unique<FrameDiagnostics>(
        *this, *m_handler,
        FrameDiagnostics::Sources{[this] { return ActiveBackEnd(); },
                                  [this]() -> const BackEndSignals* { return &m_machine.Signals(); },
                                  [this] { return &State(); }, m_operatorRights,
                                  [this](wxWindow& list) { m_cameraPwmMenu->OnTestPwm(list); }});
    m_thcDisplay = std::make_unique<ThcControlsDisplay>(*m_handler);
    FillIoLists();
    m_handler->ShowMachineStatus(-1);
    m_handler->SetDisplayValue(GUI_Handler::KeySoftLimits, 0);
    ShowModalStatus([](int) { return false; });
}

Dodizor2Frame::~Dodizor2Frame()
{
    // Workers post on while the machine shuts down: nothing may wake this window.
    if (m_queue)
        m_queue->SetWake({});
    m_inputWake.reset();
    m_modalWatch.reset();
    m_timer1.Stop();
    m_nestedTimer.Stop();
    m_timer2.Stop();
    // The module search may still ask through this window: its questions are
    // withdrawn (the GUI thread answers none from here on), then it ends.
    if (m_hardwareSearch) {
        m_connectionPrompts->Withdraw();
        m_hardwareSearch->Wait();
    }
    m_linkWarning.reset();
    if (m_machine.IsAttached())
        ImportControls::SetMachineToolSource({});
    // The worker may still run the program through the session's runner: it
    // goes first, then the session and its preview job.
    if (m_session)
        m_session->WaitForJob();
    m_remote.reset();
    // The network hand-set goes with the table, before the factory it calls.
    m_hotkeys.reset();
    m_machine.Shutdown();
    m_session.reset();
    // Its remote-support dialog ends a session and takes the notice down while the notice exists.
    m_helpMenu.reset();
}

bool Dodizor2Frame::Destroy()
{
    m_timer1.Stop();
    m_nestedTimer.Stop();
    if (m_mdi) {
        // Its place for the next start, written with the GUI parameters.
        WxWindowPlacement placement(*m_mdi);
        TheGuiParameters().SaveWindowPosAndSize(placement, MdiWindowId);
    }
    if (m_session)
        m_session->WaitForJob();
    if (m_toolPath) {
        m_viewBar->SetView(nullptr);
        m_view->DropToolPath();
        m_toolPath->Destroy();
        m_toolPath = nullptr;
    }
    return wxFrame::Destroy();
}

bool Dodizor2Frame::EstopInputMissing() const
{
    const RealMachineConnection* connection = m_machine.IsReal() ? m_machine.Connection() : nullptr;
    return connection != nullptr && !connection->HasEstopInput();
}

void Dodizor2Frame::ShowModalStatus(const std::function<bool(int bit)>& modeBit)
{
    // Said until an input is mapped: the machine's E-stop button is not seen.
    const wxString text = EstopInputMissing()
                              ? _("No E-stop input mapped") + "   " + FrameProgramView::MachineStateText(modeBit)
                              : FrameProgramView::MachineStateText(modeBit);
    if (m_statusBar->GetStatusText(4) != text)
        m_statusBar->SetStatusText(text, 4);
}

void Dodizor2Frame::FollowRunInTrafficLight(bool wasRunning, bool running)
{
    // Green while a program runs; a fault's red stays when the run ends.
    EstopMonitor& monitor = m_estop->Monitor();
    if (running && !wasRunning)
        monitor.ProgramStarted();
    else if (wasRunning && !running && monitor.TrafficLight() == EstopMonitor::LightGreen)
        monitor.ProgramEnded();
}

void Dodizor2Frame::UpdateFunctionButtons()
{
    if (m_functionButtons)
        m_functionButtons->Update();
}

void Dodizor2Frame::AttachSimulation(Clock& clock)
{
    if (m_machine.IsAttached())
        return;
    m_clock = &clock;
    m_queue = std::make_unique<UiMessageQueue>();
    MachineState& state = MachineState::Sim();
    m_machine.UseSimulation(clock, state, m_queue.get());

    wxWindow* placeholder = FindWindowByName("ID_GLCANVAS1", this);
    wxWindow* page = placeholder->GetParent();
    m_toolPath = new GCodeGrafic(page, clock, &m_machine.Position(), placeholder->GetSize());
    m_toolPath->SetName("ID_GLCANVAS1");
    m_toolPath->SetMinSize(placeholder->GetMinSize());
    page->GetSizer()->Replace(placeholder, m_toolPath, true);
    placeholder->Destroy();
    page->Layout();
    m_toolPath->SetBusySource([this] { return IsMachineBusy(); });
    // The toolkit cannot draw the view offscreen; a remote supporter sees a frame rendered for it.
    WindowCapture::ReadSurfaceWith(*m_toolPath, [view = m_toolPath] { return view->RenderToImage(); });
    m_viewBar->SetView(m_toolPath);
    m_toolPath->EnableDrawing();
    // The view's models, and the machine it shows around the program.
    m_toolPath->LoadSceneModels();
    m_toolPath->FollowMachine(state);

    m_view = std::make_unique<FrameProgramView>(*this, *m_programList, m_toolPath, m_messages->GetStore(), *m_statusBar,
                                                *m_handler, clock);
    m_session = std::make_unique<ProgramSession>(
        m_machine.Back(), m_machine.Head(), state, *m_execState, *m_queue, *m_view,
        [this] { return m_toolPath->NewRecorder(ToolEntries(TheToolTable())); }, clock);
    ProgramSession::Prompts prompts;
    prompts.runFrom = [this](int flags) { return AskRunFrom(flags); };
    prompts.machineStatus = [this] { return MachineStatus(); };
    // Hardware... and Machine... change these while the window is open.
    prompts.homingOptional = [] {
        const auto general = TheGeneralSettings();
        return general->IsDemoMode() || general->WarnHomeMode == 2;
    };
    prompts.safetyDoorMode = [] { return TheGeneralSettings()->SafetyDoorMode; };
    prompts.askHoming = [this] { return AskHoming(); };
    // The run may go on: the interpreter still refuses every move outside the
    // limits, and the run stops there with its line.
    prompts.previewRange = [this](const std::string& text, const std::string& caption) {
        const OperatorInputGate::Section paused(m_inputGate);
        wxMessageDialog question(this, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | wxCENTRE);
        return question.ShowModal() == wxID_YES;
    };
    prompts.faultLight = [this] { return m_estop->Monitor().TrafficLight() == EstopMonitor::LightRed; };
    prompts.programCompleted = [this](const std::string& program) { m_fileWatch->ProgramCompleted(program); };
    // The hand-set leaves its jog and step modes; an override mode stays.
    // The MDI command and a homing run from the homing question are the
    // window's activity, so that the abort key and a second home press stop them.
    prompts.directCommandStarting = [this] {
        m_handWheels->Reset(true);
        m_activity = FrameActivity::Mdi;
    };
    prompts.homingStarted = [this] { m_activity = FrameActivity::Homing; };
    prompts.directCommandEnded = [this] { RebuildPreview(); };
    prompts.askOperator = [this](const OperatorPrompt& p) {
        // The prompt may come on the tick that saw its line first, and the
        // modes its program set before it.
        if (m_session->IsRunning())
            ShowRunProgress();
        ShowModalStatus([&state = State()](int bit) { return state.GetModeBit(bit); });
        const OperatorInputGate::Section paused(m_inputGate);
        return OperatorPromptDialog::Show(this, p);
    };
    prompts.preFilter = [this](const std::string& path) {
        const OperatorInputGate::Section paused(m_inputGate);
        // A watched folder that takes new files would take the copy as one.
        return DinIsoPreFilter::Prepare(this, path, !(m_fileWatch && m_fileWatch->TakesNewFiles()));
    };
    prompts.permits = [this](int right) { return m_actionRights.Permits(right); };
    prompts.checkLoaded = &DinIsoPreFilter::CheckNcp;
    m_session->SetPrompts(prompts);
    m_machine.SetRunner(&m_session->Runner());
    LimitSpindleToTool();
    if (!m_machine.Start())
        LogMessage(0x11, "the simulation thread did not start");

    m_menus->Bind(MainMenuBar::Item::FileOpen, [this] { OnMenuFileOpen(); });
    m_fileMenu->Bind();
    m_toolChanger = std::make_unique<SessionToolChanger>(
        [this]() -> MachineState& { return State(); },
        [this](const std::string& line) { return m_session->ExecuteMdi(line, ActionRights::ToolChange); });
    m_configMenu->UseToolChanger(m_toolChanger.get());
    // "Select Tool" of the import dialogs opens at the machine's tool.
    ImportControls::SetMachineToolSource([this] {
        return ImportControls::MachineTool{State().GetCurrTool(), State().GetCurrToolPlace()};
    });
    m_cameraPwmMenu->BindPwm(m_machine.Back(), [this](double percent) { m_overrides->SetSpindleOverride(percent); });
    m_fileWatch = std::make_unique<FileWatch>(
        static_cast<MenuHost&>(*this), [this](const std::string& drawing) { m_fileMenu->ImportDrawing(drawing); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OpenMdi(); }, IdOpenMdi);

    wxWindow* start = FindWindowByName("ID_TOGGLEBUTTON1", this);
    start->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnStartToggle(); });
    FindWindowByName("ID_BUTTON7", this)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressRewind(); });
    wxWindow* step = FindWindowByName("ID_TOGGLEBUTTON24", this);
    step->Enable();
    step->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) {
        m_session->SetSingleStep(e.IsChecked());
        m_session->Parser().SetSingleStep(e.IsChecked());
    });
    m_programList->SetLineClickHandler([this](int line) { OnProgramLineSelected(line); });
    BindOverrides();
    BindJogSettings();
    BindJogButtons();
    wxWindow* usedTools = FindWindowByName("ID_BUTTON23", this);
    usedTools->Enable();
    usedTools->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_configMenu->ShowToolList(true); });
    BindDirectMoves();
    BindCameraDisplay();
    MakeEstop();
    CreateMachineFunctions();
    CreateOperatingControls();
    RestoreSavedModes();
    SetDefaultLetterVariables();
    m_homedWith = TheSettingsStore().Current();
    CreateHotkeys();
    CreateRemoteControl();
    ApplyUserRights();

    m_closing = std::make_unique<CloseSequence>(static_cast<CloseHost&>(*this), clock);
    m_postStart = std::make_unique<FramePostStart>(
        FramePostStart::Host{*this, m_inputGate, [this]() -> MachineState& { return State(); },
                             [this](const std::string& path) { LoadNcFile(path); },
                             [this] {
                                 m_workOffsets->Update(true);
                                 ShowModalStatus([&state = State()](int bit) { return state.GetModeBit(bit); });
                             },
                             [this] { return m_machineTimer.get(); }});
    m_powerButton = std::make_unique<FramePowerButton>(*this, *m_menus, *m_closing,
                                                       FramePowerButton::Host{[this] { return RefuseWhileBusy(); },
                                                                              [this] { StartShutdownMacro(); },
                                                                              [this] { return IsBackEndBusy(); }});
    Bind(wxEVT_CLOSE_WINDOW, &Dodizor2Frame::OnCloseWindow, this);
    // The application sends idle events only to the windows that ask.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        KeepKeyboardInWindow();
    });
    BindEditCommands();

    BindCoordButtons();
    BindPagesAndSoftLimits();

    m_timer1.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer1(); });
    m_nestedTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer1(); });
    // A quiet window's timer ticks seldom; an operator's input or a
    // worker's message makes it fast at once.
    m_inputWake = std::make_unique<OperatorInputWake>([this] { WakeMainTimer(); });
    m_queue->SetWake([this] {
        if (m_pace.Quiet())
            CallAfter([this] { OnMessageWhileQuiet(); });
    });
    StartTimer1();
    LogMessage(18, "Startup Version: %s", GeneralSettings::ApplicationVersion().c_str());
}

void Dodizor2Frame::StartTimer1()
{
    m_timer1.Start(m_pace.Interval());
    ++m_timer1Starts;
}

bool Dodizor2Frame::TickFollowsLiveWork() const
{
    // A real machine's inputs, safety state and position reach the window
    // only through the tick, as do a hand-set's and a remote device's keys.
    if (m_machine.IsReal() || IsSearchingHardware() || (m_handWheels && m_handWheels->Wheel() != nullptr) ||
        (m_remote && (m_remote->Device() != nullptr || m_remote->IsDetecting())))
        return true;
    // A shown camera picture is grabbed at the idle pass after a tick; a
    // quiet tick would hold it below the camera's frame rate.
    if (m_cameras && m_cameras->Cams().IsShowingCamera())
        return true;
    // The tool marker turns with a running spindle: its frames come after ticks.
    if (m_toolPath && m_toolPath->SpinMode() != ViewAnimation::SpinOff)
        return true;
    return m_machine.Back().IsBusy() || m_session->Owner().IsBusy() || m_session->IsRunning() ||
           m_session->IsMdiActive() || m_execState->IsRunning() || m_activity != FrameActivity::Idle ||
           m_closing->GetState() != CloseSequence::State::Open || m_estop->Monitor().DeferredEstop() != 0;
}

void Dodizor2Frame::ShowPendingMessages()
{
    MessageListStore& store = m_messages->GetStore();
    if (store.IsUpdatePending())
        store.UpdateViews();
}

void Dodizor2Frame::PaceMainTimer(const TickSeen& seen)
{
    const bool changed = !(seen == m_tickSeen);
    m_tickSeen = seen;
    int interval = m_pace.AfterTick(TickFollowsLiveWork(), changed);
    // A message posted as the pace turned quiet found it fast and woke nobody.
    if (m_pace.Quiet() && m_queue->Pending() > 0)
        interval = m_pace.Wake();
    if (m_timer1.IsRunning() && m_timer1.GetInterval() != interval)
        m_timer1.Start(interval);
}

void Dodizor2Frame::WakeMainTimer()
{
    const bool wasQuiet = m_pace.Quiet();
    const int interval = m_pace.Wake();
    if (wasQuiet && m_timer1.IsRunning())
        m_timer1.Start(interval);
}

void Dodizor2Frame::OnMessageWhileQuiet()
{
    // The tick that drains the message runs now, not a quiet period later.
    if (!m_pace.Quiet() || !m_timer1.IsRunning())
        return;
    WakeMainTimer();
    OnTimer1();
}

ProgramSession::HomingAnswer Dodizor2Frame::AskHoming()
{
    LogMessage(18, "CheckHoming show dialog");
    const OperatorInputGate::Section paused(m_inputGate);
    // The camera display stays on top: it steps back while the question is open.
    struct CameraHold {
        FrameCameraDisplay* display;
        explicit CameraHold(FrameCameraDisplay* d) : display(d)
        {
            if (display)
                display->HoldForQuestion(true);
        }
        ~CameraHold()
        {
            if (display)
                display->HoldForQuestion(false);
        }
    } cameraHold(m_cameraDisplay.get());
    // The MDI window stays on top: the question belongs to it while it is
    // shown, so that it opens above it.
    wxWindow* parent = m_mdi != nullptr && m_mdi->IsShown() ? static_cast<wxWindow*>(m_mdi) : this;
    wxMessageDialog dialog(parent,
                           _("No homing procedure has been performed yet\nContinuing without could cause inaccurate\n"
                             "positioning or collisions. Do you wish to\nperform the homing procedure now?"),
                           _("Homing recommended"), wxYES_NO | wxCANCEL | wxCENTRE);
    dialog.SetYesNoCancelLabels(_("Home now"), _("No homing"), wxID_CANCEL);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return ProgramSession::HomingAnswer::HomeNow;
    case wxID_NO:
        return ProgramSession::HomingAnswer::NoHoming;
    default:
        return ProgramSession::HomingAnswer::Cancel;
    }
}

RunFromChoice::Answer Dodizor2Frame::AskRunFrom(int flags)
{
    const auto axes = TheAxisParameters();
    double maxVelocity = 0.0;
    for (const AxisParams& a : axes->Axis)
        maxVelocity = std::max(maxVelocity, a.MaxVelocity);
    double programmed = State().GetLetterVar('F');
    const OperatorInputGate::Section paused(m_inputGate);
    const bool inch = TheGeneralSettings()->DisplayInch;
    // Where the line starts and how high the program goes before it come
    // from the preview here; the session checks again with the scan before
    // the machine moves.
    const AxisVector actual = m_machine.IsAttached() ? m_machine.Back().GetActualPosition() : AxisVector();
    const double none = -std::numeric_limits<double>::infinity();
    double lineZ = none, reachedZ = none;
    XyzVector start;
    const Preview* preview = m_toolPath ? m_toolPath->ShownPreview() : nullptr;
    auto workZ = [&](double machineZ) {
        AxisVector at = actual;
        at[2] = machineZ;
        return StartParameters::WorkZ(State(), at);
    };
    if (preview && m_session) {
        const int line = m_session->GetRunFromLine();
        if (preview->lineStarts.Get(line, start)) {
            AxisVector at = actual;
            for (int i = 0; i < 3; ++i)
                at[i] = start[i];
            lineZ = StartParameters::WorkZ(State(), at);
        }
        if (double z = 0.0; preview->lineStarts.HighestZUpTo(line, z))
            reachedZ = workZ(z);
        // The program's feed at the line, not what an MDI line left.
        if (double f = 0.0; preview->lineFeeds.InForceAt(line, f))
            programmed = f;
    }
    const double feed = programmed > 0.0 ? programmed : TheGeneralSettings()->DefaultFeed;
    const StartParameters::Lowest lowest =
        StartParameters::LowestSafeZ(StartParameters::WorkZ(State(), actual), lineZ, reachedZ);
    RunFromDialog dialog(this, StartParameters::OfferedSafeZ(axes->SafeZLevel, lowest, inch), feed, axes->RunFromRapid,
                         60.0 * maxVelocity, inch);
    dialog.SetSafeZCheck([lowest, inch](double safeZ) { return StartParameters::SafeZRefusal(safeZ, lowest, inch); });
    RunFromChoice::Answer answer;
    answer.code = dialog.Ask(flags, m_execState->GetLine() > 0);
    if (answer.code == 0)
        return answer;
    answer.feed = dialog.GetResumeFeed();
    answer.rapidXY = dialog.UseRapidXY();
    const double safeZ = dialog.GetSafeZ();
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
        p.SafeZLevel = safeZ;
        p.RunFromRapid = answer.rapidXY;
    });
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(ParameterTableFile.Guard());
        TheAxisParameters()->SaveOffsets(ParameterTableFile); // holds the safe Z level
        Parameters::SetBool(ParameterTableFile, "RunFromRapid", answer.rapidXY);
        written = ParameterTableFile.Write();
    }
    if (!written && ParameterTableFile.IsOpened())
        ShowSaveFailure(this, {ParameterTableFile.GetName()}, _("The values hold until the program ends."));
    return answer;
}

void Dodizor2Frame::OpenMdi()
{
    if (!m_session || !m_actionRights.Permits(ActionRights::Mdi))
        return;
    if (m_mdi == nullptr) {
        m_mdi = new MdiDialog(this);
        WxWindowPlacement placement(*m_mdi);
        TheGuiParameters().LoadWindowPosAndSize(placement, MdiWindowId);
        m_mdi->SetCallbacks([this](const std::string& line) { return m_session->ExecuteMdi(line, ActionRights::Mdi); },
                            [this] { m_session->AbortMdi(); });
    }
    m_mdi->Show();
    if (wxWindow* entry = FindWindowByName("ID_TEXTCTRL1", m_mdi))
        entry->SetFocus();
}

bool Dodizor2Frame::IsMachineRunning()
{
    // What needs an idle machine starts without the MDI window, which stays
    // on top and would take lines meanwhile.
    if (m_mdi != nullptr && m_mdi->IsShown())
        m_mdi->Hide();
    if (!m_machine.IsAttached() || !m_machine.Back().IsBusy())
        return false;
    wxMessageBox(_("Please stop the machine, first."), _("Machine running"), wxOK | wxCENTRE);
    return true;
}

bool Dodizor2Frame::RefuseWhileBusy()
{
    if (IsMachineRunning())
        return true;
    // The window stays usable while a job holds the program; what touches
    // the program, the settings it is read with or the machine waits.
    if (!IsProgramBusy())
        return false;
    m_view->ShowError(ParserOwner::RefusalText(m_session->Owner().Owner()));
    return true;
}

bool Dodizor2Frame::IsProgramBusy()
{
    return m_session && m_session->Owner().IsBusy();
}

void Dodizor2Frame::OnMenuFileOpen()
{
    LogMessage(19, "UserAction: MenuFileOpen");
    // Refused before the file dialog; the session's load refuses the other ways in.
    if (RefuseWhenBusy())
        return;
    const OperatorInputGate::Section paused(m_inputGate);
    const std::string path = m_chooseProgramFile(*this, ProgramFolders::StartFolder(TheGuiParameters().ncFilePath));
    if (path.empty())
        return;
    TheGuiParameters().ncFilePath = std::filesystem::path(path).parent_path().string();
    LoadNcFile(path);
}

void Dodizor2Frame::LoadNcFile(const std::string& path, const std::string& source)
{
    if (!m_session || path.empty() || IsMachineRunning())
        return;
    // A load refused (another one runs) leaves the watched file and the
    // listener with the program that is loading.
    if (!m_session->Load(path) && m_session->Owner().PendingLoad() != path)
        return;
    m_handler->EnableControls(GUI_Handler::KeyRewind, false);
    std::error_code ec;
    if (m_loadListener && std::filesystem::is_regular_file(path, ec))
        m_loadListener(path);
    m_fileWatch->WatchLoadedFile(path, source);
}

void Dodizor2Frame::StartFileWatcher()
{
    if (m_fileWatch)
        m_fileWatch->Start();
}

void Dodizor2Frame::LoadHotFolderFile()
{
    if (m_fileWatch)
        m_fileWatch->LoadPendingFile();
    if (m_cameras)
        m_cameras->Cams().UpdateImage();
}

void Dodizor2Frame::OnStartToggle()
{
    if (m_execState->IsRunning()) {
        m_session->Stop();
        return;
    }
    m_handWheels->Reset(true);
    if (m_session->Start()) {
        m_handler->EnableControls(GUI_Handler::KeyRewind, false);
        if (TheAxisParameters()->WheelFovrOnStart)
            m_handWheels->ToggleFeedModeUnlessRunning();
    } else
        m_handler->SetControlState(GUI_Handler::KeyStart, false);
}

void Dodizor2Frame::OnProgramLineSelected(int line)
{
    if (m_execState->IsRunning())
        return;
    if (m_toolPath)
        m_toolPath->SetToolOnCursor(line);
    if (line == m_programList->GetCurrentLine())
        return;
    m_session->SelectLine(line);
    m_handler->EnableControls(GUI_Handler::KeyRewind, true);
}

void Dodizor2Frame::ShowRunProgress()
{
    // Before the machine has executed a line of the run (a tool change at
    // its start waits for the operator) the list's line stands.
    const int cursor = m_machine.Back().GetCursor();
    m_view->ShowElapsed(cursor > 0 ? cursor : m_session->GetShownLine(), m_session->GetLineCount(),
                        (m_clock->NowMicros() - m_session->GetStartMicros()) / 1000000);
}

void Dodizor2Frame::OnTimer1()
{
    if (!m_session || m_closing->GetState() == CloseSequence::State::Closed)
        return;
    // Also while a prompt waits: the operator reads what the macro printed.
    ShowPendingMessages();
    // A dialog opened by this tick runs its own loop: the timer fires in it
    // again, and that tick only watches the link and shows the machine.
    const TimerTickGuard::Scope tick(m_timer1Guard);
    if (!tick.Entered()) {
        LogMessage(20, "Timer1 Handler nested call!");
        if (m_linkWarning && !m_giveUpModules)
            m_linkWarning->Tick(m_machine.HasLinkError(), m_machine.IsLinkLost());
        // The operator reads the machine while the dialog waits (a tool
        // change: is the spindle still turning?); the displays follow it.
        if (!IsSearchingHardware())
            RefreshMachineDisplays();
        return;
    }
    m_closing->Tick();
    if (m_closing->GetState() == CloseSequence::State::Closed)
        return;
    m_powerButton->Tick();
    // An idle machine reads its inputs when the window asks; the machine is
    // not decided while the modules are searched.
    if (!IsSearchingHardware()) {
        m_machine.Back().PollIo();
        m_estop->Tick(MachineStatus(), m_activity);
    }
    m_session->Poll();
    if (m_activity == FrameActivity::Mdi && !m_session->IsMdiActive())
        m_activity = FrameActivity::Idle;
    if (!FollowHardware())
        return;
    const AxisVector position = m_machine.Back().GetActualPosition();
    // Editing the offset table or the compensation matrix changes the shared
    // work nodes on this thread, past the state's own publishing. With no
    // interpreter and no command on the state, this thread may read them.
    if (m_session->CanRebind() && !m_machine.Back().IsBusy())
        State().PublishTrans();
    UpdateCoordValues();
    const uint32_t modeBits = State().GetModeBits();
    ShowModalStatus([modeBits](int bit) { return ((modeBits >> bit) & 1u) != 0; });
    m_diagnostics->Tick(m_notebook->GetSelection() == FrameCoordPanels::DiagnosticsPage);
    if (m_wasRunning && !m_execState->IsRunning())
        m_diagnostics->ShowPartCount();
    FollowRunInTrafficLight(m_wasRunning, m_execState->IsRunning());
    m_wasRunning = m_execState->IsRunning();
    const bool busy = m_machine.Back().IsBusy();
    if (m_toolPath) {
        m_toolPath->FollowMachine(State());
        // Yellow while no program runs: hand and jog moves.
        m_toolPath->UpdateActualPosition(position, !m_execState->IsRunning());
    }
    if (m_session->IsRunning())
        ShowRunProgress();
    if (!m_execState->IsRunning() && m_handler->GetControlState(GUI_Handler::KeyStart))
        m_handler->SetControlState(GUI_Handler::KeyStart, false);
    if (!busy && !m_session->Owner().IsBusy() && !m_session->Parser().GetFileName().empty()) {
        m_handler->EnableControls(GUI_Handler::KeyRewind, !m_execState->IsRunning());
        m_handler->EnableControls(GUI_Handler::KeyEditProgram, !m_execState->IsRunning());
    }
    if (m_mdi)
        m_mdi->EnableStopButton(m_session->IsMdiActive());
    m_fileWatch->Tick();
    m_directMoves->Poll();
    if (m_machineFunctions->Poll()) {
        // The trail starts where homing left the machine; limits switched
        // off for jogging hold again once it knows where it stands.
        m_view->ResetTrail();
        if (State().GetModeBit(MsbAllHomed))
            SetSoftLimits(true);
    }
    m_hotkeys->PollHardwareInputs(*m_hotkeyInputs);
    m_remote->Tick();
    m_handWheels->Update();
    // A jog keeps its own buttons: disabled, the held one would never see its release.
    const EnabledFor now{MachineStatus(), EnablingActivity(), m_execState->IsRunning()};
    if (m_activity != FrameActivity::Jog && !(now == m_enabledFor))
        EnableJogging();
    ShowModalStatus([&state = State()](int bit) { return state.GetModeBit(bit); });
    PaceMainTimer({position, m_machine.Back().GetState(), MachineStatus(), m_machine.Back().GetCursor(), modeBits});
    if (m_timer1Guard.IdleWakeDue()) {
        if (m_idleWake)
            m_idleWake();
        else
            wxWakeUpIdle();
    }
}

bool Dodizor2Frame::ToolPathBuilding() const
{
    return m_toolPath && m_toolPath->Frames().Building();
}

bool Dodizor2Frame::DrawToolPath()
{
    if (!m_toolPath || (m_closing && m_closing->GetState() == CloseSequence::State::Closed))
        return false;
    return m_toolPath->IsShownOnScreen() && m_toolPath->IdleRender();
}

void Dodizor2Frame::OnCloseWindow(wxCloseEvent& event)
{
    // A forced close (the session ends) cannot wait: the destructor stops the machine.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    // The module search may wait for an answer from this window.
    if (IsSearchingHardware())
        return;
    m_closing->Request();
}

void Dodizor2Frame::CloseOnSignal()
{
    if (!m_closing) {
        Close();
        return;
    }
    if (IsSearchingHardware())
        return;
    m_closing->Request(CloseSequence::Origin::Signal);
}

bool Dodizor2Frame::PowerOffOnly() const
{
    return FramePowerButton::OptionOn();
}

void Dodizor2Frame::EndHandwheelMode()
{
    if (m_handwheelMode->Set(false))
        ActiveBackEnd()->StartHandwheelJog(false, 0, 0.0, 0.0, true);
}

void Dodizor2Frame::StartShutdownMacro()
{
    m_session->StartMacro(ShutdownMacroLine);
}

bool Dodizor2Frame::IsBackEndBusy() const
{
    return m_machine.Back().IsBusy();
}

bool Dodizor2Frame::AskStopAndClose()
{
    const OperatorInputGate::Section paused(m_inputGate);
    wxMessageDialog dialog(this, _("The machine is still busy (shutdown macro).\nStop the machine and close?"),
                           _("Closing"), wxYES_NO | wxCENTRE);
    return dialog.ShowModal() == wxID_YES;
}

void Dodizor2Frame::StopBackEnd()
{
    m_machine.Back().Break();
}

void Dodizor2Frame::PostStartChecks()
{
    if (m_postStart)
        m_postStart->Run();
}

void Dodizor2Frame::FinishClose()
{
    // The rotary switch reminder comes first: the device goes before the
    // maintenance question, so its wheel moves nothing while that is open.
    m_remote->Close();
    m_postStart->MaintenanceReminder();
    m_jog->Stop();
    m_timer1.Stop();
    m_nestedTimer.Stop();
    m_handWheels->Close();
    SaveOnClose();
    Destroy();
}

void Dodizor2Frame::StoreJogSettings()
{
    GuiParameters& gui = TheGuiParameters();
    gui.jogSpeedIndex = m_jogSettings->SpeedIndex();
    gui.jogSpeedValue = m_jogSettings->JogSpeed();
    gui.jogStepIndex = m_jogSettings->StepIndex();
    gui.jogRound = RoundPosition();
    if (auto* onlyXY = dynamic_cast<wxChoice*>(FindWindowByName("ID_CHOICE5", this)))
        gui.jogOnlyXY = onlyXY->GetSelection();
}

void Dodizor2Frame::SaveOnClose()
{
    GuiParameters& gui = TheGuiParameters();
    WxWindowPlacement frame(*this);
    gui.SaveWindowPosAndSize(frame, 0);
    if (m_mdi) {
        WxWindowPlacement mdi(*m_mdi);
        gui.SaveWindowPosAndSize(mdi, 2);
    }
    if (m_cameraDisplay)
        m_cameraDisplay->SavePlace();
    if (TheGeneralSettings()->SaveJogSettings)
        StoreJogSettings();
    MachineState& state = State();
    state.SetVar(SysVar::ModeBits, static_cast<double>(state.GetModeBits()));
    state.SaveChangedVariables();
    // An unopened file: nothing was loaded from it, so nothing is lost.
    std::vector<std::string> failed;
    if (!gui.Save(gui.GetSettingsFile()) && gui.GetSettingsFile().IsOpened())
        failed.push_back(gui.GetSettingsFile().GetName());
    if (!TheSurfaceMapping().Save() && SpindleMappingFile.IsOpened())
        failed.push_back(SpindleMappingFile.GetName());
    if (!failed.empty())
        ShowSaveFailure(this, failed, _("The program closes all the same."));
    ParaFile::SyncFile();
}

void Dodizor2Frame::ApplyUserRights()
{
    // A jog or wheel mode was granted to the user before: none outlives a
    // change of user, and the next one asks the new user's rights. The USB
    // wheel's counts follow the new user from here on.
    if (m_remote)
        m_remote->ApplyRights();
    m_jog->Stop();
    if (m_handWheels)
        m_handWheels->EndJog();
    if (m_handwheelMode)
        m_handwheelMode->Set(false);
    if (BackEnd* machine = m_machine.IsAttached() ? ActiveBackEnd() : nullptr;
        machine != nullptr && machine->IsHandwheelJogActive())
        machine->StartHandwheelJog(false, 0, 0.0, 0.0, true);
    m_menus->ApplyGate();
    // The cameras are listed and opened anew: one plugged in after the
    // start is taken at the next login or logout.
    if (m_cameras)
        m_cameras->Cams().OpenCameras();
    if (m_machineFunctions)
        m_machineFunctions->ApplyRights();
    FrameEnabling::ApplyResetRights(*this, m_operatorRights, m_hours != nullptr);
    // The start toggle (and what its hot key may do) follows the new user.
    m_execState->UpdateStartButton();
    if (m_machine.IsAttached()) {
        FrameEnabling::ApplyOverrideRights(*this, m_operatorRights);
        m_workOffsets->ApplyRights();
        m_functionButtons->ApplyRights(m_operatorRights);
    }
    EnableJogging();
}

void Dodizor2Frame::EnableJogging()
{
    // The jog buttons are connected with the machine.
    if (!m_machine.IsAttached())
        return;
    m_enabledFor = {MachineStatus(), EnablingActivity(), m_execState->IsRunning()};
    const auto general = TheGeneralSettings();
    const auto mapping = TheAxisMapping();
    ControlEnabling::Inputs in;
    in.machineStatus = m_enabledFor.status;
    in.activity = m_enabledFor.activity;
    in.programRunning = m_enabledFor.running;
    in.safetyDoorMode = general->SafetyDoorMode;
    in.right = m_operatorRights;
    in.axisNameUsed = [&mapping](int name) { return mapping->IsNameUsed(name); };
    in.estopSharedWithServoReady = m_machine.Back().IsEstopSharedWithServoReady();
    if (auto* macros = dynamic_cast<wxListCtrl*>(FindWindowByName("ID_LISTCTRL5", this)))
        in.macroRowSelected = macros->GetSelectedItemCount() > 0;
    const ControlEnabling enabling = ControlEnabling::Compute(in);
    LogMessage(19, "EnableJogging ena=%d", enabling.ena ? 1 : 0);
    FrameEnabling::ApplyJogButtons(*this, enabling);
    if (wxWindow* outputs = FindWindowByName("ID_CHECKLISTBOX1", this))
        outputs->Enable(enabling.outputList);
    if (m_cameraDisplay)
        m_cameraDisplay->EnableControls(enabling.cameraJogXY, enabling.cameraJogZ);
    m_handler->EnableControls(GUI_Handler::KeyHomeAll, enabling.homing);
    if (CoordDisplay* diagnostics = m_coordPanels->Panel(FrameCoordPanels::DiagnosticsPage))
        diagnostics->EnableButtons(enabling.homing);
    m_handler->EnableControls(GUI_Handler::KeyZeroAll, enabling.zeroing);
    for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage, FrameCoordPanels::CustomPage})
        if (CoordDisplay* panel = m_coordPanels->Panel(page))
            panel->EnableButtons(enabling.zeroing);
    m_handler->EnableControls(GUI_Handler::KeyToolChange, enabling.toolChange);
    m_handler->EnableControls(GUI_Handler::KeySpindleCw, enabling.spindleCw);
    m_handler->EnableControls(GUI_Handler::KeySpindleCcw, enabling.spindleCcw);
    m_handler->EnableControls(GUI_Handler::KeyMist, enabling.mist);
    m_handler->EnableControls(GUI_Handler::KeyFlood, enabling.flood);
    m_handler->HoldStart(m_enabledFor.activity != FrameActivity::Idle);
    FrameEnabling::ApplyMacroControls(*this, enabling);
    m_handler->EnableControls(GUI_Handler::KeyMaintenance, enabling.maintenance);
}

int Dodizor2Frame::MachineStatus() const
{
    return m_machine.Status(TheGeneralSettings()->IsDemoMode());
}

wxSizer* Dodizor2Frame::CoordinatesGroup(wxWindow* parent, int page, const char* zeroId, const char* choiceId,
                                         const char* g49Id, const char* thcId, wxWindow* extra)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, _("Coordinates"));
    wxWindow* in = box->GetStaticBox();
    // "Zero all" beside the offset choice with the toggles below it: one row
    // would make the column too wide for a 1024 pixel screen.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    wxButton* zero = Button(in, zeroId, _("Zero\nall"));
    zero->SetMinSize(in->ConvertDialogToPixels(wxSize(30, 22)));
    top->Add(zero, wxSizerFlags().CentreVertical().Border(wxRIGHT, 4));
    auto* offsetColumn = new wxBoxSizer(wxVERTICAL);
    offsetColumn->Add(OffsetChoice(in, choiceId), wxSizerFlags().Expand());
    auto* toggles = new wxBoxSizer(wxHORIZONTAL);
    toggles->Add(Toggle(in, g49Id, "G49"));
    if (extra) {
        extra->Reparent(in);
        toggles->Add(extra);
    }
    toggles->Add(Toggle(in, thcId, _("THC")));
    offsetColumn->Add(toggles, wxSizerFlags().Border(wxTOP, 2));
    top->Add(offsetColumn, wxSizerFlags(1));
    box->Add(top, wxSizerFlags().Expand().Border(wxALL, 3));
    m_coordPanels->Make(static_cast<FrameCoordPanels::Page>(page), in, box);
    return box;
}

wxSizer* Dodizor2Frame::StatusGroup(wxWindow* parent, const char* pictureId, const char* alarm1Id, const char* alarm2Id)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, _("Status"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxWindow* in = box->GetStaticBox();
    wxStaticBitmap* picture = Picture(in, pictureId, m_widgets.PictureBitmap(GuiWidgets::Picture::Ready));
    picture->SetMinSize(wxSize(64, 64));
    picture->SetToolTip(_("Emergency Stop active\nplease release button at the machine"));
    row->Add(picture, wxSizerFlags().Centre().Border(wxALL, 3));
    auto* lamps = new wxFlexGridSizer(2, wxSize(4, 4));
    for (const char* id : {alarm1Id, alarm2Id}) {
        wxLed* lamp = AlarmLamp(in);
        lamp->SetName(std::string(id) + "_LAMP");
        lamps->Add(lamp, wxSizerFlags().Centre());
        lamps->Add(Named(new wxStaticText(in, wxID_ANY, id == alarm1Id ? _("Alarm 1") : _("Alarm 2")), id));
    }
    row->Add(lamps, wxSizerFlags().Centre().Border(wxALL, 3));
    box->Add(row);
    return box;
}

wxSizer* Dodizor2Frame::MessagesGroup(wxWindow* parent, const char* listId, const wxSize& minSize)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, _("Messages"));
    wxListCtrl* list = nullptr;
    if (std::string_view(listId) == "ID_LISTCTRL2") {
        // The operator's messages: those Print adds to the program's store.
        MessageListStore* store = GetMessageListStore();
        m_messages = store ? new MessageList(box->GetStaticBox(), wxID_ANY, *store)
                           : new MessageList(box->GetStaticBox(), wxID_ANY);
        list = m_messages;
    } else {
        m_messageMirrors.push_back(new MessageMirror(box->GetStaticBox(), wxID_ANY));
        list = m_messageMirrors.back();
    }
    Named(list, listId);
    list->SetMinSize(parent->ConvertDialogToPixels(minSize));
    list->SetToolTip(_("Click right to clear"));
    box->Add(list, wxSizerFlags(1).Expand());
    return box;
}

void Dodizor2Frame::BuildProgramPage(wxPanel* page)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* overrides = new wxBoxSizer(wxHORIZONTAL);
    auto* feedBox = new wxStaticBoxSizer(wxVERTICAL, page, _("F %"));
    auto* feedPanel = Named(new wxPanel(feedBox->GetStaticBox(), wxID_ANY), "ID_PANEL6");
    auto* feedPanelSizer = new wxBoxSizer(wxVERTICAL);
    feedPanelSizer->Add(OverrideSlider(feedPanel, "ID_SLIDER2", 0, false), wxSizerFlags(1).Expand());
    feedPanel->SetSizer(feedPanelSizer);
    m_widgets.SetFeedHoldPanel(feedPanel);
    feedBox->Add(feedPanel, wxSizerFlags(1).Expand());
    feedBox->Add(Button(feedBox->GetStaticBox(), "ID_BUTTON9", _("Reset\n100%")), wxSizerFlags().Centre());
    overrides->Add(feedBox, wxSizerFlags(1).Expand());

    auto* speedBox = new wxStaticBoxSizer(wxHORIZONTAL, page, _("S %"));
    wxWindow* sIn = Named(speedBox->GetStaticBox(), "ID_SPEEDGROUP");
    auto* speedGrid = new wxFlexGridSizer(2, wxSize(2, 2));
    speedGrid->Add(OverrideSlider(sIn, "ID_SLIDER1", 10, true), wxSizerFlags(1).Expand());
    speedGrid->Add(OverrideSlider(sIn, "ID_SLIDER3", 50, true), wxSizerFlags(1).Expand());
    speedGrid->Add(Button(sIn, "ID_BUTTON8", _("Reset\n100%")));
    speedGrid->Add(Button(sIn, "ID_BUTTON15", _("Set as\n100%")));
    speedGrid->AddSpacer(0);
    speedGrid->Add(Named(new wxCheckBox(sIn, wxID_ANY, _("Auto volt")), "ID_CHECKBOX1"));
    speedBox->Add(speedGrid, wxSizerFlags(1).Expand());
    overrides->Add(speedBox, wxSizerFlags(1).Expand());
    left->Add(overrides, wxSizerFlags(1).Expand());

    auto* toolBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Tool"));
    wxWindow* tIn = Named(toolBox->GetStaticBox(), "ID_TOOLGROUP");
    auto* toolGrid = new wxFlexGridSizer(2, wxSize(2, 2));
    toolBox->Add(Named(new wxStaticText(tIn, wxID_ANY, _("JogSpeed")), "ID_STATICTEXT14"));
    wxTextCtrl* jogSpeed = ReadOnlyText(tIn, "ID_TEXTCTRL6", "");
    jogSpeed->SetForegroundColour(wxColour(255, 255, 0));
    jogSpeed->SetBackgroundColour(wxColour(0, 0, 160));
    jogSpeed->SetMinSize(wxSize(60, -1));
    // With a rotary axis the speed names its degrees too, wider than the
    // column; in inch the number is longer. The text comes without a text
    // event (ShowJogSpeed fits it then).
    m_jogSpeedFont = jogSpeed->GetFont();
    jogSpeed->Bind(wxEVT_SIZE, [this, jogSpeed](wxSizeEvent& event) {
        event.Skip();
        FitTextToField(*jogSpeed, m_jogSpeedFont);
    });
    // Across the whole box: the buttons below set its width.
    toolBox->Add(jogSpeed, wxSizerFlags().Expand().Border(wxBOTTOM, 2));
    toolGrid->Add(ToolField(tIn, "ID_TEXTCTRL1", 80), wxSizerFlags().Expand());
    toolGrid->AddSpacer(0);
    toolGrid->Add(Button(tIn, "ID_BUTTON1", _("Change Tool")));
    auto* trajectory = Named(new wxBitmapButton(tIn, wxID_ANY, wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_BUTTON)),
                             "ID_BITMAPBUTTON1");
    trajectory->SetToolTip(_("Trajectory Settings"));
    toolGrid->Add(trajectory);
    toolBox->Add(toolGrid, wxSizerFlags().Expand());
    left->Add(toolBox, wxSizerFlags().Expand());

    auto* functionsBox = new wxStaticBoxSizer(wxVERTICAL, page, wxEmptyString);
    wxWindow* fIn = functionsBox->GetStaticBox();
    auto* functions = new wxFlexGridSizer(2, wxSize(2, 2));
    auto addRow = [&](wxWindow* control, wxWindow* lamp) {
        functions->Add(control, wxSizerFlags().Expand());
        if (lamp)
            functions->Add(lamp, wxSizerFlags().Centre());
        else
            functions->AddSpacer(10);
    };
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON1", _("Start program")), nullptr);
    addRow(Button(fIn, "ID_BUTTON7", _("Rewind")), nullptr);
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON20", _("Plasma Torch")), Named(FunctionLamp(fIn, false), "LED_TORCH1"));
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON2", _("Spindle CW")), Named(FunctionLamp(fIn, false), "LED_CW1"));
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON7", _("Spindle CCW")), Named(FunctionLamp(fIn, false), "LED_CCW1"));
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON3", _("Flood Coolant")), Named(FunctionLamp(fIn, true), "LED_FLOOD1"));
    addRow(Toggle(fIn, "ID_TOGGLEBUTTON6", _("Mist Coolant")), Named(FunctionLamp(fIn, true), "LED_MIST1"));
    addRow(Button(fIn, "ID_BUTTON12", _("Edit program")), nullptr);
    for (int i = 0; i < 3; ++i) {
        static const char* const ids[] = {"ID_BUTTON16", "ID_BUTTON17", "ID_BUTTON18"};
        wxButton* b = Button(fIn, ids[i], wxString::Format(_("User function %d"), i + 1));
        b->Hide();
        addRow(b, nullptr);
    }
    FindWindowByName("ID_TOGGLEBUTTON1", fIn)->Disable();
    FindWindowByName("ID_BUTTON7", fIn)->Disable();
    FindWindowByName("ID_BUTTON12", fIn)->Disable();
    functionsBox->Add(functions, wxSizerFlags().Expand());
    left->Add(functionsBox, wxSizerFlags().Expand());
    columns->Add(left, wxSizerFlags().Expand().Border(wxALL, 2));

    auto* middle = new wxBoxSizer(wxVERTICAL);
    // The tool-path view takes this place once the frame owns one.
    auto* view = Named(new wxPanel(page, wxID_ANY), "ID_GLCANVAS1");
    view->SetMinSize(wxSize(266, 100));
    view->SetBackgroundColour(wxColour(48, 48, 64));
    middle->Add(view, wxSizerFlags(3).Expand());
    m_viewBar = new ViewBar(page);
    middle->Add(m_viewBar, wxSizerFlags().Border(wxTOP, 2));
    auto* programBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Program"));
    m_programList = Named(new TextDisplay(programBox->GetStaticBox(), wxID_ANY), "ID_LISTCTRL4");
    m_programList->SetFont(wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_programList->SetMinSize(wxSize(200, 100));
    programBox->Add(m_programList, wxSizerFlags(1).Expand());
    middle->Add(programBox, wxSizerFlags(2).Expand());
    columns->Add(middle, wxSizerFlags(1).Expand().Border(wxALL, 2));

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* stepPanel =
        Named(new wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED), "ID_PANEL7");
    auto* stepSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* step = Named(
        new TileToggleButton(stepPanel, wxID_ANY, _("Single\nStep"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
        "ID_TOGGLEBUTTON24");
    step->SetBorderWindow(stepPanel);
    stepSizer->Add(step);
    stepPanel->SetSizer(stepSizer);
    right->Add(CoordinatesGroup(page, FrameCoordPanels::ProgramPage, "ID_RESALL1", "ID_CHOICE1", "ID_TOGGLEBUTTON8",
                                "ID_TOGGLEBUTTON16", stepPanel),
               wxSizerFlags().Expand());
    wxSizer* status = StatusGroup(page, "ID_STATICBITMAP2", "ID_STATICTEXT6", "ID_STATICTEXT20");
    auto* power = Named(new wxBitmapButton(static_cast<wxStaticBoxSizer*>(status)->GetStaticBox(), wxID_ANY,
                                           wxArtProvider::GetBitmap(wxART_QUIT, wxART_BUTTON, wxSize(64, 64)),
                                           wxDefaultPosition, wxSize(64, 64), wxBORDER_NONE),
                        "ID_BITMAPBUTTON2");
    power->SetToolTip(_("Shut down the machine"));
    power->Hide();
    status->Add(power);
    right->Add(status, wxSizerFlags().Expand());
    right->Add(MessagesGroup(page, "ID_LISTCTRL2", wxSize(50, 50)), wxSizerFlags(2).Expand());
    columns->Add(right, wxSizerFlags().Expand().Border(wxALL, 2));
    page->SetSizer(columns);
}

void Dodizor2Frame::BuildJogPage(wxPanel* page)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* jogBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Jog"));
    wxWindow* jIn = jogBox->GetStaticBox();
    auto* pad = new wxGridSizer(3, 3, 2, 2);
    for (const char* id : {"ID_XDOWNYUP", "ID_JOGYUP", "ID_XUPYUP", "ID_JOGXDOWN", "", "ID_JOGXUP", "ID_XDOWNYDOWN",
                           "ID_JOGYDOWN", "ID_XUPYDOWN"}) {
        if (*id)
            pad->Add(JogButton(jIn, id));
        else {
            wxImage blank(32, 32);
            blank.SetRGB(wxRect(0, 0, 32, 32), 255, 255, 255);
            pad->Add(Picture(jIn, "ID_STATICBITMAP6", wxBitmap(blank)));
        }
    }
    jogBox->Add(pad, wxSizerFlags().Centre().Border(wxALL, 2));
    auto* axes = new wxFlexGridSizer(5, wxSize(2, 2));
    for (const char* id : {"ID_JOGZUP", "ID_JOGACCW", "ID_JOGBCCW", "ID_JOGCCCW", "ID_JOGWUP"})
        axes->Add(JogButton(jIn, id));
    const char* letters[][2] = {{"ID_STATICTEXT2", "Z"},
                                {"ID_STATICTEXT13", "A"},
                                {"ID_STATICTEXT12", "B"},
                                {"ID_STATICTEXT26", "C"},
                                {"ID_STATICTEXT3", "W"}};
    for (auto& l : letters) {
        auto* t = Named(new wxStaticText(jIn, wxID_ANY, l[1]), l[0]);
        t->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        axes->Add(t, wxSizerFlags().Centre());
    }
    for (const char* id : {"ID_JOGZDOWN", "ID_JOGACW", "ID_JOGBCW", "ID_JOGCCW", "ID_JOGWDOWN"})
        axes->Add(JogButton(jIn, id));
    jogBox->Add(axes, wxSizerFlags().Centre());
    auto* cross = new wxGridSizer(3, 3, 2, 2);
    cross->AddSpacer(0);
    cross->Add(JogButton(jIn, "ID_JOGVUP"));
    cross->AddSpacer(0);
    cross->Add(JogButton(jIn, "ID_JOGUDOWN"));
    auto* uv = Named(new wxStaticText(jIn, wxID_ANY, "U/V"), "ID_STATICTEXT25");
    uv->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    cross->Add(uv, wxSizerFlags().Centre());
    cross->Add(JogButton(jIn, "ID_JOGUUP"));
    cross->AddSpacer(0);
    cross->Add(JogButton(jIn, "ID_JOGVDOWN"));
    cross->AddSpacer(0);
    jogBox->Add(cross, wxSizerFlags().Centre());
    left->Add(jogBox, wxSizerFlags().Expand());

    auto* settingsBox = new wxStaticBoxSizer(wxHORIZONTAL, page, wxEmptyString);
    wxWindow* sIn = settingsBox->GetStaticBox();
    auto* speedCol = new wxBoxSizer(wxVERTICAL);
    speedCol->Add(Named(new wxStaticText(sIn, wxID_ANY, _("Speed")), "ID_STATICTEXT5"));
    auto* speedList = Named(new wxListBox(sIn, wxID_ANY), "ID_LISTBOX1");
    speedList->SetMinSize(sIn->ConvertDialogToPixels(wxSize(70, 50)));
    speedCol->Add(speedList, wxSizerFlags(1).Expand());
    speedCol->Add(Named(new wxStaticText(sIn, wxID_ANY, _("selected JogSpeed:")), "ID_STATICTEXT15"));
    auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
    speedRow->Add(ReadOnlyText(sIn, "ID_TEXTCTRL7", ""), wxSizerFlags(1));
    auto* spin =
        Named(new wxSpinButton(sIn, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS),
              "ID_SPINBUTTON1");
    spin->SetRange(0, 1000000);
    spin->SetValue(JogSpinRest);
    speedRow->Add(spin);
    speedCol->Add(speedRow, wxSizerFlags().Expand());
    // The speeds are the longer texts (inch and degrees side by side).
    settingsBox->Add(speedCol, wxSizerFlags(3).Expand().Border(wxALL, 2));
    auto* stepCol = new wxBoxSizer(wxVERTICAL);
    auto* stepHead = new wxBoxSizer(wxHORIZONTAL);
    stepHead->Add(Named(new wxStaticText(sIn, wxID_ANY, _("Step size")), "ID_STATICTEXT4"));
    stepHead->Add(Named(new wxCheckBox(sIn, wxID_ANY, ""), "ID_CHECKBOX4"));
    stepCol->Add(stepHead);
    auto* freeStep =
        Named(new myTextCtrl(sIn, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | wxTE_PROCESS_ENTER),
              "ID_TEXTCTRL5");
    SetFloatValidator(freeStep, 0, JogSettings::MaxFreeStep, nullptr);
    // Left with a number beyond the range, it shows the step in force.
    freeStep->Bind(wxEVT_KILL_FOCUS, [freeStep](wxFocusEvent& event) {
        event.Skip();
        double step = 0;
        if (NumberValidator::ReadField(freeStep, &step) == NumberFieldRules::Reading::OutOfRange)
            freeStep->ChangeValue(Utils::FormatNumber(std::clamp(step, 0.0, JogSettings::MaxFreeStep), 9, true));
    });
    stepCol->Add(freeStep, wxSizerFlags().Expand());
    auto* round = Named(new wxCheckBox(sIn, wxID_ANY, _("round position")), "ID_CHECKBOX3");
    round->SetValue(true);
    stepCol->Add(round);
    auto* stepList = Named(new wxListBox(sIn, wxID_ANY), "ID_LISTBOX2");
    stepList->SetMinSize(sIn->ConvertDialogToPixels(wxSize(70, 50)));
    stepCol->Add(stepList, wxSizerFlags(1).Expand());
    settingsBox->Add(stepCol, wxSizerFlags(2).Expand().Border(wxALL, 2));
    left->Add(settingsBox, wxSizerFlags(1).Expand());

    auto* movesBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Movements"));
    wxWindow* mIn = movesBox->GetStaticBox();
    // Two rows: park and zero, then the axes choice and the rotation.
    auto* moves = new wxFlexGridSizer(2, wxSize(2, 2));
    moves->Add(Toggle(mIn, "ID_TOGGLEBUTTON4", _("to park position")), wxSizerFlags().Expand());
    wxArrayString axesChoice;
    for (const wxString& c : {_("all Axes"), _("XY only"), _("Z not down"), _("Z only")})
        axesChoice.Add(c);
    auto* axisChoice = Named(new wxChoice(mIn, wxID_ANY, wxDefaultPosition, wxDefaultSize, axesChoice), "ID_CHOICE5");
    axisChoice->SetSelection(0);
    wxToggleButton* toZero = Toggle(mIn, "ID_TOGGLEBUTTON5", _("to zero position"));
    moves->Add(toZero, wxSizerFlags().Expand());
    moves->Add(axisChoice, wxSizerFlags().Expand());
    moves->Add(Button(mIn, "ID_BUTTON22", _("Rotation...")), wxSizerFlags().Expand());
    movesBox->Add(moves);
    left->Add(movesBox, wxSizerFlags().Expand());
    columns->Add(left, wxSizerFlags(1).Expand().Border(wxALL, 2));

    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* functionsBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Functions:"));
    wxWindow* fIn = functionsBox->GetStaticBox();
    functionsBox->Add(ToolField(fIn, "ID_TEXTCTRL8", 90), wxSizerFlags().Expand());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* toggles = new wxFlexGridSizer(2, wxSize(2, 2));
    struct LampToggle {
        const char* id;
        const char* label;
        const char* lamp;
        bool coolant;
    } lampToggles[] = {{"ID_TOGGLEBUTTON12", wxTRANSLATE("Spindle CW"), "LED_CW2", false},
                       {"ID_TOGGLEBUTTON13", wxTRANSLATE("Spindle CCW"), "LED_CCW2", false},
                       {"ID_TOGGLEBUTTON21", wxTRANSLATE("Plasma Torch"), "LED_TORCH2", false},
                       {"ID_TOGGLEBUTTON15", wxTRANSLATE("Flood Coolant"), "LED_FLOOD2", true},
                       {"ID_TOGGLEBUTTON14", wxTRANSLATE("Mist Coolant"), "LED_MIST2", true}};
    for (const LampToggle& t : lampToggles) {
        toggles->Add(Named(FunctionLamp(fIn, t.coolant), t.lamp), wxSizerFlags().Centre());
        toggles->Add(Toggle(fIn, t.id, wxGetTranslation(t.label)), wxSizerFlags().Expand());
    }
    row->Add(toggles);
    row->Add(Named(new wxStaticLine(fIn, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), "ID_STATICLINE1"),
             wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, 4));
    auto* actions = new wxBoxSizer(wxVERTICAL);
    actions->Add(Button(fIn, "ID_BUTTON13", _("Change Tool")), wxSizerFlags().Expand());
    actions->Add(Button(fIn, "ID_BUTTON23", _("Used Tools")), wxSizerFlags().Expand());
    actions->Add(Button(fIn, "ID_BUTTON4", _("Open MDI...")), wxSizerFlags().Expand());
    actions->Add(Toggle(fIn, "ID_TOGGLEBUTTON23", _("Open Camera...")), wxSizerFlags().Expand());
    actions->Add(Button(fIn, "ID_BUTTON14", _("Home all")), wxSizerFlags().Expand());
    actions->Add(Toggle(fIn, "ID_TOGGLEBUTTON22", _("Maintenance")), wxSizerFlags().Expand());
    row->Add(actions);
    functionsBox->Add(row);
    middle->Add(functionsBox, wxSizerFlags().Expand());
    auto* userBox = new wxStaticBoxSizer(wxVERTICAL, page, _("User functions"));
    for (int i = 0; i < 3; ++i) {
        static const char* const ids[] = {"ID_BUTTON19", "ID_BUTTON20", "ID_BUTTON21"};
        wxButton* b = Button(userBox->GetStaticBox(), ids[i], wxString::Format(_("User function %d"), i + 1));
        b->Hide();
        userBox->Add(b, wxSizerFlags().Expand());
    }
    // With every button hidden the sizer would leave the group less height
    // than its own frame and label take, and the toolkit would hand the
    // group's inside a negative height.
    userBox->SetMinSize(wxSize(-1, LabelledBoxSize(userBox->GetStaticBox()).y));
    middle->Add(userBox, wxSizerFlags().Expand());
    columns->Add(middle, wxSizerFlags().Expand().Border(wxALL, 2));

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(CoordinatesGroup(page, FrameCoordPanels::JogPage, "ID_RESALL2", "ID_CHOICE2", "ID_TOGGLEBUTTON9",
                                "ID_TOGGLEBUTTON17"),
               wxSizerFlags().Expand());
    wxSizer* status = StatusGroup(page, "ID_STATICBITMAP9", "ID_STATICTEXT21", "ID_STATICTEXT22");
    wxWindow* stIn = static_cast<wxStaticBoxSizer*>(status)->GetStaticBox();
    auto* soft = new wxBoxSizer(wxVERTICAL);
    soft->Add(Named(new wxCheckBox(stIn, wxID_ANY, _("Soft limits")), "ID_CHECKBOX5"));
    auto* attention = Picture(stIn, "ID_STATICBITMAP10", m_widgets.PictureBitmap(GuiWidgets::Picture::Attention));
    attention->SetMinSize(wxSize(32, 32));
    soft->Add(attention);
    status->Add(soft);
    right->Add(status, wxSizerFlags().Expand());
    right->Add(MessagesGroup(page, "ID_LISTCTRL3", wxSize(50, 40)), wxSizerFlags(1).Expand());
    auto* hidden = Picture(page, "ID_STATICBITMAP7", wxNullBitmap);
    hidden->Hide();
    right->Add(hidden);
    columns->Add(right, wxSizerFlags().Expand().Border(wxALL, 2));
    page->SetSizer(columns);
}

void Dodizor2Frame::BuildDiagnosticsPage(wxPanel* page)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* coordBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Coordinates"));
    wxWindow* cIn = coordBox->GetStaticBox();
    // The offset row as on every page, with "Home all" in place of "Zero all";
    // the read-out below brings the lamp captions.
    auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
    offsetRow->Add(Button(cIn, "ID_BUTTON3", _("Home\nall")));
    wxChoice* choice = OffsetChoice(cIn, "ID_CHOICE3");
    offsetRow->Add(choice, wxSizerFlags().CentreVertical().Border(wxLEFT, 2));
    offsetRow->Add(Toggle(cIn, "ID_TOGGLEBUTTON10", "G49"), wxSizerFlags().CentreVertical());
    offsetRow->Add(Toggle(cIn, "ID_TOGGLEBUTTON19", _("THC")), wxSizerFlags().CentreVertical());
    coordBox->Add(offsetRow);
    m_coordPanels->Make(FrameCoordPanels::DiagnosticsPage, cIn, coordBox);
    left->Add(coordBox, wxSizerFlags().Expand());

    auto* status =
        static_cast<wxStaticBoxSizer*>(StatusGroup(page, "ID_STATICBITMAP3", "ID_STATICTEXT7", "ID_STATICTEXT8"));
    wxWindow* sIn = status->GetStaticBox();
    auto* bufferRow = new wxBoxSizer(wxHORIZONTAL);
    bufferRow->Add(Named(new wxStaticText(sIn, wxID_ANY, _("Lookahead Buffer")), "ID_STATICTEXT9"));
    auto* gauge = Named(
        new wxGauge(sIn, wxID_ANY, 500, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH), "ID_GAUGE1");
    gauge->SetMinSize(sIn->ConvertDialogToPixels(wxSize(133, 10)));
    bufferRow->Add(gauge, wxSizerFlags(1));
    status->Insert(0, bufferRow, wxSizerFlags().Expand());
    auto* soft = new wxBoxSizer(wxHORIZONTAL);
    soft->Add(Named(new wxCheckBox(sIn, wxID_ANY, _("Soft limits")), "ID_CHECKBOX2"), wxSizerFlags().Centre());
    soft->Add(Picture(sIn, "ID_STATICBITMAP4", m_widgets.PictureBitmap(GuiWidgets::Picture::Attention)));
    status->Add(soft);
    left->Add(status, wxSizerFlags().Expand());

    auto* statsBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Statistics"));
    wxWindow* tIn = statsBox->GetStaticBox();
    auto* stats = new wxFlexGridSizer(3, wxSize(2, 2));
    stats->Add(Named(new wxStaticText(tIn, wxID_ANY, _("User Time")), "ID_STATICTEXT1"));
    stats->Add(ReadOnlyText(tIn, "ID_TEXTCTRL2", "", wxTE_RIGHT));
    stats->Add(Button(tIn, "ID_BUTTON2", _("Reset")));
    stats->Add(Named(new wxStaticText(tIn, wxID_ANY, _("Total  Time")), "ID_STATICTEXT10"));
    stats->Add(ReadOnlyText(tIn, "ID_TEXTCTRL3", "", wxTE_RIGHT));
    stats->AddSpacer(0);
    stats->Add(Named(new wxStaticText(tIn, wxID_ANY, _("Part Count")), "ID_STATICTEXT11"));
    stats->Add(ReadOnlyText(tIn, "ID_TEXTCTRL4", "", wxTE_RIGHT));
    stats->Add(Button(tIn, "ID_BUTTON11", _("Reset")));
    statsBox->Add(stats);
    left->Add(statsBox, wxSizerFlags().Expand());
    columns->Add(left, wxSizerFlags().Expand().Border(wxALL, 2));

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* ioRow = new wxBoxSizer(wxHORIZONTAL);
    for (auto [title, id] : {std::pair{"Inputs", "ID_CHECKLISTBOX2"}, std::pair{"Outputs", "ID_CHECKLISTBOX1"}}) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, page, wxGetTranslation(title));
        auto* list = Named(new wxCheckListBox(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                              nullptr, wxLB_HSCROLL | wxLB_ALWAYS_SB),
                           id);
        list->SetMinSize(page->ConvertDialogToPixels(wxSize(120, 120)));
        box->Add(list, wxSizerFlags(1).Expand());
        ioRow->Add(box, wxSizerFlags(1).Expand());
    }
    right->Add(ioRow, wxSizerFlags(1).Expand());
    right->Add(MessagesGroup(page, "ID_LISTCTRL1", wxSize(120, 60)), wxSizerFlags(1).Expand());
    columns->Add(right, wxSizerFlags(1).Expand().Border(wxALL, 2));
    page->SetSizer(columns);
}

void Dodizor2Frame::BuildCustomPage(wxPanel* page)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* macrosBox = new wxStaticBoxSizer(wxVERTICAL, page, _("User Macros"));
    wxWindow* mIn = macrosBox->GetStaticBox();
    auto* icons = Named(new wxListCtrl(mIn, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxLC_SINGLE_SEL),
                        "ID_LISTCTRL5");
    icons->SetMinSize(page->ConvertDialogToPixels(wxSize(220, 200)));
    macrosBox->Add(icons, wxSizerFlags(1).Expand());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(Button(mIn, "ID_BUTTON6", _("Invoke")));
    buttons->Add(Button(mIn, "ID_BUTTON10", _("Abort")));
    macrosBox->Add(buttons, wxSizerFlags().Right());
    columns->Add(macrosBox, wxSizerFlags(1).Expand().Border(wxALL, 2));

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(CoordinatesGroup(page, FrameCoordPanels::CustomPage, "ID_BUTTON5", "ID_CHOICE4", "ID_TOGGLEBUTTON11",
                                "ID_TOGGLEBUTTON18"),
               wxSizerFlags().Expand());
    right->Add(StatusGroup(page, "ID_STATICBITMAP8", "ID_STATICTEXT23", "ID_STATICTEXT24"), wxSizerFlags().Expand());
    right->Add(MessagesGroup(page, "ID_LISTCTRL6", wxSize(120, 120)), wxSizerFlags(1).Expand());
    columns->Add(right, wxSizerFlags().Expand().Border(wxALL, 2));
    page->SetSizer(columns);
}

void Dodizor2Frame::RegisterWithHandler()
{
    using K = GUI_Handler;
    using Kind = GUI_Handler::ControlKind;
    struct ControlSpec {
        Kind kind;
        int key;
        const char* id;
        const char* lamp;
    } controls[] = {
        {Kind::TwoState, K::KeyStart, "ID_TOGGLEBUTTON1", nullptr},
        {Kind::Plain, K::KeyEditProgram, "ID_BUTTON12", nullptr},
        {Kind::Plain, K::KeyRewind, "ID_BUTTON7", nullptr},
        {Kind::TwoState, K::KeySpindleCw, "ID_TOGGLEBUTTON2", "LED_CW1"},
        {Kind::TwoState, K::KeySpindleCw, "ID_TOGGLEBUTTON12", "LED_CW2"},
        {Kind::TwoState, K::KeySpindleCcw, "ID_TOGGLEBUTTON7", "LED_CCW1"},
        {Kind::TwoState, K::KeySpindleCcw, "ID_TOGGLEBUTTON13", "LED_CCW2"},
        {Kind::TwoState, K::KeyMist, "ID_TOGGLEBUTTON6", "LED_MIST1"},
        {Kind::TwoState, K::KeyMist, "ID_TOGGLEBUTTON14", "LED_MIST2"},
        {Kind::TwoState, K::KeyFlood, "ID_TOGGLEBUTTON3", "LED_FLOOD1"},
        {Kind::TwoState, K::KeyFlood, "ID_TOGGLEBUTTON15", "LED_FLOOD2"},
        {Kind::TwoState, K::KeyToolLength, "ID_TOGGLEBUTTON8", nullptr},
        {Kind::TwoState, K::KeyToolLength, "ID_TOGGLEBUTTON9", nullptr},
        {Kind::TwoState, K::KeyToolLength, "ID_TOGGLEBUTTON10", nullptr},
        {Kind::TwoState, K::KeyToolLength, "ID_TOGGLEBUTTON11", nullptr},
        {Kind::Plain, K::KeyToolChange, "ID_BUTTON1", nullptr},
        {Kind::Plain, K::KeyToolChange, "ID_BUTTON13", nullptr},
        {Kind::Plain, K::KeyFeedReset, "ID_BUTTON9", nullptr},
        {Kind::Plain, K::KeySpindleReset, "ID_BUTTON8", nullptr},
        {Kind::Plain, K::KeyZeroAll, "ID_RESALL1", nullptr},
        {Kind::Plain, K::KeyZeroAll, "ID_RESALL2", nullptr},
        {Kind::Plain, K::KeyZeroAll, "ID_BUTTON5", nullptr},
        {Kind::Plain, K::KeyHomeAll, "ID_BUTTON3", nullptr},
        {Kind::Plain, K::KeyHomeAll, "ID_BUTTON14", nullptr},
        {Kind::TwoState, K::KeyThc, "ID_TOGGLEBUTTON16", nullptr},
        {Kind::TwoState, K::KeyThc, "ID_TOGGLEBUTTON17", nullptr},
        {Kind::TwoState, K::KeyThc, "ID_TOGGLEBUTTON19", nullptr},
        {Kind::TwoState, K::KeyThc, "ID_TOGGLEBUTTON18", nullptr},
        {Kind::TwoState, K::KeyAutoVolt, "ID_CHECKBOX1", nullptr},
        {Kind::TwoState, K::KeyTorch, "ID_TOGGLEBUTTON20", "LED_TORCH1"},
        {Kind::TwoState, K::KeyTorch, "ID_TOGGLEBUTTON21", "LED_TORCH2"},
        {Kind::Plain, K::KeyThcReset, "ID_BUTTON15", nullptr},
        {Kind::TwoState, K::KeyMaintenance, "ID_TOGGLEBUTTON22", nullptr},
        {Kind::Plain, K::KeyFunction1, "ID_BUTTON16", nullptr},
        {Kind::Plain, K::KeyFunction1, "ID_BUTTON19", nullptr},
        {Kind::Plain, K::KeyFunction2, "ID_BUTTON17", nullptr},
        {Kind::Plain, K::KeyFunction2, "ID_BUTTON20", nullptr},
        {Kind::Plain, K::KeyFunction3, "ID_BUTTON18", nullptr},
        {Kind::Plain, K::KeyFunction3, "ID_BUTTON21", nullptr},
        {Kind::TwoState, K::KeySingleStep, "ID_TOGGLEBUTTON24", nullptr},
    };
    for (const ControlSpec& c : controls)
        m_handler->AddControl(c.kind, c.key, IdOf(this, c.id), c.lamp ? IdOf(this, c.lamp) : 0);

    using D = GuiWidgets::DisplayKind;
    struct DisplaySpec {
        D kind;
        int key;
        std::string id;
    };
    std::vector<DisplaySpec> displays;
    for (const char* id : {"ID_STATICBITMAP2", "ID_STATICBITMAP9", "ID_STATICBITMAP3", "ID_STATICBITMAP8"})
        displays.push_back({D::Picture, K::KeyStatusPicture, id});
    displays.push_back({D::Slider, K::KeyFeedOverride, "ID_SLIDER2"});
    displays.push_back({D::Slider, K::KeySpindleOverride, "ID_SLIDER1"});
    displays.push_back({D::Text, K::KeyJogSpeed, "ID_TEXTCTRL6"});
    displays.push_back({D::Picture, K::KeySoftLimits, "ID_STATICBITMAP10"});
    displays.push_back({D::Picture, K::KeySoftLimits, "ID_STATICBITMAP4"});
    displays.push_back({D::Slider, K::KeyThcOverride, "ID_SLIDER3"});
    for (const char* id : {"ID_STATICTEXT6", "ID_STATICTEXT21", "ID_STATICTEXT7", "ID_STATICTEXT23"}) {
        displays.push_back({D::Lamp, K::KeyAlarm1, std::string(id) + "_LAMP"});
        displays.push_back({D::Label, K::KeyAlarm1, id});
    }
    for (const char* id : {"ID_STATICTEXT20", "ID_STATICTEXT22", "ID_STATICTEXT8", "ID_STATICTEXT24"}) {
        displays.push_back({D::Lamp, K::KeyAlarm2, std::string(id) + "_LAMP"});
        displays.push_back({D::Label, K::KeyAlarm2, id});
    }
    displays.push_back({D::Text, K::KeyTool, "ID_TEXTCTRL1"});
    displays.push_back({D::Text, K::KeyTool, "ID_TEXTCTRL8"});
    for (const DisplaySpec& d : displays)
        if (!m_handler->AddDisplay(d.kind, d.key, IdOf(this, d.id.c_str())))
            LogMessage(0x11, "display %s not registered", d.id.c_str());
}

void Dodizor2Frame::EnableWhereImplemented()
{
    // Nothing behind these controls is connected to a machine yet: they stay
    // visible but disabled rather than accepting input that does nothing.
    std::vector<wxWindow*> pending(GetChildren().begin(), GetChildren().end());
    while (!pending.empty()) {
        wxWindow* w = pending.back();
        pending.pop_back();
        for (wxWindow* child : w->GetChildren())
            pending.push_back(child);
        bool input = dynamic_cast<wxButton*>(w) || dynamic_cast<wxToggleButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
                     dynamic_cast<wxSlider*>(w) || dynamic_cast<wxChoice*>(w) || dynamic_cast<wxListBox*>(w) ||
                     dynamic_cast<wxSpinButton*>(w);
        auto* text = dynamic_cast<wxTextCtrl*>(w);
        if (input || (text && text->IsEditable()))
            w->Disable();
    }
    // Keep the handler's record of the enable state in line with the widgets.
    for (int key : {GUI_Handler::KeyStart, GUI_Handler::KeyRewind, GUI_Handler::KeyEditProgram})
        m_handler->EnableControls(key, false);
}

namespace {
template <class T> T* Find(wxWindow* root, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, root));
}

// Enables a control and calls action with it on the event.
template <class T, class Event, class Tag>
void Wire(wxWindow* root, const char* name, const Tag& tag, std::function<void(T&, Event&)> action)
{
    T* w = Find<T>(root, name);
    if (!w)
        return;
    w->Enable();
    w->Bind(tag, [w, action](Event& e) { action(*w, e); });
}

// Millimetres per unit of a length the operator types in the main window.
double DisplayLengthUnit()
{
    return TheGeneralSettings()->DisplayInch ? 25.4 : 1.0;
}
} // namespace

void Dodizor2Frame::BindOverrides()
{
    using Setter = void (FrameOverrides::*)(double);
    using Getter = double (FrameOverrides::*)() const;
    struct Override {
        const char* slider;
        const char* reset;
        Setter set;
        Getter get;
    } overrides[] = {
        {"ID_SLIDER2", "ID_BUTTON9", &FrameOverrides::SetFeedOverride, &FrameOverrides::GetFeedOverride},
        {"ID_SLIDER1", "ID_BUTTON8", &FrameOverrides::SetSpindleOverride, &FrameOverrides::GetSpindleOverride},
        {"ID_SLIDER3", "ID_BUTTON15", &FrameOverrides::SetThcOverride, &FrameOverrides::GetThcOverride},
    };
    for (const Override& o : overrides) {
        // A refused change puts the slider back on the value in effect.
        Wire(this, o.slider, wxEVT_SLIDER,
             std::function<void(wxSlider&, wxCommandEvent&)>([this, o](wxSlider& s, wxCommandEvent&) {
                 (m_overrides.get()->*o.set)(s.GetValue());
                 s.SetValue(static_cast<int>(std::lround((m_overrides.get()->*o.get)())));
             }));
        Wire(this, o.reset, wxEVT_BUTTON,
             std::function<void(wxButton&, wxCommandEvent&)>([this, o](wxButton&, wxCommandEvent&) {
                 if (o.set == &FrameOverrides::SetThcOverride)
                     m_overrides->SetThcAs100();
                 else
                     (m_overrides.get()->*o.set)(100);
             }));
    }
    for (int key : {GUI_Handler::KeyFeedReset, GUI_Handler::KeySpindleReset, GUI_Handler::KeyThcReset})
        m_handler->EnableControls(key, true);
    // "Auto volt": the torch-height stage's automatic voltage mode.
    Wire(this, "ID_CHECKBOX1", wxEVT_CHECKBOX,
         std::function<void(wxCheckBox&, wxCommandEvent&)>([this](wxCheckBox& box, wxCommandEvent&) {
             if (m_machine.IsAttached())
                 m_machine.Head().Thc().SetAutoMode(box.GetValue());
         }));
}

void Dodizor2Frame::FillJogLists()
{
    const auto params = TheAxisParameters();
    const MachineValueText::JogLists lists = MachineValueText::FillJogLists(
        params->JogSpeed, params->JogStep, AxisParameters::NumJogEntries, params->JogRapid,
        TheGeneralSettings()->DisplayInch, TheAxisMapping()->HasRotaryChannel());
    auto* speeds = Find<wxListBox>(this, "ID_LISTBOX1");
    auto* steps = Find<wxListBox>(this, "ID_LISTBOX2");
    speeds->Clear();
    for (const std::string& row : lists.speeds)
        speeds->Append(wxString::FromUTF8(row));
    steps->Clear();
    for (const std::string& row : lists.steps)
        steps->Append(wxString::FromUTF8(row));
    if (m_jogSettings)
        m_jogSettings->SetParameters(params);
}

void Dodizor2Frame::BindJogSettings()
{
    // What SaveOnClose kept of the last session.
    if (const GuiParameters& gui = TheGuiParameters(); TheGeneralSettings()->SaveJogSettings) {
        m_jogSettings->Restore(gui.jogSpeedIndex, gui.jogSpeedValue, gui.jogStepIndex);
        Find<wxCheckBox>(this, "ID_CHECKBOX3")->SetValue(gui.jogRound);
        if (auto* onlyXY = Find<wxChoice>(this, "ID_CHOICE5");
            gui.jogOnlyXY >= 0 && gui.jogOnlyXY < static_cast<int>(onlyXY->GetCount()))
            onlyXY->SetSelection(gui.jogOnlyXY);
    }
    FillJogLists();

    using List = std::function<void(wxListBox&, wxCommandEvent&)>;
    Wire(this, "ID_LISTBOX1", wxEVT_LISTBOX,
         List([this](wxListBox& l, wxCommandEvent&) { m_jogSettings->OnJogSpeedList(l.GetSelection()); }));
    Wire(this, "ID_LISTBOX2", wxEVT_LISTBOX, List([this](wxListBox& l, wxCommandEvent&) {
             if (!m_stepListTakingFocus)
                 m_jogSettings->OnJogStepList(l.GetSelection());
         }));
    using Spin = std::function<void(wxSpinButton&, wxSpinEvent&)>;
    // The scaled speed matches no row. The toolkit reports an arrow only when
    // it changes the value, so the value goes back to the middle of the range
    // after each one, where both arrows can change it.
    const auto stepSpeed = [this](bool up) {
        if (up)
            m_jogSettings->IncreaseJogSpeed();
        else
            m_jogSettings->DecreaseJogSpeed();
        SelectSpeedRow(-1);
    };
    for (const bool up : {true, false})
        Wire(this, "ID_SPINBUTTON1", up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN,
             Spin([stepSpeed, up](wxSpinButton& s, wxSpinEvent&) {
                 stepSpeed(up);
                 s.SetValue(JogSpinRest);
             }));
    // The toolkit's spin arrows take no keys (their hidden text is not
    // editable): Up and Down typed into the field step the speed as the
    // arrows do, and never reach the jog keys.
    if (auto* speedSpin = Find<wxSpinButton>(this, "ID_SPINBUTTON1"))
        speedSpin->Bind(wxEVT_KEY_DOWN, [stepSpeed](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_DOWN)
                stepSpeed(e.GetKeyCode() == WXK_UP);
            else
                e.Skip();
        });
    // The key filter leaves the arrows to a field with the keyboard. A
    // one-line field has no use for Up and Down, and the toolkit would move
    // the keyboard on to the next control with them, where the next arrow
    // jogs: they stay in the field. The speed beside its spin arrows steps
    // as the arrows do.
    auto* speedField = Find<wxTextCtrl>(this, "ID_TEXTCTRL7");
    Find<wxPanel>(this, "ID_PANEL1")->Bind(wxEVT_CHAR_HOOK, [stepSpeed, speedField](wxKeyEvent& e) {
        const auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
        const int code = e.GetKeyCode();
        if (field == nullptr || field->IsMultiLine() || (code != WXK_UP && code != WXK_DOWN)) {
            e.Skip();
            return;
        }
        if (field == speedField)
            stepSpeed(code == WXK_UP);
    });
    // The free step counts as it is typed, and again on Enter.
    using Text = std::function<void(wxTextCtrl&, wxCommandEvent&)>;
    for (const auto& type : {wxEVT_TEXT, wxEVT_TEXT_ENTER})
        Wire(this, "ID_TEXTCTRL5", type, Text([this, type](wxTextCtrl& t, wxCommandEvent&) {
                 m_jogSettings->OnCustomStepText(t.GetValue().utf8_string(), DisplayLengthUnit());
                 // Entered, the keyboard goes to the step list, where the hot keys act again.
                 if (type == wxEVT_TEXT_ENTER)
                     HandKeyboardToStepList();
             }));
    using Check = std::function<void(wxCheckBox&, wxCommandEvent&)>;
    Wire(this, "ID_CHECKBOX4", wxEVT_CHECKBOX, Check([this](wxCheckBox& c, wxCommandEvent&) {
             auto* text = Find<wxTextCtrl>(this, "ID_TEXTCTRL5");
             m_jogSettings->OnCustomStepCheck(c.GetValue(), text->GetValue().utf8_string(), DisplayLengthUnit());
         }));
    if (auto* round = Find<wxCheckBox>(this, "ID_CHECKBOX3"))
        round->Enable();
}

void Dodizor2Frame::BindJogButtons()
{
    // Directions counter-clockwise from X plus.
    const char* xy[8] = {"ID_JOGXUP",   "ID_XUPYUP",     "ID_JOGYUP",   "ID_XDOWNYUP",
                         "ID_JOGXDOWN", "ID_XDOWNYDOWN", "ID_JOGYDOWN", "ID_XUPYDOWN"};
    auto bindRelease = [this](wxWindow* w) {
        w->Enable();
        w->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            m_jog->ReleaseButton();
            e.Skip();
        });
        w->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
            m_jog->ReleaseButton();
            e.Skip();
        });
    };
    for (int direction = 0; direction < 8; ++direction) {
        wxWindow* w = FindWindowByName(xy[direction], this);
        if (!w)
            continue;
        bindRelease(w);
        w->Bind(wxEVT_LEFT_DOWN, [this, direction](wxMouseEvent& e) {
            m_jog->PressXyButton(direction, TheAxisParameters()->OrientXY);
            e.Skip();
        });
    }
    struct AxisButton {
        const char* id;
        char letter;
        bool positive;
    } axes[] = {{"ID_JOGZUP", 'Z', true},    {"ID_JOGZDOWN", 'Z', false}, {"ID_JOGACCW", 'A', true},
                {"ID_JOGACW", 'A', false},   {"ID_JOGBCCW", 'B', true},   {"ID_JOGBCW", 'B', false},
                {"ID_JOGCCCW", 'C', true},   {"ID_JOGCCW", 'C', false},   {"ID_JOGWUP", 'W', true},
                {"ID_JOGWDOWN", 'W', false}, {"ID_JOGUUP", 'U', true},    {"ID_JOGUDOWN", 'U', false},
                {"ID_JOGVUP", 'V', true},    {"ID_JOGVDOWN", 'V', false}};
    for (const AxisButton& a : axes) {
        wxWindow* w = FindWindowByName(a.id, this);
        if (!w)
            continue;
        bindRelease(w);
        // The channel is looked up at the press: a saved configuration may
        // add the axis or move it to another channel.
        w->Bind(wxEVT_LEFT_DOWN, [this, letter = a.letter, positive = a.positive](wxMouseEvent& e) {
            const int channel = TheAxisMapping()->GetChannelOfLetter(letter);
            if (channel >= 0)
                m_jog->PressAxisButton(channel, positive);
            e.Skip();
        });
    }
    // A jog runs only while the operator holds it: losing the window ends it.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        if (!e.GetActive())
            m_jog->Stop();
        e.Skip();
    });
    // A modal dialog takes the keyboard and pauses the hot keys: the release
    // of the key or button held for the jog would never reach the jog.
    m_modalWatch = std::make_unique<ModalOpenWatch>([this] { m_jog->Stop(); });
}

// Focused, the list has the toolkit select its cursor row: that is no
// choice of the operator's, and the row of the step in force stays selected.
void Dodizor2Frame::HandKeyboardToStepList()
{
    auto* steps = Find<wxListBox>(this, "ID_LISTBOX2");
    const int row = steps->GetSelection();
    m_stepListTakingFocus = true;
    steps->SetFocus();
    m_stepListTakingFocus = false;
    if (steps->GetSelection() != row)
        steps->SetSelection(row);
}

void Dodizor2Frame::SelectSpeedRow(int row)
{
    Find<wxListBox>(this, "ID_LISTBOX1")->SetSelection(row < 0 ? wxNOT_FOUND : row);
}

void Dodizor2Frame::SelectStepRow(int row)
{
    Find<wxListBox>(this, "ID_LISTBOX2")->SetSelection(row < 0 ? wxNOT_FOUND : row);
}

void Dodizor2Frame::SetCustomStepChecked(bool checked)
{
    Find<wxCheckBox>(this, "ID_CHECKBOX4")->SetValue(checked);
}

void Dodizor2Frame::ClearCustomStepText()
{
    Find<wxTextCtrl>(this, "ID_TEXTCTRL5")->ChangeValue("");
}

void Dodizor2Frame::ShowJogSpeed(double speed, bool rapid)
{
    const std::string text = MachineValueText::JogSpeed(speed, rapid, TheGeneralSettings()->DisplayInch,
                                                        TheAxisMapping()->HasRotaryChannel());
    Find<wxTextCtrl>(this, "ID_TEXTCTRL7")->ChangeValue(wxString::FromUTF8(text));
    m_handler->SetDisplayText(GUI_Handler::KeyJogSpeed, text);
    FitTextToField(*Find<wxTextCtrl>(this, "ID_TEXTCTRL6"), m_jogSpeedFont);
}

bool Dodizor2Frame::CheckReady()
{
    // A running program owns the machine.
    if (!m_session || m_execState->IsRunning())
        return false;
    return m_session->CheckReady(true, true);
}

bool Dodizor2Frame::CheckHoming()
{
    return m_session && m_session->CheckHoming();
}

bool Dodizor2Frame::RoundPosition() const
{
    auto* round = Find<wxCheckBox>(const_cast<Dodizor2Frame*>(this), "ID_CHECKBOX3");
    return round && round->GetValue();
}

BackEnd* Dodizor2Frame::ActiveBackEnd()
{
    return m_machine.Active();
}

void Dodizor2Frame::LoadProgram(const std::string& path, const std::string& source)
{
    LoadNcFile(path, source);
}

bool Dodizor2Frame::IsMachineBusy()
{
    return m_machine.IsAttached() && m_machine.Back().IsBusy();
}

std::string Dodizor2Frame::CurrentProgram()
{
    return m_session ? m_session->ProgramPath() : std::string();
}

void Dodizor2Frame::RebuildPreview()
{
    if (m_session)
        m_session->RebuildToolpath();
}

void Dodizor2Frame::ReselectTool()
{
    if (m_machineFunctions)
        m_machineFunctions->Functions().ReselectTool();
}

void Dodizor2Frame::MachineConfigChanged(bool modulesChanged)
{
    // A save that leaves the axes' zero where it was keeps the machine homed.
    const std::shared_ptr<const SettingsSnapshot> settings = TheSettingsStore().Current();
    const bool zeroMayMove = !m_homedWith || HomingReference::ZeroMayMove(*m_homedWith, *settings);
    m_homedWith = settings;
    if (zeroMayMove)
        ForgetHoming();
    if (m_fileWatch)
        m_fileWatch->RetargetToSetting();
    if (m_handWheels) {
        m_handWheels->Reset(false);
        m_handWheels->Reconfigure();
    }
    ApplyCoordLayout();
    ApplyMachineKind();
    FillIoLists();
    FillJogLists();
    UserMacrosChanged();
    // Spindle and coolant count as off and "homing completed" is withdrawn
    // with the homing, on the simulation as on the real machine.
    if (m_machine.IsAttached()) {
        MachineState& state = m_machine.State();
        for (int bit : {MsbSpindleCw, MsbSpindleCcw, MsbMistCoolant, MsbFloodCoolant})
            state.SetModeBit(bit, false);
        if (zeroMayMove)
            m_machine.Back().QueueSetOutput(HomingDoneOutput, false);
    }
    SetDefaultLetterVariables();
    if (!TheGeneralSettings()->IsDemoMode())
        ReapplyMachineIo(modulesChanged);
    // Axes may have come or gone: their jog buttons follow at once.
    m_enabledFor = {};
    EnableJogging();
    RebuildPreview();
}

void Dodizor2Frame::RunStartupMacroAgain()
{
    if (!m_estop)
        return;
    const bool everyRelease = TheGeneralSettings()->StartupOnEsRel;
    EstopMonitor& monitor = m_estop->Monitor();
    if (everyRelease)
        monitor.AllowStartupMacroAgain();
    if (!monitor.StartupMacroHeld())
        monitor.RunStartupMacro(everyRelease);
}

void Dodizor2Frame::ApplyMachineKind()
{
    const auto general = TheGeneralSettings();
    const int kind = general->MachineType;
    MachineLayout::ApplyMachineKind(*m_handler, {kind, general->DisplayM4, general->DisplayM7, general->HideZeroAll});
    if (auto* group = dynamic_cast<wxStaticBox*>(FindWindowByName("ID_SPEEDGROUP", this)))
        group->SetLabel(wxGetTranslation(wxString::FromUTF8(MachineLayout::SpindleGroupCaption(kind))));
    const bool materials = MachineLayout::UsesMaterials(kind);
    if (auto* group = dynamic_cast<wxStaticBox*>(FindWindowByName("ID_TOOLGROUP", this)))
        group->SetLabel(materials ? _("Material") : _("Tool"));
    if (wxWindow* used = FindWindowByName("ID_BUTTON23", this))
        used->SetLabel(materials ? _("Used Materials") : _("Used Tools"));
    if (wxWindow* custom = FindWindowByName("ID_PANEL4", this))
        custom->Enable(!materials);
    if (wxWindow* trajectory = FindWindowByName("ID_BITMAPBUTTON1", this))
        trajectory->Show(!materials);
    m_configMenu->LabelToolsFor(kind);
    for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        m_notebook->GetPage(i)->Layout();
}

void Dodizor2Frame::UpdateOffsetNames()
{
    const auto axes = TheAxisParameters();
    for (const char* name : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"}) {
        auto* choice = dynamic_cast<wxChoice*>(FindWindowByName(name, this));
        if (!choice)
            continue;
        for (int i = 0; i < 6 && i + 1 < static_cast<int>(choice->GetCount()); ++i) {
            // A comment may hold line breaks; a choice row has one line.
            std::string comment = axes->OffsetComment[i];
            std::replace_if(
                comment.begin(), comment.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            const wxString row = wxString::FromUTF8(MachineLayout::OffsetRowText(i, comment));
            if (choice->GetString(static_cast<unsigned>(i + 1)) != row)
                choice->SetString(static_cast<unsigned>(i + 1), row);
        }
    }
}

void Dodizor2Frame::OffsetsChanged()
{
    UpdateOffsetNames();
    if (m_workOffsets)
        m_workOffsets->Update(true);
}

void Dodizor2Frame::UserMacrosChanged()
{
    FrameMachineFunctions::FillUserMacroList(*this);
}

// The modules' I/O starts with their connection: a real machine connects
// anew with the new mapping, and other module addresses are searched for.
void Dodizor2Frame::ReapplyMachineIo(bool modulesChanged)
{
    if (!m_hardwareSearch || IsSearchingHardware() || (!m_machine.IsReal() && !modulesChanged))
        return;
    if (!ConnectHardware(true)) {
        LogMessage(LogAlways | LogError, "the modules could not be connected again");
        wxMessageBox(_("The modules could not be connected again with the new configuration.\nUse "
                       "Hardware... to connect them."),
                     _("Machine configuration"), wxOK | wxICON_ERROR, this);
    }
}

void Dodizor2Frame::BindIoMapping(const IoMapping* mapping)
{
    m_ioMapping = mapping;
    // A simulated machine switches and reads the signals this mapping assigns.
    m_machine.BindSignalMapping(mapping);
    ApplyCoordLayout();
    FillIoLists();
}

void Dodizor2Frame::FillIoLists()
{
    m_diagnostics->BindMapping(m_ioMapping, *TheAxisMapping(), *TheAxisParameters(), *TheGeneralSettings());
}

MachineState& Dodizor2Frame::State()
{
    return m_machine.IsAttached() ? m_machine.State() : MachineState::Sim();
}

void Dodizor2Frame::GuiSettingsChanged()
{
    const GuiParameters& gui = TheGuiParameters();
    // The tooltip delays are kept in the settings only: GTK 3 has no setting for them.
    ApplyToolTipsEnabled(gui.toolTipsEnabled);
    m_helpMenu->SetRemoteSupportServer(SupportServer(gui));
    if (m_powerButton)
        m_powerButton->ApplyOption();
    Layout();
}

bool Dodizor2Frame::CloseProgram()
{
    if (!m_session)
        return false;
    m_handler->EnableControls(GUI_Handler::KeyRewind, false);
    m_handler->EnableControls(GUI_Handler::KeyEditProgram, false);
    m_handler->EnableControls(GUI_Handler::KeyStart, false);
    return m_session->Close();
}

Clock& Dodizor2Frame::TimeSource()
{
    return m_clock ? *m_clock : Clock::System();
}

void Dodizor2Frame::UseParameterArchive(ParameterArchive& archive)
{
    m_archiveMenu->Bind(archive);
    m_helpMenu->UseParameterArchive(archive);
}

void Dodizor2Frame::ImportSettingsNamedAtStart(const std::string& path)
{
    m_archiveMenu->ImportNamedAtStart(path);
    HoldStartupMacro(false);
}

void Dodizor2Frame::HoldStartupMacro(bool hold)
{
    m_startupMacroHeld = hold;
    if (m_estop)
        m_estop->Monitor().HoldStartupMacro(hold);
}

WorkOffsetTarget& Dodizor2Frame::Offsets()
{
    if (!m_offsetTarget)
        m_offsetTarget = std::make_unique<MachineStateOffsets>(
            State(), [this] { return m_machine.IsAttached() ? m_machine.Back().GetActualPosition() : AxisVector(); },
            [this] { return m_execState->IsRunning(); },
            [this] {
                // The preview is recorded in machine coordinates: a new zero moves the path.
                LogMessage(4099, "ChangeOffsetTo() Rebuild...");
                UpdateCoordValues();
                if (m_workOffsets)
                    m_workOffsets->Update(true);
                if (m_session)
                    m_session->RebuildToolpath();
            });
    return *m_offsetTarget;
}

void Dodizor2Frame::BindDirectMoves()
{
    m_directMoves = std::make_unique<DirectMoves>(static_cast<DirectMoveView&>(*this), m_activity);
    using Toggle = std::function<void(wxToggleButton&, wxCommandEvent&)>;
    Wire(this, "ID_TOGGLEBUTTON4", wxEVT_TOGGLEBUTTON,
         Toggle([this](wxToggleButton&, wxCommandEvent&) { m_directMoves->ParkPosition(); }));
    Wire(this, "ID_TOGGLEBUTTON5", wxEVT_TOGGLEBUTTON,
         Toggle([this](wxToggleButton&, wxCommandEvent&) { m_directMoves->ZeroPosition(); }));
    if (auto* zMode = Find<wxChoice>(this, "ID_CHOICE5"))
        zMode->Enable();
}

void Dodizor2Frame::BindCameraDisplay()
{
    FrameCameraDisplay::Machine machine;
    machine.jogStart = [this](int axis, bool positive, int speed) { m_jog->Start(axis, positive, speed); };
    machine.jogStop = [this] { m_jog->Stop(); };
    machine.moveToCamera = [this](bool there) { m_directMoves->MoveToCamera(there); };
    machine.setOffsetToCamera = [this] { SetOffsetToCamera(); };
    machine.enableJogging = [this] { EnableJogging(); };
    m_cameraDisplay = std::make_unique<FrameCameraDisplay>(*this, m_cameras ? &m_cameras->Cams() : nullptr,
                                                           *Find<wxToggleButton>(this, "ID_TOGGLEBUTTON23"),
                                                           std::move(machine), TheGuiParameters());
}

void Dodizor2Frame::BindSpecialGuiMode(SpecialGuiMode::UsersFile users)
{
    m_specialMode = std::make_unique<SpecialGuiMode>(*m_handler, std::move(users));
    m_specialMode->Load();
}

void Dodizor2Frame::EnterHoleJobMode()
{
    if (!m_specialMode || !m_specialMode->EnterHoleJobMode())
        return;
    WxWindowPlacement placement(*this);
    TheGuiParameters().LoadWindowPosAndSize(placement, 0);
}

bool Dodizor2Frame::CheckReady(bool allowMaintenance)
{
    return m_session && !m_execState->IsRunning() && m_session->CheckReady(allowMaintenance, false);
}

MachineState& Dodizor2Frame::ActiveState()
{
    return State();
}

int Dodizor2Frame::ZMode() const
{
    auto* choice = Find<wxChoice>(const_cast<Dodizor2Frame*>(this), "ID_CHOICE5");
    return choice && choice->GetSelection() > 0 ? choice->GetSelection() : 0;
}

double Dodizor2Frame::MoveSpeed() const
{
    return m_jogSettings->JogSpeed();
}

void Dodizor2Frame::SetToggle(MoveToggle toggle, bool pressed)
{
    if (auto* t = Find<wxToggleButton>(this, toggle == ParkToggle ? "ID_TOGGLEBUTTON4" : "ID_TOGGLEBUTTON5"))
        t->SetValue(pressed);
}

bool Dodizor2Frame::IsTogglePressed(MoveToggle toggle) const
{
    auto* t = Find<wxToggleButton>(const_cast<Dodizor2Frame*>(this),
                                   toggle == ParkToggle ? "ID_TOGGLEBUTTON4" : "ID_TOGGLEBUTTON5");
    return t && t->GetValue();
}

void Dodizor2Frame::Print(const std::string& text)
{
    // The message list is bound with the machine; before that the log keeps the line.
    if (m_view)
        m_view->Print(text);
    else
        LogMessage(19, "%s", text.c_str());
}

void Dodizor2Frame::CreateHotkeys()
{
    m_hotkeys = std::make_unique<FrameHotkeys>(
        this,
        std::make_unique<FrameHotkeyHost>(FrameHotkeyHost::Parts{
            *m_jog, *m_jogSettings, *m_overrides, *m_directMoves, *m_session, *m_execState,
            [this] { return ActiveBackEnd(); }, [this] { PressStart(); }, [this] { PressRewind(); },
            [this] { OpenMdi(); }, [this] { EndHandwheelMode(); }, [this] { SetOffsetToCamera(); }, *m_machineFunctions,
            [this](int axis) { ZeroAxis(axis); }, [this](const std::string& text) { Print(text); }}));
    // The keys pause with the operator's inputs, around every modal window.
    // A modal window that a tick opened holds that tick: the nested ticks
    // come from a second timer while it is open.
    m_inputGate.SetListener([this](bool suspended) {
        if (m_hotkeys)
            m_hotkeys->SetEnabled(!suspended);
        // The wheel must not move the machine behind a modal window, and its
        // jog-off would not be heard there: the jog ends now, and the device
        // is not listened to until the window has closed.
        if (suspended && m_activity == FrameActivity::Handwheel && m_handwheelMode)
            EndHandwheelMode();
        if (m_remote)
            m_remote->SetListening(!suspended);
        if (!suspended) {
            m_nestedTimer.Stop();
            // Once the toolkit has handed the keyboard back from the closed dialog.
            CallAfter([this] { RestoreKeyboardFocus(); });
        } else {
            RememberKeyboardFocus();
            if (m_timer1Guard.IsInTick() && m_timer1.IsRunning())
                m_nestedTimer.Start(m_timer1.GetInterval());
        }
    });
    m_functionButtons =
        std::make_unique<FrameFunctionButtons>(*this, *m_handler, m_hotkeys->Table(), [this] { OpenMdi(); });
    m_functionButtons->Update();
    m_menus->Bind(MainMenuBar::Item::Hotkeys, [this] {
        LogMessage(19, "UserAction: MenuHotkeys");
        if (!IsMachineRunning()) {
            const OperatorInputGate::Section paused(m_inputGate);
            m_hotkeys->OpenDialog(this, HotkeysFile, GuiSettingsFile, m_remote ? m_remote->Device() : nullptr,
                                  m_ioMapping);
            m_functionButtons->Update();
        }
    });
}

void Dodizor2Frame::RememberKeyboardFocus()
{
    wxWindow* focus = wxWindow::FindFocus();
    m_focusBeforeModal = focus != nullptr && wxGetTopLevelParent(focus) == this ? focus : nullptr;
}

// A closed dialog can leave no window of the program with the keyboard (the
// desktop gave it to none), or this window without a focused control (the
// one that had it was disabled meanwhile): no key would reach the key filter
// until a click. The keyboard goes back where it was, or to the window.
void Dodizor2Frame::RestoreKeyboardFocus()
{
    if (m_inputGate.IsSuspended() || IsBeingDeleted() || !IsShown() || IsIconized())
        return;
    wxWindow* focus = wxWindow::FindFocus();
    if (HoldsUsableFocus(focus))
        return;
    if (focus == nullptr) {
        // Keys typed in another program must never reach the jog keys.
        if (AnotherProgramHasTheKeyboard())
            return;
        // A box of the program that waits for an answer stays on top.
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(top); box != nullptr && box->IsModal())
                return;
        Raise(); // asks the desktop to make this window the active one
    }
    wxWindow* before = m_focusBeforeModal;
    if (before != nullptr && before->IsShownOnScreen() && before->IsEnabled() && before->AcceptsFocus())
        before->SetFocus();
    else
        SetFocus();
    LogMessage(19, "keyboard focus back in the main window after a dialog");
}

// Focus held by another window of the program, or by a usable control here, stays.
bool Dodizor2Frame::HoldsUsableFocus(wxWindow* focus) const
{
    return focus != nullptr && (wxGetTopLevelParent(focus) != this || (focus->IsEnabled() && focus->IsShownOnScreen()));
}

// A clicked control that is disabled or hidden meanwhile (Start while it is
// relabelled, Rewind once used) takes the keyboard along: the active window
// is left without a focused control, and the desktop's keys, Esc included,
// reach no window of the program and so not the key filter. The window takes
// the keyboard back before the operator's next key.
void Dodizor2Frame::KeepKeyboardInWindow()
{
    if (m_inputGate.IsSuspended() || IsBeingDeleted() || !IsShown() || IsIconized() || !IsActive())
        return;
    if (HoldsUsableFocus(wxWindow::FindFocus()))
        return;
    SetFocus();
    LogMessage(LogUserActions | LogVerbose, "keyboard focus back in the main window after its control was disabled");
}

void Dodizor2Frame::CreateMachineFunctions()
{
    m_hotkeyInputs = std::make_unique<ActiveBackEndInputs>([this] { return ActiveBackEnd(); });
    m_machineFunctions = std::make_unique<FrameMachineFunctions>(FrameMachineFunctions::Parts{
        *this, *m_handler, *m_session, *m_execState, m_activity, State(), Offsets(), m_inputGate,
        [this] { return ActiveBackEnd(); }, [this] { return CheckReady(true); }, [this] { EndHandwheelMode(); },
        [this](int tool) {
            if (m_toolPath)
                m_toolPath->SetCurrentTool(tool);
        },
        [this](bool rebuild) {
            UpdateCoordValues();
            m_workOffsets->Update(true);
            if (rebuild)
                m_session->RebuildToolpath();
        },
        [this](const std::string& text) { m_view->Print(text); },
        [this](bool keepOverrideMode) { m_handWheels->Reset(keepOverrideMode); }, m_actionRights});
}

Hotkeys& Dodizor2Frame::HotkeyTable()
{
    return m_hotkeys->Table();
}

bool Dodizor2Frame::ImportHotkeySection(ParaFile& section)
{
    const bool saved = HotkeyTable().ImportSection(section, Hotkeys::Files{&HotkeysFile, &GuiSettingsFile});
    UpdateFunctionButtons();
    return saved;
}

// A jog after a stop: the next start asks how to go back to the program.
void Dodizor2Frame::MarkMoved()
{
    m_execState->MarkMoved();
}

void Dodizor2Frame::PressStart()
{
    auto* start = Find<wxToggleButton>(this, "ID_TOGGLEBUTTON1");
    if (!start || !start->IsEnabled())
        return;
    start->SetValue(!start->GetValue());
    OnStartToggle();
}

// The button and its key: only while the button may be pressed.
void Dodizor2Frame::PressRewind()
{
    if (!m_handler->IsControlEnabled(GUI_Handler::KeyRewind))
        return;
    m_session->Rewind();
    m_handler->EnableControls(GUI_Handler::KeyRewind, false);
}

void Dodizor2Frame::BindEditCommands()
{
    FrameEditCommands::Host host;
    host.refuseWhileBusy = [this] { return RefuseWhileBusy(); };
    host.programFile = [this] { return m_session->Parser().GetFileName(); };
    host.load = [this](const std::string& path) { LoadNcFile(path); };
    host.rebuildToolPath = [this] { m_session->RebuildToolpath(); };
    host.setToolVisible = [this](int tool, bool visible) {
        if (m_toolPath)
            m_toolPath->SetToolVisible(tool, visible);
    };
    host.suppressFileEvent = [this] {
        if (m_fileWatch)
            m_fileWatch->SuppressNextEvent();
    };
    host.macrosChanged = [this] { UserMacrosChanged(); };
    host.trajectoryChanged = [this] {
        if (m_coordPanels)
            m_coordPanels->MarkForced(*TheGeneralSettings());
    };
    host.rights = m_rights;
    host.machine = &State();
    host.parameterFile = &ParameterTableFile;
    host.toolFile = &ToolTableFile;
    host.tools = &TheToolTable();
    m_editCommands = std::make_unique<FrameEditCommands>(*this, *m_queue, TimeSource(), std::move(host));
    m_menus->Bind(MainMenuBar::Item::CreateNcFile, [this] { OnMenuCreateNcFile(); });
    m_menus->Bind(MainMenuBar::Item::Macros, [this] { OnMenuMacros(); });
    FindWindowByName("ID_BUTTON12", this)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditProgram(); });
    wxWindow* trajectory = FindWindowByName("ID_BITMAPBUTTON1", this);
    trajectory->Enable();
    trajectory->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTrajectorySettings(); });
}

void Dodizor2Frame::OnMenuCreateNcFile()
{
    OperatorInputGate::Section pause(m_inputGate);
    m_editCommands->CreateNcFile();
}

void Dodizor2Frame::OnMenuMacros()
{
    OperatorInputGate::Section pause(m_inputGate);
    m_editCommands->OpenMacros();
}

void Dodizor2Frame::OnEditProgram()
{
    OperatorInputGate::Section pause(m_inputGate);
    m_editCommands->EditProgram();
}

void Dodizor2Frame::OnTrajectorySettings()
{
    OperatorInputGate::Section pause(m_inputGate);
    m_editCommands->OpenTrajectorySettings();
}

void Dodizor2Frame::BindModbus(Modbus& modbus, ParaFile& table)
{
    m_modbus = &modbus;
    m_modbusTable = &table;
    m_menus->Bind(MainMenuBar::Item::Modbus, [this] { OnMenuModbus(); });
}

void Dodizor2Frame::OnMenuModbus()
{
    LogMessage(19, "UserAction: MenuModbus");
    if (m_modbus == nullptr || IsMachineRunning())
        return;
    OperatorInputGate::Section modal(m_inputGate);
    ModbusDialog::Edit(this, *m_modbus, *m_modbusTable, [this](bool on) { SwitchModbus(on); });
}

void Dodizor2Frame::SwitchModbus(bool on)
{
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->EnableModbus(on);
}

// Coordinate read-outs.

void Dodizor2Frame::ApplyCoordLayout()
{
    m_coordPanels->ApplyLayout(*TheAxisMapping(), *TheAxisParameters(), *TheGeneralSettings(),
                               DiagnosticsIoModel::InputHasPin(m_ioMapping, SpindleLoadInput));
    JogPictures::ShowOrientation(*this, TheAxisParameters()->OrientXY);
    if (CoordDisplay* diagnostics = m_coordPanels->Panel(FrameCoordPanels::DiagnosticsPage)) {
        const char* const names[] = {"ID_STATICTEXT16", "ID_STATICTEXT17", "ID_STATICTEXT18", "ID_STATICTEXT19"};
        for (int k = 0; k < 4; ++k)
            if (wxStaticText* caption = diagnostics->LampCaption(static_cast<CoordDisplay::Lamp>(k)))
                caption->SetName(names[k]);
    }
    FrameEnabling::ShowUsedJogAxes(*this, *TheAxisMapping());
    m_redrawOffsets = true;
    for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        m_notebook->GetPage(i)->Layout();
}

void Dodizor2Frame::UpdateCoordValues()
{
    RefreshMachineDisplays();
    BackEnd* machine = ActiveBackEnd();
    if (machine && m_coolantOutput)
        machine->QueueSetOutput(71, *m_coolantOutput);
    m_coolantOutput.reset();
}

void Dodizor2Frame::RefreshMachineDisplays()
{
    BackEnd* machine = ActiveBackEnd();
    if (!machine)
        return;
    MachineState& state = State();
    // The worker changes the live node while a program runs.
    const TransformationView t = state.GetPublishedTrans();
    const AxisVector position = machine->GetActualPosition();
    const auto general = TheGeneralSettings();
    FrameCoordPanels::Values values;
    values.work = t.MachineToWork(position);
    values.feed =
        MachineValueText::ShownFeed(machine->GetActualFeed(), m_overrides->GetFeedOverride(), general->DisplayOvr);
    values.spindle = MachineValueText::ShownSpindleSpeed(machine->GetSpindleSpeed(), machine->GetSpindleOverride(),
                                                         general->DisplayOvr);
    if (m_coordPanels->IsPlasma()) {
        const double setVoltage = state.PublishedLetterV();
        values.aux = general->DisplayOvr      ? machine->GetArcVoltage()
                     : std::isnan(setVoltage) ? state.GetLetterVar('V')
                                              : setVoltage;
        m_thcDisplay->Update(m_machine.IsAttached() ? &m_machine.Head().Thc() : nullptr, m_execState->IsRunning());
    }
    if (m_coordPanels->HasLoadInput())
        values.load = machine->GetAnalogInput(SpindleLoadInput);
    if (m_coordPanels->Refresh(values))
        LogMessage(4100, "UpdateCoordValues Zo=%f G%d", t.GetCombinedOffset()[2], 53 + state.GetCurrTransNum());
    m_coordPanels->UpdateLeds([machine](int input) { return machine->GetInput(input); });
    UpdateOffsetState();
    if (const std::optional<bool> coolant = m_spindleDisplay->Update(
            [&state](int bit) { return state.GetModeBit(bit); }, general->DisplayM4, general->DisplayM7))
        m_coolantOutput = coolant;

    const int tool = state.GetCurrTool();
    if (tool != m_shownTool) {
        ToolRecord record;
        const bool known = tool > 0 && TheToolTable().GetTool(record, tool, -1);
        const MachineValueText::ToolText text = MachineValueText::Tool(tool, known ? record.name : "", known);
        m_handler->SetDisplayText(GUI_Handler::KeyTool, text.text);
        m_handler->SetToolTip(GUI_Handler::KeyTool, text.toolTip);
        if (auto* field = Find<wxTextCtrl>(this, "ID_TEXTCTRL1")) {
            const wxSize extent = field->GetTextExtent(wxString::FromUTF8(text.text));
            if (extent.x > 90)
                m_handler->SetControlsMinSize(GUI_Handler::KeyTool, extent.x + 10, extent.y + 10);
        }
        m_shownTool = tool;
    }
}

void Dodizor2Frame::UpdateOffsetState()
{
    m_workOffsets->Update(m_redrawOffsets);
    m_redrawOffsets = false;
}

void Dodizor2Frame::OnPageChanged()
{
    m_coordPanels->SelectPage(m_notebook->GetSelection());
    UpdateCoordValues();
    // The Diagnostics page starts with a full period of the main timer.
    if (m_notebook->GetSelection() == FrameCoordPanels::DiagnosticsPage && m_timer1.IsRunning())
        StartTimer1();
    m_diagnostics->ShowPartCount();
}

void Dodizor2Frame::ZeroAxis(int axis)
{
    if (!m_machine.IsAttached() || !m_actionRights.Permits(ActionRights::ChangeOffsets))
        return;
    if (Offsets().IsProgramRunning() || Offsets().CurrentOffset() == 0)
        return;
    EndHandwheelMode();
    const auto general = TheGeneralSettings();
    const auto axes = TheAxisMapping();
    AxisZeroing::Lift lift;
    lift.afterZeroing = general->SaveZReset;
    lift.treatWasZ = general->TreatWasZ;
    lift.wChannel = axes->GetChannelOfLetter('W');
    lift.safeZ = State().GetSafeZ();
    const AxisZeroing::Result result = AxisZeroing::Zero(Offsets(), axis, lift);
    if (result.liftTo)
        m_machine.Back().MoveTo(*result.liftTo, (*result.liftTo)[2], m_jogSettings->JogSpeed(), false);
    if (result.changed)
        UpdateCoordValues();
}

void Dodizor2Frame::EnterCoordinate(int channel)
{
    LogMessage(19, "UserAction: CoordDoubleClick");
    CoordDisplay* panel = m_coordPanels->Current();
    if (!m_machine.IsAttached() || !panel || !panel->ValueField(channel))
        return;
    const OperatorInputGate::Section paused(m_inputGate);
    if (CoordDialog::EnterCoordinate(this, *panel->ValueField(channel), channel, Offsets(),
                                     [this](int right) { return m_actionRights.Permits(right); }))
        UpdateCoordValues();
    if (m_messages)
        m_messages->SetFocus();
}

void Dodizor2Frame::BindCoordButtons()
{
    for (const char* zeroAll : {"ID_RESALL1", "ID_RESALL2", "ID_BUTTON5"})
        Wire<wxButton, wxCommandEvent>(this, zeroAll, wxEVT_BUTTON,
                                       [this](wxButton&, wxCommandEvent&) { ZeroAxis(-1); });
    // Zero buttons, and the Diagnostics page's home buttons.
    for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage, FrameCoordPanels::CustomPage,
                     FrameCoordPanels::DiagnosticsPage})
        m_coordPanels->Panel(page)->EnableButtons(true);
}

void Dodizor2Frame::SetOffsetToCamera()
{
    if (!m_machine.IsAttached() || !m_actionRights.Permits(ActionRights::ChangeOffsets))
        return;
    MachineState& state = State();
    if (AxisZeroing::OriginToCamera(Offsets(), state.GetVar(DirectMoves::CameraOffsetX),
                                    state.GetVar(DirectMoves::CameraOffsetY)))
        UpdateCoordValues();
}

void Dodizor2Frame::SetSoftLimits(bool on)
{
    const FramePages::SoftLimits s =
        FramePages::Switch(on, TheGeneralSettings()->EnforceSoftLimits, HasRight(FramePages::RightSoftLimits));
    for (const char* name : {"ID_CHECKBOX5", "ID_CHECKBOX2"}) {
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindowByName(name, this))) {
            box->Enable(!s.locked);
            box->SetValue(s.effective);
        }
    }
    m_handler->SetDisplayValue(GUI_Handler::KeySoftLimits, s.effective ? 1 : 0);
    State().EnableSoftLimits(s.effective);
}

bool Dodizor2Frame::CheckRightWithMessage(int right)
{
    if (HasRight(right))
        return true;
    wxMessageBox(_("You have no rights for this operation. Please try to login as different user or administrator."),
                 _("User Management"), wxOK | wxICON_INFORMATION | wxCENTRE, this);
    return false;
}

void Dodizor2Frame::HoldPageRights()
{
    const int shown = m_notebook->GetSelection();
    const int right = FramePages::RightOf(shown);
    if (shown < 0 || right == 0 || HasRight(right)) {
        m_lastAllowedPage = shown < 0 ? m_lastAllowedPage : shown;
        return;
    }
    LogMessage(LogAlways | LogWarning, "page %d shown without its right: back to page %d", shown, m_lastAllowedPage);
    m_notebook->ChangeSelection(static_cast<size_t>(m_lastAllowedPage));
    OnPageChanged();
}

void Dodizor2Frame::BindPagesAndSoftLimits()
{
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
        const int right = FramePages::RightOf(e.GetSelection());
        if (right == 0 || HasRight(right))
            return;
        e.Veto();
        // Told once the toolkit has finished the refused switch: a modal
        // loop inside its page signal can let the switch through after all.
        CallAfter([this, right] { CheckRightWithMessage(right); });
        // The toolkit can still show the refused page (a focus moved into
        // it, with or without a page event): it is switched back.
        CallAfter([this] { HoldPageRights(); });
    });
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        e.Skip();
        LogMessage(19, "UserAction: NotbookPageChange");
        CallAfter([this] { HoldPageRights(); });
        if (FramePages::RestoresSoftLimits(e.GetSelection()))
            SetSoftLimits(true);
    });
    for (const char* name : {"ID_CHECKBOX5", "ID_CHECKBOX2"})
        Wire<wxCheckBox, wxCommandEvent>(this, name, wxEVT_CHECKBOX, [this](wxCheckBox& box, wxCommandEvent&) {
            LogMessage(19, "UserAction: SoftLimits");
            SetSoftLimits(box.GetValue());
        });
    SetSoftLimits(true);
}

void Dodizor2Frame::CreateRemoteControl()
{
    m_handwheelMode = std::make_unique<HandwheelModeSwitch>(
        m_activity, [this] { return CheckHoming(); }, [this] { m_execState->MarkMoved(); });
    m_remote = std::make_unique<FrameRemoteControl>(FrameRemoteControl::Parts{
        this, *m_queue, *m_jogSettings, *m_overrides, HotkeyTable(), m_machine,
        [this](bool on) { return m_handwheelMode->Set(on); }, [this] { return m_inputGate.IsSuspended(); },
        [this](const std::string& text) { Print(text); }, Offsets(), m_actionRights});
    m_handWheels = std::make_unique<FrameHandWheelFactory>(FrameHandWheelFactory::Parts{
        *m_jogSettings, *m_overrides, Offsets(), [this] { return ActiveBackEnd(); },
        [this](bool on) { return m_handwheelMode->Set(on); }, [this] { return CheckHoming(); },
        [this] {
            wxWindow* start = FindWindowByName("ID_TOGGLEBUTTON1", this);
            return start != nullptr && start->IsEnabled();
        },
        m_machine, m_actionRights});
}

void Dodizor2Frame::UseHandsetInputs(const HandsetInputs& inputs)
{
    HotkeyTable().SetHandWheelFactory(m_handWheels.get(), &inputs);
}

void Dodizor2Frame::DetectRemoteControl()
{
    if (!m_hid)
        m_hid = std::make_unique<HidapiSystem>();
    DetectRemoteControl(*m_hid, Clock::System());
}

void Dodizor2Frame::DetectRemoteControl(HidSystem& hid, Clock& clock)
{
    if (m_remote)
        m_remote->Detect(hid, clock);
}

void Dodizor2Frame::ResetHandSet()
{
    if (m_handWheels)
        m_handWheels->Reset(false);
}

void Dodizor2Frame::ResetHandSetKeepingOverride()
{
    if (m_handWheels)
        m_handWheels->Reset(true);
}

void Dodizor2Frame::MakeEstop()
{
    m_estop = std::make_unique<FrameEstop>(FrameEstop::Parts{
        *m_handler, *m_execState, *m_session, m_machine.State(), [this] { return ActiveBackEnd(); },
        [this] { EnableJogging(); }, [this] { m_machine.AllOutputsOff(); }, [this] { m_maintenance->Set(false); },
        [this] { return m_maintenance && m_maintenance->IsOn(); }});
    m_estop->Monitor().HoldStartupMacro(m_startupMacroHeld);
}

void Dodizor2Frame::BindHardware(ConnectionPrompts& prompts, ConnectionFactory makeConnection)
{
    if (!m_session)
        return;
    m_connectionPrompts = &prompts;
    m_makeConnection = std::move(makeConnection);
    m_hardwareSearch = std::make_unique<HardwareSearch>(*m_queue);
    m_linkWarning = std::make_unique<ConnectionWarning>(this, [this] { m_giveUpModules = true; });
    for (const char* name : {"ID_STATICBITMAP2", "ID_STATICBITMAP9", "ID_STATICBITMAP3", "ID_STATICBITMAP8"})
        if (wxWindow* picture = FindWindowByName(name, this))
            picture->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { ReconnectHardware(); });
    m_menus->Bind(MainMenuBar::Item::Hardware, [this] {
        LogMessage(19, "UserAction: MenuHardware");
        if (!IsMachineRunning())
            ConnectHardware(false);
    });
    m_menus->ApplyGate();
}

bool Dodizor2Frame::ConnectHardware(bool interactive)
{
    if (!m_hardwareSearch || !m_connectionPrompts)
        return false;
    // The modules are searched again: the real machine lets them go first.
    if (m_machine.IsReal() && !AttachDemoMachine())
        return false;
    return m_hardwareSearch->Start(*m_connectionPrompts, interactive);
}

// Only where no machine answers: the hardware is disconnected, the operator
// chose demo mode, or gave a lost link up and the simulation stands in for
// the chosen hardware. A connected machine is never let go by a click.
bool Dodizor2Frame::ReconnectHardware()
{
    if (!m_hardwareSearch || IsSearchingHardware())
        return false;
    const int demoMode = TheGeneralSettings()->DemoMode;
    const bool simulated = !m_machine.IsReal();
    if (!(MachineStatus() == 2 || (simulated && (demoMode == 1 || demoMode == 2))))
        return false;
    LogMessage(19, "UserAction: reconnect hardware");
    // The same search as "Hardware...": it may store the demo mode and attach
    // the real machine, so it asks the same right (and says when it is missing).
    if (!m_menus->Allows(MainMenuBar::Item::Hardware, false))
        return false;
    Print(_("Trying to reconnect hardware...").utf8_string());
    if (ConnectHardware(true))
        return true;
    Print(_("The hardware cannot be searched while the machine is busy.").utf8_string());
    return false;
}

void Dodizor2Frame::BindConfigDialog(ConfigDialogBinding binding)
{
    m_configMenu->BindConfigDialog(std::move(binding));
}

bool Dodizor2Frame::IsSearchingHardware() const
{
    return m_hardwareSearch && m_hardwareSearch->IsRunning();
}

bool Dodizor2Frame::FollowHardware()
{
    if (!m_hardwareSearch)
        return true;
    // The outcome waits while the machine or the session is busy.
    const bool idle = !IsMachineBusy() && m_session->CanRebind();
    if (const auto result = idle ? m_hardwareSearch->TakeResult() : std::nullopt) {
        switch (*result) {
        case ConnectionLoop::Result::Connected:
            if (!AttachRealMachine())
                LogMessage(LogAlways | LogError, "the modules answered, the machine did not start");
            break;
        case ConnectionLoop::Result::Decided:
            // Demo mode or the set-up dialog: the simulation stays.
            if (TheGeneralSettings()->IsDemoMode())
                Print(_("Software runs in demo mode (no hardware connected).").utf8_string());
            break;
        case ConnectionLoop::Result::Quit:
            LogMessage(LogAlways | LogMessageLevel, "no network access: quit");
            Close(true);
            return false;
        case ConnectionLoop::Result::Withdrawn:
            break;
        }
    }
    if (!m_giveUpModules)
        m_linkWarning->Tick(m_machine.HasLinkError(), m_machine.IsLinkLost());
    if (m_giveUpModules)
        GiveUpModules();
    return true;
}

// The operator cancelled the connection warning: the disturbed link is let
// go and the simulation takes over, so the window never stays on a machine
// it cannot reach. A busy machine is stopped first; until it is idle the
// request waits and the warning stays away.
void Dodizor2Frame::GiveUpModules()
{
    if (AttachDemoMachine()) {
        m_giveUpModules = false;
        m_giveUpStopped = false;
        LogMessage(LogAlways | LogMessageLevel, "connection given up: demo mode");
        Print(_("Connection to the machine given up: the simulation runs instead.").utf8_string());
        return;
    }
    if (m_giveUpStopped)
        return;
    m_giveUpStopped = true;
    LogMessage(LogAlways | LogMessageLevel, "connection given up: the machine stops first");
    if (m_machine.IsAttached())
        StopBackEnd();
}

bool Dodizor2Frame::AttachRealMachine()
{
    if (!m_makeConnection || !m_session || IsMachineBusy() || !m_session->CanRebind())
        return false;
    std::unique_ptr<RealMachineConnection> connection = m_makeConnection();
    // One machine state for either machine: the window's parts keep it.
    MachineState& state = m_machine.State();
    UiMessageQueue* queue = m_queue.get();
    Clock& clock = TimeSource();
    if (!connection || !connection->Open([&state, queue, &clock](MotionModule& module) {
            auto machine = std::make_unique<RealMachine>(nullptr, module, clock);
            machine->SetMachineState(&state);
            machine->SetMessageQueue(queue);
            return machine;
        }))
        return false;
    m_machine.UseConnection(std::move(connection), state);
    if (!RebindMachine())
        return false;
    // The stored hot keys were bound before the search: an input bound to a
    // hand-set key is only now known to be the hand-set module's.
    HotkeyTable().CreateHandWheelOfBindings();
    if (EstopInputMissing())
        Print(_("No input is mapped as E-stop: the machine's emergency stop button is not seen. Map one on the "
                "\"Input/Output\" page of the machine configuration.")
                  .utf8_string());
    return true;
}

// The tool in the spindle came from the last session or the other machine:
// its speed limit stays in force until the next tool change brings another.
void Dodizor2Frame::LimitSpindleToTool()
{
    m_machine.Head().SetMaxRpm(m_machine.State().GetVar(SysVar::ToolMaxRpm));
}

// Other axes, another mapping or other modules: where the machine stands is
// no longer known, so the operator is asked to home again.
void Dodizor2Frame::ForgetHoming()
{
    if (!m_machine.IsAttached())
        return;
    m_machine.State().SetModeBit(MsbAllHomed, false);
    if (RealMachine* real = m_machine.Real())
        real->ClearHomeFlags();
}

bool Dodizor2Frame::AttachDemoMachine()
{
    if (!m_session || IsMachineBusy() || !m_session->CanRebind())
        return false;
    m_machine.UseSimulation(*m_clock, m_machine.State(), m_queue.get());
    return RebindMachine();
}

bool Dodizor2Frame::RebindMachine()
{
    const RealMachineConnection* connection = m_machine.Connection();
    if (!m_session->Rebind(m_machine.Back(), m_machine.Head(), m_machine.State(),
                           connection ? connection->NetReader() : std::function<bool(int)>()))
        return false;
    m_machine.SetRunner(&m_session->Runner());
    LimitSpindleToTool();
    if (!m_machine.Start())
        LogMessage(0x11, "the machine's worker did not start");
    // The new machine runs at the operator's overrides, not its own 100 %.
    if (m_overrides)
        m_overrides->SendAll();
    // And with the torch height control the "THC" toggles show switched on.
    if (m_handler->GetControlState(GUI_Handler::KeyThc))
        m_machine.Back().SetThc(true);
    // It starts outside maintenance mode: the switch shows that and a new
    // confirmation is needed to enter it there.
    if (m_maintenance)
        m_maintenance->Set(false);
    m_cameraPwmMenu->BindPwm(m_machine.Back(), [this](double percent) { m_overrides->SetSpindleOverride(percent); });
    MakeEstop();
    ForgetHoming();
    m_enabledFor = {};
    EnableJogging();
    return true;
}

// F, S and V until a program or an MDI line sets them: a move without F
// runs at the configured feed, the torch voltage read-out starts in the
// middle of its range. A fixed feed or speed stays in force.
void Dodizor2Frame::SetDefaultLetterVariables()
{
    const auto general = TheGeneralSettings();
    MachineState& state = State();
    state.SetLetterVar('F', general->DoReplaceF ? general->ReplaceFby : general->DefaultFeed);
    state.SetLetterVar('S', general->DoReplaceS ? general->ReplaceSby : general->DefaultRPM);
    state.SetLetterVar('V', (general->ThcMinVolt + general->ThcMaxVolt) / 2);
}

// The modes the window last closed with (#939): the tool length
// compensation of the G43/G49 toggles and a scaling or rotation still in
// force, which the post-start checks then offer to keep or drop. Spindle,
// coolant and the torch's arc are live states and start off. CV mode when
// it is the configured default.
void Dodizor2Frame::RestoreSavedModes()
{
    MachineState& state = State();
    const auto saved = static_cast<uint32_t>(std::max(0.0, state.GetVar(SysVar::ModeBits)));
    const auto bit = [saved](int n) { return ((saved >> n) & 1u) != 0; };
    m_handler->SetControlState(GUI_Handler::KeyToolLength, bit(MsbToolLengthComp));
    state.SetModeBit(MsbToolLengthComp, bit(MsbToolLengthComp));
    state.UpdateOffset();
    for (int n : {MsbScaling, MsbRotation})
        state.SetModeBit(n, bit(n));
    if (TheGeneralSettings()->DefaultCv)
        state.SetModeBit(MsbPathMode, true);
    m_workOffsets->Update(true);
}

// Work offsets, maintenance mode and the macro list.

void Dodizor2Frame::CreateOperatingControls()
{
    m_workOffsets = std::make_unique<FrameWorkOffsets>(FrameWorkOffsets::Parts{
        *this, *m_handler, *m_coordPanels, m_inputGate, [this]() -> MachineState& { return State(); },
        [this](int right) { return HasRight(right); }, [this] { return m_execState->IsRunning(); },
        [this](int offset) { m_machineFunctions->Commands().SelectCoordSystem(offset); },
        [this] { return IsMachineRunning(); }, [this] { m_directMoves->Stop(); },
        [this] { return m_machine.Back().GetActualPosition(); },
        [this](const std::string& line) { return m_session->ExecuteMdi(line, ActionRights::ChangeOffsets); },
        // Only rotary axes differ from where the machine stands: the Z mode would drop them.
        [this](const AxisVector& goal) { return m_directMoves->StartToGoal(goal, DirectMovePlan::AllAxes); },
        [this] { return m_session->LastErrorCode() != 0; }});
    m_maintenance = std::make_unique<MaintenanceSwitch>(
        MaintenanceSwitch::Parts{*m_handler, m_inputGate, [this](int right) { return CheckRightWithMessage(right); },
                                 [this] {
                                     MaintenanceDialog dialog(this);
                                     return dialog.ShowModal() == wxID_OK && dialog.IsConfirmed();
                                 },
                                 [this] { return ActiveBackEnd(); }, [this] { EnableJogging(); }});
    if (auto* toggle = Find<wxToggleButton>(this, "ID_TOGGLEBUTTON22"))
        toggle->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
            m_maintenance->Toggle(m_handler->ToggleControl(GUI_Handler::KeyMaintenance));
        });
    if (auto* macros = Find<wxListCtrl>(this, "ID_LISTCTRL5")) {
        macros->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
            e.Skip();
            EnableJogging();
        });
        macros->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
            e.Skip();
            EnableJogging();
        });
    }
}

FrameActivity Dodizor2Frame::EnablingActivity() const
{
    if (m_activity == FrameActivity::Idle && m_session && m_session->IsMdiActive())
        return FrameActivity::Mdi;
    return m_activity;
}

void Dodizor2Frame::BindMachineTimer(std::unique_ptr<MachineTimer> timer)
{
    if (m_hours || !timer || !m_clock)
        return;
    m_machineTimer = std::move(timer);
    auto field = [this](const char* name) {
        auto* text = dynamic_cast<wxTextCtrl*>(FindWindowByName(name, this));
        return [text](const std::string& value) {
            if (text)
                text->ChangeValue(wxString::FromUTF8(value));
        };
    };
    m_hours = std::make_unique<OperatingHoursTick>(
        *m_machineTimer, *m_clock, OperatingHoursTick::Fields{field("ID_TEXTCTRL2"), field("ID_TEXTCTRL3")});
    if (wxWindow* reset = FindWindowByName("ID_BUTTON2", this)) {
        reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetUserTime(); });
        reset->Enable(m_operatorRights(FrameEnabling::RightResetTimer));
    }
    m_timer2.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer2(); });
    m_timer2.Start(1000);
}

void Dodizor2Frame::OnTimer2()
{
    if (m_hours && m_machine.IsAttached())
        m_hours->Tick(m_machine.Back());
}

void Dodizor2Frame::OnResetUserTime()
{
    if (m_hours && CheckRightWithMessage(FrameEnabling::RightResetTimer))
        m_hours->ResetUserTime();
}

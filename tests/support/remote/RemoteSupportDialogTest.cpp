#include "support/gui/RemoteSupportDialog.h"

#include "app/gui/LanguageLoader.h"

#include "foundation/FakeClock.h"
#include "foundation/MessageListStore.h"
#include "foundation/TextMark.h"
#include "support/RelayStream.h"
#include "support/RemoteSupportBanner.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/ThreadsCannotStart.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "support/https/HttpsTestServer.h"
#include "support/relay/RecordingInjector.h"
#include "support/relay/RelaySimulator.h"
#include "widgets/gui/wxLed.h"

#include <future>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace {

using json = nlohmann::json;
using State = RemoteSupportController::State;

class RecordingBanner : public RemoteSupportBanner {
public:
    void ShowRemoteSupportBanner(std::function<void()> endSession) override
    {
        shown = true;
        end = std::move(endSession);
    }
    void HideRemoteSupportBanner() override
    {
        shown = false;
        end = nullptr;
    }
    bool shown = false;
    std::function<void()> end;
};

class RecordingStream : public RemoteStream {
public:
    explicit RecordingStream(std::vector<std::string>& calls) : m_calls(calls) {}
    void Submit(CaptureFrame frame) override { m_calls.push_back(frame.IsEmpty() ? "empty" : "frame"); }
    void AllowControl(bool allowed) override { m_calls.push_back(allowed ? "control on" : "control off"); }
    void Stop() override { m_calls.push_back("stop"); }

private:
    std::vector<std::string>& m_calls;
};

class RemoteSupportDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_certs.Make());
        ASSERT_TRUE(m_dir.Create("dz_rs_dialog_"));
    }
    void Serve(const json& script)
    {
        const std::string file = m_dir.Path() + "/script.json";
        std::ofstream(file) << script.dump();
        ASSERT_TRUE(m_server.Start("session_server.py", {m_certs.Cert("good"), m_certs.Key("good"), file, Record()}));
    }
    std::string Record() const { return m_dir.Path() + "/record.jsonl"; }
    // The paths the session asked for but its polls: the dialog's one-second
    // poll timer runs in real time, so a slow run may poll in between.
    std::vector<std::string> SessionPaths() const
    {
        std::vector<std::string> paths;
        std::ifstream in(Record());
        std::string line;
        while (std::getline(in, line))
            if (std::string path = json::parse(line)["path"]; path.find("/poll.php") == std::string::npos)
                paths.push_back(path);
        return paths;
    }
    // factory: null for a stream that only records.
    std::unique_ptr<RemoteSupportDialog> Make(RemoteSupportDialog::StreamFactory factory = nullptr)
    {
        HttpsClient::Settings settings;
        settings.baseUrl = "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/rs";
        settings.caFile = m_certs.Ca();
        if (!factory)
            factory = [this](const RemoteSupportSessionInfo&, RelayFileHandler&) {
                return std::make_unique<RecordingStream>(m_stream);
            };
        auto dialog = std::make_unique<RemoteSupportDialog>(
            Frame(), settings, [] { return json::object(); }, std::move(factory), &m_banner);
        dialog->Show();
        return dialog;
    }
    // The server answers on the controller's worker; its result comes back as a queued call.
    static bool AwaitState(RemoteSupportDialog& dialog, State state)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (dialog.Controller().GetState() != state && std::chrono::steady_clock::now() < limit) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::yield();
        }
        FlushGui(&dialog);
        return dialog.Controller().GetState() == state;
    }
    // The colour the lamp shows at its middle.
    static wxColour LampColour(const wxLed& lamp)
    {
        const wxImage picture = lamp.GetPicture().ConvertToImage();
        const int x = picture.GetWidth() / 2, y = picture.GetHeight() / 2;
        return wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
    }
    template <typename T> static T* Find(wxWindow& dialog, const char* name)
    {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
    }
    static void Click(wxWindow& dialog, const char* name)
    {
        wxButton* button = Find<wxButton>(dialog, name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled()) << name;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    static void AllowControl(wxWindow& dialog)
    {
        wxCheckBox* control = Find<wxCheckBox>(dialog, "control");
        control->SetValue(true);
        wxCommandEvent checked(wxEVT_CHECKBOX, control->GetId());
        checked.SetInt(1);
        control->GetEventHandler()->ProcessEvent(checked);
    }
    // F12 with the modifiers, typed into another window than the dialog.
    void PressF12(int modifiers)
    {
        wxWindow* other = Frame();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F12;
        key.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        key.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        key.SetAltDown((modifiers & wxMOD_ALT) != 0);
        key.SetEventObject(other);
        other->GetEventHandler()->ProcessEvent(key);
    }

    static json Opened() { return {200, R"({"session_id":"S1","session_token":"T1"})"}; }

    Certificates m_certs;
    TempFolder m_dir;
    TestHttpsServer m_server;
    RecordingBanner m_banner;
    std::vector<std::string> m_stream;
};

TEST_F(RemoteSupportDialogTest, PinShownWhileStreamingUntilTheServerEndsTheSession)
{
    // The server ends the session at the first poll once the test lets it
    // answer: the poll timer may ask at any time.
    const std::string serverEnds = m_dir.Path() + "/server-ends";
    Serve({{"/rs/api/client/session_open.php", {Opened()}},
           {"/rs/api/client/poll.php", {{410, "gone", serverEnds}}},
           {"/rs/api/client/close.php", {{200, ""}}}});
    auto dialog = Make();
    wxCheckBox* control = Find<wxCheckBox>(*dialog, "control");
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_FALSE(Find<wxButton>(*dialog, "end")->IsEnabled());
    wxLed* lamp = Find<wxLed>(*dialog, "lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(LampColour(*lamp), wxColour(255, 0, 0)) << "no session";

    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
    EXPECT_EQ(LampColour(*lamp), wxColour(255, 255, 0)) << "a session runs";
    const wxString pin = Find<wxStaticText>(*dialog, "pin")->GetLabel();
    EXPECT_EQ(pin.length(), 8u);
    EXPECT_EQ(pin.ToStdString(), dialog->Controller().Pin());
    EXPECT_FALSE(Find<wxButton>(*dialog, "start")->IsEnabled());
    EXPECT_TRUE(control->IsEnabled());
    EXPECT_FALSE(control->GetValue()) << "remote control is off until the operator allows it";
    EXPECT_TRUE(m_banner.shown);
    SaveScreenshot(dialog.get());

    control->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, control->GetId());
    checked.SetInt(1);
    control->GetEventHandler()->ProcessEvent(checked);
    EXPECT_TRUE(dialog->Controller().ControlAllowed());

    std::ofstream(serverEnds).close();
    dialog->Controller().Poll(); // as the poll timer does, unless it asked already
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
    EXPECT_EQ(LampColour(*lamp), wxColour(255, 0, 0));
    EXPECT_FALSE(dialog->Controller().IsStreaming());
    EXPECT_TRUE(Find<wxStaticText>(*dialog, "pin")->GetLabel().empty());
    EXPECT_FALSE(Find<wxTextCtrl>(*dialog, "messages")->GetValue().empty());
    EXPECT_FALSE(m_banner.shown);
    EXPECT_FALSE(control->GetValue());
    // Captures the timer made meanwhile are real images of the program's windows.
    EXPECT_EQ(std::count(m_stream.begin(), m_stream.end(), "empty"), 0);
    m_stream.erase(std::remove(m_stream.begin(), m_stream.end(), "frame"), m_stream.end());
    EXPECT_EQ(m_stream, (std::vector<std::string>{"control off", "control on", "control off", "stop"}));
}

TEST_F(RemoteSupportDialogTest, TheLocalKeyTakesControlBackFromAnyWindow)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}}, {"/rs/api/client/close.php", {{200, ""}}}});
    auto dialog = Make();
    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
    wxCheckBox* control = Find<wxCheckBox>(*dialog, "control");
    AllowControl(*dialog);
    ASSERT_TRUE(dialog->Controller().ControlAllowed());

    PressF12(0);
    PressF12(wxMOD_CONTROL);
    PressF12(wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT);
    EXPECT_TRUE(dialog->Controller().ControlAllowed());
    PressF12(wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(dialog->Controller().ControlAllowed());
    EXPECT_FALSE(control->GetValue());
    EXPECT_TRUE(dialog->Controller().IsStreaming()) << "the viewer still sees the screen";
    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
}

TEST_F(RemoteSupportDialogTest, ClosingTheDialogOrTheBannerEndsTheSession)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}}, {"/rs/api/client/close.php", {{200, ""}}}});
    auto dialog = Make();
    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
    dialog->Close();
    EXPECT_FALSE(dialog->IsShown());
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));

    dialog->Show();
    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
    ASSERT_TRUE(m_banner.shown);
    m_banner.end();
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
    EXPECT_FALSE(m_banner.shown);
    dialog.reset();
    EXPECT_EQ(SessionPaths(),
              (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php",
                                        "/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
}

// The dialog's session streams to a relay and viewer simulator on loopback.
class RemoteSupportRelayTest : public RemoteSupportDialogTest {
protected:
    using P = RelayProtocol;

    void SetUp() override
    {
        RemoteSupportDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_relay.Start(m_certs.Cert("good"), m_certs.Key("good")));
        ASSERT_TRUE(m_files.Create("dz_rs_files_"));
        Serve({{"/rs/api/client/session_open.php", {Opened()}}, {"/rs/api/client/close.php", {{200, ""}}}});
    }
    // A running session whose stream has reached the viewer with an image.
    std::unique_ptr<RemoteSupportDialog> Streaming()
    {
        auto dialog = Make([this](const RemoteSupportSessionInfo& info, RelayFileHandler& files) {
            auto injector = std::make_unique<RecordingInjector>();
            m_injector = injector.get();
            RelayConnection::Endpoint endpoint{"localhost", m_relay.Port(), m_certs.Ca(), info.session_token,
                                               info.session_id};
            return std::make_unique<RelayStream>(endpoint, m_clock, std::move(injector), &files);
        });
        EXPECT_FALSE(Find<wxButton>(*dialog, "sendfile")->IsEnabled()) << "no session, no file to send";
        // The relay takes the connection as soon as it comes: the client's handshake must not wait for this
        // thread to see the session running.
        auto accepted = std::async(std::launch::async, [this] { return m_relay.Accept(); });
        Click(*dialog, "start");
        EXPECT_TRUE(AwaitState(*dialog, State::Running));
        EXPECT_TRUE(accepted.get());
        EXPECT_TRUE(m_relay.Send(P::MsgViewerReady));
        dialog->Controller().SubmitFrame(CaptureFrame{0, 0, 2, 2, std::vector<uint8_t>(12, 0x80)});
        EXPECT_EQ(ReadUntil(P::MsgWindowsBlob).header.type, P::MsgWindowsBlob);
        return dialog;
    }
    RelaySimulator::Frame ReadUntil(uint16_t type)
    {
        RelaySimulator::Frame frame;
        while (m_relay.Read(frame))
            if (frame.header.type == type)
                return frame;
        return {};
    }
    // The viewer sends a file; its save request is queued on the GUI thread.
    void ViewerSends(const std::string& name, const std::string& text)
    {
        const auto payload = P::EncodeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(payload);
        ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, *payload));
        ASSERT_TRUE(m_relay.Sync());
    }
    std::string InFiles(const std::string& name) const { return m_files.Path() + "/" + name; }
    // The program's parameter folder (by default also its macro folder) in
    // the test folder, for the rest of the case.
    std::string ParameterFolderHere()
    {
        m_environment.emplace(std::initializer_list<const char*>{"XDG_CONFIG_HOME"});
        setenv("XDG_CONFIG_HOME", InFiles("config").c_str(), 1);
        const std::string parameters = InFiles("config/dodizor2");
        std::filesystem::create_directories(parameters);
        return parameters;
    }
    std::vector<std::string> FilesThere() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static ModalDialogScript::Action Says(const std::string& text)
    {
        return [text](wxDialog& d) { EXPECT_EQ(dynamic_cast<wxMessageDialog&>(d).GetMessage().utf8_string(), text); };
    }

    RelaySimulator m_relay;
    FakeClock m_clock;
    TempFolder m_files;
    RecordingInjector* m_injector = nullptr; // owned by the running stream
    std::optional<SavedEnvironment> m_environment;
};

// A relay stream whose threads cannot be made: the dialog's session and what it says.
class RemoteSupportThreadlessTest : public RemoteSupportRelayTest {
protected:
    // noSender: no thread can be made while the stream is made.
    std::unique_ptr<RemoteSupportDialog> Relayed(bool noSender)
    {
        return Make([this, noSender](const RemoteSupportSessionInfo& info, RelayFileHandler& files) {
            RelayConnection::Endpoint endpoint{"localhost", m_relay.Port(), m_certs.Ca(), info.session_token,
                                               info.session_id};
            std::optional<ThreadsCannotStart> noThreads;
            if (noSender)
                noThreads.emplace();
            return std::make_unique<RelayStream>(endpoint, m_clock, std::make_unique<RecordingInjector>(), &files);
        });
    }
    // The session ended with the text, nothing streams and a new one may be tried.
    void ExpectEndedSaying(RemoteSupportDialog& dialog, const std::string& text)
    {
        ASSERT_TRUE(AwaitState(dialog, State::Idle));
        EXPECT_EQ(Find<wxTextCtrl>(dialog, "messages")->GetValue().utf8_string(), text);
        EXPECT_FALSE(dialog.Controller().IsStreaming());
        EXPECT_FALSE(m_banner.shown);
        EXPECT_TRUE(Find<wxButton>(dialog, "start")->IsEnabled()) << "a new session may be tried";
        EXPECT_EQ(SessionPaths(),
                  (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
    }
};

// No thread for the sender: the dialog tells why, the session the server
// opened is closed again and nothing streams.
TEST_F(RemoteSupportThreadlessTest, ASenderThatCannotStartEndsTheSessionAndSaysSo)
{
    auto dialog = Relayed(true);
    Click(*dialog, "start");
    ExpectEndedSaying(*dialog, "Remote start failed: SendThread Create() failed");
}

// No thread to receive on: found by the sender once it has reached the
// relay, after the session has started. The same end, with its own reason.
TEST_F(RemoteSupportThreadlessTest, AReceiverThatCannotStartEndsTheSessionAndSaysSo)
{
    auto dialog = Relayed(false);
    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
    {
        // The sender waits in its handshake for the relay; the receive
        // thread is the next thread the program makes.
        const ThreadsCannotStart noThreads;
        ASSERT_TRUE(m_relay.Accept());
        EXPECT_EQ(m_relay.ReadType(), P::MsgHello);
        EXPECT_TRUE(m_relay.ClientClosed()) << "the connection is closed again";
    }
    dialog->Controller().Poll(); // as the poll timer does
    ExpectEndedSaying(*dialog, "Remote start failed: ReceiveThread Create() failed");
}

TEST_F(RemoteSupportRelayTest, TheRevokeKeyStopsInjectedInputAtOnce)
{
    auto dialog = Streaming();
    AllowControl(*dialog);
    const auto key = RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 97, 0);
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, key));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_EQ(m_injector->Take(), std::vector<std::string>{"key down 65/0"});

    PressF12(wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(Find<wxCheckBox>(*dialog, "control")->GetValue());
    EXPECT_EQ(m_injector->Take(), std::vector<std::string>{"key up 65/0"}) << "the held key is let go";
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, key));
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::MouseMove, 0, 1, 1)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_TRUE(m_injector->Take().empty()) << "input after the key";
    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
}

TEST_F(RemoteSupportRelayTest, FilesFromTheSupporterAreSavedOnlyWhereTheOperatorSays)
{
    auto dialog = Streaming();
    const std::string target = InFiles("saved.nc");
    // Offered without the consent to remote control too: the save dialog is the operator's say.
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(target));
    Dialogs().Answer("wxMessageDialog", wxID_OK, Says("File saved:\n" + target));
    ViewerSends("part.nc", "G0 X1\n");
    FlushGui(dialog.get());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(ReadAll(target), "G0 X1\n");

    Dialogs().Answer("wxFileDialog", wxID_CANCEL);
    ViewerSends("other.nc", "M30\n");
    FlushGui(dialog.get());
    EXPECT_EQ(FilesThere(), std::vector<std::string>{"saved.nc"}) << "cancel writes nothing";

    // The same target again: replaced only with the operator's yes.
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(target));
    Dialogs().Answer("wxMessageDialog", wxID_NO, Says("The file exists already:\n" + target + "\nReplace?"));
    ViewerSends("part.nc", "G1 X2\n");
    FlushGui(dialog.get());
    EXPECT_EQ(ReadAll(target), "G0 X1\n");
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(target));
    Dialogs().Answer("wxMessageDialog", wxID_YES);
    Dialogs().Answer("wxMessageDialog", wxID_OK, Says("File saved:\n" + target));
    ViewerSends("part.nc", "G1 X3\n");
    FlushGui(dialog.get());
    EXPECT_EQ(ReadAll(target), "G1 X3\n");
    EXPECT_EQ(Dialogs().Pending(), 0u);
    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
}

// A received file is no way into the parameter or the macro folder (by
// default the same folder), through a link no more than by its path: the
// operator is told and asked again, and nothing is written there.
TEST_F(RemoteSupportRelayTest, FilesFromTheSupporterAreNeverSavedIntoTheParameterOrMacroFolder)
{
    namespace fs = std::filesystem;
    const std::string parameters = ParameterFolderHere();
    fs::create_symlink(parameters, InFiles("linked"));
    const std::string table = parameters + "/ParameterTable.txt";
    std::ofstream(table) << "EnforceSoftLimits=1\n";
    auto dialog = Streaming();
    AllowControl(*dialog);
    const std::string target = InFiles("saved.nc");
    for (const std::string& refused : {table, InFiles("linked/M6.txt")}) {
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(refused));
        Dialogs().Answer("wxMessageDialog", wxID_OK, [&](wxDialog& d) {
            const std::string told = dynamic_cast<wxMessageDialog&>(d).GetMessage().utf8_string();
            EXPECT_EQ(told.rfind("Protected folder:\n", 0), 0u) << told;
            EXPECT_NE(told.find(parameters), std::string::npos) << told;
        });
    }
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(target));
    Dialogs().Answer("wxMessageDialog", wxID_OK, Says("File saved:\n" + target));
    ViewerSends("ParameterTable.txt", "EnforceSoftLimits=0\n");
    FlushGui(dialog.get());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(ReadAll(table), "EnforceSoftLimits=1\n");
    EXPECT_FALSE(fs::exists(parameters + "/M6.txt"));
    EXPECT_EQ(ReadAll(target), "EnforceSoftLimits=0\n");
    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
}

// The program's language loader with a language of the catalogs the build
// compiled for one case; the program's own English again afterwards.
class SessionLanguage {
public:
    explicit SessionLanguage(const std::string& language) : m_loaded(m_loader.Load(language)) {}
    ~SessionLanguage() { m_loader.Load(""); }
    SessionLanguage(const SessionLanguage&) = delete;
    SessionLanguage& operator=(const SessionLanguage&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    LanguageLoader m_loader{DZ_LANG_DIR};
    bool m_loaded = false;
};

// The program's message list for one case.
class MessageListScope {
public:
    MessageListScope() { SetMessageListStore(&m_store); }
    ~MessageListScope() { SetMessageListStore(nullptr); }
    MessageListScope(const MessageListScope&) = delete;
    MessageListScope& operator=(const MessageListScope&) = delete;
    std::vector<std::string> Lines() const { return m_store.Lines(); }

private:
    MessageListStore m_store;
};

// Files that come while the operator has not yet dealt with the first wait
// for it: one save question at a time, each in turn. Beyond the few that
// wait a file is refused, and the operator is told which, in the session's
// message window and the message list, in the operator's language.
TEST_F(RemoteSupportRelayTest, FilesFromTheSupporterComeOneAtATime)
{
    const SessionLanguage german("German");
    ASSERT_TRUE(german.Loaded());
    const MessageListScope messageList;
    auto dialog = Streaming();
    const std::vector<std::string> names{"first.nc", "second.nc", "third.nc", "fourth.nc"};
    ASSERT_EQ(names.size(), RelayConnection::MaxWaitingFiles + 2);
    // The supporter sends the rest while the first save dialog is open.
    Dialogs().Answer("wxFileDialog", wxID_OK, [&](wxDialog& save) {
        for (size_t n = 1; n < names.size(); ++n)
            ViewerSends(names[n], "G0 X" + std::to_string(n) + "\n");
        GuiAct::PickFile(InFiles(names[0]))(save);
    });
    Dialogs().Answer("wxMessageDialog", wxID_OK, Says("Datei gespeichert:\n" + InFiles(names[0])));
    for (size_t n = 1; n + 1 < names.size(); ++n) {
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(InFiles(names[n])));
        Dialogs().Answer("wxMessageDialog", wxID_OK, Says("Datei gespeichert:\n" + InFiles(names[n])));
    }
    ViewerSends(names[0], "G0 X0\n");
    FlushGui(dialog.get());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the waiting files were not offered after the first";
    EXPECT_EQ(FilesThere(), (std::vector<std::string>{"first.nc", "second.nc", "third.nc"}));
    EXPECT_EQ(ReadAll(InFiles("third.nc")), "G0 X2\n");

    const std::string told = "Die Datei fourth.nc vom Support wurde abgelehnt: Zu viele Dateien warten auf den "
                             "Speichern-Dialog (2). Bitten Sie den Support, sie erneut zu senden, sobald diese "
                             "gespeichert sind.";
    // The poll timer runs in real time: a slow run may have added a poll's line too.
    const std::string shown = Find<wxTextCtrl>(*dialog, "messages")->GetValue().utf8_string();
    EXPECT_NE(shown.find(told), std::string::npos) << shown;
    const std::vector<std::string> listed = messageList.Lines();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), told), 1) << "told once in the message list";

    // Dealt with: the next one is taken.
    const std::string fifth = InFiles("fifth.nc");
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(fifth));
    Dialogs().Answer("wxMessageDialog", wxID_OK, Says("Datei gespeichert:\n" + fifth));
    ViewerSends("fifth.nc", "M30\n");
    FlushGui(dialog.get());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(ReadAll(fifth), "M30\n");
    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
}

// What the operator is asked and told about the supporter's files and their
// own, in the language of the session: the file dialogs' titles, the refusal
// of a protected folder, the question before a file is replaced, the saved
// file and a file that cannot be sent.
TEST_F(RemoteSupportRelayTest, TheFileDialogsAndMessagesSpeakTheSessionsLanguage)
{
    namespace fs = std::filesystem;
    const std::string parameters = ParameterFolderHere();
    const std::string refused = parameters + "/part.nc";
    const std::string target = InFiles("saved.nc");
    const std::string empty = InFiles("empty.nc");
    std::ofstream(empty).close();
    const struct {
        const char* language;
        const char* saveTitle;
        const char* sendTitle;
        const char* protectedFirst; // the refusal's first and last lines
        const char* protectedLast;
        const char* replace;
        const char* saved;
        const char* emptyFile;
    } cases[] = {
        {"English", "Save file as", "Send file to the viewer", "Protected folder:\n", "\nNo file is saved there.",
         "The file exists already:\n%s\nReplace?", "File saved:\n%s", "The file is empty!"},
        {"German", "Datei speichern unter", "Datei zum Viewer senden", "Geschützter Ordner:\n",
         "\nDort wird keine Datei gespeichert.", "Die Datei existiert bereits:\n%s\nErsetzen?",
         "Datei gespeichert:\n%s", "Die Datei ist leer!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const SessionLanguage language(c.language);
        ASSERT_TRUE(language.Loaded());
        std::ofstream(target) << "older";
        auto dialog = Streaming();
        std::vector<std::string> titles; // of the file dialogs, in turn
        auto pick = [&titles](const std::string& path) {
            return [&titles, path](wxDialog& d) {
                titles.push_back(static_cast<wxFileDialog&>(d).GetMessage().utf8_string());
                GuiAct::PickFile(path)(d);
            };
        };
        Dialogs().Answer("wxFileDialog", wxID_OK, pick(refused));
        Dialogs().Answer("wxMessageDialog", wxID_OK, [&](wxDialog& d) {
            const std::string told = dynamic_cast<wxMessageDialog&>(d).GetMessage().utf8_string();
            EXPECT_EQ(told.rfind(c.protectedFirst + refused, 0), 0u) << told;
            EXPECT_NE(told.find(parameters), std::string::npos) << told;
            const std::string last = c.protectedLast;
            EXPECT_TRUE(told.size() > last.size() && told.compare(told.size() - last.size(), last.size(), last) == 0)
                << told;
        });
        Dialogs().Answer("wxFileDialog", wxID_OK, pick(target));
        Dialogs().Answer("wxMessageDialog", wxID_YES, Says(FillText(c.replace, {target})));
        Dialogs().Answer("wxMessageDialog", wxID_OK, Says(FillText(c.saved, {target})));
        ViewerSends("part.nc", "G0 X1\n");
        FlushGui(dialog.get());
        EXPECT_EQ(ReadAll(target), "G0 X1\n");

        Dialogs().Answer("wxFileDialog", wxID_OK, pick(empty));
        Dialogs().Answer("wxMessageDialog", wxID_OK, Says(c.emptyFile));
        Click(*dialog, "sendfile");
        FlushGui(dialog.get());
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(titles, (std::vector<std::string>{c.saveTitle, c.saveTitle, c.sendTitle}));
        EXPECT_FALSE(fs::exists(refused));
        Click(*dialog, "end");
        ASSERT_TRUE(AwaitState(*dialog, State::Idle));
    }
}

TEST_F(RemoteSupportRelayTest, AFileArrivingAfterTheDialogClosedAsksNothing)
{
    // Queued before the close, run after it: any dialog would fail the test.
    auto dialog = Streaming();
    ViewerSends("late.nc", "M30\n");
    dialog->Close();
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
    FlushGui(dialog.get());

    // Queued before the dialog went.
    auto again = Streaming();
    ViewerSends("later.nc", "M30\n");
    again.reset();
    FlushGui();
    EXPECT_TRUE(FilesThere().empty());
}

TEST_F(RemoteSupportRelayTest, TheOperatorSendsAFileToTheSupporter)
{
    auto dialog = Streaming();
    const std::string source = InFiles("job.nc");
    std::ofstream(source) << "G0 X0\nM30\n";
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(source));
    Click(*dialog, "sendfile");
    const RelaySimulator::Frame frame = ReadUntil(P::MsgFileToViewer);
    ASSERT_EQ(frame.header.type, P::MsgFileToViewer);
    const auto file = P::DecodeFile(frame.payload.data(), frame.payload.size());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "job.nc");
    EXPECT_EQ(std::string(file->data.begin(), file->data.end()), "G0 X0\nM30\n");

    Click(*dialog, "end");
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
    EXPECT_FALSE(Find<wxButton>(*dialog, "sendfile")->IsEnabled());
}

} // namespace

/*
 * Runs the remote-support menu item, its dialog and the main window's notice against an HTTPS test
 * server on loopback. A test names the server in the GUI parameters, opens the frame, starts a
 * session through the menu and then reads the server's record to see which requests arrived.
 * Replies come from a script that SetUp writes; script and record share one temporary folder.
 * Results reach the GUI thread as queued calls, so a test has to pump events before it looks at
 * the controller's state.
 */
#include "MenuFrameTest.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "mainwindow/gui/RemoteSupportNotice.h"
#include "parameters/GuiParameters.h"
#include "parameters/TableFiles.h"
#include "settings/gui/GUISettings.h"
#include "support/TempFolder.h"
#include "support/gui/RemoteSupportDialog.h"
#include "support/gui/Screenshot.h"
#include "support/https/HttpsTestServer.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

namespace {

using json = nlohmann::json;
using State = RemoteSupportController::State;
constexpr MainMenuBar::Item RemoteSupportItem = MainMenuBar::Item::RemoteSupport;

// The main window with the remote-support server of its GUI settings on loopback.
class RemoteSupportMenuTest : public WithCertificates<MenuFrameTest> {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        ASSERT_NE(s_certs, nullptr) << "openssl could not make the test certificates";
        ASSERT_TRUE(m_dir.Create("dz_rs_menu_"));
        // A reply is a pair of HTTP status and body. It starts with a number, so nlohmann keeps it
        // as an array, while the script below becomes an object because each of its pairs starts
        // with a string.
        const json opened = {200, R"({"session_id":"S1","session_token":"T1"})"};
        // Two path prefixes on one server stand for two support servers, so the recorded path
        // tells which one was used.
        const json script = {{"/rs/api/client/session_open.php", {opened}},
                             {"/rs/api/client/close.php", {{200, ""}}},
                             {"/other/api/client/session_open.php", {opened}},
                             {"/other/api/client/close.php", {{200, ""}}}};
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the server starts.
        std::ofstream(m_dir.Path() + "/script.json") << script.dump();
        ASSERT_TRUE(m_server.Start(
            DZ_SESSION_SERVER, {s_certs->Cert("good"), s_certs->Key("good"), m_dir.Path() + "/script.json", Record()}));
        m_saved = TheGuiParameters();
        const std::string gui = m_dir.Path() + "/GuiSettings.txt";
        std::ofstream(gui) << "";
        ASSERT_TRUE(GuiSettingsFile.Open(gui));
    }
    void TearDown() override
    {
        // The base goes first, so whatever it closes still sees the test's parameters.
        MenuFrameTest::TearDown();
        TheGuiParameters() = m_saved;
    }
    std::string Url(const std::string& path) const
    {
        return path.empty() ? "" : "https://127.0.0.1:" + std::to_string(m_server.Port()) + path;
    }
    // The server the window opens with.
    void UseServer(const std::string& path)
    {
        // Call this before OpenFrame, because it only writes the global parameters and tells no
        // open window.
        TheGuiParameters().supportServer = Url(path);
        TheGuiParameters().supportCaFile = s_certs->Ca();
    }
    // The server typed into the GUI settings dialog of the running window.
    void TypeServer(const std::string& path)
    {
        // The answer is registered before the menu item is chosen, since the dialog opens inside
        // Choose. No pending answer afterwards proves that the dialog really came up.
        Dialogs().Expect("GUI-Settings", [this, path](wxDialog& d) {
            auto& settings = static_cast<GUISettings&>(d);
            settings.SupportServer()->SetValue(Url(path));
            settings.SupportCaFile()->SetValue(s_certs->Ca());
            GuiAct::Press(d, wxID_OK);
        });
        Choose(MainMenuBar::Item::GuiSettings);
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
    bool Offered() const { return m_frame->Menus().ItemOf(RemoteSupportItem)->IsEnabled(); }
    // Ask for the dialog anew after each menu choice instead of keeping the pointer: a changed
    // server can bring a new one.
    RemoteSupportDialog* Dialog() { return m_frame->HelpMenu().RemoteSupport(); }
    std::string Record() const { return m_dir.Path() + "/record.jsonl"; }
    std::vector<json> Requests() const
    {
        // The record holds one JSON object a line and is read from the start on each call; a
        // record that does not exist yet gives an empty list.
        std::vector<json> lines;
        std::ifstream in(Record());
        std::string line;
        while (std::getline(in, line))
            lines.push_back(json::parse(line));
        return lines;
    }
    // The session's requests without its polls: the dialog's one-second poll
    // timer runs in real time, so a slow run may poll in between.
    std::vector<json> SessionRequests() const
    {
        std::vector<json> requests;
        for (const json& r : Requests())
            if (r["path"].get<std::string>().find("/poll.php") == std::string::npos)
                requests.push_back(r);
        return requests;
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const json& r : SessionRequests())
            paths.push_back(r["path"]);
        return paths;
    }
    // The server answers on the dialog's worker; the result comes back as a queued call.
    bool AwaitState(State state)
    {
        // The limit only ends a broken run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Dialog()->Controller().GetState() != state && std::chrono::steady_clock::now() < limit) {
            // This runs the calls queued by the worker; without it the result would stay unhandled
            // and the loop would go on to its limit.
            wxTheApp->ProcessPendingEvents();
            std::this_thread::yield();
        }
        FlushGui(m_frame);
        // The state is read again after the flush, so a state that was reached but has moved on
        // counts as a failure.
        return Dialog()->Controller().GetState() == state;
    }
    static void Click(wxButton* button)
    {
        // Callers pass the result of a dynamic_cast, which is null when the window is missing or
        // is no button. A failed assertion leaves only Click, not the test that called it.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // The beta notice comes once per run, before the first window.
    void ChooseSupport()
    {
        // The answer is queued for the first choice only; a second one would wait for a message
        // that does not come.
        if (!m_noticeAnswered)
            Dialogs().Answer("Message", wxID_OK);
        m_noticeAnswered = true;
        Choose(RemoteSupportItem);
    }
    void StartFromTheMenu()
    {
        ChooseSupport();
        ASSERT_NE(Dialog(), nullptr);
        ASSERT_TRUE(Dialog()->IsShown());
        // The button only asks for the session; it runs once the server's reply has been handled,
        // hence the wait.
        Click(dynamic_cast<wxButton*>(wxWindow::FindWindowByName("start", Dialog())));
        ASSERT_TRUE(AwaitState(State::Running));
    }

    // Declared before the server, so it is destroyed after it: the server's script and record lie
    // in this folder.
    TempFolder m_dir;
    TestHttpsServer m_server;
    GuiParameters m_saved;
    bool m_noticeAnswered = false;
};

// The menu item follows the settings of the running window in both directions, without reopening
// the frame.
TEST_F(RemoteSupportMenuTest, OfferedOnlyWithAServerInTheGuiSettings)
{
    UseServer("");
    OpenFrame();
    EXPECT_FALSE(Offered()) << "no server, no remote support";
    TypeServer("/rs");
    EXPECT_TRUE(Offered());
    ChooseSupport();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->IsShown());
    TypeServer("");
    EXPECT_FALSE(Offered());
}

TEST_F(RemoteSupportMenuTest, TheWindowsNoticeShowsWhileStreamingAndEndsTheSession)
{
    UseServer("/rs");
    OpenFrame();
    // Set before the start, because the opening request already carries this information as
    // client_info.
    m_frame->HelpMenu().SetRemoteSupportInfo([] { return json{{"dodizor_version", "V9.99 test"}}; });
    RemoteSupportNotice& notice = m_frame->SupportNotice();
    EXPECT_FALSE(notice.IsShown());
    StartFromTheMenu();
    ASSERT_TRUE(notice.IsShown()) << "a supporter sees the program";
    EXPECT_TRUE(notice.EndButton().IsShownOnScreen());
    EXPECT_GT(notice.EndButton().GetScreenPosition().y, m_frame->GetScreenPosition().y);
    const wxString pin = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("pin", Dialog()))->GetLabel();
    // The scripted opening reply holds no PIN, so the eight characters do not come from it.
    EXPECT_EQ(pin.length(), 8u);
    SaveScreenshot(m_frame, "RemoteSupportNotice_MainWindow");

    // The session is ended from the notice in the main window here, not from the dialog's own
    // button.
    Click(&notice.EndButton());
    ASSERT_TRUE(AwaitState(State::Idle));
    EXPECT_FALSE(notice.IsShown());
    const std::vector<json> requests = SessionRequests();
    ASSERT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
    // The body is recorded as a string that itself holds JSON, so it needs a second parse.
    const json open = json::parse(requests[0]["body"].get<std::string>());
    EXPECT_EQ(open["client_info"], (json{{"dodizor_version", "V9.99 test"}}));
    // S1 and T1 come from the scripted opening reply, which shows that the close request names the
    // session that was opened.
    EXPECT_EQ(requests[1]["session"], "S1");
    EXPECT_EQ(requests[1]["token"], "T1");
}

// Each poll tells the server the session's information as it stands then,
// not as it stood when the window was made.
TEST_F(RemoteSupportMenuTest, EachPollSendsTheInformationAsItStandsThen)
{
    UseServer("/rs");
    OpenFrame();
    std::string version = "V1 before";
    // The callback reads version by reference, so the later assignment is seen by the next poll;
    // the session has to end before version goes out of scope.
    m_frame->HelpMenu().SetRemoteSupportInfo([&version] { return json{{"dodizor_version", version}}; });
    StartFromTheMenu();
    version = "V2 during";
    // Reads Requests and not SessionRequests, which drops the polls. The path is tested first, so
    // only poll bodies are parsed for a status.
    const auto told = [this] {
        for (const json& r : Requests())
            if (r["path"].get<std::string>().find("/poll.php") != std::string::npos &&
                json::parse(r["body"].get<std::string>())["status"] == json{{"dodizor_version", "V2 during"}})
                return true;
        return false;
    };
    // The poll timer runs in real time; the limit only ends a broken run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!told() && std::chrono::steady_clock::now() < limit)
        wxTheApp->Yield(true);
    EXPECT_TRUE(told()) << "the polls repeat what was known when the window was made";
    Click(dynamic_cast<wxButton*>(wxWindow::FindWindowByName("end", Dialog())));
    ASSERT_TRUE(AwaitState(State::Idle));
}

TEST_F(RemoteSupportMenuTest, AChangedServerIsUsedOnceNoSessionRuns)
{
    UseServer("/rs");
    OpenFrame();
    StartFromTheMenu();
    // Kept only to compare addresses; it is not used to reach the dialog later on.
    RemoteSupportDialog* running = Dialog();
    TypeServer("/other");
    ChooseSupport();
    EXPECT_EQ(Dialog(), running) << "the running session keeps its window";
    Click(dynamic_cast<wxButton*>(wxWindow::FindWindowByName("end", Dialog())));
    EXPECT_FALSE(Dialog()->IsShown()) << "ending the session puts its window away";
    ASSERT_TRUE(AwaitState(State::Idle));

    StartFromTheMenu();
    EXPECT_NE(Dialog(), running);
    Click(dynamic_cast<wxButton*>(wxWindow::FindWindowByName("end", Dialog())));
    ASSERT_TRUE(AwaitState(State::Idle));
    // The first close still goes to /rs although the settings named /other by then: a session
    // stays with the server that opened it.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php",
                                                 "/other/api/client/session_open.php", "/other/api/client/close.php"}));
}

TEST_F(RemoteSupportMenuTest, ClosingTheMainWindowEndsARunningSession)
{
    UseServer("/rs");
    OpenFrame();
    StartFromTheMenu();
    ASSERT_TRUE(m_frame->SupportNotice().IsShown());
    m_frame->Destroy();
    // The frame is deleted later, from the event loop, so the pointer is dropped at once.
    // AwaitState needs the frame and cannot be used any more; the close request has to be recorded
    // by the time FlushGui returns.
    m_frame = nullptr;
    FlushGui();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
}

} // namespace

#include "support/gui/RemoteSupportDialog.h"

#include "support/RemoteSupportBanner.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "support/https/HttpsTestServer.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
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
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        std::ifstream in(Record());
        std::string line;
        while (std::getline(in, line))
            paths.push_back(json::parse(line)["path"]);
        return paths;
    }
    std::unique_ptr<RemoteSupportDialog> Make()
    {
        HttpsClient::Settings settings;
        settings.baseUrl = "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/rs";
        settings.caFile = m_certs.Ca();
        auto dialog = std::make_unique<RemoteSupportDialog>(
            Frame(), settings, [] { return json::object(); },
            [this](const RemoteSupportSessionInfo&) { return std::make_unique<RecordingStream>(m_stream); }, &m_banner);
        dialog->Show();
        return dialog;
    }
    // The server answers on the controller's worker; its result comes back as a queued call.
    static bool AwaitState(RemoteSupportDialog& dialog, State state)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog.Controller().GetState() != state && std::chrono::steady_clock::now() < limit) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::yield();
        }
        FlushGui(&dialog);
        return dialog.Controller().GetState() == state;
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

    static json Opened() { return {200, R"({"session_id":"S1","session_token":"T1"})"}; }

    Certificates m_certs;
    TempFolder m_dir;
    TestHttpsServer m_server;
    RecordingBanner m_banner;
    std::vector<std::string> m_stream;
};

TEST_F(RemoteSupportDialogTest, PinShownWhileStreamingUntilTheServerEndsTheSession)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}},
           {"/rs/api/client/poll.php", {{410, "gone"}}},
           {"/rs/api/client/close.php", {{200, ""}}}});
    auto dialog = Make();
    wxCheckBox* control = Find<wxCheckBox>(*dialog, "control");
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_FALSE(Find<wxButton>(*dialog, "end")->IsEnabled());

    Click(*dialog, "start");
    ASSERT_TRUE(AwaitState(*dialog, State::Running));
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

    dialog->Controller().Poll(); // as the poll timer does
    ASSERT_TRUE(AwaitState(*dialog, State::Idle));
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
    control->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, control->GetId());
    checked.SetInt(1);
    control->GetEventHandler()->ProcessEvent(checked);
    ASSERT_TRUE(dialog->Controller().ControlAllowed());

    // Keys go to another window than the dialog.
    wxWindow* other = Frame();
    auto press = [other](int modifiers) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F12;
        key.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        key.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        key.SetAltDown((modifiers & wxMOD_ALT) != 0);
        key.SetEventObject(other);
        other->GetEventHandler()->ProcessEvent(key);
    };
    press(0);
    press(wxMOD_CONTROL);
    press(wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT);
    EXPECT_TRUE(dialog->Controller().ControlAllowed());
    press(wxMOD_CONTROL | wxMOD_SHIFT);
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
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php",
                                                 "/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
}

} // namespace

// A termination signal while the main window shows a modal dialog: the
// dialog ends, then the window closes as Quit closes it.

#include "app/gui/TerminationWatch.h"
#include "foundation/FakeClock.h"
#include "mainwindow/CloseSequence.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameEstop.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/TableFiles.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

namespace {

void NoteResponse(bool* answered)
{
    *answered = true;
}

class TerminationWatchTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("termination_"));
    }
    // The main window with its settings file, and the watch as the program installs it.
    void OpenFrame(const std::string& settings)
    {
        m_settings = std::make_unique<ParaFile>();
        ASSERT_TRUE(m_settings->Create(settings));
        TheGuiParameters().SetSettingsFile(m_settings.get());
        m_closeRequests = 0;
        m_stateOnRequest.reset();
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == m_frame)
                m_frame = nullptr;
            e.Skip();
        });
        // The test's own code is the program's loop here: it may always close.
        m_watch = std::make_unique<TerminationWatch>(
            [this] {
                ++m_closeRequests;
                if (m_frame)
                    m_frame->Close();
                // Read here: the frame's own timer may finish the close
                // before the test looks again.
                if (m_frame)
                    m_stateOnRequest = m_frame->Closing()->GetState();
            },
            [] { return true; });
        FlushGui(m_frame);
        // The start-up macro runs once the machine is ready; a dialog asked for
        // while it runs meets "Machine running" instead.
        ASSERT_TRUE(Until([&] {
            const EstopMonitor& estop = m_frame->Estop().Monitor();
            return estop.MachineStatus() == EstopMonitor::StatusReady && estop.DeferredEstop() == 0 &&
                   !m_frame->IsMachineBusy();
        })) << "the start-up macro did not end";
    }
    void TearDown() override
    {
        m_watch.reset();
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        TheGuiParameters().SetSettingsFile(nullptr);
        GuiTest::TearDown();
    }
    void Choose(MainMenuBar::Item item)
    {
        ASSERT_TRUE(m_frame->Menus().ItemOf(item)->IsEnabled());
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->GetEventHandler()->ProcessEvent(pick);
    }
    // Main-timer ticks until the window is gone or limit micros of machine
    // time have passed; the shutdown macro's worker gets all the real time it
    // needs, so the close never reaches its patience limit only because the
    // test outran the worker.
    void TickUntilClosed(int64_t limit)
    {
        FrameTestDriver::TickUntilOr(
            m_clock, limit, 250000,
            [&] {
                if (m_frame == nullptr)
                    return true;
                m_frame->OnTimer1();
                FlushGui();
                return m_frame == nullptr;
            },
            [&] { return m_frame != nullptr && m_frame->IsMachineBusy(); });
    }
    // Runs the toolkit until done() or the generous deadline.
    template <class Done> static bool Until(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end)
            FlushGui();
        return done();
    }

    TempFolder m_folder;
    std::unique_ptr<ParaFile> m_settings;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
    std::unique_ptr<TerminationWatch> m_watch;
    int m_closeRequests = 0;
    std::optional<CloseSequence::State> m_stateOnRequest;
};

TEST_F(TerminationWatchTest, ASignalDuringAModalDialogEndsTheDialogThenClosesAsQuitDoes)
{
    const struct {
        int signal;
        MainMenuBar::Item item;
        const char* dialog; // the desktop's own message box, or one of the program's dialogs
    } rows[] = {{SIGTERM, MainMenuBar::Item::OnlineHelp, "Online Help"},
                {SIGINT, MainMenuBar::Item::LogfileOptions, "Logfile output filter"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dialog);
        const std::string settings = m_folder.Path() + "/GuiSettings" + std::to_string(r.signal) + ".txt";
        m_watch.reset();
        OpenFrame(settings);
        ASSERT_FALSE(HasFatalFailure());
        const int width = m_frame->GetSize().GetWidth();
        bool ended = false;
        Dialogs().Expect(r.dialog, [&](wxDialog& d) {
            // The desktop's dialogs end with their response, the program's with their modal loop.
            GtkWidget* native = d.GetHandle();
            const bool desktops = native && GTK_IS_DIALOG(native);
            bool answered = false;
            if (desktops)
                g_signal_connect_swapped(native, "response", G_CALLBACK(NoteResponse), &answered);
            std::raise(r.signal);
            ended = Until([&] { return desktops ? answered : !d.IsModal(); });
        });
        Choose(r.item);
        EXPECT_TRUE(ended) << "the dialog stayed open";
        ASSERT_NE(m_frame, nullptr) << "the window went while its dialog ran";
        ASSERT_TRUE(Until([&] { return m_closeRequests > 0; }));
        EXPECT_EQ(m_stateOnRequest, CloseSequence::State::Closing);

        // The close goes on as Quit's: the main timer finishes it.
        TickUntilClosed(50000000);
        EXPECT_EQ(m_frame, nullptr) << "the window did not close";
        std::string stored;
        ParaFile saved;
        ASSERT_TRUE(saved.Open(settings));
        EXPECT_TRUE(saved.GetValue("mainWindowWidth", stored)) << saved.Serialize();
        EXPECT_EQ(stored, std::to_string(width));
    }
}

} // namespace

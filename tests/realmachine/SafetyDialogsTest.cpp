// The E-stop test and the maintenance warning as the operator meets them.

#include "realmachine/gui/EstopTestDialog.h"
#include "realmachine/gui/MaintenanceDialog.h"

#include "foundation/FakeClock.h"
#include "foundation/Folders.h"
#include "users/UserManagement.h"
#include "users/UserPrompt.h"
#include "widgets/gui/StatusPictures.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>

namespace {

constexpr int kEstopBit = 3;
constexpr uint32_t kPressed = 0;
// The bit is on while the button is released, so the word is 1 << 3 = 8 when released and 0 when
// pressed.
constexpr uint32_t kReleased = 1u << kEstopBit;

// A controller whose input word the test sets; counts the reads.
struct FakeController {
    // Atomic, so that the test can change the answer while a read may be running on another
    // thread.
    std::atomic<uint32_t> word{kReleased};
    std::atomic<bool> answers{true};
    std::atomic<int> reads{0};

    // The read function keeps a pointer to this controller, so the controller must outlive the
    // dialog that holds the probe.
    EstopProbe Probe()
    {
        EstopProbe probe;
        probe.inputBit = kEstopBit;
        probe.read = [this]() -> std::optional<uint32_t> {
            // Counted before the answer is decided, so a read that gets no answer counts too.
            ++reads;
            if (!answers)
                return std::nullopt;
            return word.load();
        };
        return probe;
    }
};

void Check(wxCheckBox& box, bool on)
{
    // SetValue sends no event, so the click is built and processed by hand; otherwise the dialog's
    // handler would not learn of the change.
    box.SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    click.SetInt(on ? 1 : 0);
    box.ProcessWindowEvent(click);
}

// Polls until the dialog leaves its modal loop or the reads run out.
int PollUntilDone(EstopTestDialog& d, int maxReads)
{
    // Returns the number of the round in which the dialog closed, counted from 1, or -1 if it is
    // still modal after maxReads rounds.
    for (int i = 1; i <= maxReads; ++i) {
        d.Poll();
        d.WaitForRead();
        d.Poll(); // hands the read over
        // Waits again in case the poll that handed over the result has started another read.
        d.WaitForRead();
        if (!d.IsModal())
            return i;
    }
    return -1;
}

class SafetyDialogs : public GuiTest {
protected:
    // The tests count reads, so they poll themselves: a timer tick before the
    // script's first look would add reads the test did not make.
    std::unique_ptr<EstopTestDialog> MakeTest(bool redundant)
    {
        auto test = std::make_unique<EstopTestDialog>(Frame(), wxID_ANY, m_controller.Probe(),
                                                      SafetyOverride("", PasswordHasher(1)), redundant);
        EXPECT_TRUE(test->PollTimer().IsRunning()) << "the dialog polls by itself";
        test->PollTimer().Stop();
        return test;
    }
    // A member of the fixture, so it outlives the dialogs, which are local to the tests and read
    // through it.
    FakeController m_controller;
};

// Stands in for the user: it keeps the message texts for counting and answers false to each
// question, so no login or right can be gained through it.
class NoticePrompt final : public UserPrompt {
public:
    std::vector<std::string> messages;
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    bool YesNo(const std::string&, const std::string&) override { return false; }
    bool Login(const std::vector<LoginEntry>&, int, int&, std::string&) override { return false; }
    bool NewPassword(bool, const std::string&, std::string&) override { return false; }
    bool NewName(const std::string&, std::string&) override { return false; }
};

} // namespace

TEST_F(SafetyDialogs, PressThenReleasePassesOnTheModulesPin)
{
    auto test = MakeTest(false);
    m_controller.word = kPressed;
    // The script has to be registered before RunStep, which does not return until the dialog is
    // closed.
    Dialogs().Expect("Safety Test", [](wxDialog& d) {
        auto& dialog = dynamic_cast<EstopTestDialog&>(d);
        EXPECT_NE(dialog.RequestText()->GetLabel().Find("PRESS"), wxNOT_FOUND);
        SaveScreenshot(&dialog, "SafetyDialogs_EstopPress");
        EXPECT_GT(PollUntilDone(dialog, 8), 0);
    });
    EXPECT_TRUE(test->RunStep(true));

    // The release step counts from zero: one read of a released button is not enough.
    m_controller.word = kReleased;
    Dialogs().Expect("Safety Test", [](wxDialog& d) {
        auto& dialog = dynamic_cast<EstopTestDialog&>(d);
        EXPECT_NE(dialog.RequestText()->GetLabel().Find("RELEASE"), wxNOT_FOUND);
        // One full round by hand: start a read, wait for it, hand it over. The dialog must still
        // be open afterwards, which shows that the reads of the press step were not carried over.
        dialog.Poll();
        dialog.WaitForRead();
        dialog.Poll();
        dialog.WaitForRead();
        EXPECT_TRUE(dialog.IsModal()) << "passed on the first read";
        EXPECT_GT(PollUntilDone(dialog, 8), 0);
    });
    EXPECT_TRUE(test->RunStep(false));
}

TEST_F(SafetyDialogs, SilentModuleIsShownUntilItAnswersAndCancelFailsTheStep)
{
    auto test = MakeTest(false);
    m_controller.word = kPressed;
    m_controller.answers = false;
    Dialogs().Expect("Safety Test", [this](wxDialog& d) {
        auto& dialog = dynamic_cast<EstopTestDialog&>(d);
        EXPECT_TRUE(dialog.SilenceText()->GetLabel().empty()) << "shown before any read";
        // The word already says pressed, so if unanswered reads counted, these six rounds could
        // pass the step. Instead the counter stays at 0.
        EXPECT_EQ(PollUntilDone(dialog, 6), -1);
        EXPECT_EQ(dialog.Counter().Count(), 0);
        EXPECT_NE(dialog.SilenceText()->GetLabel().Find("does not answer"), wxNOT_FOUND);
        SaveScreenshot(&dialog, "SafetyDialogs_EstopSilentModule");
        // Answered again: the note goes and the reads count.
        m_controller.answers = true;
        // Two rounds are enough to clear the note and start the count, but too few to pass the
        // step, so the dialog is still open for Cancel.
        EXPECT_EQ(PollUntilDone(dialog, 2), -1);
        EXPECT_TRUE(dialog.SilenceText()->GetLabel().empty());
        EXPECT_GT(dialog.Counter().Count(), 0);
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(test->RunStep(true));
    EXPECT_GT(m_controller.reads.load(), 0);
}

TEST_F(SafetyDialogs, OverridePasswordIsMaskedAndNeedsTheRedundantCircuit)
{
    struct Case {
        const char* what;
        bool redundant;
        const char* password;
        bool passes;
    } cases[] = {{"accepted", true, "Kormel", true},
                 {"wrong password", true, "Kormel ", false},
                 {"no redundant circuit", false, "Kormel", false}};
    // The wrong password differs by a trailing space alone, so the comparison must not trim the
    // input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto test = MakeTest(c.redundant);
        EXPECT_TRUE(test->PasswordField()->HasFlag(wxTE_PASSWORD));
        EXPECT_FALSE(test->PasswordField()->IsEnabled());
        Dialogs().Expect("Safety Test", [&c](wxDialog& d) {
            auto& dialog = dynamic_cast<EstopTestDialog&>(d);
            EXPECT_EQ(dialog.RedundantBox()->IsEnabled(), c.redundant);
            // Ticking the box is what enables the password field. Without a redundant circuit the
            // box is disabled, so the script enables the field directly to reach the check behind
            // it.
            if (c.redundant)
                Check(*dialog.RedundantBox(), true);
            else
                dialog.PasswordField()->Enable(); // even typed in, it must not pass
            EXPECT_TRUE(dialog.PasswordField()->IsEnabled());
            dialog.PasswordField()->ChangeValue(c.password);
            if (c.redundant && c.passes)
                SaveScreenshot(&dialog, "SafetyDialogs_EstopOverride");
            GuiAct::Enter(*dialog.PasswordField());
            // A refused password leaves the dialog open, and it has to be cancelled or RunStep
            // would not return. An accepted one has already closed it.
            if (dialog.IsModal())
                GuiAct::Press(dialog, wxID_CANCEL);
        });
        // A refusal brings up a second dialog with the same title. The class name check makes sure
        // that this answer went to the message box and not to the test dialog itself.
        if (!c.passes)
            Dialogs().Answer("Safety Test", wxID_OK, [](wxDialog& box) {
                EXPECT_NE(box.GetClassInfo()->GetClassName(), wxString("EstopTestDialog"));
            });
        EXPECT_EQ(test->RunStep(true), c.passes);
        // Nothing pending means that the expected dialogs did appear, including the message box
        // after a refusal.
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
}

TEST_F(SafetyDialogs, MaintenanceOkFollowsTheTick)
{
    // There is no row for OK without the tick, because the button is disabled then. The second row
    // shows that a tick followed by Cancel enables nothing.
    struct Case {
        bool tick;
        int button;
        bool enabled;
    } cases[] = {{true, wxID_OK, true}, {true, wxID_CANCEL, false}, {false, wxID_CANCEL, false}};
    for (const Case& c : cases) {
        MaintenanceDialog dialog(Frame());
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        Dialogs().Expect("Maintenance Mode", [&c](wxDialog& d) {
            auto& m = dynamic_cast<MaintenanceDialog&>(d);
            Check(*m.ConfirmBox(), true);
            EXPECT_TRUE(m.OkButton()->IsEnabled());
            SaveScreenshot(&m, "SafetyDialogs_Maintenance");
            // Ticks and unticks before setting the row's own value, so OK is seen to follow the
            // box in both directions and not just to be enabled once.
            Check(*m.ConfirmBox(), false);
            EXPECT_FALSE(m.OkButton()->IsEnabled());
            Check(*m.ConfirmBox(), c.tick);
            GuiAct::Press(m, c.button);
        });
        const bool on = dialog.ShowModal() == wxID_OK && dialog.IsConfirmed();
        EXPECT_EQ(on, c.enabled);
    }
}

TEST_F(SafetyDialogs, MaintenanceNeedsTheRight)
{
    FakeClock clock;
    UserManagement users(clock, PasswordHasher(1));
    NoticePrompt prompt;
    users.SetPrompt(&prompt);
    // A precondition: if the default user held the right, AskToEnable would have no reason to
    // refuse and the checks below would prove nothing.
    ASSERT_FALSE(users.CheckRight(MaintenanceDialog::kRight, true)) << "the default user holds no such right";
    EXPECT_FALSE(MaintenanceDialog::AskToEnable(Frame(), users));
    // The count runs from the moment the prompt was set, so CheckRight and AskToEnable together
    // show one message.
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(Dialogs().Seen().empty()) << "no dialog without the right";
}

// The dialogs warn with the sign the main window's status display shows for
// the same danger, drawn by the program when the images folder has no file of it.
TEST_F(SafetyDialogs, WarningSignIsTheStatusDisplaysSign)
{
    struct Case {
        const char* title;
        StatusPicture sign;
        wxPoint probe; // a pixel inside the sign's own colour
        wxColour colour;
    } cases[] = {{"Safety Test", StatusPicture::EmergencyStop, {32, 16}, {210, 0, 0}},
                 {"Maintenance Mode", StatusPicture::Attention, {16, 15}, {200, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_FALSE(wxFileExists(wxString::FromUTF8(Utils::GetImagesFolder() + StatusPictureFileName(c.sign))))
            << "the images folder holds the file, so the drawn sign is not shown";
        // Lives outside the script, because the picture control is gone once its dialog is
        // destroyed and the comparison comes after that.
        wxImage shown;
        Dialogs().Expect(c.title, [&shown](wxDialog& d) {
            auto* picture = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP1", &d));
            ASSERT_NE(picture, nullptr);
            ASSERT_TRUE(picture->GetBitmap().IsOk());
            shown = picture->GetBitmap().ConvertToImage();
            GuiAct::Press(d, wxID_CANCEL);
        });
        // The two dialogs open differently: the emergency-stop test through RunStep, which is
        // false after Cancel, the maintenance warning through ShowModal.
        if (c.sign == StatusPicture::EmergencyStop) {
            EXPECT_FALSE(MakeTest(false)->RunStep(true));
        } else {
            MaintenanceDialog dialog(Frame());
            EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        }
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // Also fails if the script ended before it stored a picture.
        ASSERT_TRUE(shown.IsOk());
        EXPECT_TRUE(SameImage(shown, StatusPictures::Draw(c.sign).ConvertToImage()));
        // Keeps the pixel reads below inside the image.
        ASSERT_TRUE(wxRect(shown.GetSize()).Contains(c.probe));
        // The comparison above would also pass if both pictures were wrong in the same way. A
        // fixed pixel settles it: for the emergency stop, (32, 16) must be exactly 210, 0, 0.
        EXPECT_EQ(wxColour(shown.GetRed(c.probe.x, c.probe.y), shown.GetGreen(c.probe.x, c.probe.y),
                           shown.GetBlue(c.probe.x, c.probe.y)),
                  c.colour);
    }
}

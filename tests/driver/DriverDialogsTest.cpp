// The firmware update dialog and the connection warning as the operator meets them.

#include "driver/gui/ConnectionWarning.h"
#include "driver/gui/InformeDialog.h"
#include "driver/gui/KivUpdate.h"

#include "driver/FirmwareTarget.h"
#include "foundation/FakeClock.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <mutex>

namespace {

// The image is an 8-byte header and 32800 payload bytes. The header's first four bytes hold the
// CRC-32 of the payload, and the other four stay zero.
std::vector<uint8_t> MakeImage(bool goodCrc = true)
{
    std::vector<uint8_t> bytes(32808);
    // A fixed pattern gives each call the same payload. The factor is odd, so the bytes repeat
    // only after 256 steps.
    for (size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    uLong crc = crc32(0L, bytes.data() + 8, static_cast<uInt>(bytes.size() - 8));
    // Flipping one bit of the stored sum leaves size and payload as in a good image, so only the
    // checksum comparison can refuse the file.
    if (!goodCrc)
        crc ^= 1;
    // The sum is stored low byte first by shifting, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

// The module: what the test sets, what the transfer did.
struct FakeModule {
    // Guards the fields while the target's methods use them, so a transfer may run on a thread
    // other than the test's.
    std::mutex lock;
    // Compared with the number of blocks already taken. That count is never negative, so -1 lets
    // the whole transfer through.
    int failAtBlock = -1;
    // The tests treat 4095 as the level of an accepted update. 4094, one less, is reported as a
    // rejection.
    int level = 4095;
    uint16_t reference = 32576;
    // opens and closes add up over a whole test, while blocks starts again with each Open.
    int opens = 0, closes = 0, blocks = 0;
};

// Stands in for the connection to the module and keeps no state of its own, so results outlive the
// target that the dialog was given.
class ForwardingTarget : public FirmwareTarget {
public:
    explicit ForwardingTarget(FakeModule& module) : m_module(module) {}
    bool Open() override
    {
        std::lock_guard<std::mutex> guard(m_module.lock);
        ++m_module.opens;
        // A retry counts from zero again, which makes failAtBlock relative to the current
        // transfer.
        m_module.blocks = 0;
        return true;
    }
    bool SetKey(const uint8_t*) override { return true; }
    bool WriteBlock(uint32_t, int, const uint8_t*) override
    {
        std::lock_guard<std::mutex> guard(m_module.lock);
        // With failAtBlock at 60, blocks 0 to 59 are taken and the next is refused. The count
        // stays at 60, so sending that block again would fail as well.
        if (m_module.blocks == m_module.failAtBlock)
            return false;
        ++m_module.blocks;
        return true;
    }
    bool FinalStatus(int& level, uint16_t& reference) override
    {
        std::lock_guard<std::mutex> guard(m_module.lock);
        level = m_module.level;
        reference = m_module.reference;
        return true;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> guard(m_module.lock);
        ++m_module.closes;
    }

private:
    FakeModule& m_module;
};

// The name selects which .rom files belong to the module, and the MAC must appear in the dialog's
// information text.
ModuleInfoRecord Record(uint32_t handle)
{
    ModuleInfoRecord r;
    r.handle = handle;
    std::strcpy(r.name, "Sepral");
    std::strcpy(r.hw, "Hw V1.20");
    std::strcpy(r.sw, "Sw V1.41");
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(r.mac, mac, 6);
    return r;
}

class DriverDialogs : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be checked here
        // before the set-up goes on.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("dz_kiv_"));
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a dialog looks for it. Binary mode keeps newline bytes in the image as
        // they are.
        std::ofstream(m_folder.Path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<KivUpdate> MakeUpdate(uint32_t handle)
    {
        // The factory ignores the handle and makes a new target for each request, all of them
        // sharing m_module. It captures the fixture, so the dialog must not outlive the test.
        auto dialog = std::make_unique<KivUpdate>(Frame(), wxID_ANY, m_clock, m_folder.Path(),
                                                  [this](uint32_t) -> std::unique_ptr<FirmwareTarget> {
                                                      return std::make_unique<ForwardingTarget>(m_module);
                                                  });
        dialog->SetModuleRecord(Record(handle));
        // A constant seed makes each run the same.
        dialog->SetSeedSource([] { return 1u; });
        return dialog;
    }
    // Presses Update, confirms the warning and runs the transfer to its end.
    static void RunUpdate(KivUpdate& dialog)
    {
        GuiAct::Press(dialog, dialog.UpdateButton()->GetId());
        // The limit of three rounds turns a transfer that does not finish into a failed
        // expectation below instead of an endless loop.
        for (int i = 0; i < 3 && dialog.IsTransferring(); ++i) {
            EXPECT_FALSE(dialog.FindWindow(wxID_CANCEL)->IsEnabled()) << "no way out while writing";
            dialog.WaitForTransfer();
            dialog.Pump();
        }
        EXPECT_FALSE(dialog.IsTransferring());
    }
    static void ExpectMessage(const char* title, const char* contains)
    {
        // The answer must be registered before the box opens, because a modal box blocks its
        // caller. The text pointer is kept until then, so callers pass string literals.
        Dialogs().Answer(title, wxID_OK, [contains](wxDialog& box) {
            auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
            ASSERT_NE(message, nullptr);
            EXPECT_NE(message->GetMessage().Find(contains), wxNOT_FOUND) << message->GetMessage();
        });
    }

    TempFolder m_folder;
    FakeClock m_clock;
    FakeModule m_module;
};

} // namespace

TEST_F(DriverDialogs, UpdateProposesTheNewestFileAndNeedsAHandle)
{
    Write("Sepral V135.rom", MakeImage());
    Write("Sepral V140.rom", MakeImage());
    // The other module's file has the highest version, so choosing by version alone would propose
    // it and fail here.
    Write("Corvane V199.rom", MakeImage());
    for (uint32_t handle : {7u, 0u}) {
        auto dialog = MakeUpdate(handle);
        dialog->Prepare();
        EXPECT_TRUE(dialog->FileField()->GetValue().EndsWith("Sepral V140.rom")) << dialog->FileField()->GetValue();
        // Handle 0 still gets a file proposal, browsing and the MAC text; only the Update button
        // is held back.
        EXPECT_EQ(dialog->UpdateButton()->IsEnabled(), handle != 0);
        EXPECT_TRUE(dialog->BrowseButton()->IsEnabled());
        EXPECT_NE(dialog->InfoText()->GetLabel().Find("00:11:22:33:44:55"), wxNOT_FOUND);
        if (handle != 0) {
            dialog->Show();
            FlushGui(dialog.get());
            SaveScreenshot(dialog.get(), "DriverDialogs_KivUpdate");
            dialog->Hide();
        }
    }
}

TEST_F(DriverDialogs, AcceptedUpdateEndsWithFour)
{
    Write("Sepral V141.rom", MakeImage());
    auto dialog = MakeUpdate(7);
    // The script for the dialog and the answers to its boxes are queued first, since ShowModal
    // returns only when the dialog has ended.
    Dialogs().Expect("Firmware Update", [](wxDialog& d) { RunUpdate(dynamic_cast<KivUpdate&>(d)); });
    Dialogs().Answer("Update - Warning", wxID_YES);
    ExpectMessage("Update successful", "cycle the power");
    EXPECT_EQ(dialog->ShowModal(), KivUpdate::kUpdated);
    // 32800 payload bytes at 224 a block make 146 full blocks and a last one of 96 bytes.
    EXPECT_EQ(m_module.blocks, 147);
    EXPECT_EQ(m_module.closes, 1);
}

TEST_F(DriverDialogs, RejectedBrokenAndRetriedInTheSameDialog)
{
    Write("Sepral V141.rom", MakeImage());
    auto dialog = MakeUpdate(7);
    Dialogs().Expect("Firmware Update", [this](wxDialog& d) {
        auto& update = dynamic_cast<KivUpdate&>(d);
        // The blocks all go through in this run; the refusal comes from the final status alone.
        m_module.level = 4094;
        RunUpdate(update);
        EXPECT_EQ(m_module.closes, 1);

        // The good level is restored so that only the failing block can end the second run.
        m_module.level = 4095;
        m_module.failAtBlock = 60;
        RunUpdate(update);
        EXPECT_EQ(m_module.blocks, 60);
        EXPECT_EQ(m_module.closes, 2) << "a broken transfer closes the module";

        m_module.failAtBlock = -1;
        RunUpdate(update);
    });
    // Each run uses one warning and one result box, so the answers are queued as three pairs in
    // the order of the runs.
    Dialogs().Answer("Update - Warning", wxID_YES);
    ExpectMessage("Update failed", "Hardware module has rejected firmware file");
    Dialogs().Answer("Update - Warning", wxID_YES);
    ExpectMessage("Update failed", "Communication problem or power lost");
    Dialogs().Answer("Update - Warning", wxID_YES);
    ExpectMessage("Update successful", "cycle the power");
    // Both failures leave the dialog open for another try, and only the third run ends it.
    EXPECT_EQ(dialog->ShowModal(), KivUpdate::kUpdated);
    EXPECT_EQ(m_module.closes, 3);
}

TEST_F(DriverDialogs, BadFileOrNoLeavesTheModuleAlone)
{
    Write("Sepral V141.rom", MakeImage(false));
    auto dialog = MakeUpdate(7);
    Dialogs().Expect("Firmware Update", [](wxDialog& d) {
        auto& update = dynamic_cast<KivUpdate&>(d);
        // The first press takes the queued No and the second the Yes, so the order of the answers
        // below matters.
        GuiAct::Press(update, update.UpdateButton()->GetId()); // answered No
        GuiAct::Press(update, update.UpdateButton()->GetId());
        EXPECT_FALSE(update.IsTransferring());
        GuiAct::Press(update, wxID_CANCEL);
    });
    Dialogs().Answer("Update - Warning", wxID_NO);
    Dialogs().Answer("Update - Warning", wxID_YES);
    ExpectMessage("Update failed", "Not a valid firmware update file");
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    // Even after Yes the file is checked before a target is opened, so a bad checksum does not
    // reach the module.
    EXPECT_EQ(m_module.opens, 0);
}

TEST_F(DriverDialogs, ConnectionWarningFollowsTheLinkAndCancelCloses)
{
    int closes = 0;
    // The callback only counts, which shows the exact Tick that asks for the link to be closed.
    ConnectionWarning warning(Frame(), [&] { ++closes; });
    warning.Tick(false);
    EXPECT_EQ(warning.Dialog(), nullptr);
    warning.Tick(true);
    InformeDialog* first = warning.Dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(first->HasFlag(wxSTAY_ON_TOP));
    FlushGui(first);
    SaveScreenshot(first, "DriverDialogs_ConnectionProblem");
    warning.Tick(true);
    // While the link stays bad the existing box is kept, so repeated ticks do not stack windows.
    EXPECT_EQ(warning.Dialog(), first);
    // Lost for good, nothing takes the link up again: the box no longer
    // promises to go by itself.
    auto* text = dynamic_cast<wxStaticText*>(first->FindWindow("ID_STATICTEXT2"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetLabel().Contains("automatically"));
    warning.Tick(true, true);
    // The text control found above belongs to this box, so its pointer may be used only because
    // the box was not replaced.
    EXPECT_EQ(warning.Dialog(), first);
    EXPECT_FALSE(text->GetLabel().Contains("automatically")) << text->GetLabel();
    EXPECT_TRUE(text->GetLabel().Contains("Double-click a status picture")) << text->GetLabel();
    warning.Tick(false);
    EXPECT_EQ(warning.Dialog(), nullptr);
    // A link that recovers removes the box without the callback; that is kept for the operator's
    // Cancel.
    EXPECT_EQ(closes, 0);

    warning.Tick(true);
    ASSERT_NE(warning.Dialog(), nullptr);
    auto* cancel = dynamic_cast<wxButton*>(warning.Dialog()->FindWindow("ID_BUTTON1"));
    ASSERT_NE(cancel, nullptr);
    GuiAct::Press(*warning.Dialog(), cancel->GetId());
    EXPECT_TRUE(warning.Dialog()->IsCancelled());
    EXPECT_EQ(closes, 0) << "the dialog only records the button";
    // The Cancel recorded by the dialog is acted on in the next Tick, which removes the box and
    // calls the callback once, although the link is still bad.
    warning.Tick(true);
    EXPECT_EQ(warning.Dialog(), nullptr);
    EXPECT_EQ(closes, 1);
    FlushGui();
}

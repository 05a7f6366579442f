// The hardware set-up, firmware update and I/O-extension dialogs against the
// module emulator: the GUI thread keeps running while the network work goes on.

#include "EmulatedModules.h"

#include "driver/FirmwareFile.h"
#include "driver/IoModuleBase.h"
#include "driver/ModuleState.h"
#include "driver/gui/KivUpdate.h"
#include "foundation/FakeClock.h"
#include "io/DriverModuleDirectory.h"
#include "io/gui/TestIoExtDialog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "realmachine/EstopProbe.h"
#include "realmachine/gui/EstopTestDialog.h"
#include "realmachine/gui/HardwareDialog.h"
#include "widgets/gui/wxLed.h"

#include "support/ParaFileValue.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <zlib.h>

#include <cstring>
#include <fstream>

namespace {

// Runs the GUI's event loop until done() or the time is up; true when done.
bool RunEventsUntil(const std::function<bool()>& done, long millis = 30000)
{
    wxStopWatch watch;
    // The condition is tested before the time, so one already met succeeds even with a limit of 0.
    // A handler that runs inside Yield is not cut short by the limit.
    while (!done()) {
        if (watch.Time() > millis)
            return false;
        // With true a nested call returns quietly instead of asserting, which matters because the
        // dialog handlers call this from inside other event handling.
        wxTheApp->Yield(true);
        wxMilliSleep(5); // lets the worker and the emulator run between rounds
    }
    return true;
}

// Gives each test its own folder, parameter files and emulated modules. The modules are created
// here but started by the tests, which can pass their own options.
class SetupNet : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // GTEST_SKIP in the base SetUp leaves only that function, so the skip has to be checked
        // here.
        if (IsSkipped())
            return;
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_folder.Create("dz_setupnet_"));
        ASSERT_TRUE(m_parameters.Create(m_folder.Path() + "/ParameterTable.txt"));
        ASSERT_TRUE(m_mappingFile.Create(m_folder.Path() + "/MappingTable.txt"));
        // A fatal assertion inside Create returns only from Create; the macro carries the stop out
        // to this function.
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "setupnet"));
        m_map.Clear(); // the dialog chooses the modules
    }
    void TearDown() override
    {
        // TearDown runs even after a skipped or failed SetUp, when there may be no driver to
        // destroy.
        if (m_modules.driver)
            m_modules.Destroy(&m_map);
        GuiTest::TearDown();
    }

    // Builds a firmware image: the CRC-32 of the bytes from 8 on is stored in bytes 0 to 3, low
    // byte first, and bytes 4 to 7 stay 0. It also sets m_crc, so it must run before a test uses
    // that value.
    std::vector<uint8_t> Image()
    {
        std::vector<uint8_t> bytes(FirmwareFile::kFileSize);
        for (size_t i = 8; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 11 + 1);
        m_crc = static_cast<uint32_t>(crc32(0L, bytes.data() + 8, static_cast<uInt>(bytes.size() - 8)));
        // A CRC of 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(m_crc >> (8 * i));
        return bytes;
    }

    // Walks the driver's free-module list and compares the six address bytes. Handle 0 ends the
    // list and so also serves as the not-found result; entries whose record cannot be read are
    // passed over.
    uint32_t HandleOf(const MacAddress& mac)
    {
        DoriVozevu& driver = *m_modules.driver;
        for (uint32_t h = driver.FirstFreeModule(); h != 0; h = driver.NextFreeModule(h)) {
            ModuleInfoRecord record;
            if (driver.GetModuleInfo(h, &record, sizeof record) && std::memcmp(record.mac, mac.Bytes(), 6) == 0)
                return h;
        }
        return 0;
    }

    // Declared first and so destroyed last, after the objects whose files lie in it.
    TempFolder m_folder;
    ParaFile m_parameters;
    ParaFile m_mappingFile;
    SettingsStore m_store;
    IoMapping m_map;
    FakeClock m_clock;
    EmulatedModules m_modules;
    uint32_t m_crc = 0;
};

} // namespace

TEST_F(SetupNet, HardwareDialogConnectsAndSavesAfterTheEmulatorsEstop)
{
    ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    DriverModuleDirectory directory(*m_modules.driver);
    // Stays -1 until the dialog asks for its probe; the safety test handlers below need the bit it
    // yields.
    int estopBit = -1;
    HardwareDialog::Services services{directory,
                                      m_map,
                                      m_store,
                                      m_parameters,
                                      m_mappingFile,
                                      m_clock,
                                      m_folder.Path(),
                                      KivUpdate::DriverTargets(*m_modules.driver),
                                      [&] {
                                          EstopProbe probe = EstopProbe::ForModule(
                                              *m_modules.driver, dynamic_cast<IoModuleBase*>(m_map.FirstModule()));
                                          estopBit = probe.inputBit;
                                          return probe;
                                      },
                                      {}};
    HardwareDialog dialog(Frame(), wxID_ANY, services);
    // Handlers are registered before ShowAndApply, because that call blocks in the modal loop
    // while they run.
    Dialogs().Expect("Select Controller Hardware", [](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        ASSERT_TRUE(RunEventsUntil([&] { return !hw.IsScanning(); }));
        int row = -1;
        for (unsigned i = 0; i < hw.DetectedList()->GetCount(); ++i)
            if (hw.DetectedList()->GetString(i).StartsWith("Corvane"))
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << "the emulated controller is listed";
        hw.DetectedList()->SetSelection(row);
        // SetSelection does not send an event, so the dialog learns of the choice through this
        // one.
        wxCommandEvent select(wxEVT_LISTBOX, hw.DetectedList()->GetId());
        select.SetInt(row);
        hw.DetectedList()->ProcessWindowEvent(select);
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        ASSERT_EQ(hw.ConnectedList()->GetCount(), 1u);
        GuiAct::Press(hw, wxID_OK);
    });
    // The safety test comes up twice, first for the pressed e-stop, then for the released one.
    for (int step = 0; step < 2; ++step) {
        Dialogs().Expect("Safety Test", [&, step](wxDialog& d) {
            auto& test = dynamic_cast<EstopTestDialog&>(d);
            ASSERT_GE(estopBit, 0);
            // Pressed opens the contact (0); released closes it (1).
            m_modules.Command("input 0 " + std::to_string(estopBit) + (step == 0 ? " 0" : " 1"));
            // No button is pressed here: the dialog must close by itself once it sees the input
            // change.
            EXPECT_TRUE(RunEventsUntil([&] { return !test.IsModal(); }, 10000));
        });
    }
    EXPECT_TRUE(dialog.ShowAndApply());
    EXPECT_TRUE(dialog.IsPrimaryChanged());
    // Reads the files back, so the address must be on disk and not just in memory.
    EXPECT_EQ(ParaFileValue(m_folder.Path() + "/ParameterTable.txt", "ControllerAdr"),
              m_modules.controllerMac.ToString());
    EXPECT_EQ(ParaFileValue(m_folder.Path() + "/MappingTable.txt", "moduleAdr_00"), m_modules.controllerMac.ToString());
}

TEST_F(SetupNet, UpdateKeepsTheGuiRunningAcceptedRejectedBrokenRetried)
{
    {
        std::vector<uint8_t> image = Image();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a dialog looks for it.
        std::ofstream(m_folder.Path() + "/Corvane Acme V141.rom", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", m_crc);
    ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--update-crc", crc}));

    // setup is the emulator command that makes a round fail; null marks the round that must
    // succeed.
    struct Round {
        const char* setup;
        const char* title;
        const char* text;
    } rounds[] = {
        {"update-crc 0", "Update failed", "Hardware module has rejected firmware file"},
        {"update-silent-after 60", "Update failed", "Communication problem or power lost"},
        {nullptr, "Update successful", "cycle the power"},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.title);
        if (round.setup != nullptr) {
            ASSERT_NO_FATAL_FAILURE(m_modules.Command(round.setup));
        } else {
            // One emulator serves the three rounds, so the changed CRC and the silence of the
            // earlier rounds are undone before the retry.
            ASSERT_NO_FATAL_FAILURE(m_modules.Command(std::string("update-crc ") + crc));
            ASSERT_NO_FATAL_FAILURE(m_modules.Command("update-silent-after -1"));
            ASSERT_NO_FATAL_FAILURE(m_modules.Command("silent 0"));
        }
        const uint32_t handle = HandleOf(m_modules.controllerMac);
        ASSERT_NE(handle, 0u);
        ModuleInfoRecord record;
        ASSERT_TRUE(m_modules.driver->GetModuleInfo(handle, &record, sizeof record));
        KivUpdate update(Frame(), wxID_ANY, m_clock, m_folder.Path(), KivUpdate::DriverTargets(*m_modules.driver));
        update.SetModuleRecord(record);
        bool handlerReturnedFirst = false;
        Dialogs().Expect("Firmware Update", [&](wxDialog& d) {
            auto& kiv = dynamic_cast<KivUpdate&>(d);
            ASSERT_TRUE(kiv.UpdateButton()->IsEnabled());
            GuiAct::Press(kiv, kiv.UpdateButton()->GetId());
            // The transfer's end reaches the dialog only through the GUI
            // thread's events: still under way here, however fast the worker.
            handlerReturnedFirst = kiv.IsTransferring();
            EXPECT_TRUE(RunEventsUntil([&] { return !kiv.IsTransferring(); }, 60000));
            // The dialog may have ended its own modal loop by now; Cancel is pressed only if it
            // has not.
            if (kiv.IsModal())
                GuiAct::Press(kiv, wxID_CANCEL);
        });
        Dialogs().Answer("Update - Warning", wxID_YES);
        Dialogs().Answer(round.title, wxID_OK, [&round](wxDialog& box) {
            auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
            ASSERT_NE(message, nullptr);
            EXPECT_NE(message->GetMessage().Find(round.text), wxNOT_FOUND) << message->GetMessage();
        });
        const int result = update.ShowModal();
        EXPECT_EQ(result == KivUpdate::kUpdated, round.setup == nullptr);
        EXPECT_TRUE(handlerReturnedFirst) << "the GUI thread kept running during the transfer";
        // Read again, since the earlier record dates from before the transfer.
        ASSERT_TRUE(m_modules.driver->GetModuleInfo(handle, &record, sizeof record));
        EXPECT_NE(record.state, STAT_UPDATE) << "closed after the transfer";
    }
}

TEST_F(SetupNet, IoExtensionDialogSwitchesAndShowsTheModule)
{
    ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    const uint32_t handle = HandleOf(m_modules.extMac);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(m_modules.driver->OpenModule(handle, false));
    TestIoExtDialog dialog(Frame());
    Dialogs().Expect("IO extension module test", [&](wxDialog& d) {
        auto& ext = dynamic_cast<TestIoExtDialog&>(d);
        // SetValue changes the box without an event, so the event a user's click would cause is
        // sent by hand.
        auto click = [&](int k, bool on) {
            ext.OutputBox(k)->SetValue(on);
            wxCommandEvent e(wxEVT_CHECKBOX, ext.OutputBox(k)->GetId());
            e.SetInt(on ? 1 : 0);
            ext.OutputBox(k)->ProcessWindowEvent(e);
        };
        click(1, true);
        click(8, true);
        click(1, false);
        click(8, false);
        click(1, true);
        click(3, true);                   // outputs 0x05
        m_modules.Command("inputs 2560"); // 0x0A00: inputs 2 and 4
        EXPECT_TRUE(RunEventsUntil([&] {
            return ext.OutputLed(1)->IsOn() && ext.OutputLed(3)->IsOn() && ext.InputLed(2)->IsOn() &&
                   ext.InputLed(4)->IsOn();
        }));
        // The wait covers only the LEDs that should be on; this loop also checks that the other
        // twelve are off.
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(ext.OutputLed(k)->IsOn(), k == 1 || k == 3) << k;
            EXPECT_EQ(ext.InputLed(k)->IsOn(), k == 2 || k == 4) << k;
        }
        GuiAct::Press(ext, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowForModule(TestIoExtDialog::DriverModule(*m_modules.driver, handle)), wxID_OK);
    m_modules.Sync(handle);

    // The output words the module executed, in order.
    std::vector<std::string> words;
    std::ifstream trace(m_modules.tracePath);
    // Keeps the extension module's type 9 lines; the comma in the pattern keeps type 90 and the
    // like out.
    for (std::string line; std::getline(trace, line);)
        if (line.find("\"module\":\"" + m_modules.extMac.ToString() + "\"") != std::string::npos &&
            line.find("\"type\":9,") != std::string::npos) {
            // The search text is 8 characters long, and 4 more skip two bytes in hex; the next 4
            // digits are the output word.
            const size_t at = line.find("\"data\":\"");
            words.push_back(line.substr(at + 8 + 4, 4));
        }
    // Output k is bit k - 1 of the first byte: 1 and 8 give 0x81, 1 and 3 give 0x05. The six
    // clicks make the first six words, and the final 0000 switches the outputs off after them.
    const std::vector<std::string> expected = {"0100", "8100", "8000", "0000", "0100", "0500", "0000"};
    ASSERT_GE(words.size(), expected.size());
    // Only the end is compared, so words sent before the first click do not matter.
    EXPECT_EQ(std::vector<std::string>(words.end() - static_cast<long>(expected.size()), words.end()), expected);
    m_modules.driver->CloseModule(handle);
}

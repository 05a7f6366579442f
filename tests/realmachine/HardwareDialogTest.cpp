// The hardware set-up dialog on a fake module network: listing, connecting,
// saving with the E-stop test, cancelling.

#include "realmachine/gui/HardwareDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"

#include "driver/IoModule.h"
#include "driver/ModuleKind.h"
#include "driver/ModuleState.h"
#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "io/ModuleDirectory.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "realmachine/gui/EstopTestDialog.h"

#include "support/ParaFileValue.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

namespace {

// The last MAC byte also makes the handle, 100 + last, so a test can tell which module a call was
// for: 9 gives 109.
ModuleInfoRecord Record(const char* name, uint8_t last)
{
    ModuleInfoRecord r;
    r.handle = 100u + last;
    std::strncpy(r.name, name, sizeof(r.name) - 1);
    std::strcpy(r.hw, "Hw V1.20");
    std::strcpy(r.sw, "Sw V1.45");
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, last};
    std::memcpy(r.mac, mac, 6);
    r.state = STAT_FREE;
    return r;
}

// A network of free modules; kinds by the last MAC byte.
class FakeNetwork : public ModuleDirectory {
public:
    std::mutex lock;
    std::vector<ModuleInfoRecord> free;
    std::map<int, int> kinds{{1, MODULE_MOTION_CONTROLLER}, {2, MODULE_SMALL_CONTROLLER}, {9, MODULE_IO_EXTENSION}};
    int scans = 0;

    std::vector<ModuleInfoRecord> ScanFree() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++scans;
        return free;
    }
    bool RecordOf(const IoModule& module, ModuleInfoRecord& record) override
    {
        // Modules are matched by their six MAC bytes, not by name or handle. Without a match,
        // record keeps what the caller put in it.
        for (const ModuleInfoRecord& r : free)
            if (std::memcmp(r.mac, module.m_mac.Bytes(), 6) == 0) {
                record = r;
                return true;
            }
        return false;
    }
    int Kind(const ModuleInfoRecord& record, std::string& required) override
    {
        required = "1.40";
        auto it = kinds.find(record.mac[5]);
        // A MAC byte without an entry in kinds counts as a module that is not accepted; required
        // is filled in either way.
        return it == kinds.end() ? MODULE_NOT_ACCEPTED : it->second;
    }
    bool Open(uint32_t) override
    {
        Hold();
        ++opens;
        return true;
    }
    void Close(uint32_t) override { ++closes; }
    void SendNop(uint32_t) override {}
    int OpenModules(IoMapping& mapping) override
    {
        // Holds as Open does but leaves opens alone, so held is the number that covers both calls.
        // An empty mapping gives 0.
        Hold();
        return mapping.ModuleCount() > 0 ? 2 : 0;
    }

    // While gated, Open and OpenModules stay on the network until the GUI
    // thread has run a queued call; a GUI thread stuck in the call never does.
    bool gated = false;
    std::function<void()> whileHeld; // runs on the GUI thread during the call
    // held counts the gated calls, releasedByGui those the GUI thread let go before the time ran
    // out. Equal numbers mean that no gated call had to wait out the bound.
    int held = 0;
    int releasedByGui = 0;
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

private:
    // Blocks the calling thread until the GUI thread has run the call queued here. Were the caller
    // the GUI thread itself, the queued call could not run, the wait would end after 60 seconds
    // and releasedByGui would fall behind held.
    void Hold()
    {
        if (!gated)
            return;
        std::unique_lock<std::mutex> guard(m_gateLock);
        ++held;
        // Cleared under the lock and before the call is queued. The queued call needs the same
        // lock to set the flag and gets it only once wait_for lets go, so this round's release
        // cannot be lost, nor the last round's be taken for it.
        m_released = false;
        wxTheApp->CallAfter([this] {
            // Runs before the flag is set, so what it sees is the state during the module call.
            if (whileHeld)
                whileHeld();
            std::lock_guard<std::mutex> inner(m_gateLock);
            m_released = true;
            m_gate.notify_all();
        });
        // The bound only ends a broken run; a responsive GUI releases at once.
        if (m_gate.wait_for(guard, std::chrono::seconds(60), [this] { return m_released; }))
            ++releasedByGui;
    }

    std::mutex m_gateLock;
    std::condition_variable m_gate;
    bool m_released = false;
};

// SetSelection changes the list without sending an event, so the event a click would cause is
// built and sent here; without it the dialog's handlers would not hear of the choice.
void Select(wxListBox& list, int index)
{
    list.SetSelection(index);
    wxCommandEvent event(wxEVT_LISTBOX, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(index);
    list.ProcessWindowEvent(event);
}

// Finds the first line that begins with start, since rfind from position 0 can match only there;
// -1 if there is none. Indexes shift when a module moves between the lists, so the tests look them
// up anew before selecting.
int IndexOf(wxListBox& list, const std::string& start)
{
    for (unsigned i = 0; i < list.GetCount(); ++i)
        if (list.GetString(i).utf8_string().rfind(start, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// Gives each test a folder of its own with a parameter and a mapping file, and a network of one
// controller (Corvane) and one I/O extension (Ferrow1). A test scripts the expected dialogs first,
// then calls ShowAndApply, which runs them; the outcome is read from the dialog, the store, the
// mapping and the files on disk.
class HardwareDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("dz_hwdlg_"));
        ASSERT_TRUE(m_parameters.Create(m_folder.Path() + "/ParameterTable.txt"));
        ASSERT_TRUE(m_mappingFile.Create(m_folder.Path() + "/MappingTable.txt"));
        m_network.free = {Record("Corvane", 1), Record("Ferrow1", 9)};
    }

    HardwareDialog::Services Services()
    {
        return HardwareDialog::Services{m_network,
                                        m_mapping,
                                        m_store,
                                        m_parameters,
                                        m_mappingFile,
                                        m_clock,
                                        m_folder.Path(),
                                        {},
                                        [this] {
                                            EstopProbe probe;
                                            // Bit 3 is worth 8, so a word of 8 has the E-stop
                                            // input set and 0 has it clear.
                                            probe.inputBit = 3;
                                            probe.read = [this]() -> std::optional<uint32_t> {
                                                return m_estopWord.load();
                                            };
                                            return probe;
                                        },
                                        {}};
    }

    // Presses and releases the E-stop while the test dialog polls.
    void ExpectEstopTest()
    {
        // Two dialogs are expected in turn, the first with the input clear (0), the second with it
        // set again (8). The word changes when each dialog runs, not when it is scripted here.
        for (uint32_t word : {0u, 8u}) {
            Dialogs().Expect("Safety Test", [this, word](wxDialog& d) {
                auto& test = dynamic_cast<EstopTestDialog&>(d);
                m_estopWord = word;
                // Each poll waits for its read before the next one. The loop ends once the dialog
                // closes itself, and 12 polls bound it if it does not.
                for (int i = 0; i < 12 && test.IsModal(); ++i) {
                    test.Poll();
                    test.WaitForRead();
                }
            });
        }
    }

    // Reads the saved file itself, so a value that only reached memory does not pass.
    std::string OnDisk(const char* file, const char* key) { return ParaFileValue(m_folder.Path() + "/" + file, key); }

    TempFolder m_folder;
    ParaFile m_parameters;
    ParaFile m_mappingFile;
    SettingsStore m_store;
    IoMapping m_mapping;
    FakeClock m_clock;
    FakeNetwork m_network;
    std::atomic<uint32_t> m_estopWord{8};
};

} // namespace

TEST_F(HardwareDialogTest, ListsConnectsAndSavesAfterTheEstopTest)
{
    HardwareDialog dialog(Frame(), wxID_ANY, Services());
    Dialogs().Expect("Select Controller Hardware", [](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        // The lists are looked at only after the scan has ended and Pump has run; each test begins
        // its dialog this way.
        hw.WaitForScan();
        hw.Pump();
        EXPECT_EQ(hw.StatusLine()->GetLabel(), "2 modules found");
        ASSERT_EQ(hw.DetectedList()->GetCount(), 2u);
        EXPECT_TRUE(hw.DemoBox()->IsChecked());
        EXPECT_FALSE(hw.DemoBox()->IsEnabled());

        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Ferrow1"));
        EXPECT_TRUE(hw.Button("ID_BUTTON7")->IsEnabled()) << "an I/O extension can be tested";
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId()); // refused: no axis controller yet
        EXPECT_EQ(hw.ConnectedList()->GetCount(), 0u);

        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Corvane"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Ferrow1"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        ASSERT_EQ(hw.ConnectedList()->GetCount(), 2u);
        EXPECT_EQ(hw.ConnectedList()->GetString(0).Left(7), "Corvane");
        // A list emptied by connecting has no line at all, unlike a scan without result, which
        // shows a line saying so.
        EXPECT_EQ(hw.DetectedList()->GetCount(), 0u);
        EXPECT_TRUE(hw.DemoBox()->IsEnabled());
        EXPECT_FALSE(hw.DemoBox()->IsChecked());
        SaveScreenshot(&hw, "HardwareDialog_Connected");
        GuiAct::Press(hw, wxID_OK);
    });
    Dialogs().Answer("Connect module", wxID_OK);
    ExpectEstopTest();
    EXPECT_TRUE(dialog.ShowAndApply());
    EXPECT_TRUE(dialog.IsPrimaryChanged());
    EXPECT_EQ(OnDisk("ParameterTable.txt", "ControllerAdr"), "00:11:22:33:44:01");
    // 2 is saved with hardware chosen and the demo box clear; the demo cases below see 1.
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "2");
    // moduleNum counts the controller too; the extension, connected second, is entry 01.
    EXPECT_EQ(OnDisk("MappingTable.txt", "moduleNum"), "2");
    EXPECT_EQ(OnDisk("MappingTable.txt", "moduleAdr_01"), "00:11:22:33:44:09");
    ASSERT_EQ(m_mapping.ModuleCount(), 2);
}

TEST_F(HardwareDialogTest, FailedEstopTestRestoresTheChoiceAtOpening)
{
    HardwareDialog dialog(Frame(), wxID_ANY, Services());
    Dialogs().Expect("Select Controller Hardware", [](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        hw.WaitForScan();
        hw.Pump();
        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Corvane"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        GuiAct::Press(hw, wxID_OK);
    });
    // Cancelling the first of the two safety dialogs ends the matter, so no second one is
    // scripted.
    Dialogs().Expect("Safety Test", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    EXPECT_FALSE(dialog.ShowAndApply());
    EXPECT_FALSE(dialog.IsPrimaryChanged());
    // OK had already been pressed with Corvane connected, yet neither the store nor the mapping
    // may keep its address.
    EXPECT_EQ(m_store.Current()->general->ControllerAdr, "");
    EXPECT_EQ(m_store.Current()->general->DemoMode, 1) << "no usable choice at opening: demo";
    ASSERT_EQ(m_mapping.ModuleCount(), 1) << "only the stand-in of demo mode";
    EXPECT_FALSE(m_mapping.FirstModule()->HasAddress());
}

TEST_F(HardwareDialogTest, NothingFoundShowsTheNoneLineAndWarnsOnRescan)
{
    m_network.free.clear();
    HardwareDialog dialog(Frame(), wxID_ANY, Services());
    Dialogs().Expect("Select Controller Hardware", [this](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        hw.WaitForScan();
        hw.Pump();
        ASSERT_EQ(hw.DetectedList()->GetCount(), 1u);
        EXPECT_EQ(hw.DetectedList()->GetString(0), "-- none found --");
        EXPECT_FALSE(hw.DetectedList()->IsEnabled());
        EXPECT_EQ(hw.StatusLine()->GetLabel(), "No hardware found: demo mode");
        // GetBestSize is the room the text needs; a narrower label would cut it off.
        EXPECT_GE(hw.StatusLine()->GetSize().GetWidth(), hw.StatusLine()->GetBestSize().GetWidth())
            << "the status line clips its text";
        SaveScreenshot(&hw, "HardwareDialog_NoneFound");
        GuiAct::Press(hw, hw.Button("ID_BUTTON1")->GetId());
        hw.WaitForScan();
        hw.Pump();
        EXPECT_EQ(m_network.scans, 2);
        GuiAct::Press(hw, wxID_CANCEL);
    });
    // The advice is about cables and drivers only.
    Dialogs().Answer("Network problem", wxID_OK, [](wxDialog& d) {
        const wxString text = static_cast<DontAnoyMsgBox&>(d).m_message->GetLabel();
        EXPECT_NE(text.Find("cable"), wxNOT_FOUND) << text;
        EXPECT_EQ(text.Lower().Find("virus"), wxNOT_FOUND) << text;
    });
    EXPECT_FALSE(dialog.ShowAndApply());
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "1");
}

TEST_F(HardwareDialogTest, ModuleCallsRunOnTheWorkerWhileTheWindowsStayDisabled)
{
    struct Tested {
        uint32_t handle = 0;
        int kind = 0;
        int opensAtTest = 0;
        int closesAtTest = 0;
    } tested;
    HardwareDialog::Services services = Services();
    // Takes the place of the module's test dialog and notes the counts at that moment. Read after
    // the button returns, they could not show whether the module was still open during the test.
    services.testModule = [this, &tested](wxWindow*, uint32_t handle, int kind) {
        tested = {handle, kind, m_network.opens.load(), m_network.closes.load()};
    };
    HardwareDialog dialog(Frame(), wxID_ANY, std::move(services));
    std::vector<std::pair<bool, bool>> enabledWhileHeld; // dialog, main frame
    // Set once the dialog exists, since it asks that dialog for its state. Hold queues it to the
    // GUI thread, where windows may be asked.
    m_network.whileHeld = [this, &dialog, &enabledWhileHeld] {
        enabledWhileHeld.emplace_back(dialog.IsEnabled(), Frame()->IsEnabled());
    };
    Dialogs().Expect("Select Controller Hardware", [this, &tested, &enabledWhileHeld](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        hw.WaitForScan();
        hw.Pump();
        m_network.gated = true;

        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Corvane"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON3")->GetId());
        // Had the call run on the GUI thread, this would still be 0, after the full 60 seconds of
        // the wait.
        EXPECT_EQ(m_network.releasedByGui, 1) << "the GUI thread waited for the module to open";
        ASSERT_EQ(enabledWhileHeld.size(), 1u);
        EXPECT_FALSE(enabledWhileHeld[0].first) << "the dialog takes no input while the module opens";
        EXPECT_EQ(m_network.opens, 1);
        EXPECT_EQ(m_network.closes, 1) << "identified modules are closed again";
        EXPECT_TRUE(hw.IsEnabled());

        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Ferrow1"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON7")->GetId());
        EXPECT_EQ(m_network.releasedByGui, 2);
        ASSERT_EQ(enabledWhileHeld.size(), 2u);
        EXPECT_FALSE(enabledWhileHeld[1].first);
        EXPECT_EQ(tested.handle, 109u);
        EXPECT_EQ(tested.kind, MODULE_IO_EXTENSION);
        // Two opens against one close: the identified module is closed and the tested one still
        // open. The second close follows when the test returns.
        EXPECT_EQ(tested.opensAtTest, 2) << "the test runs on an opened module";
        EXPECT_EQ(tested.closesAtTest, 1);
        EXPECT_EQ(m_network.closes, 2);
        EXPECT_TRUE(hw.IsEnabled());

        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Corvane"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        GuiAct::Press(hw, wxID_OK);
    });
    Dialogs().Answer("Identify Module", wxID_OK);
    ExpectEstopTest();
    EXPECT_TRUE(dialog.ShowAndApply());
    // Two Opens, to identify and to test, and one OpenModules after OK; connecting a module to the
    // list makes no gated call of its own.
    EXPECT_EQ(m_network.held, 3);
    EXPECT_EQ(m_network.releasedByGui, 3) << "the GUI thread waited for the module list to open";
    ASSERT_EQ(enabledWhileHeld.size(), 3u);
    EXPECT_FALSE(enabledWhileHeld[2].second) << "the main window takes no input while the modules open";
    EXPECT_TRUE(Frame()->IsEnabled());
    EXPECT_EQ(OnDisk("ParameterTable.txt", "ControllerAdr"), "00:11:22:33:44:01");
}

TEST_F(HardwareDialogTest, UnwritableMappingFileIsReportedAndTheChoiceStaysInUse)
{
    const std::string mappingPath = m_folder.Path() + "/MappingTable.txt";
    // A folder under the file's name keeps the file from being written there, whatever rights the
    // user running the tests has.
    ASSERT_TRUE(std::filesystem::remove(mappingPath));
    ASSERT_TRUE(std::filesystem::create_directory(mappingPath));
    HardwareDialog dialog(Frame(), wxID_ANY, Services());
    Dialogs().Expect("Select Controller Hardware", [](wxDialog& d) {
        auto& hw = dynamic_cast<HardwareDialog&>(d);
        hw.WaitForScan();
        hw.Pump();
        Select(*hw.DetectedList(), IndexOf(*hw.DetectedList(), "Corvane"));
        GuiAct::Press(hw, hw.Button("ID_BUTTON2")->GetId());
        GuiAct::Press(hw, wxID_OK);
    });
    ExpectEstopTest();
    std::string shown;
    Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    // The return value tells whether the choice is in use, IsSaved whether it reached the disk;
    // here the two differ.
    EXPECT_TRUE(dialog.ShowAndApply()) << "the choice is in use";
    EXPECT_FALSE(dialog.IsSaved());
    EXPECT_NE(shown.find(mappingPath), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::is_directory(mappingPath));
    // The parameter table is a file of its own, and its save has to go through even though the
    // mapping's fails.
    EXPECT_EQ(OnDisk("ParameterTable.txt", "ControllerAdr"), "00:11:22:33:44:01");
    EXPECT_EQ(m_mapping.ModuleCount(), 1);
}

// The module I/O against the module emulator (a motion controller and an I/O
// extension) across a veth pair between two network namespaces.

#include "EmulatedModules.h"
#include "FakeModuleIoHost.h"
#include "realmachine/MachineStopTexts.h"
#include "realmachine/ModuleIo.h"

#include "driver/CorvaneModule.h"
#include "driver/DoriVozevu.h"
#include "driver/DravelModule.h"
#include "driver/FreshInputs.h"
#include "driver/IoExtModule.h"
#include "driver/KestInternal.h"
#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One line of the emulator's trace, cut down to what the tests compare: the module's address as
// text, the record type and the payload as hex digits. Type 0 also stands for a line without a
// type.
struct TraceRecord {
    std::string module;
    int type = 0;
    std::string data;
};

// Searches for the key as plain text rather than parsing the line, so it relies on there being no
// space after the colon and no escaped quote in the value. A missing key gives an empty string.
std::string Quoted(const std::string& line, const std::string& key)
{
    const size_t at = line.find("\"" + key + "\":\"");
    if (at == std::string::npos)
        return std::string();
    // The 4 covers the key's two quotes, the colon and the value's opening quote: for "data" the
    // value starts 8 characters after the match.
    const size_t start = at + key.size() + 4;
    return line.substr(start, line.find('"', start) - start);
}

// Two lowercase digits per byte without separators, because the result is compared as a string
// with the trace's data.
std::string IoHex(const uint8_t* bytes, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// Lets a test spell an expected payload as numbers: {42, 17} becomes "2a11". Values must lie in 0
// to 255; a larger one needs a third digit, which the buffer cuts off.
std::string IoHex(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// Runs a real driver and ModuleIo against emulated modules. A test calls Start, opens the modules
// through m_map, assigns and publishes its signals, and then starts the I/O with Io().InitInOut().
// Assignments come after opening because opening replaces the module objects.
class ModuleIoNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A machine that cannot provide the emulated network skips the test instead of failing it.
        // TearDown still runs after a skip, with m_io empty.
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "moduleio"));
        m_controllerMac = m_modules.controllerMac;
        m_extMac = m_modules.extMac;
        m_driver = m_modules.driver.get();
        // The first three slots carry axes and the zeros leave the other six unused. Slot 0 is the
        // axis the limit-switch test expects to see named X.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        auto axes = std::make_shared<AxisMapping>();
        axes->Assign(names);
        m_axes = axes;
    }

    // Kept out of SetUp so that a test can pass its own emulator arguments, such as another
    // firmware version or another extension name.
    void Start(const std::vector<std::string>& extra = {}) { ASSERT_NO_FATAL_FAILURE(m_modules.Start(extra)); }

    void TearDown() override
    {
        // Without this check Shutdown would build a ModuleIo through Io() just to stop it. A test
        // may already have shut down itself, so ShutdownInOut can run twice on one object.
        if (m_io)
            Shutdown();
        // The ModuleIo refers to the map and uses the driver held by m_modules, so it goes before
        // the modules are destroyed.
        m_io.reset();
        m_modules.Destroy(&m_map);
    }

    ModuleIo& Io()
    {
        // Built on first use and then kept, so repeated start-ups in one test run on the same
        // object. The sources are lambdas reading the members at call time, which lets a test
        // replace m_settings without building a new ModuleIo.
        if (!m_io)
            m_io =
                std::make_unique<ModuleIo>(m_map, m_logic, m_driver, m_host, m_clock,
                                           ModuleIo::Sources{[this] { return m_settings; }, [this] { return m_axes; }});
        return *m_io;
    }

    // Shut-down waits on the clock for the last outputs to go out.
    void Shutdown()
    {
        // Set on the shutdown thread and read by the clock's condition on this one, hence atomic.
        std::atomic<bool> done{false};
        // The shutdown blocks on the fake clock, so it gets its own thread while this one keeps
        // the clock running. On a single thread nothing would end the wait.
        std::thread shutdown([&] {
            Io().ShutdownInOut();
            done = true;
        });
        m_clock.RunUntil([&] { return done.load(); });
        shutdown.join();
    }

    void Sync(uint32_t handle) { ASSERT_NO_FATAL_FAILURE(m_modules.Sync(handle)); }
    // For an input the command names the module by index (0 controller, 1 extension) and then the
    // input bit, not the pin, so tests convert with InputBitOfPin first.
    void Emulator(const std::string& command) { ASSERT_NO_FATAL_FAILURE(m_modules.Command(command)); }

    // Reads the whole trace file again on each call, so the result includes records from earlier
    // in the test. To look at one step alone, take the count beforehand and skip that many.
    std::vector<TraceRecord> Trace(const MacAddress& module, int type)
    {
        std::vector<TraceRecord> records;
        std::ifstream in(m_modules.tracePath);
        std::string line;
        while (std::getline(in, line)) {
            TraceRecord r;
            r.module = Quoted(line, "module");
            const size_t at = line.find("\"type\":");
            // The 7 is the length of the quoted key with its colon; atoi then stops at the first
            // character that is no digit.
            r.type = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 7);
            r.data = Quoted(line, "data");
            if (r.type == type && r.module == module.ToString())
                records.push_back(r);
        }
        return records;
    }

    // Keeps the order of the trace, so back() is the latest payload of that type.
    std::vector<std::string> Data(const MacAddress& module, int type)
    {
        std::vector<std::string> data;
        for (const TraceRecord& r : Trace(module, type))
            data.push_back(r.data);
        return data;
    }

    IoMapping m_map;
    EmulatedModules m_modules;
    MacAddress m_controllerMac;
    MacAddress m_extMac;
    // Borrowed from m_modules, which owns the driver.
    DoriVozevu* m_driver = nullptr;
    LogicArray m_logic;
    FakeModuleIoHost m_host;
    FakeClock m_clock;
    // Points to const settings: a test changes them by putting a new object here, not by editing
    // the old one.
    std::shared_ptr<const GeneralSettings> m_settings = std::make_shared<GeneralSettings>();
    std::shared_ptr<const AxisMapping> m_axes;
    std::unique_ptr<ModuleIo> m_io;
};

} // namespace

// The controller comes first with pins 0 to 39, so the extension's pins start at 40. A repeated
// call must keep the same objects, handle and numbering.
TEST_F(ModuleIoNet, CheckModulesOpenNumbersAndLabelsBothModules)
{
    Start();
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(extension, nullptr);
    EXPECT_NE(controller->m_handle, 0u);
    EXPECT_EQ(controller->GetBasePin(), 0);
    EXPECT_EQ(extension->GetBasePin(), 40);
    EXPECT_EQ(m_map.TotalPins(), 40 + extension->PinCount());
    EXPECT_EQ(controller->m_number, "#1");
    EXPECT_EQ(extension->m_number, "#2");
    // rfind with position 0 tests for a prefix; what follows the # is left open.
    EXPECT_EQ(controller->m_displayName.rfind("Corvane Acme #", 0), 0u) << controller->m_displayName;
    EXPECT_EQ(extension->m_label.rfind("Ferrow1 Acme #", 0), 0u) << extension->m_label;

    const uint32_t handle = controller->m_handle;
    EXPECT_EQ(m_map.CheckModulesOpen(), 2);
    EXPECT_EQ(m_map.ModuleAt(0), controller) << "a second call changes nothing";
    EXPECT_EQ(m_map.ModuleAt(1), extension);
    EXPECT_EQ(controller->m_handle, handle);
    EXPECT_EQ(extension->GetBasePin(), 40);
}

TEST_F(ModuleIoNet, ASaveBeforeTheSignalsAreReadOntoOpenedModulesKeepsTheFilesRecords)
{
    // Read before the modules were opened; opening replaces the module
    // objects and clears the signals until the mapping is read again.
    Start();
    ParaFile file;
    // One input, 100 on pin 12, and one output, 200 on pin 22. The first pair is spelled out to
    // give the list its element type.
    for (const auto& [key, value] : {std::pair{"inSignal_00", "100"},
                                     {"inName_00", "lid"},
                                     {"inSigType_00", "1"},
                                     {"inPin_00", "12"},
                                     {"inInvert_00", "0"},
                                     {"NumInputs", "1"},
                                     {"outSignal_00", "200"},
                                     {"outName_00", "lamp"},
                                     {"outSigType_00", "1"},
                                     {"outPin_00", "22"},
                                     {"outHasRange_00", "0"},
                                     {"outSafetyLevel_00", "0"},
                                     {"NumOutputs", "1"}})
        file.SetValue(key, value);
    m_map.ReadMapping(file);
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    ASSERT_TRUE(m_map.SignalsNeedReading());

    // The saved file is read into a second mapping, so the checks see what was written and not
    // what m_map still holds in memory.
    ParaFile saved;
    m_map.WriteToFile(saved, false, GeneralSettings());
    IoMapping next;
    ASSERT_TRUE(next.AddStandInWhenEmpty()); // a controller's pins to read onto
    next.ReadMapping(saved);
    ASSERT_NE(next.GetInput(100), nullptr);
    EXPECT_EQ(next.GetInput(100)->m_pin, IoPin::ModulePin(12));
    ASSERT_NE(next.GetOutput(200), nullptr);
    EXPECT_EQ(next.GetOutput(200)->m_pins[0], IoPin::ModulePin(22));
}

// Both modules stay in the list with valid handles, but as objects without a pin model. That
// leaves no pins to number, and start-up reports one failure to the host.
TEST_F(ModuleIoNet, AModuleWithTooOldFirmwareStaysOpenWithoutPins)
{
    Start({"--sw", "Sw V1.30"});
    EXPECT_EQ(m_map.CheckModulesOpen(), 1);
    ASSERT_EQ(m_map.ModuleCount(), 2);
    for (int i = 0; i < 2; ++i) {
        IoModule* module = m_map.ModuleAt(i);
        EXPECT_EQ(dynamic_cast<IoModuleBase*>(module), nullptr) << "no pin model: " << i;
        EXPECT_NE(module->m_handle, 0u) << "still open: " << i;
    }
    EXPECT_EQ(m_map.TotalPins(), 0);
    EXPECT_FALSE(Io().InitInOut()) << "too old a firmware is no connection";
    EXPECT_EQ(m_host.failures, 1);
}

// Compares the complete, ordered list of pairs sent at start-up. With output 5 unassigned, 17 goes
// out in the pair {27, 17}; once output 5 takes pin 17, the list has {27, 0} and {42, 17} instead.
TEST_F(ModuleIoNet, StartUpSendsThePinFunctionsOfTheConfiguration)
{
    Start();
    struct Case {
        const char* name;
        int pwmPin; // 0: output 5 unassigned
        double pwmFreq;
        std::vector<std::string> pairs;
    };
    // Common tail of both cases. The first four pairs carry pins 22 to 25, which the loop below
    // assigns; the other six carry 0.
    const std::vector<std::string> controllerPins = {IoHex({32, 22}), IoHex({33, 23}), IoHex({34, 24}), IoHex({35, 25}),
                                                     IoHex({36, 0}),  IoHex({37, 0}),  IoHex({38, 0}),  IoHex({39, 0}),
                                                     IoHex({45, 0}),  IoHex({46, 0})};
    std::vector<Case> cases = {
        {"no output 5", 0, 1.0, {IoHex({42, 0}), IoHex({27, 17}), IoHex({31, 37}), IoHex({24, 1})}},
        {"output 5 on pin 17 at the lowest frequency",
         17,
         0.0392,
         {IoHex({27, 0}), IoHex({42, 17}), IoHex({31, 37}), IoHex({24, 1}), IoHex({43, 2})}},
    };
    for (Case& c : cases)
        c.pairs.insert(c.pairs.end(), controllerPins.begin(), controllerPins.end());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_map.CheckModulesOpen(), 2);
        ParaFile none;
        m_map.ReadMapping(none);             // the predefined signals, no pins
        // Puts outputs 20 to 23 on pins 22 to 25.
        for (int pin = 22; pin <= 25; ++pin) // reserved as outputs: axes 4 and 5 are not active
            ASSERT_TRUE(m_map.AssignOutputPin(pin - 2, pin, ""));
        if (c.pwmPin != 0) {
            ASSERT_TRUE(m_map.AssignOutputPin(5, c.pwmPin, ""));
        }
        auto settings = std::make_shared<GeneralSettings>();
        settings->PwmFreq = c.pwmFreq;
        m_settings = settings;
        m_map.Publish();
        // The trace still holds the previous case's pairs, so their number is noted here and they
        // are cut off before comparing.
        const size_t before = Trace(m_controllerMac, 12).size();
        m_host.switched.clear();

        ASSERT_TRUE(Io().InitInOut());
        Sync(Io().PrimaryHandle());
        std::vector<std::string> sent = Data(m_controllerMac, 12);
        sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
        EXPECT_EQ(sent, c.pairs);
        // Compared as a vector, so the order of switching counts as well. The host's list was
        // cleared for this case, which means the second start-up has to switch them again.
        const std::vector<std::pair<int, bool>> switched = {{17, true}, {6, true}, {2, true}};
        EXPECT_EQ(m_host.switched, switched);
        EXPECT_TRUE(m_host.tracing);
        EXPECT_EQ(m_host.traceLimit, Io().BufferLimit());
        EXPECT_EQ(Io().AxesPerPosition(), 6);
        // Brings the link down inside the loop, so the next case is a true start-up of the same
        // ModuleIo.
        Shutdown();
        EXPECT_FALSE(Io().IsLinkUp());
        EXPECT_FALSE(m_host.tracing);
    }
}

TEST_F(ModuleIoNet, WithTheLinkDownAPollChangesNothing)
{
    Start();
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    m_map.Publish();
    ASSERT_TRUE(Io().InitInOut());
    // One poll with the link up shows that the counter moves; otherwise an unchanged count later
    // would prove nothing.
    Io().DoPollIo(true);
    const int readBacks = m_host.readBacks;
    EXPECT_GT(readBacks, 0);
    Shutdown();
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    const uint32_t word = controller->m_inputWord.load();
    // The input changes in the emulator after the word was noted, so an equal word below means
    // that the poll took nothing over.
    Emulator("input 0 " + std::to_string(controller->InputBitOfPin(24)) + " 1");
    Io().DoPollIo(true);
    EXPECT_EQ(m_host.readBacks, readBacks);
    EXPECT_EQ(m_host.safetySteps, readBacks);
    EXPECT_EQ(controller->m_inputWord.load(), word);
}

TEST_F(ModuleIoNet, ALimitSwitchHaltsTheMoveAndNamesItself)
{
    Start();
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    ASSERT_TRUE(m_map.AssignInputPin(20, 22, false, "")); // limit- of axis 0 (X)
    m_map.Publish();
    ASSERT_TRUE(Io().InitInOut());
    Sync(Io().PrimaryHandle());
    const std::vector<std::string> masks = Data(m_controllerMac, 11);
    ASSERT_FALSE(masks.empty());
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    const int bit = controller->InputBitOfPin(22);
    // The mask is sent as three bytes, low byte first, and appears twice behind three zero bytes.
    // Bit 9, for example, would give 0x200 and the bytes 00 02 00. The top byte is not masked, so
    // the bit must be below 24.
    const uint32_t esel = 1u << bit;
    EXPECT_EQ(masks.back(), IoHex({0, 0, 0, int(esel & 0xFF), int((esel >> 8) & 0xFF), int(esel >> 16),
                                   int(esel & 0xFF), int((esel >> 8) & 0xFF), int(esel >> 16)}))
        << "estop-select and its trigger level for limit- X";

    // A long move queued in the controller.
    for (int i = 1; i <= 50; ++i) {
        // Fifty targets 100 counts apart, up to 5000 on the first axis, so there is motion in the
        // queue for the halt to drop.
        int32_t counts[6] = {i * 100, 0, 0, 0, 0, 0};
        uint16_t ref = 0;
        int level = 0;
        ASSERT_TRUE(m_driver->SetPosition(Io().PrimaryHandle(), counts, 6, &ref, &level));
    }
    Emulator("input 0 " + std::to_string(bit) + " 1");
    // The emulator applies the input on its own tick; a loaded machine may
    // need a few status rounds before the halt shows.
    // The halt and the emptied queue may arrive in different status rounds.
    for (int round = 0; round < 500 && ((m_host.lastStatus & 0x02) == 0 || Io().BufferLevel() != 0); ++round) {
        // Each round syncs with the module before polling. The loop ends early once the halt bit
        // is set and the buffer is empty; 500 rounds is the limit.
        Sync(Io().PrimaryHandle());
        Io().DoPollIo(true);
    }
    EXPECT_EQ(m_host.lastStatus & 0x02, 0x02) << "halted as an emergency";
    EXPECT_EQ(Io().BufferLevel(), 0) << "the queued motion was dropped";
    ASSERT_TRUE(Io().GetInput(20));

    const MachineStopTexts texts(m_map, Io(), [this] { return m_axes; });
    EXPECT_EQ(texts.SwitchErrorText(-102), "limit or home switch triggered: limit- axis X");
}

TEST_F(ModuleIoNet, AnInputDrivesAnOutputThroughALogicLineWithinTwoPolls)
{
    Start();
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(extension, nullptr);
    const int inPin = extension->NextFreeInputPin(0);
    // The module counts its pins from 0 while the mapping uses numbers across modules, hence the
    // extension's base of 40 is added here and for the output.
    ASSERT_TRUE(m_map.AssignInputPin(150, 40 + inPin, false, "button"));
    const int outPin = extension->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignOutputPin(160, 40 + outPin, "lamp"));
    m_map.Publish();
    // Output 160 follows input 150, so pressing the button should light the lamp.
    m_logic.ReadFromText("AND,#O160,#I150");
    ASSERT_TRUE(Io().InitInOut());
    Io().DoPollIo(true);
    Sync(extension->m_handle);
    // Counted after a first poll, so outputs sent during start-up cannot pass for the lamp's
    // record.
    const size_t before = Trace(m_extMac, 17).size();

    Emulator("input 1 " + std::to_string(extension->InputBitOfPin(inPin)) + " 1");
    Sync(extension->m_handle);
    Io().DoPollIo(true);
    Io().DoPollIo(true);
    Sync(extension->m_handle);
    std::vector<std::string> outputs = Data(m_extMac, 17);
    ASSERT_GT(outputs.size(), before);
    EXPECT_EQ(outputs.back(), IoHex({extension->OutputBitOfPin(outPin), 1}));
    EXPECT_TRUE(Io().GetOutputState(160));
}

// A fresh reading is the module's answer of now; a module that no longer
// answers gives none, not the word it sent last.
TEST_F(ModuleIoNet, AModuleThatNoLongerAnswersGivesNoFreshInputs)
{
    Start();
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    const int bit = controller->InputBitOfPin(24);
    Emulator("input 0 " + std::to_string(bit) + " 1");
    const std::optional<uint32_t> before = FreshInputs::Read(*m_driver, controller->m_handle);
    ASSERT_TRUE(before.has_value());
    // Shows that a reading works while the module answers, so the empty result after "silent 1"
    // comes from the silence.
    EXPECT_NE(*before & (1u << bit), 0u);
    Emulator("silent 1");
    EXPECT_EQ(FreshInputs::Read(*m_driver, controller->m_handle), std::nullopt);
}

TEST_F(ModuleIoNet, TheHandSetTextGoesOutOnceInLatin1)
{
    Start({"--ext-name", "NetDravel3 Acme"});
    ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    auto* handset = dynamic_cast<DravelModule*>(m_map.ModuleAt(1));
    ASSERT_NE(handset, nullptr);
    // Set before start-up, which is where the hand-set's signals get their pins: input 60 lands on
    // the module's second pin.
    m_host.handwheelKind = 1;
    ASSERT_TRUE(Io().InitInOut());
    EXPECT_EQ(m_map.GetInput(60)->m_pin, IoPin::ModulePin(handset->GetBasePin() + 1)) << "hand-set signals assigned";

    Io().SetDisplayLine(0x0102);
    // The literal is split because e is a hex digit and would otherwise be read as part of \x9F.
    // The two-byte sequences C3 B6 and C3 9F must arrive as the single bytes F6 and DF.
    Io().SetDisplayText("Gr\xC3\xB6\xC3\x9F"
                        "e"); // UTF-8
    Io().DoPollIo(true);      // even poll: a NOP keeps the link busy
    Io().DoPollIo(true);
    Sync(handset->m_handle);
    EXPECT_FALSE(Io().IsDisplayPending());
    // Two further polls give a repeated send the chance to show up in the trace.
    Io().DoPollIo(true);
    Io().DoPollIo(true);
    Sync(handset->m_handle);

    const std::vector<std::string> texts = Data(m_extMac, 27);
    ASSERT_EQ(texts.size(), 1u) << "sent once";
    uint8_t line[DoriVozevu::kMaxDisplayBytes + 1];
    const int n = DoriVozevu::FormatDisplayLine("Gr\xF6\xDF"
                                                "e",
                                                line); // the Latin-1 text
    // The line number 0x0102 leads the payload low byte first, as 02 01, followed by the formatted
    // text.
    EXPECT_EQ(texts[0], IoHex({0x02, 0x01}) + IoHex(line, n));
}

/*
 * Exercises IoMapping, which ties numbered inputs and outputs to module pins, Modbus bits and
 * nets, from single assignments through parameter files to switching outputs off. Assignments
 * change the live mapping and reserve pins in the controller, so tests look at both sides.
 * Snapshots and MappedSignalStates show a change only after Publish. For the file tests, numbered
 * records are put into a ParaFile, read with ReadMapping and written back with WriteToFile, which
 * also returns records whose pins no present module holds.
 */
#include "io/IoMapping.h"
#include "io/MappedSignalStates.h"
#include "io/MappingSnapshot.h"

#include "driver/CorvaneModule.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"

#include "support/ControllerMapping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A mapping with one motion controller of 40 pins, global pins 0..39.
class IoMappingTest : public ::testing::Test {
protected:
    IoMappingTest()
    {
        m_controller = AddController(m_map);
        m_hardware.DemoMode = 2;
    }

    // The n-th free output pin of the controller after `after`.
    int FreeOutputPin(int after = 0) const { return m_controller->NextFreeOutputPin(after); }

    // Writes one record, joining direction, key and a two-digit index: key Signal of output 0
    // becomes outSignal_00. The number of records is not touched here, so a test has to set
    // NumInputs or NumOutputs itself.
    static void SetRecord(ParaFile& f, bool output, int i, const std::vector<std::pair<std::string, std::string>>& keys)
    {
        // Room for the underscore, up to six digits and the terminator; snprintf cuts off anything
        // longer.
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "_%02d", i);
        for (const auto& [key, value] : keys)
            f.SetValue((output ? "out" : "in") + key + suffix, value);
    }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
    GeneralSettings m_hardware;
};

} // namespace

TEST_F(IoMappingTest, StartsWithThePredefinedSignals)
{
    ASSERT_NE(m_map.GetInput(1), nullptr);
    EXPECT_TRUE(m_map.GetInput(1)->m_invert);
    EXPECT_NE(m_map.GetInput(48), nullptr);
    EXPECT_EQ(m_map.GetInput(19), nullptr) << "axis 9 does not exist";
    EXPECT_EQ(m_map.GetOutput(27)->m_safetyLevel, 3);
    EXPECT_EQ(m_map.GetOutput(28), nullptr);
    // Number 19 is undefined too, yet the search answers 100: gaps among the predefined numbers
    // are not handed out for custom signals.
    EXPECT_EQ(m_map.FindFreeInputNumber(), 100);
}

TEST_F(IoMappingTest, OutputPinRules)
{
    const int a = FreeOutputPin();
    const int b = FreeOutputPin(a);
    ASSERT_TRUE(m_map.AssignOutputPin(5, a, ""));
    EXPECT_FALSE(m_map.AssignOutputPin(5, b, "")) << "the PWM output takes one pin";
    EXPECT_TRUE(m_map.AssignOutputPin(7, b, "")) << "the refused assignment reserved nothing";

    // Fills the list of output 3 with bits 0 to 9 of one register, so that bit 10 is refused only
    // because the list is full.
    for (int bit = 0; bit < OutputSignal::kMaxPins; ++bit)
        ASSERT_TRUE(m_map.AssignOutput(3, IoPin::ModbusBit(1, 7, bit), "")) << bit;
    EXPECT_TRUE(m_map.GetOutput(3)->IsPinListFull());
    EXPECT_FALSE(m_map.AssignOutput(3, IoPin::ModbusBit(1, 7, 10), "")) << "an eleventh pin";

    EXPECT_FALSE(m_map.AssignOutputPin(-1, a, ""));
    EXPECT_FALSE(m_map.AssignOutputPin(2048, a, ""));
    EXPECT_FALSE(m_map.AssignOutputPin(8, 40, "")) << "no module holds global pin 40";
}

TEST_F(IoMappingTest, RemovingPinsDeletesOnlyCustomSignals)
{
    const int a = FreeOutputPin();
    const int b = FreeOutputPin(a);
    const int c = FreeOutputPin(b);
    ASSERT_TRUE(m_map.AssignOutputPin(150, a, "lamp"));
    m_map.RemoveOutputPin(150, IoPin::ModulePin(a));
    EXPECT_EQ(m_map.GetOutput(150), nullptr);
    // Reserving succeeds only on a free pin, so this shows that removing the pin from the signal
    // also gave it back to the module. The reservation made by the check itself has to be undone,
    // because the loop below assigns `a` again.
    EXPECT_TRUE(m_controller->ReserveOutputPin(a)) << "released in its module";
    m_controller->ReleaseOutputPin(a);

    for (int pin : {a, b, c})
        ASSERT_TRUE(m_map.AssignOutputPin(3, pin, ""));
    // Removing the first of three pins closes the gap: a, b, c becomes b, c, unset. The entries of
    // m_modules move along with m_pins, so each index keeps describing one pin and its module.
    m_map.RemoveOutputPin(3, IoPin::ModulePin(a));
    const OutputSignal* out = m_map.GetOutput(3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->m_pins[0], IoPin::ModulePin(b));
    EXPECT_EQ(out->m_pins[1], IoPin::ModulePin(c));
    EXPECT_FALSE(out->m_pins[2].IsAssigned());
    EXPECT_EQ(out->m_modules[1], m_controller);
    EXPECT_EQ(out->m_modules[2], nullptr);

    m_map.RemoveOutput(3);
    ASSERT_NE(m_map.GetOutput(3), nullptr) << "a predefined output stays without pins";
    EXPECT_FALSE(m_map.IsOutputAssigned(3));
}

TEST_F(IoMappingTest, InputAssignmentAndReadState)
{
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    EXPECT_FALSE(m_map.AssignInputPin(4, 25, false, "")) << "input 4 has a pin already";
    ASSERT_TRUE(m_map.AssignInputPin(150, 24, true, "clamp")) << "inputs may share a pin";
    EXPECT_TRUE(m_map.InputsSharePin(4, 150));
    ASSERT_TRUE(m_map.AssignInput(5, IoPin::NetPin(3), false, ""));
    m_map.Publish();

    const auto snap = m_map.Snapshot();
    const int bit = m_controller->InputBitOfPin(24);
    // The snapshot freezes the mapping, not the levels: this word is set after the snapshot was
    // taken and is still what it reads. Only the bit of pin 24 is high, so input 4 reads true
    // while input 150, inverted on the same pin, reads false.
    m_controller->m_inputWord = 1u << bit;
    EXPECT_TRUE(snap->ReadInput(4, nullptr, nullptr));
    EXPECT_FALSE(snap->ReadInput(150, nullptr, nullptr)) << "active low";
    // Input 1 has no pin here. Its raw level counts as off, and the inversion turns that into on.
    EXPECT_TRUE(snap->ReadInput(1, nullptr, nullptr)) << "an unassigned active-low input reads on";
    EXPECT_FALSE(snap->ReadInput(5, nullptr, nullptr)) << "net 3 without logic array";
    EXPECT_FALSE(snap->ReadInput(4000, nullptr, nullptr));

    m_map.RemoveInput(150);
    EXPECT_EQ(m_map.GetInput(150), nullptr);
    EXPECT_NE(snap->GetInput(150), nullptr) << "the worker's snapshot keeps what it read";
    // Publish puts a new snapshot in place and leaves the old one alone, so a reader has to fetch
    // Snapshot() again to see the removal.
    m_map.Publish();
    EXPECT_EQ(m_map.Snapshot()->GetInput(150), nullptr);
}

TEST_F(IoMappingTest, AnalogueAssignmentsNeedADistinctRegisterRange)
{
    // Both register ends are 5, a span of zero that gives no scale. The refused call must not
    // leave a half-made signal behind, which the next check confirms.
    EXPECT_FALSE(m_map.AssignInputRange(200, IoPin::ModbusBit(1, 4, 0), 0.0, 10.0, 5, 5, "load"));
    EXPECT_EQ(m_map.GetInput(200), nullptr);
    // The range 0 to 5 is valid this time, so the refusal comes from the pin: a net has no
    // register value to scale.
    EXPECT_FALSE(m_map.AssignInputRange(200, IoPin::NetPin(4), 0.0, 10.0, 0, 5, "load"));
    ASSERT_TRUE(m_map.AssignOutputRange(201, IoPin::ModbusBit(1, 5, 0), 0.0, 10.0, 0, 1000, "speed"));
    EXPECT_FALSE(m_map.AssignOutput(201, IoPin::ModbusBit(1, 5, 1), "")) << "an analogue output holds one register";
}

TEST_F(IoMappingTest, ReadingOldAndPartialRecords)
{
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    ParaFile f;
    f.SetValue("NumInputs", "3");
    f.SetValue("NumOutputs", "1");
    // Without SigType the sign of the pin decides: -5 is read as net 5.
    SetRecord(f, false, 0, {{"Signal", "5"}, {"Name", "stand still"}, {"Pin", "-5"}, {"Invert", "1"}});
    SetRecord(f, false, 1, {{"Signal", "4"}, {"Name", "probe"}, {"SigType", "1"}, {"Pin", "25"}}); // no Invert
    SetRecord(f, false, 2, {{"Signal", "6"}, {"Name", "loop"}, {"SigType", "1"}});                 // no Pin: skipped
    SetRecord(f, true, 0, {{"Signal", "160"}, {"Name", "net out"}, {"SigType", "2"}, {"Pin", "-3"}});
    m_map.ReadMapping(f);

    ASSERT_NE(m_map.GetInput(5), nullptr);
    EXPECT_EQ(m_map.GetInput(5)->m_pin, IoPin::NetPin(5));
    EXPECT_FALSE(m_map.IsInputAssigned(4)) << "a record without Invert leaves the input without pin";
    ASSERT_NE(m_map.GetOutput(160), nullptr);
    EXPECT_FALSE(m_map.IsOutputAssigned(160)) << "an output is never restored onto a net";
    EXPECT_EQ(m_map.InputCopies().size(), 1u);
    EXPECT_TRUE(m_controller->ReserveInputPin(24)) << "the old pin of input 4 was released";
}

TEST_F(IoMappingTest, KeepExistingMergesTheFile)
{
    const int a = FreeOutputPin();
    const int b = FreeOutputPin(a);
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    ASSERT_TRUE(m_map.AssignOutputPin(7, a, ""));
    ASSERT_TRUE(m_map.AssignOutputPin(8, b, ""));
    ParaFile f;
    // With this flag the file is merged into the mapping: signals it does not name keep their
    // pins, while a signal it names has its pins replaced, not added to.
    f.SetValue("KeepExisting", "1");
    f.SetValue("NumOutputs", "1");
    // The record moves output 7 from `a` to `b`, which output 8 holds. A module pin serves one
    // output, so 7 ends with `b` alone and 8 with none.
    SetRecord(f, true, 0, {{"Signal", "7"}, {"Name", "mist"}, {"SigType", "1"}, {"Pin", std::to_string(b)}});
    m_map.ReadMapping(f);
    EXPECT_TRUE(m_map.IsInputAssigned(4)) << "inputs not in the file keep their pins";
    ASSERT_TRUE(m_map.IsOutputAssigned(7));
    EXPECT_EQ(m_map.GetOutput(7)->m_pins[0], IoPin::ModulePin(b)) << "the file's output lost its old pin";
    EXPECT_FALSE(m_map.GetOutput(7)->m_pins[1].IsAssigned());
    EXPECT_FALSE(m_map.IsOutputAssigned(8)) << "the pin left the output that held it";
}

namespace {

// Binary mode keeps the line ends as stored, which the exact comparison with the serialized text
// needs. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(IoMappingTest, RoundTripAgainstTheGoldenFileWithAndWithoutHardware)
{
    const std::string golden = std::string(DZ_TEST_DATA_DIR) + "/MappingTable.txt";
    // Without hardware the module pins cannot be assigned, yet the output must still equal the
    // golden file, so the records have to come back as they were read.
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "no hardware");
        IoMapping map;
        if (hardware) {
            auto controller = std::make_shared<CorvaneModule>();
            const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
            controller->m_mac.Set(mac);
            map.SetModule(controller);
            // Pins are numbered before ReadMapping runs, because the records name them by global
            // number.
            map.NumberPins();
        }
        ParaFile in;
        ASSERT_TRUE(in.Open(golden));
        map.ReadMapping(in);
        if (hardware) {
            EXPECT_TRUE(map.IsInputAssigned(1));
            EXPECT_TRUE(map.IsOutputAssigned(1));
        } else {
            EXPECT_FALSE(map.IsOutputAssigned(1)) << "no module holds the pins";
        }
        ParaFile out;
        GeneralSettings settings;
        settings.DemoMode = hardware ? 2 : 0;
        map.WriteToFile(out, false, settings);
        EXPECT_EQ(out.Serialize(), ReadText(golden));
    }
}

TEST_F(IoMappingTest, AllOutputsOffKeepsSafeOutputsButNotTheSafetyLoops)
{
    const int loop = FreeOutputPin();
    const int reduction = FreeOutputPin(loop);
    const int spindle = FreeOutputPin(reduction);
    ASSERT_TRUE(m_map.AssignOutputPin(11, loop, ""));
    ASSERT_TRUE(m_map.AssignOutputPin(2, reduction, ""));
    ASSERT_TRUE(m_map.AssignOutputPin(3, spindle, ""));
    m_map.Publish();
    // The bits in the module and the on states in the mapping are set separately, because
    // AllOutputsOff has to deal with both and both are checked below.
    for (int pin : {loop, reduction, spindle})
        m_controller->SetOutputBit(m_controller->OutputBitOfPin(pin), true);
    for (int n : {11, 2, 3})
        m_map.SetOutputOn(n, true);

    GeneralSettings settings;
    settings.RedundantCircuit = 0;
    // With false as first argument and no redundant circuit, output 2 stays on, while the loop on
    // output 11 and the spindle on output 3 go off.
    m_map.AllOutputsOff(false, settings);
    EXPECT_FALSE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(loop)));
    EXPECT_FALSE(m_map.IsOutputOn(11));
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(reduction)));
    EXPECT_TRUE(m_map.IsOutputOn(2));
    EXPECT_FALSE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(spindle)));
    EXPECT_FALSE(m_map.IsOutputForced(3));

    settings.RedundantCircuit = 1;
    // The call above cleared the loop bit, so it is set again; otherwise the check for the
    // redundant circuit would have nothing to keep.
    m_controller->SetOutputBit(m_controller->OutputBitOfPin(loop), true);
    m_map.AllOutputsOff(false, settings);
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(loop))) << "kept with a redundant circuit";
    // With true nothing is spared: the whole output word becomes 0, including the loop and output
    // 2, which were kept before. Output 2 nevertheless still reports as forced.
    m_map.AllOutputsOff(true, settings);
    EXPECT_EQ(m_controller->m_outputWord.load(), 0u);
    EXPECT_TRUE(m_map.IsOutputForced(2));
}

TEST_F(IoMappingTest, SimulatedSignalsExistForMappedSignalsOnly)
{
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    ASSERT_TRUE(m_map.AssignOutputPin(7, FreeOutputPin(), ""));
    // Built before Publish and used after it, so the object must follow the published mapping
    // instead of fixing it at construction.
    MappedSignalStates states(m_map);
    EXPECT_EQ(states.GetInput(4), nullptr) << "not published yet";
    m_map.Publish();
    ASSERT_NE(states.GetInput(4), nullptr);
    // A signal without a pin has no simulated state and gives nullptr, so callers must check the
    // pointer before they dereference it.
    EXPECT_EQ(states.GetInput(2), nullptr);
    states.SetInput(4, true);
    EXPECT_TRUE(*states.GetInput(4));
    ASSERT_NE(states.GetOutput(7), nullptr);
    EXPECT_EQ(states.GetOutput(8), nullptr);
}

TEST_F(IoMappingTest, AnInputIsUnwiredOnlyWhenDefinedWithoutAPinOrModule)
{
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    ASSERT_TRUE(m_map.AssignInput(5, IoPin::NetPin(3), false, ""));
    ASSERT_TRUE(m_map.AssignInput(6, IoPin::ModbusBit(1, 2, 0), false, ""));
    m_map.Publish();
    const auto snap = m_map.Snapshot();
    ASSERT_NE(snap->GetInput(57), nullptr) << "predefined";
    ASSERT_EQ(snap->GetInput(1999), nullptr);
    // The net pin and the Modbus bit count as wired just like module pin 24. Numbers without a
    // signal, 1999 and -1, answer false, since only a defined input can be unwired.
    const struct {
        int signal;
        bool unwired;
    } cases[] = {{57, true}, {4, false}, {5, false}, {6, false}, {1999, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(snap->IsInputUnwired(c.signal), c.unwired) << c.signal;
}

TEST_F(IoMappingTest, WriteToFileSaysWhetherTheLiveSignalsWereWritten)
{
    // The live mapping goes to the file whenever a module is listed, in demo
    // mode too: what the operator assigned is what is stored. Only without a
    // module do the signals read from the file come back alone.
    enum Listed { Nothing, PlainEntry, Controller };
    // `live` is both the return value expected of WriteToFile and whether the input assigned after
    // reading appears in the text.
    struct Case {
        int demoMode;
        Listed listed;
        bool live;
    } cases[] = {{2, Controller, true}, {3, Controller, true}, {1, Controller, true}, {0, Controller, true},
                 {2, PlainEntry, true}, {1, PlainEntry, true}, {2, Nothing, false},   {1, Nothing, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("DemoMode " + std::to_string(c.demoMode) + " listed " + std::to_string(c.listed));
        IoMapping map;
        if (c.listed == Controller) {
            AddController(map);
        } else if (c.listed == PlainEntry) {
            // A plain IoModule and not a CorvaneModule: being listed is enough for the live
            // signals to be written.
            auto entry = std::make_shared<IoModule>();
            const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};
            entry->m_mac.Set(mac);
            map.SetModule(entry);
        }
        ParaFile before;
        // Pin -5 is a net, as is the pin of input 150 below, so both can be assigned even when no
        // module is listed.
        SetRecord(before, false, 0,
                  {{"Signal", "120"}, {"Name", "from file"}, {"Pin", "-5"}, {"SigType", "2"}, {"Invert", "0"}});
        before.SetValue("NumInputs", "1");
        map.ReadMapping(before);
        // Assigned after the file was read, so "lid" can reach the output only through the live
        // mapping.
        ASSERT_TRUE(map.AssignInput(150, IoPin::NetPin(3), false, "lid"));
        GeneralSettings settings;
        settings.DemoMode = c.demoMode;
        ParaFile out;
        EXPECT_EQ(map.WriteToFile(out, false, settings), c.live);
        const std::string text = out.Serialize();
        EXPECT_EQ(text.find("lid") != std::string::npos, c.live) << text;
        EXPECT_NE(text.find("from file"), std::string::npos) << text;
    }
}

TEST_F(IoMappingTest, RecordsOfAnAbsentModuleStayBesideWhatWasAssignedWithoutHardware)
{
    // Demo mode on the stand-in of an empty list (pins 0..39): pins 52 to
    // 54 belong to a second controller that is not there now; pin 11 the stand-in
    // refuses for an output.
    IoMapping map;
    ASSERT_TRUE(map.AddStandInWhenEmpty());
    ParaFile file;
    SetRecord(file, false, 0,
              {{"Signal", "121"}, {"Name", "far input"}, {"Pin", "52"}, {"SigType", "1"}, {"Invert", "1"}});
    SetRecord(file, false, 1,
              {{"Signal", "122"}, {"Name", "moved input"}, {"Pin", "53"}, {"SigType", "1"}, {"Invert", "0"}});
    SetRecord(file, false, 2,
              {{"Signal", "123"}, {"Name", "dropped input"}, {"Pin", "12"}, {"SigType", "1"}, {"Invert", "0"}});
    file.SetValue("NumInputs", "3");
    SetRecord(file, true, 0, {{"Signal", "130"}, {"Name", "far output"}, {"Pin", "54"}, {"SafetyLevel", "2"}});
    SetRecord(file, true, 1, {{"Signal", "131"}, {"Name", "refused output"}, {"Pin", "11"}});
    file.SetValue("NumOutputs", "2");
    map.ReadMapping(file);
    ASSERT_TRUE(map.IsInputAssigned(123)) << "the stand-in holds pin 12";
    EXPECT_FALSE(map.IsInputAssigned(121));

    // What the operator does on the stand-in.
    map.RemoveInput(123);
    // Input 122 has a record for the absent pin 53 and now gets pin 13. The saved file may hold
    // only the new pin, or reading it with both controllers present would bring 53 back.
    ASSERT_TRUE(map.AssignInputPin(122, 13, false, "moved input"));
    ASSERT_TRUE(map.AssignInputPin(124, 10, true, "new input"));
    GeneralSettings demo;
    demo.DemoMode = 1;
    ParaFile saved;
    EXPECT_TRUE(map.WriteToFile(saved, true, demo));

    // Read again on the next demo start, and on the hardware that has all pins.
    IoMapping next;
    next.AddStandInWhenEmpty();
    next.ReadMapping(saved);
    IoMapping wired;
    // Two controllers of 40 pins give global pins 0 to 79, so 52 and 54 fall on the second one, at
    // its indexes 12 and 14.
    AddController(wired, 0x01);
    AddController(wired, 0x02);
    wired.ReadMapping(saved);
    struct Expect {
        int signal;
        int pin; // -1: no pin
    } inputs[] = {{121, 52}, {122, 13}, {123, -1}, {124, 10}};
    for (const Expect& e : inputs) {
        SCOPED_TRACE(e.signal);
        const InputSignal* in = wired.GetInput(e.signal);
        if (e.pin < 0) {
            // A removed input may be gone or may remain without a pin; both count as removed.
            EXPECT_TRUE(in == nullptr || !in->m_pin.IsAssigned()) << "removed on the stand-in";
            EXPECT_FALSE(next.IsInputAssigned(e.signal));
            continue;
        }
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->m_pin, IoPin::ModulePin(e.pin)) << "one pin per input, the one assigned last";
        EXPECT_EQ(next.IsInputAssigned(e.signal), e.pin < 40);
    }
    EXPECT_TRUE(wired.GetInput(121)->m_invert);
    EXPECT_TRUE(wired.GetInput(124)->m_invert);
    ASSERT_TRUE(wired.IsOutputAssigned(130));
    EXPECT_EQ(wired.GetOutput(130)->m_pins[0], IoPin::ModulePin(54));
    EXPECT_EQ(wired.GetOutput(130)->m_safetyLevel, 2);
    ParaFile again;
    // Input 121 and output 130 have no pin in `next`, so they reach this text only through the
    // records kept from reading.
    next.WriteToFile(again, true, demo);
    EXPECT_EQ(again.Serialize(), saved.Serialize()) << "a second demo start keeps the file as it was";
    EXPECT_NE(saved.Serialize().find("refused output"), std::string::npos) << "a closed stand-in judges no pin";
}

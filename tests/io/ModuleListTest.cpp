/*
 * Covers the ordered module list of a mapping: reading and writing it, numbering its pins and
 * replacing a module that a published snapshot still uses. SetModule appends a module, or puts it
 * in the place of the one with the same address. Signals refer to pins by their number across the
 * whole list, so NumberPins has to run after the list is built and before signals are assigned.
 * Publish hands the current state to readers as a snapshot.
 */
#include "io/IoMapping.h"

#include "driver/CorvaneModule.h"
#include "driver/DravelModule.h"
#include "driver/Lumark2Module.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

namespace {

// Addresses differ only in the last byte, so that byte is enough to tell modules apart or to make
// two of them match.
MacAddress ListMac(uint8_t last)
{
    const uint8_t bytes[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, last};
    MacAddress mac;
    mac.Set(bytes);
    return mac;
}

// The first argument goes into the address and the rest to the module's constructor. The address
// is set before SetModule sees the module, because modules are matched by it.
template <class T, class... Args> std::shared_ptr<T> MakeModule(uint8_t last, Args... args)
{
    auto module = std::make_shared<T>(args...);
    module->m_mac = ListMac(last);
    return module;
}

} // namespace

TEST(ModuleListTest, ReadsTheListOrFallsBackToTheControllerAddress)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<std::string> macs;
    };
    const Case cases[] = {
        {"moduleNum 0 takes ControllerAdr", {{"moduleNum", "0"}}, {"00:0A:0B:0C:0D:01"}},
        {"a bad first address is skipped",
         {{"moduleNum", "2"}, {"moduleAdr_00", "00:0A:0B:0C"}, {"moduleAdr_01", "00:0A:0B:0C:0D:02"}},
         {"00:0A:0B:0C:0D:02"}},
        {"without moduleNum the list stays", {{"moduleAdr_00", "00:0A:0B:0C:0D:03"}}, {"00:0A:0B:0C:0D:09"}},
    };
    GeneralSettings settings;
    settings.ControllerAdr = "00:0A:0B:0C:0D:01";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoMapping map;
        // The list starts with module 09, so the last case can show it untouched and the other two
        // that it is gone.
        map.SetModule(MakeModule<IoModule>(9));
        ParaFile f;
        for (const auto& [key, value] : c.keys)
            f.SetValue(key, value);
        map.ReadModules(f, settings);
        ASSERT_EQ(map.ModuleCount(), static_cast<int>(c.macs.size()));
        for (size_t i = 0; i < c.macs.size(); ++i)
            EXPECT_EQ(map.ModuleAt(static_cast<int>(i))->m_mac.ToString(), c.macs[i]);
    }
}

// The controller has pins 0 to 39, the unidentified module none and the board 40 to 89, 90 in
// total. Pin 45 is thus the board's own pin 5, and 90 is the first that belongs to no module.
TEST(ModuleListTest, GlobalPinsNumberTheModulesInListOrder)
{
    IoMapping map;
    map.SetModule(MakeModule<CorvaneModule>(1));
    map.SetModule(MakeModule<IoModule>(2)); // never identified: no pins
    map.SetModule(MakeModule<Lumark2Module>(3));
    map.NumberPins();
    EXPECT_EQ(map.TotalPins(), 90);
    auto* board = dynamic_cast<IoModuleBase*>(map.ModuleAt(2));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetBasePin(), 40);
    EXPECT_EQ(map.FindModuleOfPin(45), board);
    EXPECT_EQ(45 - board->GetBasePin(), 5);
    EXPECT_EQ(map.FindModuleOfPin(39), map.FirstModule());
    EXPECT_EQ(map.FindModuleOfPin(90), nullptr);
    // Walking the list also visits the module without pins.
    EXPECT_EQ(map.NextModule(map.FirstModule()), map.ModuleAt(1));
    EXPECT_EQ(map.NextModule(map.ModuleAt(2)), nullptr);
}

TEST(ModuleListTest, ReplacingAModuleDropsItAndTheSignalsOnIt)
{
    IoMapping map;
    map.SetModule(MakeModule<CorvaneModule>(1));
    map.SetModule(MakeModule<IoModule>(2));
    auto board = MakeModule<Lumark2Module>(3);
    // A weak pointer watches the board's lifetime without extending it. Once the local pointer is
    // reset below, only the mapping and its snapshot keep the board alive.
    std::weak_ptr<IoModule> old = board;
    map.SetModule(board);
    board.reset();
    map.NumberPins();
    auto* lumark = dynamic_cast<IoModuleBase*>(map.ModuleAt(2));
    // Adds the board's base pin 40, since the board returns its own pin number while the mapping
    // expects the one across the list.
    const int pin = 40 + lumark->NextFreeOutputPin(0);
    ASSERT_TRUE(map.AssignOutputPin(7, pin, ""));
    map.Publish();

    // The same address byte makes SetModule replace the board in its slot, so the count stays 3.
    auto replacement = MakeModule<Lumark2Module>(3);
    map.SetModule(replacement);
    EXPECT_EQ(map.ModuleCount(), 3);
    EXPECT_EQ(map.ModuleAt(2), replacement.get());
    EXPECT_EQ(replacement->m_number, "#3");
    EXPECT_FALSE(map.IsOutputAssigned(7)) << "no signal may lead to the old object";
    EXPECT_FALSE(old.expired()) << "the worker's snapshot still holds it";
    // Publishing replaces the snapshot that was the last owner of the old board.
    map.Publish();
    EXPECT_TRUE(old.expired());
}

TEST(ModuleListTest, LabelsAndHandsetSignals)
{
    IoMapping map;
    ModuleInfoRecord info;
    std::snprintf(info.name, sizeof info.name, "%s", "Corvane Dodizor");
    const uint8_t mac[6] = {0x00, 0x0A, 0x01, 0x02, 0x03, 0x04};
    std::copy(std::begin(mac), std::end(mac), info.mac);
    EXPECT_EQ(map.GetModuleLabel(info), IoModule::MakeDisplayName(info));
    map.SetAlias(info, "Left");
    EXPECT_EQ(map.GetModuleLabel(info), "Corvane Left");

    map.SetModule(MakeModule<CorvaneModule>(1));
    EXPECT_FALSE(map.AssignDravelSignals());
    EXPECT_FALSE(map.IsInputAssigned(60));

    // The 2 goes into the address, the 1 is passed on to the module's constructor.
    map.SetModule(MakeModule<DravelModule>(2, 1));
    map.NumberPins();
    ASSERT_TRUE(map.AssignDravelSignals());
    // The handset's signals lie at fixed offsets from its base pin, so the expected pins are
    // worked out from wherever NumberPins placed it.
    const int base = map.GetDravelModule()->GetBasePin();
    ASSERT_TRUE(map.IsInputAssigned(72));
    EXPECT_EQ(map.GetInput(72)->m_pin, IoPin::ModulePin(base + 30));
    EXPECT_EQ(map.GetInput(69)->m_name, "handwheel exhaust button");
    EXPECT_FALSE(map.IsInputAssigned(61)) << "variant 0 only";
    EXPECT_EQ(map.GetOutput(74)->m_pins[0], IoPin::ModulePin(base + 27));
}

// The file holds the count and one address key per module, numbered from 00, so the second module
// is found under moduleAdr_01.
TEST(ModuleListTest, WritesTheListWithTheMapping)
{
    IoMapping map;
    map.SetModule(MakeModule<CorvaneModule>(1));
    map.SetModule(MakeModule<IoModule>(2));
    GeneralSettings settings;
    settings.DemoMode = 2;
    ParaFile f;
    map.WriteToFile(f, true, settings);
    std::string value;
    ASSERT_TRUE(f.GetValue("moduleNum", value));
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(f.GetValue("moduleAdr_01", value));
    EXPECT_EQ(value, "00:0A:0B:0C:0D:02");
    EXPECT_TRUE(IoMapping::FileHasModules(f));
    settings.DemoMode = 1;
    ParaFile demo;
    map.WriteToFile(demo, true, settings);
    EXPECT_FALSE(IoMapping::FileHasModules(demo)) << "demo mode stores no modules";
}

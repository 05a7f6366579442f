// A program's tool change, spindle and coolant on the module emulator: the
// output and PWM records the controller took from its queue, in order, and
// where the axes stood when it took them.

#include "EmulatedMachine.h"

#include "foundation/MacroFolders.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Controller pins of the outputs of these tests.
constexpr int OpenChangerPin = 1, UnclampPin = 14, FloodPin = 16;
constexpr int OpenChangerOutput = 13, UnclampOutput = 14, FloodOutput = 8;
constexpr int SyncedOutputRecord = 24, PwmRecord = 13;

// The record's data as the host writes it, behind its reference number.
std::string SyncedOutput(int bit, bool on)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "%02x%02x", bit, on ? 1 : 0);
    return hex;
}

// Duty (65535 = 100 %) and the 10-bit value, little-endian.
std::string Pwm(int duty)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x0000", duty & 0xFF, duty >> 8);
    return hex;
}

class OutputRecordsNet : public EmulatedMachine {
protected:
    void SetUp() override
    {
        EmulatedMachine::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_macros.Create("outputs-net-macros-"));
        Utils::SetMacroFolder(m_macros.Path());
        // The changer opens, the tool is unclamped and clamped again, the changer closes.
        Macro("M6", "#O13=1\n#O14=1\nG4 P0.1\n#O14=0\n#O13=0\n");
        Macro("M8", "#O8=1\n");
        Macro("M9", "#O8=0\n");
        m_context.Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.ToolChangeMode = 1;
            g.MinS = 0;
            g.MaxS = 24000;
            g.MinPwmDuty = 0;
            g.MaxPwmDuty = 100;
            g.InvertPwm = false;
        });
        ToolRecord tool;
        tool.numT = tool.numP = 1;
        m_context.Tools().AddTool(tool);
    }
    // The real machine's part of a macro file.
    void Macro(const std::string& name, const std::string& body)
    {
        std::ofstream(m_macros.Path() + "/" + name + ".txt") << "#LABEL " << name << "\n%\n" << body << "M99\n";
    }

    TempFolder m_macros;
};

} // namespace

TEST_F(OutputRecordsNet, ToolChangeSpindleAndCoolantSwitchInOrderWhereTheirLinesEnd)
{
    const int openChanger = WireOutput(OpenChangerOutput, OpenChangerPin);
    const int unclamp = WireOutput(UnclampOutput, UnclampPin);
    const int flood = WireOutput(FloodOutput, FloodPin);
    struct Expected {
        int type;
        std::string data;
        int32_t x; // counts the axis stands at when the record is taken
    };
    const std::vector<Expected> expected = {
        {SyncedOutputRecord, SyncedOutput(openChanger, true), 10000},
        {SyncedOutputRecord, SyncedOutput(unclamp, true), 10000},
        {SyncedOutputRecord, SyncedOutput(unclamp, false), 10000},
        {SyncedOutputRecord, SyncedOutput(openChanger, false), 10000},
        // The line's S comes before its M3: the speed goes out with the
        // spindle still off, then with it on, S 12000 of 24000.
        {PwmRecord, Pwm(0), 20000},
        {PwmRecord, Pwm(32767), 20000},
        {SyncedOutputRecord, SyncedOutput(flood, true), 30000},
        {SyncedOutputRecord, SyncedOutput(flood, false), 40000},
        {PwmRecord, Pwm(0), 50000},
    };
    struct Link {
        const char* name;
        std::vector<std::string> faults;
    };
    const Link links[] = {
        {"clean link", {}},
        {"5 % loss, duplicates and reordering", {"drop-in 5", "drop-out 5", "dup 5", "reorder 5"}},
    };
    Open();
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        for (const std::string& fault : link.faults)
            Emulator(fault);
        const size_t before = QueuedRecords().size();
        Run("%\nG90 G61\nG1 X10 F3000\nT1 M6\nG1 X20\nM3 S12000\nG1 X30\nM8\nG1 X40\nM9\nG1 X50\nM5\nG1 "
            "X60\nM30\n");
        WaitForEnd();
        ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        EXPECT_EQ(ModuleCounts()[0], 60000);

        std::vector<emulated::QueuedRecord> records = QueuedRecords();
        records.erase(records.begin(), records.begin() + static_cast<long>(before));
        ASSERT_EQ(records.size(), expected.size());
        const std::vector<emulated::Target> targets = Targets();
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const emulated::QueuedRecord& r = records[i];
            EXPECT_EQ(r.type, expected[i].type);
            EXPECT_EQ(r.data.substr(4), expected[i].data) << "behind the reference number";
            EXPECT_EQ(r.counts[0], expected[i].x);
            // Its reference follows the last position of its line and comes
            // before the first of the next one, which starts no earlier.
            const auto last = std::find_if(targets.rbegin(), targets.rend(),
                                           [&](const emulated::Target& t) { return t.ref < r.ref; });
            ASSERT_NE(last, targets.rend());
            EXPECT_EQ(last->counts[0], expected[i].x);
            EXPECT_LE(last->tick, r.tick);
            const auto next =
                std::find_if(targets.begin(), targets.end(), [&](const emulated::Target& t) { return t.ref > r.ref; });
            ASSERT_NE(next, targets.end());
            EXPECT_GT(next->counts[0], expected[i].x);
            EXPECT_GE(next->tick, r.tick);
        }
    }
    EXPECT_GT(m_modules.Stat("dropped_in"), 0) << "the link did lose frames";
    EXPECT_EQ(m_modules.Stat("underruns"), 0);
}

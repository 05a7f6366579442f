// The predefined sets shipped with the program, imported as a first start does.

#include "mainwindow/JogSettings.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/FirstStart.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/PredefinedSetTree.h"
#include "parameters/TableFiles.h"

#include "ArchiveTestSupport.h"
#include "mainwindow/NullJogView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using paramtest::ArchiveFolderTest;

namespace {

class ShippedSetsTest : public ArchiveFolderTest {
protected:
    // A first start on the shipped sets; the chooser answers with the item path, {} for Cancel.
    bool FirstStartChoosing(const std::vector<std::string>& item)
    {
        FirstStart step(
            *m_archive, [&](const PredefinedSetTree& sets) { return item.empty() ? "" : sets.FileFor(item); },
            DZ_SHIPPED_SETS);
        const bool imported = step.Run();
        m_path = step.GetConfigPath();
        return imported;
    }
    std::string m_path;

    // Runs a program on the simulated machine of the imported set, answering
    // each tool change with OK; gives the run's summary, or null.
    nlohmann::json RunOnTheSimulation(const std::string& program, int toolChanges)
    {
        std::string command = std::string("'") + DZ_NCSIM + "' --params '" + m_folder + "' --macros '" +
                              Path("macros") + "' --program '" + program + "'";
        for (int i = 0; i < toolChanges; ++i)
            command += " --answer ok";
        const std::string out = Path("ncsim.out");
        const int status = std::system((command + " >'" + out + "' 2>'" + Path("ncsim.err") + "'").c_str());
        EXPECT_EQ(status, 0) << paramtest::ReadBytes(Path("ncsim.err"));
        std::ifstream in(out);
        std::string last;
        for (std::string line; std::getline(in, line);)
            last = line;
        nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
        EXPECT_TRUE(summary.is_object()) << last;
        return summary;
    }
};

TEST_F(ShippedSetsTest, EachSetGivesAMachineReadyToRun)
{
    const struct {
        std::vector<std::string> item;
        int machineType;
        std::string axes; // the displayed axes in channel order
        int tools;
    } rows[] = {
        {{"Mill", "Mill 3-axis"}, MachineKinds::MillingMachine, "XYZ", 5},
        {{"Mill", "Mill 4-axis with rotary A"}, MachineKinds::MillingMachine, "XYZA", 5},
        {{"Plasma", "Plasma cutter with torch height control"}, MachineKinds::PlasmaCutter, "XYZ", 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item.back());
        SwitchToFreshFolder("fresh_" + std::to_string(r.machineType) + "_" + std::to_string(r.axes.size()));
        ASSERT_TRUE(m_firstStart);
        ASSERT_TRUE(FirstStartChoosing(r.item));
        EXPECT_EQ(m_path, Path("defaults/" + r.item[0] + "/" + r.item[1] + ".ini"));

        const auto now = m_store->Current();
        EXPECT_EQ(now->general->MachineType, r.machineType);
        std::string displayed;
        for (int c = 0; c < AxisMapping::NumChannels; ++c) {
            if (!now->mapping->IsChannelUsed(c))
                continue;
            // Shown on every read-out page, and plausible: a travel, a speed, a resolution.
            EXPECT_TRUE(now->mapping->IsDisplayChannel(c)) << c;
            displayed += now->mapping->GetChannelName(c);
            const AxisParams& a = now->axes->Axis[static_cast<size_t>(c)];
            EXPECT_GT(a.Resolution, 10) << c;
            EXPECT_GE(a.MaxVelocity, 10) << c;
            EXPECT_GT(a.WorkAcceler, a.MaxVelocity) << c;
            EXPECT_GT(a.MaxPosition - a.MinPosition, 50) << c;
        }
        EXPECT_EQ(displayed, r.axes);
        EXPECT_GT(now->axes->JogSpeed[0], 0);
        EXPECT_EQ(static_cast<int>(m_tools->GetTools().size()), r.tools);
        EXPECT_TRUE(m_archive->ImportedOffsets());
        EXPECT_NE(now->axes->WorkOffset[0][0], 0) << "G54 placed on the table";

        // The keyboard jogs and stops from the start, and a tool change has its macro.
        const auto keys = KeysOf("Hotkeys.txt");
        EXPECT_EQ(keys.at("HK_Code_00"), "316") << "Right arrow: jog X+";
        EXPECT_TRUE(fs::is_regular_file(Path("macros/M66.txt")));
        EXPECT_TRUE(fs::is_regular_file(Path("macros/M6.txt")));
    }
}

// What the main window's jog settings make of each set: the slow hot keys and
// the slow hand-wheel level are slower than the fast ones, and a new
// operator's first wheel click moves a tenth of a millimetre (or degree) at most.
TEST_F(ShippedSetsTest, SlowJogsAreSlowerAndTheFirstWheelStepsAreSmall)
{
    const struct {
        std::vector<std::string> item;
        std::vector<int> channels; // a linear axis, then a rotary one where the set has it
    } rows[] = {
        {{"Mill", "Mill 3-axis"}, {0}},
        {{"Mill", "Mill 4-axis with rotary A"}, {0, 3}},
        {{"Plasma", "Plasma cutter with torch height control"}, {0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item.back());
        SwitchToFreshFolder("jog_" + std::to_string(r.channels.size()) + "_" + r.item[0]);
        ASSERT_TRUE(FirstStartChoosing(r.item));
        const auto now = m_store->Current();
        const AxisParameters& axes = *now->axes;
        NullJogView lists;
        JogSettings jog(lists);
        jog.SetParameters(now->axes);

        // The lists run from slow to fast, as the jog page keeps them.
        for (int i = 1; i < AxisParameters::NumJogEntries && axes.JogSpeed[i] > 0; ++i)
            EXPECT_LT(axes.JogSpeed[i - 1], axes.JogSpeed[i]) << i;
        for (int i = 1; i < AxisParameters::NumJogEntries && axes.JogStep[i] > 0; ++i)
            EXPECT_LT(axes.JogStep[i - 1], axes.JogStep[i]) << i;

        EXPECT_LT(jog.GetJogSpeedOfIndex(axes.JogSlowLin), jog.GetJogSpeedOfIndex(axes.JogFastLin));
        if (r.channels.size() > 1) {
            EXPECT_LT(jog.GetJogSpeedOfIndex(axes.JogSlowRot), jog.GetJogSpeedOfIndex(axes.JogFastRot));
        }
        for (int channel : r.channels) {
            SCOPED_TRACE(channel);
            double fastStep = 0, fastSpeed = 0, slowStep = 0, slowSpeed = 0;
            ASSERT_TRUE(jog.GetHandwheelJogSettings(fastStep, fastSpeed, channel, 0, *now->mapping));
            ASSERT_TRUE(jog.GetHandwheelJogSettings(slowStep, slowSpeed, channel, 1, *now->mapping));
            EXPECT_LT(slowSpeed, fastSpeed);
            EXPECT_GT(slowStep, 0);
            EXPECT_LT(slowStep, fastStep);
            EXPECT_LE(fastStep, 0.1);
        }
    }
}

TEST_F(ShippedSetsTest, CancelGivesTheDefaultMillAndTheOperatorsOwnSetsStay)
{
    // A set the operator put there earlier is neither replaced nor lost.
    fs::create_directories(Path("defaults/Mill"));
    paramtest::WriteBytes(Path("defaults/Mill/Mine.ini"), "[MachineParameters]\nMachineDescr=mine\n");
    ASSERT_TRUE(FirstStartChoosing({}));
    EXPECT_EQ(m_path, Path("defaults/Mill/Mill 3-axis.ini"));
    EXPECT_EQ(m_store->Current()->mapping->GetChannelName(2), "Z");
    EXPECT_TRUE(m_store->Current()->mapping->IsDisplayChannel(0));
    EXPECT_EQ(paramtest::ReadBytes(Path("defaults/Mill/Mine.ini")), "[MachineParameters]\nMachineDescr=mine\n");
    EXPECT_TRUE(fs::is_regular_file(Path("defaults/Plasma/Plasma cutter with torch height control.ini")));
}

// Every sample program runs to its end on the mill, each tool change answered
// with OK, and ends back at the work zero, above the work: the end macro
// lifts a tool that ends lower to the set's safe Z level, 10 above the work.
TEST_F(ShippedSetsTest, EverySampleProgramRunsToItsEndOnTheMill)
{
    ASSERT_TRUE(FirstStartChoosing({"Mill", "Mill 3-axis"}));
    const struct {
        const char* program;
        int toolChanges;
        double endZ;
    } rows[] = {
        {"bracket-arcs-toolchange.nc", 2, 10}, {"pocket-variables-loop.nc", 1, 10}, {"engraving-macro.nc", 1, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.program);
        const nlohmann::json summary =
            RunOnTheSimulation(std::string(DZ_SHIPPED_SAMPLES) + "/" + r.program, r.toolChanges);
        ASSERT_TRUE(summary.is_object());
        EXPECT_EQ(summary["result"], "completed") << paramtest::ReadBytes(Path("ncsim.err"));
        const auto& end = summary["work_position"];
        ASSERT_TRUE(end.is_array()) << summary.dump();
        EXPECT_NEAR(end[0].get<double>(), 0, 1e-6);
        EXPECT_NEAR(end[1].get<double>(), 0, 1e-6);
        EXPECT_NEAR(end[2].get<double>(), r.endZ, 1e-6);
    }
}

// The park macro of every set runs on that set's own G53 setting: its
// "G53 G0" lines are one-line moves in machine coordinates, and it ends at the
// machine's zero with no error.
TEST_F(ShippedSetsTest, EverySetsParkMacroRunsOnItsOwnSettings)
{
    const std::vector<std::vector<std::string>> sets = {{"Mill", "Mill 3-axis"},
                                                        {"Mill", "Mill 4-axis with rotary A"},
                                                        {"Plasma", "Plasma cutter with torch height control"}};
    int n = 0;
    for (const auto& item : sets) {
        SCOPED_TRACE(item.back());
        SwitchToFreshFolder("park_" + std::to_string(n++));
        ASSERT_TRUE(FirstStartChoosing(item));
        // The macro's lines between its "%" and its M99, as a program.
        std::ifstream macro(Path("macros/User01.txt"));
        ASSERT_TRUE(macro.good());
        std::ostringstream body;
        bool in = false;
        for (std::string line; std::getline(macro, line);) {
            if (!line.empty() && line.back() == '\r') // macros are written with CRLF
                line.pop_back();
            if (line.rfind("M99", 0) == 0)
                break;
            if (in)
                body << line << "\n";
            in = in || line == "%";
        }
        ASSERT_NE(body.str().find("G53 G0"), std::string::npos) << paramtest::ReadBytes(Path("macros/User01.txt"));
        const std::string program = Path("park.nc");
        // Away from the machine's zero first, so that the end position shows the park.
        std::ofstream(program) << "%\nG90 G0 X10 Y10 Z-5\n" << body.str() << "M30\n";
        const nlohmann::json summary = RunOnTheSimulation(program, 0);
        ASSERT_TRUE(summary.is_object());
        EXPECT_EQ(summary["result"], "completed") << summary.dump();
        const auto& at = summary["position"];
        ASSERT_TRUE(at.is_array()) << summary.dump();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(at[axis].get<double>(), 0, 1e-6) << "axis " << axis;
    }
}

} // namespace

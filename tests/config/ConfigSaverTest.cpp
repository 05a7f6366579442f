// Saving the configuration: both tables replaced together and all records
// published in one step, or nothing changed at all.

#include "config/ConfigSaver.h"
#include "config/ConfigModel.h"

#include "parameters/ParaFile.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"

#include "support/ReadersAtWork.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include "ConfigTestRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs ConfigSaver against real files in a temporary folder and a settings store in memory. The
// fixture seeds two one-line tables and publishes axes and a mapping; a test then copies the
// published records into a ConfigModel, edits that copy and hands it to a saver. The outcome is
// read back from the returned Result, the text of the files and the store's current snapshot.
// Tests of a refused or failed save take the snapshot and the file text before the save and expect
// both unchanged after it.
class ConfigSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // or table that could not be set up.
        ASSERT_TRUE(m_folder.Create("config_save_test"));
        m_parameterPath = m_folder.Path() + "/ParameterTable.txt";
        m_mappingPath = m_folder.Path() + "/MappingTable.txt";
        // The temporary stream closes at the end of its statement, so the text is on disk before
        // Open reads it.
        std::ofstream(m_parameterPath) << "MachineType=0\r\n";
        std::ofstream(m_mappingPath) << "NumInputs=0\r\n";
        ASSERT_TRUE(m_parameters.Open(m_parameterPath));
        ASSERT_TRUE(m_mapping.Open(m_mappingPath));

        const AxisParameters axes = PlausibleAxes();
        m_store.PublishAxisParameters(axes);
        // Slots after the third are filled with 0 by the initialiser.
        const int names[AxisMapping::NumSlots] = {1, 2, 3};
        AxisMapping mapping;
        mapping.Assign(names, 0, axes);
        m_store.PublishAxisMapping(mapping);
    }

    ConfigSaver Saver()
    {
        // The callbacks capture the fixture, not its values: m_inputs and m_liveMapping are read
        // when Save runs, so a test may set them right up to that call. The saver must not outlive
        // the fixture.
        return ConfigSaver(
            m_store, m_parameters, m_mapping,
            [this](ParaFile& file, const GeneralSettings&) {
                file.SetValue("NumInputs", std::to_string(m_inputs));
                return m_liveMapping;
            },
            [this](const std::vector<std::pair<int, double>>& changes) { m_variables = changes; });
    }

    TempFolder m_folder;
    std::string m_parameterPath, m_mappingPath;
    ParaFile m_parameters, m_mapping;
    SettingsStore m_store;
    int m_inputs = 3;
    // What the mapping callback returns. With false a save reports mappingFromFile, although the
    // callback has still set NumInputs.
    bool m_liveMapping = true;
    // The list handed over by the latest call; each call replaces it instead of adding to it.
    std::vector<std::pair<int, double>> m_variables;
};

TEST_F(ConfigSave, WritesBothTablesAndPublishesTheEdits)
{
    // The model is built from the published snapshot. The edits below stay in the model until Save
    // publishes them.
    ConfigModel model(*m_store.Current());
    model.General().MachineDescr = "router";
    model.Axes().Axis[0].MaxVelocity = 80;
    model.SetGantryIndex(1); // double X
    // Row 0 of the short list is #951, so the text typed next has to arrive at the callback as the
    // pair {951, 2.5}.
    model.Variables().Select(0);
    model.Variables().Type("2.5");
    model.SetModified(true);

    const ConfigSaver::Result result = Saver().Save(model);
    ASSERT_TRUE(result.saved) << result.reason;
    EXPECT_FALSE(result.mappingFromFile);
    EXPECT_FALSE(model.IsModified());
    EXPECT_FALSE(m_parameters.IsModified()); // what is in memory is on disk
    EXPECT_FALSE(m_mapping.IsModified());

    const auto now = m_store.Current();
    EXPECT_EQ(now->general->MachineDescr, "router");
    EXPECT_DOUBLE_EQ(now->axes->Axis[0].MaxVelocity, 80);
    EXPECT_EQ(now->axes->GantryConfig, 1);
    EXPECT_TRUE(now->mapping->IsDuplicateName(1));

    const std::string parameters = ReadText(m_parameterPath);
    // Searched for instead of compared as a whole: the save writes many more keys than the one
    // seeded line.
    EXPECT_NE(parameters.find("MachineDescr=router"), std::string::npos);
    EXPECT_NE(parameters.find("Axis#1=X"), std::string::npos);
    EXPECT_NE(parameters.find("MaxVelocity_00=80"), std::string::npos);
    // Compared as a whole: the seeded value 0 is replaced in its own line by m_inputs, and the
    // CRLF ending survives.
    EXPECT_EQ(ReadText(m_mappingPath), "NumInputs=3\r\n");
    const std::vector<std::pair<int, double>> typed = {{951, 2.5}};
    EXPECT_EQ(m_variables, typed);
    EXPECT_TRUE(fs::is_empty(m_folder.Path()) == false);
    // A name with more text after ".txt" would be a working file left behind by the save.
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << entry.path();
}

TEST_F(ConfigSave, SavingTwiceWithoutEditsChangesNoByte)
{
    {
        // The first save brings the one-line tables to the form the saver writes. Only after that
        // can a second save be expected to repeat every byte.
        ConfigModel model(*m_store.Current());
        ASSERT_TRUE(Saver().Save(model).saved);
    }
    const std::string parameters = ReadText(m_parameterPath);
    const std::string mapping = ReadText(m_mappingPath);
    ConfigModel again(*m_store.Current());
    EXPECT_FALSE(again.IsModified());
    const ConfigSaver::Result result = Saver().Save(again);
    ASSERT_TRUE(result.saved);
    // A save without effect still counts as saved; only the changed flag tells the two apart.
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(ReadText(m_parameterPath), parameters);
    EXPECT_EQ(ReadText(m_mappingPath), mapping);
}

// What a save changed decides whether the backup advice is due: a field of
// the table, the mapping's signals or a typed variable each count.
TEST_F(ConfigSave, ASaveSaysWhetherItChangedWhatIsStored)
{
    {
        // Settles the seeded tables first, so that a change reported later can only come from the
        // case's own edit.
        ConfigModel model(*m_store.Current());
        ASSERT_TRUE(Saver().Save(model).saved);
    }
    const struct {
        const char* what;
        std::function<void(ConfigModel&)> edit;
    } cases[] = {
        {"description", [](ConfigModel& m) { m.General().MachineDescr = "lathe"; }},
        {"setting", [](ConfigModel& m) { m.General().DisplayInch = !m.General().DisplayInch; }},
        {"variable",
         [](ConfigModel& m) {
             m.Variables().Select(0);
             m.Variables().Type("1.5");
         }},
    };
    for (const auto& c : cases) {
        ConfigModel model(*m_store.Current());
        c.edit(model);
        const ConfigSaver::Result result = Saver().Save(model);
        ASSERT_TRUE(result.saved) << c.what;
        EXPECT_TRUE(result.changed) << c.what;
        // The counter-check: a fresh copy of what was just published must report no change, or a
        // flag that is stuck at true would pass.
        ConfigModel same(*m_store.Current());
        EXPECT_FALSE(Saver().Save(same).changed) << c.what << " saved again";
    }
    // The model stays unedited here. The callback writes 4 where the table holds 3, and that alone
    // has to count as a change.
    m_inputs = 4; // the live mapping has another signal count
    ConfigModel model(*m_store.Current());
    EXPECT_TRUE(Saver().Save(model).changed) << "mapping";
}

TEST_F(ConfigSave, TypedAxisValuesTheStoreWouldChangeAreRefusedAndNothingChanges)
{
    struct Case {
        const char* name;
        void (*edit)(AxisParams&);
        std::vector<std::string> keys; // in the order they derive from each other
        double bound;                  // of the first
    };
    // Every case starts from PlausibleAxes: velocity 100, work 500, stop 1000, maximum position
    // 500. In the chain, velocity 2000 lifts the lower limit of work to 2000, so the typed 1500 is
    // refused; the stop value 1000 is then too low as well. The conflicts come in that order, and
    // the first one carries the bound 2000.
    const Case cases[] = {
        {"work below max. velocity",
         [](AxisParams& x) { x.MaxVelocity = 150, x.WorkAcceler = 100; },
         {"WorkAcceler"},
         150},
        {"stop below work", [](AxisParams& x) { x.WorkAcceler = 99999; }, {"StopAcceler"}, 99999},
        {"a chain",
         [](AxisParams& x) { x.MaxVelocity = 2000, x.WorkAcceler = 1500; },
         {"WorkAcceler", "StopAcceler"},
         2000},
        {"velocity below 0.1", [](AxisParams& x) { x.MaxVelocity = 0.05; }, {"MaxVelocity"}, 0.1},
        {"max. below min. position", [](AxisParams& x) { x.MinPosition = 600; }, {"MaxPosition", "HomePosition"}, 600},
        {"home switch outside the travel", [](AxisParams& x) { x.HomePosition = 900; }, {"HomePosition"}, 500},
    };
    // Taken once for all cases: since no case may save anything, the same text and snapshot must
    // hold through the whole loop.
    const std::string before = ReadText(m_parameterPath);
    const auto published = m_store.Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigModel model(*m_store.Current());
        c.edit(model.Axes().Axis[0]);
        // A copy from before the save, to show that a refusal does not quietly adjust the values
        // in the model.
        const AxisParams typed = model.Axes().Axis[0];
        const ConfigSaver::Result result = Saver().Save(model);
        EXPECT_FALSE(result.saved);
        // Fatal on purpose, because the lines below index the conflicts by the expected count and
        // read the first one.
        ASSERT_EQ(result.conflicts.size(), c.keys.size());
        for (size_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(result.conflicts[k].channel, 0);
            EXPECT_EQ(result.conflicts[k].key, c.keys[k]);
        }
        EXPECT_DOUBLE_EQ(result.conflicts[0].bound, c.bound);
        EXPECT_EQ(ReadText(m_parameterPath), before);
        EXPECT_EQ(m_store.Current(), published);
        EXPECT_DOUBLE_EQ(model.Axes().Axis[0].WorkAcceler, typed.WorkAcceler) << "the edits stay";
        EXPECT_DOUBLE_EQ(model.Axes().Axis[0].StopAcceler, typed.StopAcceler);
    }
}

TEST_F(ConfigSave, TheWorkingCopyHoldsWhatTheStoreKeeps)
{
    // A published record the validation has not seen (as built in code):
    // the dialog shows, and saves untouched, the values the store keeps.
    AxisParameters raw = PlausibleAxes();
    // With the velocity at 100, work 50 has to rise to 100, and stop 20 then follows to 100. The
    // model shows these values from the start, so saving it unedited raises no conflict.
    raw.Axis[1].WorkAcceler = 50;
    raw.Axis[1].StopAcceler = 20;
    m_store.PublishAxisParameters(raw);
    ConfigModel model(*m_store.Current());
    EXPECT_DOUBLE_EQ(model.Axes().Axis[1].WorkAcceler, 100);
    EXPECT_DOUBLE_EQ(model.Axes().Axis[1].StopAcceler, 100);
    const ConfigSaver::Result result = Saver().Save(model);
    EXPECT_TRUE(result.saved) << result.reason;
    EXPECT_TRUE(result.conflicts.empty());
}

TEST_F(ConfigSave, MappingKeptFromTheFileIsReported)
{
    m_liveMapping = false;
    ConfigModel model(*m_store.Current());
    EXPECT_TRUE(Saver().Save(model).mappingFromFile);
}

TEST_F(ConfigSave, WithoutALiveMappingTheTableKeepsItsRecords)
{
    // Written out as well as set in memory, so the 7 is the table's stored record before the saver
    // is built.
    m_mapping.SetValue("NumInputs", "7");
    ASSERT_TRUE(m_mapping.Write());
    // A null mapping callback stands for having no live mapping. It has to end like a callback
    // that returns false: the save succeeds and the file's own records stay.
    ConfigSaver saver(m_store, m_parameters, m_mapping, nullptr, [](const std::vector<std::pair<int, double>>&) {});
    ConfigModel model(*m_store.Current());
    const ConfigSaver::Result result = saver.Save(model);
    EXPECT_TRUE(result.saved) << result.reason;
    EXPECT_TRUE(result.mappingFromFile);
    EXPECT_NE(ReadText(m_mappingPath).find("NumInputs=7"), std::string::npos);
    EXPECT_NE(ReadText(m_parameterPath), "");
}

TEST_F(ConfigSave, InvertedKeepoutIsRefusedAndNothingChanges)
{
    ConfigModel model(*m_store.Current());
    // Switched on before the bad value is typed, since an area whose faces are already inverted
    // refuses to be switched on.
    ASSERT_TRUE(model.Keepout().SetActive(true));
    model.Keepout().SetExplicit(KeepoutArea::LowerX, true);
    // 900 lies above the X travel, whose maximum position is 500, so the lower face passes the
    // upper one.
    model.Keepout().SetText(KeepoutArea::LowerX, "900");
    // A valid edit beside the bad one: it must not get through on its own.
    model.General().MachineDescr = "changed";
    const std::string before = ReadText(m_parameterPath);
    const auto published = m_store.Current();
    const ConfigSaver::Result result = Saver().Save(model);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(ReadText(m_parameterPath), before);
    EXPECT_EQ(m_store.Current(), published);
}

TEST_F(ConfigSave, UnwritableFolderChangesNeitherFileNorRecords)
{
    const std::string parametersBefore = ReadText(m_parameterPath);
    const std::string mappingBefore = ReadText(m_mappingPath);
    // The table in memory has to return to this text too; otherwise a later save would carry the
    // lost edit along.
    const std::string memoryBefore = m_parameters.Serialize();
    // The child answers with a number because gtest failures recorded in another process do not
    // reach this one. 0 means that every check held, and 1 to 4 name the check that did not.
    const int code = Unprivileged::Run([&] {
        // The child owns nothing of the folder once it runs as another user;
        // as the owner it takes its own write right away.
        ::chmod(m_folder.Path().c_str(), 0555);
        const auto published = m_store.Current();
        ConfigModel model(*m_store.Current());
        model.General().MachineDescr = "lost";
        const ConfigSaver::Result result = Saver().Save(model);
        if (result.saved)
            return 1;
        // The result has to name the file that failed, and the reason shown to the operator has to
        // contain that name.
        if (result.file.empty() || result.reason.find(result.file) == std::string::npos)
            return 2;
        if (m_store.Current() != published)
            return 3;
        if (m_parameters.Serialize() != memoryBefore)
            return 4;
        return 0;
    });
    ::chmod(m_folder.Path().c_str(), 0700);
    // Looked at only after the folder's rights are back, so a skipped test leaves a folder that
    // can be removed as well.
    if (code == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot run without root rights";
    EXPECT_EQ(code, 0);
    // Checked again in the parent: the two processes share the disk but not the memory, so the
    // memory checks had to run in the child.
    EXPECT_EQ(ReadText(m_parameterPath), parametersBefore);
    EXPECT_EQ(ReadText(m_mappingPath), mappingBefore);
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << entry.path();
}

TEST_F(ConfigSave, AFailedParameterTableKeepsTheWrittenMappingTableOutToo)
{
    // The mapping table could be written; the parameter table cannot.
    const std::string locked = m_folder.Path() + "/locked";
    // A subfolder of its own lets the test take away write access for one table while the other
    // one's folder stays writable.
    fs::create_directory(locked);
    const std::string parameterPath = locked + "/ParameterTable.txt";
    std::ofstream(parameterPath) << "MachineType=0\r\n";
    // Used in place of the fixture's m_parameters, which belongs to the table in the writable
    // folder.
    ParaFile parameters;
    ASSERT_TRUE(parameters.Open(parameterPath));
    const std::string mappingBefore = ReadText(m_mappingPath);
    ::chmod(m_folder.Path().c_str(), 0777); // writable for the unprivileged child too
    const int code = Unprivileged::Run([&] {
        ::chmod(locked.c_str(), 0555);
        const auto published = m_store.Current();
        ConfigSaver saver(
            m_store, parameters, m_mapping,
            [](ParaFile& file, const GeneralSettings&) {
                // Differs from the seeded 0, so a mapping table that slipped through would show in
                // the comparison at the end.
                file.SetValue("NumInputs", "9");
                return true;
            },
            nullptr);
        ConfigModel model(*m_store.Current());
        const ConfigSaver::Result result = saver.Save(model);
        // The named file matters as much as the failure: it shows that the parameter table stopped
        // the save and not the mapping table.
        if (result.saved || result.file != parameterPath)
            return 1;
        return m_store.Current() == published ? 0 : 2;
    });
    ::chmod(locked.c_str(), 0700);
    ::chmod(m_folder.Path().c_str(), 0700);
    if (code == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot run without root rights";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadText(m_mappingPath), mappingBefore);
    EXPECT_EQ(ReadText(parameterPath), "MachineType=0\r\n");
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << entry.path();
}

TEST_F(ConfigSave, AReaderSeesTheOldOrTheNewSetNeverAMix)
{
    // Each save moves velocity, description and mapping together; a reader
    // checks they always belong to one save.
    std::atomic<int> mixes{0};
    ReadersAtWork reader(1, [&](int) {
        // One snapshot serves all three comparisons. Asking the store again for each field could
        // fetch records of two different saves and count a mix that never existed.
        const auto s = m_store.Current();
        const int velocity = static_cast<int>(s->axes->Axis[0].MaxVelocity);
        const std::string expected = "run " + std::to_string(velocity);
        const bool doubled = s->mapping->IsDuplicateName(1);
        // Velocities below 1000 belong to the seeded set, which has no matching description. For
        // save 7 the set must read velocity 1007, "run 1007" and a doubled X, because 1007 is odd.
        if (velocity >= 1000 && (s->general->MachineDescr != expected || doubled != (velocity % 2 == 1)))
            ++mixes;
    });
    for (int i = 0; i < 40; ++i) {
        reader.AwaitEachRead();
        ConfigModel model(*m_store.Current());
        const int velocity = 1000 + i;
        model.Axes().Axis[0].MaxVelocity = velocity;
        // The seeded work 500 and stop 1000 would fall below velocities such as 1001, and the save
        // would be refused. 5000 keeps both above every velocity of the loop.
        model.Axes().Axis[0].WorkAcceler = 5000;
        model.Axes().Axis[0].StopAcceler = 5000;
        model.General().MachineDescr = "run " + std::to_string(velocity);
        model.SetGantryIndex(velocity % 2);
        ASSERT_TRUE(Saver().Save(model).saved);
    }
    // The reader ends before the count is read, so no late mix is missed.
    reader.Stop();
    EXPECT_EQ(mixes.load(), 0);
}

} // namespace

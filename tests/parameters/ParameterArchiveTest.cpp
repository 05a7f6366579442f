/*
 * Tests the export of a parameter folder into one ini archive and the import back, which has to
 * reach the table files, the macro and icon files and the live settings. The round-trip tests fill
 * a folder, export the groups chosen by a mask of ParameterSections flags, import the archive into
 * a fresh or changed folder and compare. Other tests import handwritten archives with bad names,
 * counts, links or repeated sections and check that nothing beyond the permitted files changes.
 * The CarriedFile tests check the reading of macro and icon bodies, and the rules for their names,
 * without the store. Values must be saved to the tables before they are compared on disk.
 */
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/CarriedFile.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParameterSections.h"
#include "parameters/ToolRecord.h"

#include "ArchiveTestSupport.h"
#include "support/MallocCounter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

namespace fs = std::filesystem;
namespace PS = ParameterSections;
using paramtest::ArchiveFolderTest;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

TEST(ParameterSectionsTest, NamesAndFlagsMatchExactly)
{
    // The names are the section headers of the archive and must match to the letter. "ioMapping"
    // and "Importfilter" differ in case from their constants; changing them to fit would make
    // those sections of existing archives go unrecognised.
    const std::pair<int, const char*> table[] = {
        {PS::MachineParameters, "MachineParameters"},
        {PS::ToolList, "ToolList"},
        {PS::Offsets, "Offsets"},
        {PS::Hotkeys, "Hotkeys"},
        {PS::GuiParameters, "GuiParameters"},
        {PS::UserVariables, "UserVariables"},
        {PS::IoMapping, "ioMapping"},
        {PS::Macros, "Macros"},
        {PS::Logic, "Logic"},
        {PS::Modbus, "Modbus"},
        {PS::PitchCompensation, "PitchCompensation"},
        {PS::ImportFilter, "Importfilter"},
        {PS::Icons, "Icons"},
    };
    for (const auto& [flag, name] : table) {
        EXPECT_EQ(PS::GetSectionName(flag), name);
        EXPECT_EQ(PS::GetSectionFlag(name), flag) << name;
    }
    // A name exists for a single section only: 0 selects none, 3 has two bits set, and
    // ModuleAddresses changes what other sections carry without being a section itself.
    for (const int notOne : {0, 3, PS::ModuleAddresses, 256, PS::All})
        EXPECT_EQ(PS::GetSectionName(notOne), "") << notOne;
    // Wrong case, brackets and a trailing space all give 0, so the caller must pass the bare
    // header text.
    for (const char* other : {"iomapping", "machineparameters", "", "[Macros]", "Macros "})
        EXPECT_EQ(PS::GetSectionFlag(other), 0) << other;
}

// Gives every group of the folder values that differ from the defaults.
class FilledFolderTest : public ArchiveFolderTest {
protected:
    // The assertions in here end Fill() alone, not the test that called it.
    void Fill()
    {
        // Starts from a copy of the current settings because ApplySettings takes the whole group:
        // fields not changed here keep their values.
        GeneralSettings general = *m_store->Current()->general;
        general.MachineDescr = "Portal 1200";
        general.ControllerAdr = "00:11:22:33:44:55";
        general.MaxS = 24000;
        AxisParameters axes;
        axes.CopyValuesFrom(*m_store->Current()->axes);
        AxisMapping mapping;
        // Slots beyond the four given are set to zero by the initializer.
        const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), FindAxisName("Z"),
                                                  FindAxisName("A")};
        mapping.Assign(slots, general.MachineType, axes);
        ASSERT_TRUE(m_store->ApplyAxisMapping(mapping, ParameterTableFile));
        ASSERT_TRUE(m_store->ApplySettings(general, axes, ParameterTableFile));
        m_store->EditAxisParameters([](AxisParameters& a) {
            // 12.5 and -3.25 have exact binary forms, so a value that went through the text file
            // can be compared for equality.
            a.WorkOffset[1][0] = 12.5;
            a.WorkOffset[1][2] = -3.25;
            a.OffsetComment[1] = "vice";
            a.SafeZLevel = 42;
        });
        // Current() is asked again after the edit, so the offsets saved are the new ones.
        m_store->Current()->axes->SaveOffsets(ParameterTableFile);
        ASSERT_TRUE(ParameterTableFile.Write());

        ToolRecord tool;
        tool.numT = 7;
        tool.numP = 7;
        tool.dia1 = 6;
        tool.name = "end mill";
        m_tools->AddTool(tool);
        ASSERT_TRUE(m_tools->Save(ToolTableFile));

        m_view->SetVar(500, 3.5);
        // Setting the variable is not enough: the round trip compares VariableTable.txt, so the
        // value must be in the file too.
        m_view->SaveChangedVariables();

        // These four tables are filled as plain text, as the lines only have to survive the trip.
        // "A = B & C" has the key "A " with a trailing space, which must come through as well.
        for (auto [file, line] : {std::pair{&HotkeysFile, "Key0=F5"}, std::pair{&MappingTableFile, "Out#3=pin 7"},
                                  std::pair{&LogicArrayFile, "A = B & C"}, std::pair{&ModbusTableFile, "Dev0=pump"}}) {
            file->AddLine(line);
            ASSERT_TRUE(file->Write());
        }
        // An imported macro is written with CR LF, so the original needs the same line ends for
        // the byte comparison after the round trip.
        WriteBytes(Path("macros/m6.txt"), "G0 Z10\r\nM0\r\n");
    }
};

// The next start reads the offsets and the park position for the channels of
// the stored machine kind: on a foam cutter U and V sit behind channel 2.
TEST_F(ArchiveFolderTest, TheNextStartKeepsTheOffsetsOfTheStoredMachineKindsChannels)
{
    GeneralSettings general = *m_store->Current()->general;
    general.MachineType = MachineKinds::FoamCutter;
    AxisParameters axes;
    axes.CopyValuesFrom(*m_store->Current()->axes);
    // The range of -100 to 500 leaves room for the offsets and park positions set below, which
    // start at 10 and 20.
    for (AxisParams& a : axes.Axis) {
        a.MinPosition = -100;
        a.MaxPosition = 500;
    }
    int slots[AxisMapping::NumSlots];
    // The slots come from the machine kind's own axis map, so the test does not repeat the channel
    // order.
    MachineKinds::GetAxisMap(slots, MachineKinds::FoamCutter, 0);
    AxisMapping mapping;
    mapping.Assign(slots, general.MachineType, axes);
    ASSERT_TRUE(m_store->ApplyAxisMapping(mapping, ParameterTableFile));
    ASSERT_TRUE(m_store->ApplySettings(general, axes, ParameterTableFile));
    const char* const names[] = {"X", "Y", "U", "V"};
    std::vector<int> channels;
    for (const char* name : names)
        channels.push_back(m_store->Current()->mapping->GetChannelOfName(FindAxisName(name)));
    m_store->EditAxisParameters([&](AxisParameters& a) {
        for (int c : channels) {
            // Each channel gets its own numbers, for example 13 and 23 for channel 3, so a swap of
            // two channels would show.
            a.WorkOffset[0][c] = 10.0 + c;
            a.ParkPos[c] = 20.0 + c;
        }
    });
    m_store->Current()->axes->SaveOffsets(ParameterTableFile);
    ASSERT_TRUE(ParameterTableFile.Write());

    // Opening the same folder again stands for the next start: what is checked below has to come
    // from the files.
    Close();
    Open(m_folder);
    const auto now = m_store->Current();
    EXPECT_EQ(now->general->MachineType, MachineKinds::FoamCutter);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int c = channels[i];
        // The channel is compared before the values; if the axis had moved, they would be looked
        // up in the wrong place.
        EXPECT_EQ(now->mapping->GetChannelOfName(FindAxisName(names[i])), c) << names[i];
        EXPECT_EQ(now->axes->WorkOffset[0][c], 10.0 + c) << names[i];
        EXPECT_EQ(now->axes->ParkPos[c], 20.0 + c) << names[i];
    }
}

TEST_F(FilledFolderTest, ExportThenImportIntoAFreshFolderReproducesEveryTableFile)
{
    Fill();
    const std::string archive = m_root + "/all.ini";
    ASSERT_TRUE(m_archive->Export(archive, PS::All)) << m_archive->GetLastError();
    const char* const files[] = {"ParameterTable.txt", "ToolTable.txt",  "VariableTable.txt", "Hotkeys.txt",
                                 "MappingTable.txt",   "LogicArray.txt", "ModbusTable.txt"};
    // Keys and values by file, collected before the switch, because afterwards the same names
    // refer to the fresh folder.
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const char* file : files)
        before[file] = KeysOf(file);
    const std::string macro = ReadBytes(Path("macros/m6.txt"));

    SwitchToFreshFolder("fresh");
    // Confirms that the new folder started without stored parameters, so the values found later
    // come from the archive.
    ASSERT_TRUE(m_firstStart);
    ASSERT_TRUE(m_archive->Import(archive, PS::All));
    for (const char* file : files) {
        const auto after = KeysOf(file);
        // Goes through the old keys only, so additional keys in the fresh folder are no failure.
        for (const auto& [key, value] : before[file]) {
            const auto it = after.find(key);
            ASSERT_NE(it, after.end()) << file << ": " << key;
            EXPECT_EQ(it->second, value) << file << ": " << key;
        }
    }
    EXPECT_EQ(ReadBytes(Path("macros/m6.txt")), macro);
    // The files alone do not prove the import: the running settings, offsets and variables must
    // have changed as well.
    EXPECT_EQ(m_store->Current()->general->MachineDescr, "Portal 1200");
    EXPECT_EQ(m_store->Current()->axes->WorkOffset[1][0], 12.5);
    EXPECT_EQ(m_view->GetVar(500), 3.5);
    EXPECT_TRUE(m_archive->ImportedMachineParameters());
    EXPECT_TRUE(m_archive->ImportedOffsets());
    EXPECT_TRUE(m_archive->ImportedToolList());
    EXPECT_TRUE(m_archive->ImportedMacros());
}

TEST_F(FilledFolderTest, ControllerAddressTravelsOnlyWithModuleAddresses)
{
    Fill();
    const std::string without = m_root + "/without.ini";
    const std::string with = m_root + "/with.ini";
    // The two exports differ in the ModuleAddresses flag alone, so a difference in the address
    // line comes from that flag.
    ASSERT_TRUE(m_archive->Export(without, PS::MachineParameters));
    ASSERT_TRUE(m_archive->Export(with, PS::MachineParameters | PS::ModuleAddresses));
    EXPECT_EQ(ReadBytes(without).find("ControllerAdr="), std::string::npos);
    EXPECT_NE(ReadBytes(with).find("ControllerAdr=00:11:22:33:44:55"), std::string::npos);

    // Modules in use and "No" to the question: the connected address stays.
    int asked = 0;
    for (const bool answer : {false, true}) {
        // Set in both rounds, so that the address before the import is known and differs from the
        // one in the archive.
        m_store->EditGeneralSettings([](GeneralSettings& g) {
            g.DemoMode = 2;
            g.ControllerAdr = "AA:BB:CC:DD:EE:FF";
        });
        m_archive->SetModuleQuestion([&] {
            ++asked;
            return answer;
        });
        ASSERT_TRUE(m_archive->Import(with, PS::All));
        // With "no" the rest of the archive is still imported and the address in use stays; with
        // "yes" the archive's address replaces it.
        EXPECT_EQ(m_store->Current()->general->ControllerAdr, answer ? "00:11:22:33:44:55" : "AA:BB:CC:DD:EE:FF");
        EXPECT_EQ(m_archive->ImportedModuleAddresses(), false); // no "ioMapping" section in the archive
    }
    // Two imports, two questions: an import asks once, and the first answer is not kept for the
    // second.
    EXPECT_EQ(asked, 2);
}

TEST_F(FilledFolderTest, MappingModulesTravelOnlyWithModuleAddressesAndImportsReachTheLiveTables)
{
    Fill();
    MappingTableFile.SetValue("moduleNum", "1");
    MappingTableFile.SetValue("moduleAdr_00", "00:11:22:33:44:55");
    ASSERT_TRUE(MappingTableFile.Write());
    const std::string without = m_root + "/without.ini";
    const std::string with = m_root + "/with.ini";
    ASSERT_TRUE(m_archive->Export(without, PS::IoMapping));
    ASSERT_TRUE(m_archive->Export(with, PS::IoMapping | PS::ModuleAddresses | PS::Hotkeys | PS::Logic));
    EXPECT_EQ(ReadBytes(without).find("moduleAdr_00="), std::string::npos);
    // The number of modules stays behind together with their addresses, while ordinary lines such
    // as "Out#3" are exported either way.
    EXPECT_EQ(ReadBytes(without).find("moduleNum="), std::string::npos);
    EXPECT_NE(ReadBytes(with).find("moduleAdr_00=00:11:22:33:44:55"), std::string::npos);
    EXPECT_NE(ReadBytes(without).find("Out#3=pin 7"), std::string::npos);

    std::vector<std::string> reloaded;
    // Each reload notes its name, so the comparison below shows a missing call as well as a second
    // one.
    m_sections->SetReloads([&] { reloaded.push_back("hotkeys"); }, [&] { reloaded.push_back("ioMapping"); },
                           [&] { reloaded.push_back("logic"); });
    // Without module addresses the connected modules stay.
    MappingTableFile.SetValue("moduleAdr_00", "AA:BB:CC:DD:EE:FF");
    ASSERT_TRUE(MappingTableFile.Write());
    // The archive contains the addresses, but the mask does not ask for them: the choice at import
    // counts in the same way as the one at export.
    ASSERT_TRUE(m_archive->Import(with, PS::IoMapping | PS::Hotkeys | PS::Logic));
    EXPECT_EQ(KeysOf("MappingTable.txt").at("moduleAdr_00"), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(KeysOf("MappingTable.txt").count("Out#3"), 1u);
    // The test does not fix the order of the reloads, only that each one ran once.
    std::sort(reloaded.begin(), reloaded.end());
    EXPECT_EQ(reloaded, (std::vector<std::string>{"hotkeys", "ioMapping", "logic"}));
    // The same archive with the flag set now replaces the address, which shows that the import
    // before this one held it back on purpose.
    ASSERT_TRUE(m_archive->Import(with, PS::IoMapping | PS::ModuleAddresses));
    EXPECT_EQ(KeysOf("MappingTable.txt").at("moduleAdr_00"), "00:11:22:33:44:55");
    // The callbacks refer to the local vector, so they must be removed before it is destroyed.
    m_sections->SetReloads(nullptr, nullptr, nullptr);
}

TEST_F(FilledFolderTest, FailedExportKeepsTheOldArchiveAndNamesTheFile)
{
    Fill();
    const std::string archive = m_root + "/backup.ini";
    ASSERT_TRUE(m_archive->Export(archive, PS::All));
    const std::string old = ReadBytes(archive);
    // Inside an archive this line would be read as a section header and cut the macro short, so
    // the export has to refuse the file and name it.
    WriteBytes(Path("macros/bad.txt"), "G0 X0\n[not a section]\n");
    EXPECT_FALSE(m_archive->Export(archive, PS::All));
    EXPECT_NE(m_archive->GetLastError().find("bad.txt"), std::string::npos) << m_archive->GetLastError();
    EXPECT_EQ(ReadBytes(archive), old);
    // A temporary file beside the archive would have a name that starts with "backup.ini."; the
    // finished archive has no dot after "ini" and does not match.
    for (const auto& entry : fs::directory_iterator(m_root))
        EXPECT_EQ(entry.path().filename().string().rfind("backup.ini.", 0), std::string::npos) << entry.path();
}

TEST_F(FilledFolderTest, ImportOfAnUnreadableArchiveOrEmptySelectionChangesNothing)
{
    Fill();
    const std::string before = ReadBytes(Path("ParameterTable.txt"));
    EXPECT_FALSE(m_archive->Import(m_root + "/missing.ini", PS::All));
    WriteBytes(m_root + "/a.ini", "[MachineParameters]\nMachineDescr=other\n");
    // The archive is readable, but an empty mask selects nothing, and that counts as a failed
    // import.
    EXPECT_FALSE(m_archive->Import(m_root + "/a.ini", 0));
    // Larger than a settings file may be: refused before it is read, by its size.
    const std::string big = m_root + "/big.ini";
    WriteBytes(big, "[MachineParameters]\nMachineDescr=other\n");
    // The added zero bytes bring the file one byte over the limit while its start still looks like
    // a valid archive.
    fs::resize_file(big, ParaFile::MaxFileBytes + 1);
    EXPECT_FALSE(m_archive->Import(big, PS::All));
    EXPECT_NE(m_archive->GetLastError().find(std::to_string(ParaFile::MaxFileBytes + 1) + " bytes"), std::string::npos)
        << m_archive->GetLastError();
    EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), before);
    EXPECT_EQ(m_store->Current()->general->MachineDescr, "Portal 1200");
    EXPECT_EQ(m_archive->GetImportedSections(), 0);
    // A table group twice (an archive of many empty sections would write
    // its table once for each): refused, naming the section; macro
    // sections repeat, one file each.
    const std::string twice = m_root + "/twice.ini";
    // The second MachineParameters header comes last, after sections that could be imported. The
    // tables must still be unchanged, so the repeat has to be noticed before the first section is
    // applied.
    WriteBytes(twice, "[Macros]\nFilename=M7.txt\nNumLines=0\n[Macros]\nFilename=M8.txt\nNumLines=0\n"
                      "[MachineParameters]\nMachineDescr=other\n[ToolList]\n[MachineParameters]\n");
    EXPECT_FALSE(m_archive->Import(twice, PS::All));
    EXPECT_NE(m_archive->GetLastError().find("MachineParameters appears more than once"), std::string::npos)
        << m_archive->GetLastError();
    EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), before);
    EXPECT_EQ(m_archive->GetImportedSections(), 0);
}

// An archive of more lines than a settings file may have is refused before
// its lines are split or indexed (each would cost an allocation or more),
// naming its line count; nothing changes.
TEST_F(FilledFolderTest, AnArchiveOfTooManyLinesIsRefusedBeforeItsLinesAreKept)
{
    Fill();
    const std::string before = ReadBytes(Path("ParameterTable.txt"));
    const std::string path = m_root + "/lines.ini";
    {
        std::ofstream out(path, std::ios::binary);
        // This header line and MaxFileLines entries make one line too many.
        out << "[UserVariables]\n";
        for (std::size_t i = 0; i < ParaFile::MaxFileLines; ++i)
            out << 'K' << i << "=1\n";
    }
    bool imported = true;
    // The result leaves the lambda through a reference, since CountAllocations returns the count.
    // The variable starts as true, so the check below needs a real refusal.
    const long allocations = CountAllocations([&] { imported = m_archive->Import(path, PS::All); });
    EXPECT_FALSE(imported);
    EXPECT_NE(m_archive->GetLastError().find(std::to_string(ParaFile::MaxFileLines + 1) + " lines"), std::string::npos)
        << m_archive->GetLastError();
    if (DZ_COUNT_MALLOC) {
        // The bound is fixed and does not grow with the file, so a refusal that kept something for
        // each line could not stay below it.
        EXPECT_LT(allocations, 1000);
    }
    EXPECT_EQ(ReadBytes(Path("ParameterTable.txt")), before);
    EXPECT_EQ(m_archive->GetImportedSections(), 0);
}

TEST_F(FilledFolderTest, ProgramPathsFromAnArchiveNeedTheOperatorsConfirmation)
{
    Fill();
    WriteBytes(m_root + "/a.ini", "[MachineParameters]\nMaintPdfName=/tmp/run-me\nMachineDescr=B\n");
    std::vector<std::string> shown;
    // "No" comes first: after an accepted path the setting would already hold it, and an empty
    // value could no longer be expected.
    for (const bool answer : {false, true}) {
        m_archive->SetPathQuestion([&](const std::string& key, const std::string& path) {
            shown.push_back(key + "=" + path);
            return answer;
        });
        ASSERT_TRUE(m_archive->Import(m_root + "/a.ini", PS::MachineParameters));
        // A refused path drops that one key; MachineDescr from the same section is still taken
        // over.
        EXPECT_EQ(m_store->Current()->general->MaintPdfName, answer ? "/tmp/run-me" : "");
        EXPECT_EQ(m_store->Current()->general->MachineDescr, "B");
    }
    // The path is shown in both rounds, so an earlier refusal is not remembered.
    EXPECT_EQ(shown, (std::vector<std::string>{"MaintPdfName=/tmp/run-me", "MaintPdfName=/tmp/run-me"}));
}

TEST_F(FilledFolderTest, ImportIntoUnwritableTablesNamesTheUnsavedGroups)
{
    Fill();
    const std::string archive = m_root + "/all.ini";
    ASSERT_TRUE(m_archive->Export(archive, PS::All)) << m_archive->GetLastError();
    // Moves the live values away from the archive, so "Portal 1200" and the one tool found
    // afterwards must come from the import.
    m_store->EditGeneralSettings([](GeneralSettings& g) { g.MachineDescr = "changed"; });
    m_tools->Clear();
    for (const char* file : {"ParameterTable.txt", "ToolTable.txt"}) {
        // A folder under the table's name blocks the save even for root, which permission bits
        // would not do.
        fs::remove(Path(file));
        fs::create_directory(Path(file)); // no file can replace it
    }
    // The import succeeds although two tables cannot be saved; UnsavedSections() reports them.
    // Hotkeys can be written and must be missing from that list.
    ASSERT_TRUE(m_archive->Import(archive, PS::MachineParameters | PS::ToolList | PS::Hotkeys));
    std::vector<std::string> unsaved = m_archive->UnsavedSections();
    std::sort(unsaved.begin(), unsaved.end());
    EXPECT_EQ(unsaved,
              (std::vector<std::string>{PS::GetSectionName(PS::MachineParameters), PS::GetSectionName(PS::ToolList)}));
    EXPECT_EQ(m_store->Current()->general->MachineDescr, "Portal 1200") << "in use all the same";
    EXPECT_EQ(m_tools->GetTools().size(), 1u);

    // The folders are still empty, which remove requires; taking them away lets tables be saved
    // under these names again.
    for (const char* file : {"ParameterTable.txt", "ToolTable.txt"})
        fs::remove(Path(file));
}

// --- Carried files ---

std::string Hex(const std::string& bytes)
{
    // Two upper-case digits for each byte, high half first, so 0x4A becomes "4A". This is the form
    // of an archive's icon lines.
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // unsigned char keeps bytes above 0x7F from becoming negative, which would make the shifted
    // value a wrong index into the digits.
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string RandomArchiveBytes(std::size_t n, unsigned seed)
{
    // The same length and seed give the same bytes on every run, because the standard fixes the
    // sequence of this generator. The bytes may include zeros and line ends.
    std::mt19937 gen(seed);
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes += static_cast<char>(gen() & 0xff);
    return bytes;
}

// The body lines of every "Icons" section of an archive.
std::vector<std::vector<std::string>> IconSections(const std::string& path)
{
    ParaFile archive(ParaFile::SectionReader);
    std::vector<std::vector<std::string>> sections;
    // An archive that cannot be opened gives an empty list, which the caller notices by the number
    // of sections.
    if (!archive.Open(path))
        return sections;
    for (std::string name = archive.NextSection(); !name.empty(); name = archive.NextSection()) {
        if (name != "Icons")
            continue;
        sections.emplace_back();
        // GetNextLine returns an empty string for a blank line too, so this loop suits bodies
        // without blank lines, such as a name, a size and hexadecimal data.
        for (std::string line = archive.GetNextLine(); !line.empty(); line = archive.GetNextLine())
            sections.back().push_back(line);
    }
    return sections;
}

// Gives the output of the xxd tool as an independent reference: plain upper-case digits, 32 bytes
// to a line. The path is put in single quotes for the shell and must not contain one itself. If
// the pipe cannot be opened the result is empty, and the comparison fails for an icon that has
// content.
std::string Xxd(const std::string& file)
{
    std::string out;
    FILE* pipe = ::popen(("xxd -p -u -c 32 '" + file + "'").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    ::pclose(pipe);
    return out;
}

TEST_F(ArchiveFolderTest, IconsRoundTripByteExactAsXxdLines)
{
    // The sizes cover the line layout: 70 leaves a rest of 6 after two full lines, 0 has no data
    // line, 1000 needs many, and 32 fills exactly one.
    const std::map<std::string, std::string> icons = {{"a.png", RandomArchiveBytes(70, 1)},
                                                      {"b.png", ""},
                                                      {"c.jpg", RandomArchiveBytes(1000, 2)},
                                                      {"d.png", RandomArchiveBytes(32, 3)}};
    for (const auto& [name, bytes] : icons)
        WriteBytes(Path("icons/" + name), bytes);
    // Neither PNG nor JPEG, so it must be missing from the export; the count of four sections
    // shows that.
    WriteBytes(Path("icons/notes.gif"), "not exported");
    const std::string archive = m_root + "/icons.ini";
    ASSERT_TRUE(m_archive->Export(archive, PS::Icons));

    const auto sections = IconSections(archive);
    ASSERT_EQ(sections.size(), 4u);
    // PNG files first, then JPEG files.
    EXPECT_EQ(sections[0][0], "Filename=a.png");
    EXPECT_EQ(sections[1][0], "Filename=b.png");
    EXPECT_EQ(sections[2][0], "Filename=d.png");
    EXPECT_EQ(sections[3][0], "Filename=c.jpg");
    EXPECT_EQ(sections[0][1], "Filesize=70");
    // Name, size and three data lines: 70 bytes are 32 + 32 + 6, which makes 64, 64 and 12 digits.
    ASSERT_EQ(sections[0].size(), 5u);
    EXPECT_EQ(sections[0][2].size(), 64u);
    EXPECT_EQ(sections[0][3].size(), 64u);
    EXPECT_EQ(sections[0][4].size(), 12u);
    EXPECT_EQ(sections[1], (std::vector<std::string>{"Filename=b.png", "Filesize=0"}));
    for (const auto& section : sections) {
        std::string lines;
        // Data starts at index 2, behind the name and the size.
        for (std::size_t i = 2; i < section.size(); ++i)
            lines += section[i] + "\n";
        // "Filename=" has nine characters, so substr(9) leaves the bare file name.
        EXPECT_EQ(lines, Xxd(Path("icons/" + section[0].substr(9)))) << section[0];
    }

    fs::remove_all(Path("icons"));
    fs::create_directories(Path("icons"));
    // Gives the entry of size 0 something to delete; in an empty folder the check for a missing
    // file would pass without an import.
    WriteBytes(Path("icons/b.png"), "an old icon");
    ASSERT_TRUE(m_archive->Import(archive, PS::Icons));
    for (const auto& [name, bytes] : icons) {
        if (bytes.empty())
            EXPECT_FALSE(fs::exists(Path("icons/" + name))) << "size 0 deletes and creates nothing";
        else
            EXPECT_EQ(ReadBytes(Path("icons/" + name)), bytes) << name;
    }
}

struct BodyCase {
    const char* what;
    // Decides the section header as well as the key that must carry the count: NumLines for
    // macros, Filesize for icons.
    CarriedFile::Kind kind;
    // The lines below the header, separated by LF. A final LF ends the last line and does not add
    // a blank one.
    std::string body;
    bool clears;
    // Tells a refused entry from an accepted empty file: both have empty content, but size 0 still
    // names a target.
    bool hasTarget;
    std::string content;
};

TEST(CarriedFileTest, ReadsTheBodyLayout)
{
    // Exactly one full data line, so a size above 32 needs a second line.
    const std::string full = RandomArchiveBytes(32, 4);
    // For icons the number of data lines must fit the size, not the number of bytes. Size 64 needs
    // two lines and is refused with one; size 40 also needs two and has them, so it is accepted
    // with 32 + 5 = 37 bytes. Digits beyond the 32 bytes of a line are dropped, and the invalid
    // pair "ZZ" becomes a zero byte in front of the 'A' from "41".
    const BodyCase cases[] = {
        {"macro of three lines", CarriedFile::Kind::Macro, "Filename=m.txt\nNumLines=3\nG0\n\nM30\n", false, true,
         "G0\r\n\r\nM30\r\n"},
        // A count beyond what the section holds is refused, however long the archive.
        {"count over the body", CarriedFile::Kind::Macro, "Filename=m.txt\nNumLines=5\na\nb\n", false, false, ""},
        {"count over the section", CarriedFile::Kind::Macro,
         "Filename=m.txt\nNumLines=3\na\nb\n[Next]\nx=1\ny=2\nz=3\n", false, false, ""},
        {"icon over the section", CarriedFile::Kind::Icon,
         "Filename=i.png\nFilesize=64\n" + Hex(full) + "\n[Next]\nx=1\ny=2\n", false, false, ""},
        {"count that fills the section", CarriedFile::Kind::Macro, "Filename=m.txt\nNumLines=2\na\n\n[Next]\nx=1\n",
         false, true, "a\r\n\r\n"},
        // A count beyond the whole archive is refused: a forged count cannot build a huge file.
        {"huge count", CarriedFile::Kind::Macro, "Filename=m.txt\nNumLines=2000000000\na\n", false, false, ""},
        {"size over the archive", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=2000000000\n" + Hex(full) + "\n",
         false, false, ""},
        {"short data line", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=40\n" + Hex(full) + "\n0102030405\n",
         false, true, full + "\x01\x02\x03\x04\x05"},
        {"long data line", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=32\n" + Hex(full) + "FFFFFFFF\n", false,
         true, full},
        {"not hexadecimal", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=2\nZZ41\n", false, true,
         std::string("\0A", 2)},
        {"clear only", CarriedFile::Kind::Icon, "ClearDirectory\n", true, false, ""},
        {"clear with value", CarriedFile::Kind::Macro, "ClearDirectory=yes\nFilename=m.txt\nNumLines=1\nx\n", true,
         true, "x\r\n"},
        {"size does not parse", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=ten\n00\n", false, false, ""},
        {"wrong count key", CarriedFile::Kind::Macro, "Filename=m.txt\nFilesize=1\nx\n", false, false, ""},
        {"no name", CarriedFile::Kind::Macro, "NumLines=1\nx\n", false, false, ""},
        {"size 0", CarriedFile::Kind::Icon, "Filename=i.png\nFilesize=0\n", false, true, ""},
    };
    for (const BodyCase& c : cases) {
        // The archive is built in memory line by line, so no file is needed.
        ParaFile archive(ParaFile::SectionReader);
        archive.AddLine(c.kind == CarriedFile::Kind::Macro ? "[Macros]" : "[Icons]");
        std::size_t start = 0;
        // Runs one step past the end to add a last line without LF. Blank lines inside the body
        // are kept, while an empty rest after the final LF is not added: "a\n\nb\n" gives "a", ""
        // and "b".
        for (std::size_t i = 0; i <= c.body.size(); ++i)
            if (i == c.body.size() || c.body[i] == '\n') {
                if (i > start || i < c.body.size())
                    archive.AddLine(c.body.substr(start, i - start));
                start = i + 1;
            }
        // A further section closes the body, so a count that is too high would run into this
        // header and not into the end of the file.
        archive.AddLine("[Next]");
        // Moves the reader past the header, so that it stands on the first body line when Read()
        // is called.
        ASSERT_EQ(archive.NextSection(), c.kind == CarriedFile::Kind::Macro ? "Macros" : "Icons") << c.what;
        const CarriedFile file = CarriedFile::Read(c.kind, archive, CarriedFile::SectionBodies(archive).front());
        EXPECT_EQ(file.ClearsFolder(), c.clears) << c.what;
        EXPECT_EQ(file.HasTarget(), c.hasTarget) << c.what;
        EXPECT_EQ(file.GetContent(), c.content) << c.what;
    }
}

TEST(CarriedFileTest, OnlyBareNamesOfTheSectionsKind)
{
    using K = CarriedFile::Kind;
    // The kind decides the extension, in either case, so "m6.png" is refused as a macro. Slashes,
    // backslashes, control characters and a leading dot rule a name out; a dot inside it, as in
    // "a.b.txt", does not.
    const std::tuple<K, const char*, bool> names[] = {
        {K::Macro, "m6.txt", true},     {K::Macro, "M6.TXT", true},
        {K::Macro, "m6.png", false},    {K::Icon, "a.png", true},
        {K::Icon, "a.jpg", true},       {K::Icon, "a.txt", false},
        {K::Macro, "../m.txt", false},  {K::Macro, "/etc/x.txt", false},
        {K::Macro, "sub/m.txt", false}, {K::Macro, "sub\\m.txt", false},
        {K::Macro, "..", false},        {K::Macro, ".", false},
        {K::Macro, "", false},          {K::Macro, "a\nb.txt", false},
        {K::Macro, "a\tb.txt", false},  {K::Macro, ".hidden.txt", false},
        {K::Icon, ".a.png", false},     {K::Macro, "a.b.txt", true},
    };
    for (const auto& [kind, name, ok] : names)
        EXPECT_EQ(CarriedFile::IsSafeName(kind, name), ok) << name;
}

// What lies outside the macro and icon folders, by path: content, or the
// link target for a link.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::set<std::string>& skip)
{
    std::map<std::string, std::string> files;
    // Written with an explicit iterator, because a range-based loop gives no access to the call
    // that stops the descent.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (skip.count(path)) {
            // Has to be called while the iterator still stands on the skipped folder; the next
            // step would otherwise enter it.
            it.disable_recursion_pending();
            continue;
        }
        // Asked first, since is_regular_file follows a link and would record the content of its
        // target instead of the link.
        if (it->is_symlink())
            files[path] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[path] = ReadBytes(path);
        else
            files[path] = "<dir>";
    }
    return files;
}

TEST_F(ArchiveFolderTest, HostileArchivesWriteAndDeleteNothingOutsideTheirFolder)
{
    const std::string outside = m_root + "/outside";
    fs::create_directories(outside + "/deep");
    const std::string macros = Path("macros");
    struct Hostile {
        const char* what;
        std::string archive;
    };
    // Most entries name a target outside the folder, of the wrong kind or reached through a link;
    // others carry too high a count or ask for a deletion. In "folder outside" the new MacroDir
    // comes before the macro, so an import that used it at once would write moved.txt there.
    const Hostile cases[] = {
        {"parent steps", "[Macros]\nFilename=../../outside/x.txt\nNumLines=1\nevil\n"},
        {"absolute", "[Macros]\nFilename=" + outside + "/abs.txt\nNumLines=1\nevil\n"},
        {"sub-path", "[Icons]\nFilename=sub/x.png\nFilesize=1\n41\n"},
        {"parent as name", "[Macros]\nFilename=..\nNumLines=1\nevil\n"},
        {"other kind", "[Macros]\nFilename=run.sh\nNumLines=1\nevil\n"},
        {"link as target", "[Macros]\nFilename=link.txt\nNumLines=1\nevil\n"},
        {"link deleted by size 0", "[Macros]\nFilename=link.txt\nNumLines=0\n"},
        {"folder outside", "[MachineParameters]\nMacroDir=" + outside +
                               "\nIconDir=../../outside\n"
                               "[Macros]\nFilename=moved.txt\nNumLines=1\nevil\n"},
        {"clear keeps links and folders", "[Macros]\nClearDirectory\n"},
        {"truncated", "[Macros]\nFilename=cut.txt\nNumLines=3\nG0\n"},
        {"huge count", "[Macros]\nFilename=big.txt\nNumLines=2000000000\nG0\n"},
        {"hidden macro", "[Macros]\nFilename=.hidden.txt\nNumLines=1\nevil\n"},
        {"hidden icon", "[Icons]\nFilename=.a.png\nFilesize=1\n41\n"},
    };
    for (const Hostile& c : cases) {
        fs::remove_all(macros);
        // Each case gets a new macro folder with a file in a subfolder, a link to an outside file
        // and a link to an outside folder, so leftovers of one case cannot affect the next.
        fs::create_directories(macros + "/keep");
        WriteBytes(outside + "/target.txt", "outside file");
        WriteBytes(macros + "/keep/inner.txt", "inner");
        fs::create_symlink(outside + "/target.txt", macros + "/link.txt");
        fs::create_symlink(outside, macros + "/linkdir");
        const std::string archive = m_root + "/hostile.ini";
        WriteBytes(archive, c.archive);
        // The macro folder is left out because it is checked by itself below, and the archive
        // because it is the input. Everything else under the root must look the same afterwards.
        const auto before = Snapshot(m_root, {archive, macros});

        // An entry that is refused does not fail the import: it is passed over and the call still
        // returns true.
        ASSERT_TRUE(m_archive->Import(archive, PS::All)) << c.what;
        const std::string how = c.what;
        auto after = Snapshot(m_root, {archive, macros});
        auto expected = before;
        for (const char* table : {"/ParameterTable.txt", "/VariableTable.txt"}) {
            // These two tables may be saved by an import, so they are taken out of both sides of
            // the comparison.
            after.erase(m_folder + table);
            expected.erase(m_folder + table);
        }
        EXPECT_EQ(after, expected) << how;
        // Inside the folder: links and subfolders stay, no temporary file is left.
        EXPECT_TRUE(fs::is_symlink(macros + "/link.txt")) << how;
        EXPECT_TRUE(fs::is_symlink(macros + "/linkdir")) << how;
        EXPECT_EQ(ReadBytes(macros + "/keep/inner.txt"), "inner") << how;
        // Catches hidden files from the archive as well as temporary files with a leading dot.
        for (const auto& entry : fs::directory_iterator(macros))
            EXPECT_NE(entry.path().filename().string()[0], '.') << how << ": " << entry.path();
        // A count beyond what the section holds is refused: no file is made up.
        EXPECT_FALSE(fs::exists(macros + "/cut.txt")) << "a truncated section is refused";
        EXPECT_FALSE(fs::exists(macros + "/big.txt")) << "a count beyond the archive is refused";
    }
    // The MacroDir from the "folder outside" archive must not have reached the live settings
    // either.
    EXPECT_NE(m_store->Current()->general->MacroDir, outside);
}

TEST_F(ArchiveFolderTest, ClearDirectoryDeletesOnlyFilesOfTheSectionsKind)
{
    WriteBytes(Path("icons/a.png"), "a");
    WriteBytes(Path("icons/b.JPG"), "b");
    WriteBytes(Path("icons/readme.txt"), "r");
    WriteBytes(Path("icons/.hidden.png"), "h");
    WriteBytes(m_root + "/kept.png", "k");
    fs::create_symlink(m_root + "/kept.png", Path("icons/link.png"));
    fs::create_directories(Path("icons/sub"));
    WriteBytes(Path("icons/sub/c.png"), "c");
    // The clearing section comes before the new icon, so new.png is written into the cleared
    // folder and has to remain.
    WriteBytes(m_root + "/c.ini", "[Icons]\nClearDirectory\n[Icons]\nFilename=new.png\nFilesize=1\n41\n");
    ASSERT_TRUE(m_archive->Import(m_root + "/c.ini", PS::Icons));
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(Path("icons")))
        left.insert(entry.path().lexically_relative(Path("icons")).string());
    // Of the old entries a.png and b.JPG are gone, so the extension is matched in either case. The
    // hidden file, the link and the content of the subfolder stay, as does the text file.
    EXPECT_EQ(left, (std::set<std::string>{"readme.txt", ".hidden.png", "link.png", "sub", "sub/c.png", "new.png"}));
    // The link is still there, and the file it points to must not have been emptied or deleted
    // through it.
    EXPECT_EQ(ReadBytes(m_root + "/kept.png"), "k");
}

// A macro folder that is the parameter folder itself carries no table file:
// an export leaves them out, and an archive that points its macros there
// neither writes, deletes nor clears one.
TEST_F(ArchiveFolderTest, TableFilesAreNeverCarriedAsMacros)
{
    const char* const tables[] = {"Users.txt", "ToolTable.txt", "storage.txt", "MappingTable.txt"};
    for (const char* table : tables)
        WriteBytes(Path(table), std::string("Kept=") + table + "\n");
    // An ordinary macro among the tables. Its export proves that the folder was read, and its
    // disappearance later proves that the clearing ran.
    WriteBytes(Path("probe.txt"), "G0 X1\n");
    // Makes the parameter folder the macro folder, so tables and macros lie side by side with the
    // same extension.
    m_archive->SetFolders(m_folder, Path("icons"));
    const std::string exported = m_root + "/out.ini";
    ASSERT_TRUE(m_archive->Export(exported, PS::Macros)) << m_archive->GetLastError();
    const std::string text = ReadBytes(exported);
    EXPECT_NE(text.find("Filename=probe.txt"), std::string::npos) << text;
    for (const char* table : tables)
        EXPECT_EQ(text.find(std::string("Filename=") + table), std::string::npos) << table;

    const std::string hostile = m_root + "/hostile.ini";
    // Tries the three ways to damage a table in turn: clearing the folder, overwriting Users.txt
    // with one line, and deleting ToolTable.txt through a count of 0.
    WriteBytes(hostile, "[MachineParameters]\nMacroDir=" + m_folder +
                            "\n[Macros]\nClearDirectory\n"
                            "[Macros]\nFilename=Users.txt\nNumLines=1\nLevel=0\n"
                            "[Macros]\nFilename=ToolTable.txt\nNumLines=0\n");
    ASSERT_TRUE(m_archive->Import(hostile, PS::All));
    for (const char* table : tables)
        EXPECT_EQ(ReadBytes(Path(table)), std::string("Kept=") + table + "\n") << table;
    EXPECT_FALSE(fs::exists(Path("probe.txt"))) << "the folder's macro files were cleared";
}

TEST_F(ArchiveFolderTest, UnknownSectionsAreSkippedAndRecordNothing)
{
    // "iomapping" differs from the real header in case alone and is treated as unknown, like
    // "Other". The import still returns true, but no section is recorded.
    WriteBytes(m_root + "/u.ini", "[Other]\nMachineDescr=x\n[iomapping]\nA=1\n");
    EXPECT_TRUE(m_archive->Import(m_root + "/u.ini", PS::All));
    EXPECT_EQ(m_archive->GetImportedSections(), 0);
}

} // namespace

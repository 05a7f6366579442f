// The DXF import from the setup question to the written program: what each
// answer of the operator leads to, and each drawing's program run on the
// simulated machine.
#include "DxfTestFiles.h"

#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/DxfImportUi.h"
#include "parameters/ParaFile.h"
#include "support/NcsimRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace DxfTestFiles;
using json = nlohmann::json;

// Answers the dialogs as a test tells it and records what they were shown.
class ScriptedUi : public DxfImportUi {
public:
    // The first flag of the answer lets the import go on, the second asks for the settings dialog.
    // The info is copied so that a test can look at it after the import has returned.
    SetupAnswer RunSetup(void*, const SetupInfo& info) override
    {
        ++setupRuns;
        shown = info;
        return setupAnswer;
    }
    // Without a scripted dialog this returns false, which the import takes as a cancel. A test
    // that answers the setup with {true, true} must therefore set dialog first.
    bool RunImportDialog(void*, DXF_Parser& parser, DXF_Settings& settings, bool& save) override
    {
        ++dialogRuns;
        return dialog ? dialog(parser, settings, save) : false;
    }
    void ShowMessage(void*, const std::string& text, bool error) override { messages.push_back({text, error}); }
    void TellSaveFailure(void*, const std::string& path, const std::string&) override { unsaved.push_back(path); }
    std::string ChooseProgramPath(void*, const std::string&) override
    {
        ++chooserRuns;
        return {};
    }

    SetupAnswer setupAnswer{true, false};
    std::function<bool(DXF_Parser&, DXF_Settings&, bool&)> dialog;
    SetupInfo shown;
    int setupRuns = 0, dialogRuns = 0, chooserRuns = 0;
    std::vector<std::pair<std::string, bool>> messages;
    std::vector<std::string> unsaved;
};

// Machining values every end-to-end drawing is cut with.
const char* const Stored = "DXF_OffsetSel=0\nDXF_Tool=1\nDXF_ZTiefe=-2.0\nDXF_ZG0=10.0\nDXF_SpindelSpeed=12000.0\n"
                           "DXF_Feedrate=800.0\nDXF_ZFeed=200.0\nDXF_DrillTool=4\nDXF_DrillDepth=-5.0\n"
                           "DXF_DrillR=2.0\n";

// Each test gets its own folder with the stored settings and one drawing. The parser holds plain
// pointers to m_ui and m_gui, so it must not outlive the fixture; as a local of the test body it
// is gone before them.
class DxfImportSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("dxf-import-"));
        std::ofstream(SettingsPath(), std::ios::binary) << Stored;
        ASSERT_TRUE(m_gui.Open(SettingsPath()));
    }

    std::string SettingsPath() const { return m_folder.Path() + "/GuiSettings.txt"; }
    std::string Drawing() const { return m_folder.Path() + "/part.dxf"; }

    // The drawing is copied so that the program, written beside it as part.dxf.nc, lands in the
    // temporary folder and not among the fixtures. Overwriting is needed because one test calls
    // this twice in the same folder.
    std::unique_ptr<DXF_Parser> Parser(const std::string& fixture, bool allowed = true)
    {
        std::filesystem::copy_file(Path(fixture), Drawing(), std::filesystem::copy_options::overwrite_existing);
        DxfImportContext c;
        c.ui = &m_ui;
        c.guiSettings = &m_gui;
        // Captured by value: the parser calls this after Parser has returned, when a reference to
        // the parameter would dangle.
        c.setupAllowed = [allowed] { return allowed; };
        c.secondsNow = [] { return int64_t{1700000000}; };
        return std::make_unique<DXF_Parser>(Drawing(), c);
    }

    TempFolder m_folder;
    ParaFile m_gui;
    ScriptedUi m_ui;
};

// The file is replaced after the parser was made but before CheckFile, so the refusal shows that
// the content is judged at the check. Import must then stop before the setup question.
TEST_F(DxfImportSequence, NothingIsShownForADrawingTheCheckRefused)
{
    auto p = Parser("lines_r12.dxf");
    std::ofstream(Drawing(), std::ios::binary) << "not a drawing";
    ASSERT_EQ(p->CheckFile(), 0);
    EXPECT_FALSE(p->Import(nullptr));
    EXPECT_EQ(m_ui.setupRuns, 0);
}

TEST_F(DxfImportSequence, WithoutSetupTheStoredSettingsAreUsed)
{
    auto p = Parser("shapes_r2000.dxf", false);
    ASSERT_EQ(p->CheckFile(), 100);
    ASSERT_TRUE(p->Import(nullptr));
    // The setup question is put even when setup is not allowed; the UI is told so in the info, and
    // the file name below proves that the call took place.
    EXPECT_FALSE(m_ui.shown.setupAllowed);
    EXPECT_EQ(m_ui.shown.fileName, Drawing());
    EXPECT_EQ(m_ui.shown.layerCount, 2);
    EXPECT_EQ(m_ui.shown.skipped, "ELLIPSE: 1, SPLINE: 1, TEXT: 1");
    EXPECT_EQ(m_ui.dialogRuns, 0);
    EXPECT_EQ(p->GetOutputFileName(), Drawing() + ".nc");
    const std::string program = Read(Drawing() + ".nc");
    EXPECT_NE(program.find("M6 T1"), std::string::npos);
    EXPECT_NE(program.find("S12000"), std::string::npos);
}

TEST_F(DxfImportSequence, CancellingWritesNothing)
{
    struct Case {
        const char* what;
        DxfImportUi::SetupAnswer setup;
    };
    // The first case stops at the setup question and never reaches the dialog. The second opens
    // the dialog, which changes the tool and asks for saving but then returns false, so neither
    // may take effect.
    for (const Case& c : {Case{"setup", {false, false}}, Case{"settings dialog", {true, true}}}) {
        auto p = Parser("lines_r12.dxf");
        ASSERT_EQ(p->CheckFile(), 100);
        m_ui.setupAnswer = c.setup;
        m_ui.dialog = [](DXF_Parser&, DXF_Settings& s, bool& save) {
            s.Tool = 2;
            save = true;
            return false;
        };
        EXPECT_FALSE(p->Import(nullptr)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(Drawing() + ".nc")) << c.what;
        // Until a program has been written, the output name is still the drawing's own path.
        EXPECT_EQ(p->GetOutputFileName(), Drawing());
        EXPECT_EQ(Read(SettingsPath()), Stored) << c.what;
        // A cancelled import is not taken up again.
        EXPECT_FALSE(p->Import(nullptr)) << c.what;
    }
}

TEST_F(DxfImportSequence, TheDialogsValuesAreCutAndSavedOnRequest)
{
    auto p = Parser("lines_r12.dxf");
    ASSERT_EQ(p->CheckFile(), 100);
    m_ui.setupAnswer = {true, true};
    m_ui.dialog = [](DXF_Parser&, DXF_Settings& s, bool& save) {
        s.Tool = 2;
        s.Feedrate = 1500;
        save = true;
        return true;
    };
    ASSERT_TRUE(p->Import(nullptr));
    EXPECT_EQ(m_ui.dialogRuns, 1);
    EXPECT_NE(Read(Drawing() + ".nc").find("M6 T2"), std::string::npos);
    const std::string saved = Read(SettingsPath());
    // The dialog's values replace the stored tool 1 and feed 800.0 in the file. The tool is
    // written as a whole number, the feed with a decimal.
    EXPECT_NE(saved.find("DXF_Tool=2"), std::string::npos);
    EXPECT_NE(saved.find("DXF_Feedrate=1500.0"), std::string::npos);
}

TEST_F(DxfImportSequence, UnassignedLayersAreNamedAndNotCut)
{
    {
        ParaFile f;
        ASSERT_TRUE(f.Open(SettingsPath()));
        // Individual mode with a single record, for Outline. The drawing's other layer, AXES, has
        // none and so must be reported and left out.
        f.SetValue("DXF_Individual", "1");
        f.SetValue("DXF_LAYER_Name_00", "Outline");
        f.SetValue("DXF_LAYER_Tool_00", "2");
        ASSERT_TRUE(f.Write());
        // The values were written through a separate ParaFile, so m_gui is opened again to take
        // them in.
        ASSERT_TRUE(m_gui.Open(SettingsPath()));
    }
    auto p = Parser("lines_r12.dxf");
    ASSERT_EQ(p->CheckFile(), 100);
    ASSERT_TRUE(p->Import(nullptr));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    // This is a notice, not an error: the import still succeeds with the remaining layer.
    EXPECT_FALSE(m_ui.messages[0].second);
    EXPECT_NE(m_ui.messages[0].first.find("\nAXES"), std::string::npos) << m_ui.messages[0].first;
    const std::string program = Read(Drawing() + ".nc");
    EXPECT_NE(program.find("(New layer Outline)"), std::string::npos);
    EXPECT_EQ(program.find("(New layer AXES)"), std::string::npos);
}

TEST_F(DxfImportSequence, AFailedWriteTellsThePathAndReason)
{
    auto p = Parser("lines_r12.dxf");
    ASSERT_EQ(p->CheckFile(), 100);
    // A folder in the program's place: no rights help against that.
    std::filesystem::create_directory(Drawing() + ".nc");
    EXPECT_FALSE(p->Import(nullptr));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(m_ui.messages[0].second);
    EXPECT_NE(m_ui.messages[0].first.find(Drawing() + ".nc"), std::string::npos);
    // The message has to exceed the drawing's path by more than 40 characters. The ending .nc
    // takes 3 of them, which leaves at least 38 for the words around the path.
    EXPECT_GT(m_ui.messages[0].first.size(), Drawing().size() + 40) << "no reason: " << m_ui.messages[0].first;
    EXPECT_EQ(p->GetOutputFileName(), Drawing());
}

struct EndToEnd {
    const char* fixture;
    bool cuts;
    // In the order min X, min Y, max X, max Y, and compared only when cuts is true.
    double box[4]; // expected XY box of the feed moves
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from DxfImportSequence.
class DxfEndToEnd : public DxfImportSequence, public ::testing::WithParamInterface<EndToEnd> {};

TEST_P(DxfEndToEnd, EachDrawingGivesItsGoldenProgramThatRunsToTheEnd)
{
    const EndToEnd& c = GetParam();
    auto p = Parser(c.fixture);
    ASSERT_EQ(p->CheckFile(), 100);
    ASSERT_TRUE(p->Import(nullptr));
    std::string text = Read(Drawing() + ".nc");
    // The temporary folder's name differs between runs, so it is replaced before the comparison.
    // Searching from the start each time still ends, because the replacement does not contain the
    // path.
    for (auto at = text.find(m_folder.Path()); at != std::string::npos; at = text.find(m_folder.Path()))
        text.replace(at, m_folder.Path().size(), "<dir>");
    std::string name = c.fixture;
    // Cuts the four characters of ".dxf": lines_r12.dxf has 13, so the first 9 remain and the file
    // is golden/lines_r12.nc.
    const std::string golden = Path("golden/" + name.substr(0, name.size() - 4) + ".nc");
    // With this variable set, to whatever value, the golden file is rewritten first and the
    // comparison below then reads back the same text. Only a run without it checks against the
    // earlier program.
    if (std::getenv("DZ_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, Read(golden)) << golden;

    // The simulator runs the program as written to disk, not the text with the replaced folder.
    const auto run = NcsimRun::Run(DZ_NCSIM, DZ_NCSIM_PARAMS, Drawing() + ".nc", m_folder.Path() + "/trace.json");
    ASSERT_FALSE(run.empty());
    const json& summary = run.back();
    ASSERT_TRUE(summary.is_object());
    ASSERT_EQ(summary["result"], "completed") << summary.dump();
    // The program must also bring the first three axes back to zero at its end.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(summary["position"][i].get<double>(), 0.0, 1e-6) << summary.dump();
    double box[4];
    const int feeds = NcsimRun::CutBox(run, box);
    if (!c.cuts) {
        EXPECT_EQ(feeds, 0);
        return;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], c.box[i], 5e-4) << "box side " << i;
}

const EndToEnd Drawings[] = {
    {"lines_r12.dxf", true, {10, 10, 60, 50}},
    {"shapes_r2000.dxf", true, {10, 7, 98, 60}},
    {"insert_r12.dxf", true, {15, 10, 100, 130}},
    {"extrusion_r12.dxf", true, {30, 10, 40, 20}},
};

TEST_F(DxfImportSequence, ADrawingWithNothingToCutIsRefusedWithItsReason)
{
    // Layers but no entities: no program, and the reason for the operator.
    auto p = Parser("layers_only_r12.dxf");
    // Unlike a cancelled import, the refusal comes from the check itself, which leaves its reason
    // in LastError. Import then returns false without asking the operator.
    EXPECT_EQ(p->CheckFile(), 0);
    EXPECT_EQ(p->LastError(), "Nothing to cut in this drawing.");
    EXPECT_FALSE(p->Import(nullptr));
    EXPECT_EQ(m_ui.setupRuns, 0);
    EXPECT_FALSE(std::filesystem::exists(Drawing() + ".nc"));
}

// The name up to the dot becomes the test's name, insert_r12 for insert_r12.dxf. GoogleTest
// accepts only letters, digits and underscores there and wants each name once, so new fixtures
// must follow that.
INSTANTIATE_TEST_SUITE_P(Drawings, DxfEndToEnd, ::testing::ValuesIn(Drawings), [](const auto& c) {
    std::string n = c.param.fixture;
    return n.substr(0, n.find('.'));
});

} // namespace

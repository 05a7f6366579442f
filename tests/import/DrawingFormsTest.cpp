// Drawings in the forms real CAD and plotting tools write (long text lines,
// CR-only line ends, SC type 0 plots, bulged polylines, empty drawings), each
// taken through the import order with the dialogs' default answers and its
// program run on the simulated machine: the cut must land where the drawing
// says, and a drawing with nothing to cut is refused with its reason.
#include "import/DXF_Parser.h"
#include "import/DrawingImportOrder.h"
#include "import/DxfImportUi.h"
#include "import/HPGL_Parser.h"
#include "import/HpglImportUi.h"
#include "import/HpglPenCheck.h"
#include "import/HpglSettings.h"
#include "parameters/ParaFile.h"
#include "postprocessor/NcTravelCheck.h"
#include "support/NcsimRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Takes every dialog's default answer.
class DefaultDxfUi : public DxfImportUi {
public:
    SetupAnswer RunSetup(void*, const SetupInfo&) override { return {true, false}; }
    bool RunImportDialog(void*, DXF_Parser&, DXF_Settings&, bool&) override { return false; }
    void ShowMessage(void*, const std::string& text, bool) override { messages.push_back(text); }
    void TellSaveFailure(void*, const std::string& path, const std::string&) override { messages.push_back(path); }
    std::string ChooseProgramPath(void*, const std::string&) override { return {}; }
    std::vector<std::string> messages;
};

// The plot dialog's defaults, but "Import from Corel Draw" (which ignores a
// plot's own scaling) unticked.
class DefaultHpglUi : public HpglImportUi {
public:
    bool RunSettings(void*, HPGL_Parser& parser, HpglSettings& settings) override
    {
        settings.corel = false;
        std::string messages;
        HpglPenCheck::Run(parser.Pens(), settings, messages);
        return true;
    }
    void ShowMessages(void*, const std::string&) override {}
    std::string ChooseProgramPath(void*, const std::string&) override { return {}; }
};

std::string FormLines(std::initializer_list<std::string> lines, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& l : lines)
        text += l + end;
    return text;
}

// A drawing with one LINE from (5, 5) to (35, 25), an optional entity before it.
std::string DxfWithLine(const std::string& before, const std::string& end = "\n")
{
    std::string text = FormLines({"0", "SECTION", "2", "ENTITIES"}, end) + before;
    text += FormLines({"0", "LINE", "8", "0", "10", "5", "20", "5", "30", "0", "11", "35", "21", "25", "31", "0"}, end);
    return text + FormLines({"0", "ENDSEC", "0", "EOF"}, end);
}

std::string Text(const std::string& kind, const std::string& value)
{
    return FormLines({"0", kind, "8", "0", "10", "0", "20", "0", "30", "0", "40", "2.5", "1", value});
}

// A half circle as a bulged polyline: (0, 0) to (20, 0) counter-clockwise
// round (10, 0), so it dips to Y -10.
const std::string BulgeDxf =
    FormLines({"0", "SECTION", "2",  "ENTITIES", "0",  "POLYLINE", "8",  "0",      "66", "1",      "70", "0",
               "0", "VERTEX",  "8",  "0",        "10", "0",        "20", "0",      "42", "1",      "0",  "VERTEX",
               "8", "0",       "10", "20",       "20", "0",        "0",  "SEQEND", "0",  "ENDSEC", "0",  "EOF"});

struct Form {
    const char* name;
    const char* file;
    std::string text;
    // Expected box of the cut (min X, min Y, max X, max Y); empty reason: imported.
    double box[4];
    const char* refusal;
};

const Form Forms[] = {
    {"dxf_line", "part.dxf", DxfWithLine(""), {0, 0, 30, 20}, ""},
    {"dxf_cr_only", "part.dxf", DxfWithLine("", "\r"), {0, 0, 30, 20}, ""},
    {"dxf_crlf", "part.dxf", DxfWithLine("", "\r\n"), {0, 0, 30, 20}, ""},
    {"dxf_line_of_1023", "part.dxf", DxfWithLine(Text("TEXT", std::string(1023, 'a'))), {0, 0, 30, 20}, ""},
    {"dxf_long_text", "part.dxf", DxfWithLine(Text("TEXT", std::string(5000, 'a'))), {0, 0, 30, 20}, ""},
    {"dxf_long_mtext", "part.dxf", DxfWithLine(Text("MTEXT", std::string(3000, 'b'))), {0, 0, 30, 20}, ""},
    {"dxf_long_text_cr_only",
     "part.dxf",
     DxfWithLine(FormLines({"0", "TEXT", "8", "0", "10", "0", "20", "0", "1", std::string(2000, 'c')}, "\r"), "\r"),
     {0, 0, 30, 20},
     ""},
    {"dxf_bulge", "part.dxf", BulgeDxf, {0, 0, 20, 10}, ""},
    {"dxf_long_number",
     "part.dxf",
     DxfWithLine(FormLines({"0", "POINT", "8", "0", "10", std::string(1100, '1')})),
     {},
     "Line 10 of the drawing has 1100 characters"},
    {"dxf_empty_entities",
     "part.dxf",
     FormLines({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}),
     {},
     "Nothing to cut in this drawing."},
    {"dxf_only_ellipse",
     "part.dxf",
     FormLines({"0",  "SECTION", "2",  "ENTITIES", "0",  "ELLIPSE",  "8",  "0",      "10", "0",
                "20", "0",       "30", "0",        "11", "10",       "21", "0",      "31", "0",
                "40", "0.5",     "41", "0",        "42", "6.283185", "0",  "ENDSEC", "0",  "EOF"}),
     {},
     "ELLIPSE: 1"},
    {"dxf_cut_short", "part.dxf", DxfWithLine("").substr(0, 60), {}, "cut short"},
    // The plot dialog's default unit is 0.0254 mm (1.016 times 0.025 mm).
    // SC with four arguments (type 0): user units 0..100 over P1..P2 of
    // 4000 plotter units, so one user unit is 40 plotter units.
    {"hpgl_sc_type_0",
     "plot.plt",
     "IN;IP0,0,4000,4000;SC0,100,0,100;SP1;PU10,10;PD90,10,90,50;PU;",
     {0, 0, 80 * 1.016, 40 * 1.016},
     ""},
    // The pen goes down at (400, 400): lower-left zero is the first point cut.
    {"hpgl_first_pen_down", "plot.plt", "IN;SP1;PU400,400;PD800,400,800,800;PU;", {0, 0, 10.16, 10.16}, ""},
    {"hpgl_arc", "plot.plt", "IN;SP1;PU400,0;PD;AA0,0,180;PU;", {0, 0, 20.32, 10.16}, ""},
};

class DrawingForms : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("drawing-forms-"));
        std::ofstream(m_folder.Path() + "/gui.txt") << "";
        ASSERT_TRUE(m_gui.Open(m_folder.Path() + "/gui.txt"));
    }

    DrawingImportOrder::Uis Uis()
    {
        DrawingImportOrder::Uis uis;
        uis.hpgl = &m_hpglUi;
        uis.dxf = [this](const std::string& p) {
            DxfImportContext c;
            c.ui = &m_dxfUi;
            c.guiSettings = &m_gui;
            c.setupAllowed = [] { return false; };
            c.secondsNow = [] { return int64_t{1700000000}; };
            return std::make_unique<DXF_Parser>(p, c);
        };
        return uis;
    }

    TempFolder m_folder;
    ParaFile m_gui;
    DefaultDxfUi m_dxfUi;
    DefaultHpglUi m_hpglUi;
};

TEST_P(DrawingForms, ImportsWhereTheDrawingSaysOrSaysWhyNot)
{
    const Form& f = GetParam();
    const std::string path = m_folder.Path() + "/" + f.file;
    std::ofstream(path, std::ios::binary) << f.text;
    std::string refusal;
    std::unique_ptr<Importer> importer = DrawingImportOrder::Claim(path, Uis(), &refusal);
    if (*f.refusal != '\0') {
        EXPECT_EQ(importer, nullptr);
        EXPECT_NE(refusal.find(f.refusal), std::string::npos) << refusal;
        EXPECT_FALSE(std::filesystem::exists(path + ".nc"));
        return;
    }
    ASSERT_NE(importer, nullptr) << refusal;
    ASSERT_TRUE(importer->Import(nullptr)) << importer->LastError();
    EXPECT_TRUE(m_dxfUi.messages.empty()) << m_dxfUi.messages.front();
    const auto run =
        NcsimRun::Run(DZ_NCSIM, DZ_NCSIM_PARAMS, importer->GetOutputFileName(), m_folder.Path() + "/trace.json");
    ASSERT_FALSE(run.empty());
    ASSERT_EQ(run.back()["result"], "completed") << run.back().dump();
    double box[4];
    ASSERT_GT(NcsimRun::CutBox(run, box), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], f.box[i], 1e-3) << "box side " << i;
}

INSTANTIATE_TEST_SUITE_P(Forms, DrawingForms, ::testing::ValuesIn(Forms),
                         [](const auto& c) { return std::string(c.param.name); });

// The default heights rapid to Z20 (DXF) and Z10 (plot): on a machine whose Z
// ends at 0 the import says so and writes nothing; with room it imports.
TEST_F(DrawingForms, HeightsAboveTheZTravelAreRefusedWithTheReason)
{
    struct Case {
        const char* file;
        std::string text;
        double top; // top of the Z travel in work coordinates
        bool imported;
    } cases[] = {
        {"part.dxf", DxfWithLine(""), 0, false},
        {"part.dxf", DxfWithLine(""), 100, true},
        {"plot.plt", "IN;SP1;PU0,0;PD400,0;PU;", 0, false},
        {"plot.plt", "IN;SP1;PU0,0;PD400,0;PU;", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " top " + std::to_string(c.top));
        const std::string path = m_folder.Path() + "/" + c.file;
        std::filesystem::remove(path + ".nc");
        std::ofstream(path, std::ios::binary) << c.text;
        m_dxfUi.messages.clear();
        DrawingImportOrder::Uis uis = Uis();
        const ZTravel travel{-200, c.top, -200, c.top};
        uis.zTravel = travel;
        uis.dxf = [&](const std::string& p) {
            DxfImportContext context;
            context.ui = &m_dxfUi;
            context.guiSettings = &m_gui;
            context.setupAllowed = [] { return false; };
            context.zTravel = [travel] { return std::optional<ZTravel>(travel); };
            return std::make_unique<DXF_Parser>(p, context);
        };
        std::string refusal;
        std::unique_ptr<Importer> importer = DrawingImportOrder::Claim(path, uis, &refusal);
        ASSERT_NE(importer, nullptr) << refusal;
        EXPECT_EQ(importer->Import(nullptr), c.imported);
        EXPECT_EQ(std::filesystem::exists(path + ".nc"), c.imported);
        if (c.imported)
            continue;
        // The plot import's reason comes back for the main window; the DXF import shows it.
        const std::string reason = m_dxfUi.messages.empty() ? importer->LastError() : m_dxfUi.messages.front();
        EXPECT_NE(reason.find("above the top of the Z travel (Z0.000"), std::string::npos) << reason;
    }
}

TEST(ZTravelCheck, NamesTheFirstLineOutsideTheTravel)
{
    const ZTravel travel{-50, 10, -100, 0};
    struct Case {
        const char* program;
        const char* reason; // "" when it fits
    } cases[] = {
        {"G0 Z10\nG1 Z-50\n", ""},
        {"G0 X1 (Z99 in a comment)\nG0 Z10.0004\n", ""},
        {"G0 Z5\nG0 Z10.5\n", "Line 2 moves to Z10.500, above the top of the Z travel (Z10.000 in the work"},
        {"G1 Z-51\n", "Line 1 moves to Z-51.000, below the bottom of the Z travel (Z-50.000 in the work"},
        // G53 moves are in machine coordinates.
        {"G53 G0 Z-80\n", ""},
        {"G53 G0 Z5\n", "Line 1 moves to Z5.000, above the top of the Z travel (Z0.000 in machine"},
    };
    for (const Case& c : cases) {
        const std::string reason = NcTravelCheck::CheckZ(c.program, travel);
        if (*c.reason == '\0')
            EXPECT_EQ(reason, "") << c.program;
        else
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.program << " -> " << reason;
    }
    EXPECT_EQ(NcTravelCheck::CheckZ("G0 Z999\n", std::nullopt), "");
}

} // namespace

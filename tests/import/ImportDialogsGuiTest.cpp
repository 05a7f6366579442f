// The DXF import dialogs and the ConstruCAM options dialog on screen: what
// the operator's answers lead to and what each state enables.
#include "DxfTestFiles.h"

#include "import/DXF_Parser.h"
#include "import/DXF_Settings.h"
#include "import/ImportDinIso.h"
#include "import/gui/DXF_Import.h"
#include "import/gui/GuiDxfImportUi.h"
#include "import/gui/ImportConstruCam.h"
#include "import/gui/ImportControls.h"
#include "import/gui/LayerListCtrl.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "support/gui/Screenshot.h"
#include "tools/ToolGuiFixture.h"
#include "tools/gui/SelectToolDialog.h"
#include "tools/gui/ToolListCtrl.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <filesystem>

namespace {

using namespace DxfTestFiles;

void PressNamed(wxWindow& top, const char* name)
{
    if (auto* b = Find<wxButton>(top, name)) {
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
    }
}

void Tick(wxWindow& top, const char* name, bool on)
{
    if (auto* c = Find<wxCheckBox>(top, name)) {
        c->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
        e.SetEventObject(c);
        e.SetInt(on ? 1 : 0);
        c->ProcessWindowEvent(e);
    }
}

void ChooseInDialog(wxWindow& top, const char* name, int n)
{
    if (auto* r = Find<wxRadioBox>(top, name)) {
        r->SetSelection(n);
        wxCommandEvent e(wxEVT_RADIOBOX, r->GetId());
        e.SetEventObject(r);
        e.SetInt(n);
        r->ProcessWindowEvent(e);
    }
}

bool Enabled(wxWindow& top, const char* name)
{
    wxWindow* w = wxWindow::FindWindowByName(name, &top);
    return w != nullptr && w->IsEnabled();
}

bool Shown(wxWindow& top, const char* name)
{
    wxWindow* w = wxWindow::FindWindowByName(name, &top);
    return w != nullptr && w->IsShown();
}

class ImportGuiTest : public ToolGuiTest {
protected:
    void SetUp() override
    {
        ToolGuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("import-gui-"));
        std::ofstream(SettingsPath()) << "DXF_Tool=1\nDXF_ZTiefe=-2.0\nDXF_ZG0=10.0\n";
        ASSERT_TRUE(m_gui.Open(SettingsPath()));
        m_table.AddTool(Tool(1, 0, "Mill 6", 1, 6));
        m_table.AddTool(Tool(4, 0, "Drill 3", 2, 3));
    }

    std::string SettingsPath() const { return m_folder.Path() + "/GuiSettings.txt"; }
    std::string Drawing() const { return m_folder.Path() + "/part.dxf"; }

    std::unique_ptr<DXF_Parser> Parser(const std::string& fixture, bool allowed)
    {
        std::filesystem::copy_file(Path(fixture), Drawing(), std::filesystem::copy_options::overwrite_existing);
        DxfImportContext c;
        c.ui = &m_ui;
        c.guiSettings = &m_gui;
        c.setupAllowed = [allowed] { return allowed; };
        auto p = std::make_unique<DXF_Parser>(Drawing(), c);
        EXPECT_EQ(p->CheckFile(), 100);
        return p;
    }

    TempFolder m_folder;
    ParaFile m_gui;
    GuiDxfImportUi m_ui{&m_table};
};

TEST_F(ImportGuiTest, WithoutTheRightStartConvertsWithTheStoredSettings)
{
    auto p = Parser("shapes_r2000.dxf", false);
    Dialogs().Expect("DXF-Import Settings", [this](wxDialog& d) {
        EXPECT_FALSE(Enabled(d, "ID_BUTTON1"));
        EXPECT_EQ(TextOf(d, "ID_TEXTCTRL1"), Drawing());
        EXPECT_EQ(Find<wxStaticText>(d, "ID_STATICTEXT5")->GetLabel().utf8_string(), "2");
        EXPECT_NE(Find<wxStaticText>(d, "ID_SKIPPED")->GetLabel().utf8_string().find("ELLIPSE: 1"), std::string::npos);
        // Editing the name changes nothing: the parsed drawing is converted.
        Type(d, "ID_TEXTCTRL1", "/elsewhere.dxf");
        SaveScreenshot(&d, "ImportSetup_without_right");
        PressNamed(d, "ID_BUTTON2");
    });
    ASSERT_TRUE(p->Import(Frame()));
    EXPECT_EQ(p->GetOutputFileName(), Drawing() + ".nc");
    EXPECT_NE(Read(Drawing() + ".nc").find("M6 T1"), std::string::npos);
}

TEST_F(ImportGuiTest, SetupThenCancelOrCloseWritesNothing)
{
    for (const bool viaSetup : {true, false}) {
        auto p = Parser("lines_r12.dxf", true);
        Dialogs().Expect("DXF-Import Settings", [viaSetup](wxDialog& d) {
            EXPECT_TRUE(Enabled(d, "ID_BUTTON1"));
            SaveScreenshot(&d, "ImportSetup_with_right");
            if (viaSetup)
                PressNamed(d, "ID_BUTTON1");
            else
                d.EndModal(wxID_CANCEL); // the close box
        });
        if (viaSetup)
            Dialogs().Expect("Dodizor2 DXF Import", [](wxDialog& d) {
                Type(d, "ID_XYFeed", "1500");
                GuiAct::Press(d, wxID_CANCEL);
            });
        EXPECT_FALSE(p->Import(Frame()));
        EXPECT_FALSE(std::filesystem::exists(Drawing() + ".nc"));
        EXPECT_EQ(Read(SettingsPath()), "DXF_Tool=1\nDXF_ZTiefe=-2.0\nDXF_ZG0=10.0\n");
    }
}

TEST_F(ImportGuiTest, ImportDialogOkConvertsAndSavesTheTypedValues)
{
    auto p = Parser("lines_r12.dxf", true);
    Dialogs().Expect("DXF-Import Settings", [](wxDialog& d) { PressNamed(d, "ID_BUTTON1"); });
    Dialogs().Expect("Dodizor2 DXF Import", [](wxDialog& d) {
        Type(d, "ID_XYFeed", "1500");
        Type(d, "ID_Zdepth", "-4");
        SaveScreenshot(&d, "DXF_Import_global");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(p->Import(Frame()));
    const std::string program = Read(Drawing() + ".nc");
    EXPECT_NE(program.find("F1500"), std::string::npos);
    EXPECT_NE(program.find("Z-4.0000"), std::string::npos);
    const std::string saved = Read(SettingsPath());
    EXPECT_NE(saved.find("DXF_Feedrate=1500.0"), std::string::npos);
    EXPECT_NE(saved.find("DXF_ZTiefe=-4.0"), std::string::npos);
}

class ImportDialogTest : public ImportGuiTest {
protected:
    void Open(const std::string& fixture)
    {
        m_parser = Parser(fixture, true);
        m_settings.SetDefaults();
        m_dialog = std::make_unique<DXF_Import>(Frame(), m_parser->GetPostProcessor(), m_settings, &m_table);
        m_dialog->Show();
        FlushGui(m_dialog.get());
    }
    void TearDown() override
    {
        m_dialog.reset();
        ImportGuiTest::TearDown();
    }

    std::unique_ptr<DXF_Parser> m_parser;
    DXF_Settings m_settings{[] { return int64_t{100}; }};
    std::unique_ptr<DXF_Import> m_dialog;
};

TEST_F(ImportDialogTest, DefaultsAreShownFormatted)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    EXPECT_EQ(d.GetTitle().utf8_string(), "Dodizor2 DXF Import");
    EXPECT_EQ(TextOf(d, "ID_Zdepth"), "0.0");
    EXPECT_EQ(TextOf(d, "ID_Spindle"), "5000.0");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL28"), "10.000");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL4"), "0");
    // The drawing's own extents: X from 10 to 60, Y from 10 to 50.
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL8"), "10.0");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL9"), "60.0");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL11"), "50.0");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL13"), "50.0");
    EXPECT_TRUE(Shown(d, "ID_RBDrill")) << "the drawing has drill points";
    const wxImage shot = SaveScreenshot(&d);
    // The layer list at the top holds its rows: something is drawn there.
    const wxRect list = m_dialog->Layers().GetRect();
    EXPECT_TRUE(IsPainted(shot, wxRect(list.x, list.y, list.width, list.height)));
}

TEST_F(ImportDialogTest, InchAndScaleExcludeEachOther)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    Tick(d, "ID_Scale", true);
    Tick(d, "ID_Inch", true);
    EXPECT_EQ(TextOf(d, "ID_ScaleValue"), "25.4");
    EXPECT_EQ(m_settings.ScaleValue, 25.4);
    EXPECT_FALSE(Find<wxCheckBox>(d, "ID_Scale")->GetValue());
    EXPECT_EQ(m_settings.Scale, 1) << "only the screen changes";
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL13"), "1270.0");
    EXPECT_EQ(m_parser->GetPostProcessor().m_settings.m_scale, 25.4);
    Tick(d, "ID_Inch", false);
    EXPECT_EQ(TextOf(d, "ID_ScaleValue"), "1.0");
    EXPECT_EQ(m_settings.ScaleValue, 1.0);
}

TEST_F(ImportDialogTest, IndividualModeDisablesAndRelabels)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    const char* globalOnly[] = {"ID_Zdepth", "ID_Spindle",   "ID_XYFeed",   "ID_TopMat", "ID_ZFeed",
                                "ID_Tool",   "ID_RBDrill",   "ID_DrillZ",   "ID_DrillP", "ID_DrillR",
                                "ID_DrillQ", "ID_DrillTool", "ID_DrillFeed"};
    ChooseInDialog(d, "ID_RBGlobal", 1);
    for (const char* name : globalOnly)
        EXPECT_FALSE(Enabled(d, name)) << name;
    EXPECT_TRUE(Enabled(d, "ID_ZSafe"));
    EXPECT_FALSE(Shown(d, "ID_TEXTCTRL28"));
    EXPECT_EQ(Find<wxStaticText>(d, "ID_STATICTEXT28")->GetLabel().utf8_string(), "Safe Z (G53)\nfor Tool change");
    // No layer of this drawing is remembered: all are left out and listed so.
    EXPECT_EQ(Cell(m_dialog->Layers(), 0, 0), "0");
    SaveScreenshot(&d, "DXF_Import_individual");
    ChooseInDialog(d, "ID_RBGlobal", 0);
    for (const char* name : globalOnly)
        EXPECT_TRUE(Enabled(d, name)) << name;
    EXPECT_TRUE(Shown(d, "ID_TEXTCTRL28"));
    EXPECT_EQ(Find<wxStaticText>(d, "ID_STATICTEXT28")->GetLabel().utf8_string(), "Safe Z");
    EXPECT_EQ(Find<wxStaticText>(d, "ID_STATICTEXT29")->GetLabel().utf8_string(), "Z safety height rel.");
    EXPECT_EQ(Cell(m_dialog->Layers(), 0, 0), "1");
}

TEST_F(ImportDialogTest, DrillBoxOnlyWithDrillPoints)
{
    Open("shapes_r2000.dxf");
    EXPECT_FALSE(Shown(*m_dialog, "ID_RBDrill"));
    EXPECT_FALSE(Shown(*m_dialog, "ID_DrillZ"));
}

TEST_F(ImportDialogTest, LaserDisablesHeightsAndUnticksTheKnife)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    Tick(d, "ID_Knife", true);
    Tick(d, "ID_Laser", true);
    EXPECT_FALSE(Enabled(d, "ID_TopMat"));
    EXPECT_FALSE(Enabled(d, "ID_ZSafe"));
    EXPECT_TRUE(Enabled(d, "ID_LaserPower"));
    EXPECT_FALSE(Find<wxCheckBox>(d, "ID_Knife")->GetValue());
    EXPECT_EQ(m_settings.TangKnife, 1);
    Type(d, "ID_LaserPower", "37.9");
    EXPECT_EQ(m_parser->GetPostProcessor().m_settings.m_laserPower, 37);
}

TEST_F(ImportDialogTest, LayerDialogRoundTripWithHiddenDrillDefaults)
{
    Open("lines_r12.dxf");
    ChooseInDialog(*m_dialog, "ID_RBGlobal", 1);
    LayerListCtrl& list = m_dialog->Layers();
    ASSERT_EQ(list.GetItemCount(), 2) << "the points-only layer is not listed";
    EXPECT_EQ(Cell(list, 0, 1), "Outline");
    ClickRow(list, 0);
    EXPECT_EQ(list.m_selectedRow, 0);
    Dialogs().Expect("Tool Settings", [](wxDialog& d) {
        EXPECT_FALSE(Shown(d, "ID_TEXTCTRL6")) << "no drill points on this layer";
        Tick(d, "ID_CHECKBOX1", true);
        Type(d, "ID_TEXTCTRL2", "-6");
        Type(d, "ID_TEXTCTRL4", "1200");
        SaveScreenshot(&d, "LayerDialog_without_drills");
        GuiAct::Press(d, wxID_OK);
    });
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, list.GetId());
    right.SetEventObject(&list);
    list.ProcessWindowEvent(right);

    const int r = m_settings.FindLayer("Outline");
    ASSERT_GE(r, 0);
    const auto& rec = m_settings.m_layers[static_cast<std::size_t>(r)];
    EXPECT_TRUE(rec.used);
    EXPECT_EQ(rec.ZValue, -6);
    EXPECT_EQ(rec.XYFeed, 1200);
    EXPECT_EQ(rec.drillFeed, 0.0);
    EXPECT_EQ(rec.Cycle, 81);
    EXPECT_EQ(Cell(list, 0, 0), "1");
    EXPECT_EQ(Cell(list, 0, 6), "-6.0");

    // Cancel leaves the layer as it is.
    Dialogs().Expect("Tool Settings", [](wxDialog& d) {
        Type(d, "ID_TEXTCTRL2", "-9");
        GuiAct::Press(d, wxID_CANCEL);
    });
    list.ProcessWindowEvent(right);
    EXPECT_EQ(Cell(list, 0, 6), "-6.0");
    // No row selected: nothing opens.
    Deselect(list, 0);
    EXPECT_EQ(list.m_selectedRow, -1);
    list.ProcessWindowEvent(right);
    wxString name = "kept";
    list.m_selectedRow = 5;
    EXPECT_FALSE(list.GetSelectedLayerName(name));
    EXPECT_EQ(name, "kept");
}

TEST_F(ImportDialogTest, SelectToolAndDefaults)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    const auto pick = [](long row, bool ok) {
        return [row, ok](wxDialog& select) {
            auto& list = dynamic_cast<SelectToolDialog&>(select).List();
            ClickRow(list, row);
            GuiAct::Press(select, ok ? wxID_OK : wxID_CANCEL);
        };
    };
    Dialogs().Expect("Select Tool", pick(2, true));
    PressNamed(d, "ID_Tool");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL4"), "4");
    EXPECT_EQ(m_settings.Tool, 4);
    EXPECT_EQ(Cell(m_dialog->Layers(), 0, 3), "4");
    Dialogs().Expect("Select Tool", pick(1, false));
    PressNamed(d, "ID_Tool");
    EXPECT_EQ(m_settings.Tool, 4) << "a cancelled selection changes nothing";

    m_settings.m_layers[3].Name = "Remembered";
    Tick(d, "ID_Save", false);
    Type(d, "ID_XYFeed", "777");
    PressNamed(d, "ID_BUTTON2");
    EXPECT_EQ(TextOf(d, "ID_XYFeed"), "1000.0");
    EXPECT_EQ(TextOf(d, "ID_TEXTCTRL4"), "0");
    EXPECT_TRUE(m_dialog->SaveRequested());
    EXPECT_EQ(m_settings.FindLayer("Remembered"), -1) << "the layer memory is reset too";
}

// "Select Tool" opens at the machine's tool, whatever number the field holds.
TEST_F(ImportDialogTest, SelectToolOpensAtTheMachinesCurrentTool)
{
    Open("lines_r12.dxf");
    wxDialog& d = *m_dialog;
    Type(d, "ID_TEXTCTRL4", "1");
    const struct {
        bool machine;
        int tool;
        int shown;
    } rows[] = {{true, 4, 4}, {true, 9, 0}, {false, 0, 0}};
    for (const auto& r : rows) {
        if (r.machine)
            ImportControls::SetMachineToolSource([&r] { return ImportControls::MachineTool{r.tool, 0}; });
        int tool = -1;
        int place = -1;
        Dialogs().Expect("Select Tool", [&](wxDialog& select) {
            EXPECT_TRUE(dynamic_cast<SelectToolDialog&>(select).List().GetSelectedTool(tool, place));
            GuiAct::Press(select, wxID_CANCEL);
        });
        PressNamed(d, "ID_Tool");
        ImportControls::SetMachineToolSource({});
        EXPECT_EQ(tool, r.shown) << "machine tool " << r.tool << (r.machine ? "" : " (no machine)");
    }
}

TEST_F(ImportGuiTest, ConstruCamOptionsDialogConvertsTheProgram)
{
    const std::string path = m_folder.Path() + "/prog.nc";
    std::ofstream(path) << "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\")\nG1 X1 F25\nM3 S9000\n";
    ConstruCamOptions defaults;
    defaults.feed = 750;
    defaults.speed = 18000;
    ImportDinIso filter(path, &ImportConstruCam::Ask, defaults);
    ASSERT_EQ(filter.Detect(), 100);
    Dialogs().Expect("ConstruCam Import Filter", [](wxDialog& d) {
        EXPECT_TRUE(Find<wxRadioButton>(d, "ID_RADIOBUTTON2")->GetValue());
        EXPECT_TRUE(Find<wxRadioButton>(d, "ID_RADIOBUTTON5")->GetValue());
        EXPECT_EQ(TextOf(d, "ID_TEXTCTRL1"), "750.0");
        Find<wxRadioButton>(d, "ID_RADIOBUTTON4")->SetValue(true);
        Type(d, "ID_TEXTCTRL2", "12000");
        SaveScreenshot(&d, "ImportConstruCam");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(filter.Convert(Frame()));
    const std::string out = Read(filter.GetOutputFileName());
    EXPECT_NE(out.find("G1 X1 F1500.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("M3 S12000.0\n"), std::string::npos) << out;
}

} // namespace

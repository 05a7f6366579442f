// The number fields of the import dialogs, typed key by key into the dialogs
// as their imports open them: a number with blanks around it is stored as
// exactly that number; a text that is no number, an empty field and a number
// outside the field's range are refused at OK naming the field's label and
// range, and nothing is stored.
#include "DxfTestFiles.h"

#include "import/DXF_Parser.h"
#include "import/DispenserSettings.h"
#include "import/HPGL_Parser.h"
#include "import/gui/GuiDxfImportUi.h"
#include "import/gui/GuiGerberImportUi.h"
#include "import/gui/GuiHpglImportUi.h"
#include "import/gui/HPGL_Import.h"
#include "import/gui/ImageParser.h"
#include "import/gui/ImportConstruCam.h"
#include "import/gui/LayerListCtrl.h"
#include "import/gui/PenListCtrl.h"
#include "import/gui/SegmentListCtrl.h"
#include "import/gui/dxfDrawPanel.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "tools/ToolGuiFixture.h"

#include "foundation/FakeClock.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

// Named apart from the other import tests built with it in one unit.
namespace typed_numbers {

using Values = std::map<std::string, double>;
using Action = ModalDialogScript::Action;

// The number after "key=" on its own line of a settings file; absent keys are left out.
Values Saved(const std::string& path, std::initializer_list<const char*> keys)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = "\n" + all.str();
    Values values;
    for (const char* key : keys) {
        const size_t at = text.find("\n" + std::string(key) + "=");
        if (at != std::string::npos)
            values[key] = std::strtod(text.c_str() + at + 2 + std::strlen(key), nullptr);
    }
    return values;
}

void Press(wxWindow& top, const char* name)
{
    auto* button = Find<wxButton>(top, name);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void Tick(wxWindow& top, const char* name)
{
    auto* box = Find<wxCheckBox>(top, name);
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(1);
    box->ProcessWindowEvent(click);
}

void Choose(wxWindow& top, const char* name, int choice)
{
    auto* box = Find<wxRadioBox>(top, name);
    ASSERT_NE(box, nullptr);
    box->SetSelection(choice);
    wxCommandEvent click(wxEVT_RADIOBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(choice);
    box->ProcessWindowEvent(click);
}

void RightClick(wxListCtrl& list, long row)
{
    ClickRow(list, row);
    SendListEvent(list, wxEVT_LIST_ITEM_RIGHT_CLICK, row);
}

// How the operator leaves a dialog: its own confirming button, or Cancel.
enum class Leave { Confirm, Cancel };

// One dialog as its import opens it. Open runs the import with `act`
// inside the dialog's modal loop (typing, confirming) and answers what the
// import stored of the dialog's numbers; Confirm is the dialog's own OK.
struct Dialog {
    const char* title;
    std::function<Values(const Action& act)> open;
    std::function<void(wxDialog&)> confirm;
};

// One number field and what it takes.
struct Field {
    const char* dialog;
    const char* name;    // window name
    const char* label;   // as the refusal names it
    const char* number;  // a number within the range
    const char* outside; // a number outside it
    const char* range;   // as the refusal gives it
    bool whole;
    const char* stored; // the key of its stored value; null where another value is stored
    // Typed in a dialog of its own: it needs the laser mode, or it changes
    // another field (the picture keeps its proportions).
    bool alone = false;
};

// Types `text` into the field key by key, as the operator does after
// selecting what it held. A tab cannot be typed into a single-line field
// (it moves on to the next control): it comes in pasted.
void TypeInto(wxTextCtrl& field, const std::string& text)
{
    field.SetFocus();
    field.Clear();
    field.MarkDirty(); // the selection deleted, as the Delete key does
    for (const char c : text) {
        if (c == '\t') {
            field.WriteText("\t");
            field.MarkDirty();
        } else {
            GuiAct::Type(field, static_cast<wchar_t>(c));
        }
    }
}

// A plate outline with two holes on the same layer: its layer dialog shows the drill values.
const char* const PlateWithHoles = "0\nSECTION\n2\nENTITIES\n"
                                   "0\nLINE\n8\nPlate\n10\n0\n20\n0\n30\n0\n11\n50\n21\n0\n31\n0\n"
                                   "0\nLINE\n8\nPlate\n10\n50\n20\n0\n30\n0\n11\n50\n21\n30\n31\n0\n"
                                   "0\nPOINT\n8\nPlate\n10\n10\n20\n10\n30\n0\n"
                                   "0\nPOINT\n8\nPlate\n10\n40\n20\n10\n30\n0\n"
                                   "0\nENDSEC\n0\nEOF\n";

class ImportNumberFields : public ToolGuiTest {
protected:
    void SetUp() override
    {
        ToolGuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("import-numbers-"));
        // A machine that gives no feed or speed limit of its own: the fields
        // are still checked as numbers. The axes accelerate, for the picture's program.
        Context().Settings().EditAxisParameters([](AxisParameters& p) {
            for (auto& a : p.Axis) {
                a.MaxVelocity = 0;
                a.WorkAcceler = 500;
            }
        });
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.MinS = 0;
            g.MaxS = 0;
        });
        static const bool handlers = [] {
            wxInitAllImageHandlers();
            return true;
        }();
        (void)handlers;
        m_table.AddTool(Tool(1, 0, "Mill 6", 1, 6));
    }

    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
    std::string SettingsFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name)) << text;
        return Path(name);
    }

    // The DXF import of `drawing` with the setup asked for; `inside` runs in its dialog.
    std::unique_ptr<DXF_Parser> DxfImport(ParaFile& gui, GuiDxfImportUi& ui, const std::string& drawing,
                                          const Action& inside)
    {
        std::ofstream(Path("part.dxf")) << drawing;
        std::filesystem::remove(Path("part.dxf.nc"));
        DxfImportContext c;
        c.ui = &ui;
        c.guiSettings = &gui;
        c.setupAllowed = [] { return true; };
        auto parser = std::make_unique<DXF_Parser>(Path("part.dxf"), c);
        EXPECT_EQ(parser->CheckFile(), 100);
        Dialogs().Expect("DXF-Import Settings", [](wxDialog& d) { Press(d, "ID_BUTTON1"); });
        Dialogs().Expect("Dodizor2 DXF Import", inside);
        const bool written = parser->Import(Frame());
        EXPECT_EQ(written, std::filesystem::exists(Path("part.dxf.nc")));
        return parser;
    }

    Dialog Dxf()
    {
        return {"Dodizor2 DXF Import",
                [this](const Action& act) {
                    const std::string file = SettingsFile("dxf.txt", "DXF_Tool=1\n");
                    ParaFile gui;
                    EXPECT_TRUE(gui.Open(file));
                    GuiDxfImportUi ui(&m_table);
                    DxfImport(gui, ui, DxfTestFiles::Read(DxfTestFiles::Path("lines_r12.dxf")), act);
                    return Saved(file, {"DXF_ZTiefe", "DXF_SpindelSpeed", "DXF_Feedrate", "DXF_TopMat", "DXF_ZG0",
                                        "DXF_ZFeed", "DXF_DrillDepth", "DXF_DrillR", "DXF_DrillP", "DXF_DrillQ",
                                        "DXF_DrillFeed", "DXF_ScaleValue", "DXF_LaserPower"});
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    // A layer's own values, from the DXF dialog's layer list.
    Dialog Layer()
    {
        return {"Tool Settings",
                [this](const Action& act) {
                    ParaFile gui;
                    EXPECT_TRUE(gui.Open(SettingsFile("layer.txt", "")));
                    GuiDxfImportUi ui(&m_table);
                    const auto parser = DxfImport(gui, ui, PlateWithHoles, [&act](wxDialog& d) {
                        Choose(d, "ID_RBGlobal", 1);
                        Dialogs().Expect("Tool Settings", act);
                        RightClick(dynamic_cast<DXF_Import&>(d).Layers(), 0);
                        GuiAct::Press(d, wxID_CANCEL);
                    });
                    const auto& p = parser->GetPostProcessor().m_layers[0].m_params;
                    return Values{
                        {"depth", p.m_zDepth},        {"top", p.m_topOfMaterial},     {"safe", p.m_zSafe},
                        {"speed", p.m_spindleSpeed},  {"feed", p.m_xyFeed},           {"zfeed", p.m_zFeed},
                        {"drillfeed", p.m_drillFeed}, {"drilldepth", p.m_drillDepth}, {"retract", p.m_drillRetract},
                        {"peck", p.m_drillPeck},      {"dwell", p.m_drillDwell}};
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    // The plot import's settings of a one-pen plot, stored in `file`; `inside` runs in its dialog.
    void PlotImport(const std::string& file, HPGL_Parser& parser, const Action& inside)
    {
        ParaFile gui;
        EXPECT_TRUE(gui.Open(file));
        parser.ReadText("IN;SP1;PU0,0;PD400,0,400,400;PU;");
        GuiHpglImportUi ui(m_table, gui);
        HpglSettings settings;
        Dialogs().Expect("Dodizor2 HPGL Import", inside);
        ui.RunSettings(Frame(), parser, settings);
    }

    Dialog Hpgl()
    {
        return {"Dodizor2 HPGL Import",
                [this](const Action& act) {
                    const std::string file = SettingsFile("hpgl.txt", "");
                    HPGL_Parser parser;
                    PlotImport(file, parser, act);
                    return Saved(file, {"HPGL_ZTiefe", "HPGL_SpindelSpeed", "HPGL_Feedrate", "HPGL_ZFeed",
                                        "HPGL_TopMat", "HPGL_ZG0"});
                },
                [](wxDialog& d) { Press(d, "ID_BUTTON3"); }};
    }

    // A pen's tool settings, from the plot dialog's pen list with every value set per pen.
    Dialog Pen()
    {
        return {"Tool Settings",
                [this](const Action& act) {
                    HPGL_Parser parser;
                    PlotImport(SettingsFile("pen.txt", ""), parser, [&act](wxDialog& d) {
                        Choose(d, "ID_RADIOBOX2", 2);
                        Choose(d, "ID_RADIOBOX3", 2);
                        Choose(d, "ID_RADIOBOX4", 0);
                        Dialogs().Expect("Tool Settings", act);
                        RightClick(dynamic_cast<HPGL_Import&>(d).Pens(), 0);
                        GuiAct::Press(d, wxID_CANCEL);
                    });
                    const HpglPen& pen = parser.Pens()[static_cast<std::size_t>(parser.FindPen(1))];
                    return Values{{"depth", pen.zDepth},
                                  {"feed", pen.feed},
                                  {"zfeed", pen.zFeed},
                                  {"speed", pen.spindleSpeed},
                                  {"tool", pen.tool}};
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    Dialog Picture()
    {
        return {"Dodizor2 Bitmap Import Filter",
                [this](const Action& act) {
                    const std::string file = SettingsFile("bmp.txt", "");
                    ParaFile gui;
                    EXPECT_TRUE(gui.Open(file));
                    wxImage image(20, 10);
                    image.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 0);
                    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(Path("logo.png")), wxBITMAP_TYPE_PNG));
                    std::filesystem::remove(Path("logo.png.nc"));
                    ImageParser parser(Path("logo.png"), gui, m_clock);
                    EXPECT_EQ(parser.CheckFile(), 100);
                    Dialogs().Expect("Dodizor2 Bitmap Import Filter", act);
                    const bool written = parser.Import(Frame());
                    EXPECT_EQ(written, std::filesystem::exists(Path("logo.png.nc"))) << parser.LastError();
                    return Saved(file,
                                 {"BMP_workpieceX", "BMP_workpieceY", "BMP_pwrWhite", "BMP_pwrBlack", "BMP_pwrSkip",
                                  "BMP_noiseReduction", "BMP_lineDist", "BMP_workFeed", "BMP_gamma", "BMP_calibOffs"});
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    Dialog ConstruCam()
    {
        return {"ConstruCam Import Filter",
                [this](const Action& act) {
                    ConstruCamOptions options;
                    options.feed = 750;
                    options.speed = 18000;
                    Dialogs().Expect("ConstruCam Import Filter", act);
                    ImportConstruCam::Ask(Frame(), options);
                    return Values{{"feed", options.feed}, {"speed", options.speed}};
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    Dialog Dispenser()
    {
        return {"Gerber Dispenser Import",
                [this](const Action& act) {
                    DispenserSettings s;
                    GuiGerberImportUi ui;
                    Dialogs().Expect("Gerber Dispenser Import", act);
                    ui.RunSettings(Frame(), s);
                    return Values{{"board", s.boardHeight}, {"needle", s.needleDiameter}, {"g1", s.dispensingHeight},
                                  {"g0", s.travelHeight},   {"dot", s.dotSize},           {"dotretract", s.dotRetract},
                                  {"dotspeed", s.dotSpeed}, {"approach", s.approach},     {"retract", s.retract}};
                },
                [](wxDialog& d) { GuiAct::Press(d, wxID_OK); }};
    }

    TempFolder m_folder;
    FakeClock m_clock;
};

// The fields; ranges are the machine's where it gives none (feeds from 1,
// speeds from 0, to 999999.9).
const Field Fields[] = {
    {"dxf", "ID_Zdepth", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_ZTiefe"},
    {"dxf", "ID_Spindle", "Spindle speed", "40.5", "1000000", "0.0 to 999999.9", false, "DXF_SpindelSpeed"},
    {"dxf", "ID_XYFeed", "XY-feed", "40.5", "0.5", "1.0 to 999999.9", false, "DXF_Feedrate"},
    {"dxf", "ID_TopMat", "Top of material", "40.5", "-100000", "-99999.9 to 99999.9", false, "DXF_TopMat"},
    {"dxf", "ID_ZSafe", "Safe Z", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_ZG0"},
    {"dxf", "ID_ZFeed", "Z-feed", "40.5", "1000000", "1.0 to 999999.9", false, "DXF_ZFeed"},
    {"dxf", "ID_DrillZ", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_DrillDepth"},
    {"dxf", "ID_DrillR", "Retract R", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_DrillR"},
    {"dxf", "ID_DrillP", "Dwell", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_DrillP"},
    {"dxf", "ID_DrillQ", "Peck", "40.5", "100000", "-99999.9 to 99999.9", false, "DXF_DrillQ"},
    {"dxf", "ID_DrillFeed", "Z-feed", "40.5", "0", "1.0 to 999999.9", false, "DXF_DrillFeed"},
    {"dxf", "ID_ScaleValue", "Scale", "40.5", "0", "0.000001 to 99999.9", false, "DXF_ScaleValue"},
    {"dxf", "ID_LaserPower", "Laser Power (in%)", "40.5", "100.5", "0.000001 to 100.0", false, "DXF_LaserPower", true},
    {"layer", "ID_TEXTCTRL2", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "depth"},
    {"layer", "ID_TEXTCTRL12", "Top material", "40.5", "100000", "-99999.9 to 99999.9", false, "top"},
    {"layer", "ID_TEXTCTRL13", "G0 Z-Height", "40.5", "100000", "-99999.9 to 99999.9", false, "safe"},
    {"layer", "ID_TEXTCTRL3", "Spindle speed", "40.5", "-1", "0.0 to 999999.9", false, "speed"},
    {"layer", "ID_TEXTCTRL4", "XY-Feed", "40.5", "0.5", "1.0 to 999999.9", false, "feed"},
    {"layer", "ID_TEXTCTRL5", "Z-Feed", "40.5", "1000000", "1.0 to 999999.9", false, "zfeed"},
    {"layer", "ID_TEXTCTRL11", "Z-Feed", "40.5", "0", "1.0 to 999999.9", false, "drillfeed"},
    {"layer", "ID_TEXTCTRL6", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "drilldepth"},
    {"layer", "ID_TEXTCTRL7", "retract R", "40.5", "100000", "-99999.9 to 99999.9", false, "retract"},
    {"layer", "ID_TEXTCTRL8", "Peck Q", "40.5", "100000", "-99999.9 to 99999.9", false, "peck"},
    {"layer", "ID_TEXTCTRL9", "Dwell P", "40.5", "100000", "-99999.9 to 99999.9", false, "dwell"},
    {"hpgl", "ID_TEXTCTRL1", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "HPGL_ZTiefe"},
    {"hpgl", "ID_TEXTCTRL2", "Spindle speed", "40.5", "1000000", "0.0 to 999999.9", false, "HPGL_SpindelSpeed"},
    {"hpgl", "ID_TEXTCTRL3", "XY-feed", "40.5", "0.5", "1.0 to 999999.9", false, "HPGL_Feedrate"},
    {"hpgl", "ID_TEXTCTRL12", "Z-feed", "40.5", "1000000", "1.0 to 999999.9", false, "HPGL_ZFeed"},
    {"hpgl", "ID_TEXTCTRL5", "Top of material", "40.5", "100000", "-99999.9 to 99999.9", false, "HPGL_TopMat"},
    {"hpgl", "ID_TEXTCTRL6", "Z safety height (G0)", "40.5", "100000", "-99999.9 to 99999.9", false, "HPGL_ZG0"},
    {"pen", "ID_TEXTCTRL1", "Tool", "5", "1000", "1 to 999", true, "tool"},
    {"pen", "ID_TEXTCTRL2", "Z-depth", "40.5", "100000", "-99999.9 to 99999.9", false, "depth"},
    {"pen", "ID_TEXTCTRL3", "Spindle speed", "40.5", "1000000", "0.0 to 999999.9", false, "speed"},
    {"pen", "ID_TEXTCTRL4", "XY-Feed", "40.5", "0.5", "1.0 to 999999.9", false, "feed"},
    {"pen", "ID_TEXTCTRL5", "Z-Feed", "40.5", "1000000", "1.0 to 999999.9", false, "zfeed"},
    {"bmp", "ID_TEXTCTRL31", "Workpiece width (mm)", "40.5", "0.5", "1.0 to 999999.9", false, "BMP_workpieceX"},
    {"bmp", "ID_TEXTCTRL33", "Workpiece height (mm)", "40.5", "0.5", "1.0 to 999999.9", false, "BMP_workpieceY", true},
    {"bmp", "ID_TEXTCTRL34", "Power on white", "40.5", "100.5", "0.0 to 100.0", false, "BMP_pwrWhite"},
    {"bmp", "ID_TEXTCTRL35", "Power on black", "40.5", "-0.5", "0.0 to 100.0", false, "BMP_pwrBlack"},
    {"bmp", "ID_TEXTCTRL3", "Skip if power <", "10.5", "20.5", "0.0 to 20.0", false, "BMP_pwrSkip"},
    {"bmp", "ID_TEXTCTRL5", "Noise reduction", "10.5", "30.5", "0.0 to 30.0", false, "BMP_noiseReduction"},
    {"bmp", "ID_TEXTCTRL24", "Line distance", "40.5", "0", "0.01 to 100.0", false, "BMP_lineDist"},
    {"bmp", "ID_TEXTCTRL32", "Work feedrate", "40.5", "0.5", "1.0 to 999999.9", false, "BMP_workFeed"},
    {"bmp", "ID_TEXTCTRL4", "Gamma correction", "4.5", "5.5", "0.2 to 5.0", false, "BMP_gamma"},
    // Shown as a distance at the work feed, kept as a time: not the number typed.
    {"bmp", "ID_TEXTCTRL2", "Delay calibration", "40.5", "100.5", "-100.0 to 100.0", false, nullptr},
    {"constru", "ID_TEXTCTRL1", "Feedrate", "40.5", "0.5", "1.0 to 999999.9", false, "feed"},
    {"constru", "ID_TEXTCTRL2", "Spindle Speed", "40.5", "1000000", "0.0 to 999999.9", false, "speed"},
    {"gerber", "ID_TEXTCTRL8", "PCB Height", "40.5", "100000", "-99999.9 to 99999.9", false, "board"},
    {"gerber", "ID_TEXTCTRL1", "Needle Diameter", "0.5", "0", "0.01 to 99999.9", false, "needle"},
    {"gerber", "ID_TEXTCTRL2", "Z-Heigth G1", "1.5", "-0.5", "0.0 to 99999.9", false, "g1"},
    {"gerber", "ID_TEXTCTRL3", "Z-Heigth G0", "40.5", "100000", "0.0 to 99999.9", false, "g0"},
    {"gerber", "ID_TEXTCTRL4", "Dispenser Dot Size", "5", "0", "1 to 999999", true, "dot"},
    {"gerber", "ID_TEXTCTRL5", "Dot Retract", "5", "1000000", "-999999 to 999999", true, "dotretract"},
    {"gerber", "ID_TEXTCTRL9", "Dot Speed", "5", "0", "1 to 999999", true, "dotspeed"},
    {"gerber", "ID_TEXTCTRL6", "Approach", "5", "-1000000", "-999999 to 999999", true, "approach"},
    {"gerber", "ID_TEXTCTRL7", "Retract", "5", "1000000", "-999999 to 999999", true, "retract"},
};

// The fields of one dialog as it opens, checked together: each open builds
// the whole dialog again, which is what such a case spends its time on.
struct FieldGroup {
    std::string dialog;
    std::vector<const Field*> fields;
};

std::vector<FieldGroup> FieldGroups()
{
    std::vector<FieldGroup> groups;
    for (const Field& f : Fields) {
        if (groups.empty() || groups.back().dialog != f.dialog || f.alone || groups.back().fields.back()->alone)
            groups.push_back({f.dialog, {}});
        groups.back().fields.push_back(&f);
    }
    return groups;
}

TEST_F(ImportNumberFields, ANumberWithBlanksAroundItIsStoredExactlyAndOtherTextsAreRefusedByTheFieldsLabel)
{
    const std::map<std::string, Dialog> dialogs{{"dxf", Dxf()},         {"layer", Layer()}, {"hpgl", Hpgl()},
                                                {"pen", Pen()},         {"bmp", Picture()}, {"constru", ConstruCam()},
                                                {"gerber", Dispenser()}};
    for (const FieldGroup& group : FieldGroups()) {
        SCOPED_TRACE(group.dialog + " " + group.fields.front()->name + "...");
        const Dialog& dialog = dialogs.at(group.dialog);
        // Laser power is typed with the laser mode on, as only then it is enabled.
        const auto prepare = [&group](wxDialog& d) {
            if (std::string(group.fields.front()->name) == "ID_LaserPower")
                Tick(d, "ID_Laser");
        };
        // Every field of the dialog typed with the same blanks around its number, then one OK.
        const std::pair<std::string, std::string> blanks[] = {{"", ""}, {" ", ""}, {"", " "}, {"\t", "\t"}};
        for (const auto& [before, after] : blanks) {
            SCOPED_TRACE("typed \"" + before + "number" + after + "\"");
            bool closed = false;
            const Values stored = dialog.open([&](wxDialog& d) {
                prepare(d);
                for (const Field* f : group.fields) {
                    auto* field = Find<wxTextCtrl>(d, f->name);
                    ASSERT_NE(field, nullptr) << f->name;
                    ASSERT_TRUE(field->IsEnabled()) << f->name;
                    TypeInto(*field, before + f->number + after);
                }
                dialog.confirm(d);
                closed = !d.IsModal();
                if (!closed)
                    GuiAct::Press(d, wxID_CANCEL);
            });
            EXPECT_TRUE(closed) << "OK refused";
            for (const Field* f : group.fields) {
                if (f->stored == nullptr)
                    continue;
                ASSERT_EQ(stored.count(f->stored), 1u) << f->name;
                EXPECT_EQ(stored.at(f->stored), std::strtod(f->number, nullptr))
                    << f->name << " \"" << f->label << "\"";
            }
        }

        // Each refusal at OK in one open dialog; the field then gets back
        // what it showed, so that the next field's text is the one refused.
        const Values before = dialog.open([](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
        const Values stored = dialog.open([&](wxDialog& d) {
            prepare(d);
            for (const Field* f : group.fields) {
                SCOPED_TRACE(std::string(f->name) + " \"" + f->label + "\"");
                auto* field = Find<wxTextCtrl>(d, f->name);
                ASSERT_NE(field, nullptr);
                const wxString shown = field->GetValue();
                const std::string notA = std::string(" is not ") + (f->whole ? "a whole number" : "a number") +
                                         " in the range " + f->range + ".";
                const struct {
                    std::string typed;
                    std::string told;
                } refused[] = {
                    {"4O.5", "\"4O.5\"" + notA},
                    {"+", "\"+\"" + notA},
                    {"", "An empty field" + notA},
                    {f->outside, "\"" + std::string(f->outside) + "\" is outside the range " + f->range + "."},
                };
                for (const auto& r : refused) {
                    SCOPED_TRACE("typed \"" + r.typed + "\"");
                    TypeInto(*field, r.typed);
                    std::string told;
                    Dialogs().Answer(dialog.title, wxID_OK, [&told](wxDialog& box) {
                        auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
                        told = message ? message->GetMessage().utf8_string() : std::string();
                    });
                    dialog.confirm(d);
                    ASSERT_TRUE(d.IsModal()) << "OK refused";
                    ASSERT_EQ(Dialogs().Pending(), 0u) << "no refusal came";
                    EXPECT_EQ(field->GetValue().utf8_string(), r.typed) << "kept as typed";
                    EXPECT_EQ(told.substr(0, told.find('\n')), "\"" + std::string(f->label) + "\": " + r.told);
                }
                field->ChangeValue(shown);
            }
            GuiAct::Press(d, wxID_CANCEL);
        });
        EXPECT_EQ(stored, before) << "nothing stored";
        EXPECT_EQ(Dialogs().Pending(), 0u);
        Dialogs().Reset();
    }
}

// The segment editor ("Change Segments") takes a segment's own value with
// Enter or OK: a number with blanks around it is taken as typed; a text that
// is no number is refused naming the field and its range, and the value
// before stays.
TEST_F(ImportNumberFields, EnterInTheSegmentEditorTakesTheNumberTypedOrRefusesItByItsLabel)
{
    ParaFile gui;
    ASSERT_TRUE(gui.Open(SettingsFile("segments.txt", "")));
    GuiDxfImportUi ui(&m_table);
    const struct {
        const char* typed;
        double feed;      // the segment's own feed after Enter
        const char* told; // the refusal; empty when taken
    } steps[] = {
        {"750 ", 750, ""},
        {"7x", 750, "\"Feed\": \"7x\" is not a number in the range 1.0 to 999999.9."},
        {"\t640\t", 640, ""},
        {"0", 640, "\"Feed\": \"0\" is outside the range 1.0 to 999999.9."},
        {"", 640, "\"Feed\": An empty field is not a number in the range 1.0 to 999999.9."},
        {"+", 640, "\"Feed\": \"+\" is not a number in the range 1.0 to 999999.9."},
        {"12.5", 12.5, ""},
    };
    DxfImport(gui, ui, DxfTestFiles::Read(DxfTestFiles::Path("lines_r12.dxf")), [&](wxDialog& import) {
        Dialogs().Expect("wxDialog", [&](wxDialog& d) {
            auto& editor = dynamic_cast<dxfDrawPanel&>(d);
            ClickRow(*editor.List(), 0);
            Tick(d, "ID_CHECKBOX2"); // own values
            SegmentEditor& seg = editor.Editor();
            const auto ownFeed = [&seg] {
                return seg.Processor()
                    .m_layers[static_cast<std::size_t>(seg.SelectedLayer())]
                    .m_segments[static_cast<std::size_t>(seg.SelectedSegment())]
                    .Own()
                    .m_feed;
            };
            auto* feed = Find<wxTextCtrl>(d, "ID_TEXTCTRL2");
            ASSERT_NE(feed, nullptr);
            for (const auto& step : steps) {
                SCOPED_TRACE("typed \"" + std::string(step.typed) + "\"");
                TypeInto(*feed, step.typed);
                std::string told;
                if (*step.told)
                    Dialogs().Answer("wxMessageDialog", wxID_OK, [&told](wxDialog& box) {
                        told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                    });
                GuiAct::Enter(*feed);
                EXPECT_EQ(told.substr(0, told.find('\n')), step.told);
                EXPECT_EQ(ownFeed(), step.feed);
            }
            // OK takes a number typed and not entered.
            TypeInto(*feed, "300 ");
            GuiAct::Press(d, wxID_OK);
            EXPECT_FALSE(d.IsModal());
            EXPECT_EQ(ownFeed(), 300);
        });
        Press(import, "ID_BUTTON4");
        GuiAct::Press(import, wxID_CANCEL);
    });
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

} // namespace typed_numbers

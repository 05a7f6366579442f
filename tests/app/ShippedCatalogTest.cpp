#include "CameraTestSupport.h"
#include "MenuFrameTest.h"
#include "SquareMachine.h"
#include "app/gui/AppMenuHandlers.h"
#include "app/gui/LanguageLoader.h"
#include "camera/CamParams.h"
#include "camera/CaptureLibrary.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/OffsetsUsedReport.h"
#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/gui/HotKeyDialog.h"
#include "interpreter/TextCatalog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/gui/FileMenuHandlers.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "settings/DriveCalculation.h"
#include "settings/gui/GUISettings.h"
#include "support/TempFolder.h"
#include "toolpath/FrameRenderer.h"
#include "toolpath/Preview.h"
#include "tools/ToolCsvWriter.h"
#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolListDialog.h"
#include "tools/gui/ToolTypeList.h"
#include "users/UserManagement.h"
#include "users/gui/LoginDialog.h"
#include "users/gui/WxUserPrompt.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The main window with the application's menus over the catalogs the build
// compiled into its "lang" folder.
class ShippedCatalogTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("shipped_lang_"));
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_language = std::make_unique<LanguageLoader>(DZ_LANG_DIR);
        OpenFrame();
        m_handlers = AppMenuHandlers::Install(*m_frame, Context(), *m_language);
    }
    void TearDown() override
    {
        if (m_next)
            m_next->Destroy();
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
        m_handlers.reset();
        // English again for whatever runs next.
        if (m_language)
            m_language->Load("");
        MenuFrameTest::TearDown();
    }
    // Every label the window and its children show, the notebook's page titles included.
    static std::set<std::string> Labels(wxWindow& window)
    {
        std::set<std::string> labels{window.GetLabel().utf8_string()};
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window))
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                labels.insert(book->GetPageText(i).utf8_string());
        for (wxWindow* child : window.GetChildren())
            labels.merge(Labels(*child));
        return labels;
    }
    static std::vector<std::string> MenuTitles(wxFrame& frame)
    {
        std::vector<std::string> titles;
        for (size_t i = 0; i < frame.GetMenuBar()->GetMenuCount(); ++i)
            titles.push_back(frame.GetMenuBar()->GetMenuLabel(i).utf8_string());
        return titles;
    }

    // The program the import of drawing writes in that language, its
    // settings dialog (by title) converting with the button of that name.
    std::string ImportedProgram(const char* language, const std::string& drawing, const char* dialog,
                                const char* button)
    {
        EXPECT_TRUE(m_language->Load(language));
        std::filesystem::remove(drawing + ".nc");
        Dialogs().Expect(dialog,
                         [button](wxDialog& d) { GuiAct::Press(d, wxWindow::FindWindowByName(button, &d)->GetId()); });
        m_frame->FileMenu().ImportDrawing(drawing);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        return ReadText(drawing + ".nc");
    }

    TempFolder m_folder;
    std::unique_ptr<LanguageLoader> m_language;
    std::shared_ptr<AppMenuHandlers> m_handlers;
    Dodizor2Frame* m_next = nullptr;
};

TEST_F(ShippedCatalogTest, GermanChosenFromTheMenuShowsGermanMenusInTheNextWindow)
{
    Dialogs().Expect("Dodizor2 translation", [](wxDialog& d) {
        auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
        wxListBox* list = nullptr;
        for (wxWindow* child : d.GetChildren())
            if (auto* box = dynamic_cast<wxListBox*>(child))
                list = box;
        ASSERT_NE(list, nullptr);
        const int german = list->FindString("Deutsch", true);
        ASSERT_NE(german, wxNOT_FOUND);
        choice.SetSelection(german);
        GuiAct::Press(d, wxID_OK);
    });
    // Its own answer is already German.
    Dialogs().Answer("Sprachauswahl", wxID_OK);
    Choose(MainMenuBar::Item::Language);
    EXPECT_EQ(TheGeneralSettings()->Language, "German");
    EXPECT_EQ(MenuTitles(*m_frame), (std::vector<std::string>{"&File", "Configuration", "User", "Support", "Help"}))
        << "an open window keeps its texts";

    // The window of the next start.
    m_next = new Dodizor2Frame(nullptr, [](int) { return true; });
    EXPECT_EQ(MenuTitles(*m_next),
              (std::vector<std::string>{"&Datei", "Konfiguration", "Benutzer", "Support", "Hilfe"}));
    MainMenuBar& menus = m_next->Menus();
    const struct {
        MainMenuBar::Item item;
        const char* label;
    } rows[] = {{MainMenuBar::Item::FileOpen, "NC-Datei öffnen..."},
                {MainMenuBar::Item::Quit, "Beenden\tAlt-F4"},
                {MainMenuBar::Item::Language, "Sprache..."},
                {MainMenuBar::Item::About, "Über\tF1"}};
    for (const auto& r : rows)
        EXPECT_EQ(menus.ItemOf(r.item)->GetItemLabel().utf8_string(), r.label);
    EXPECT_EQ(m_next->Notebook()->GetPageText(0).utf8_string(), "Programm");
}

// A window opened in German shows the pages' groups, buttons and captions in
// German, the Help menu promises no file format the manual is not in, and the
// error table speaks German with its codes unchanged.
TEST_F(ShippedCatalogTest, TheMainWindowInGermanShowsGermanTextsAndHelpEntries)
{
    ASSERT_TRUE(m_language->Load("German"));
    m_next = new Dodizor2Frame(nullptr, [](int) { return true; });
    const std::set<std::string> shown = Labels(*m_next);
    for (const char* text :
         {"Koordinaten", "Alle\nnullen", "Status", "Meldungen", "Werkzeug", "Tippgeschwindigkeit", "Einrichten",
          "Bewegungen", "Alle referenzieren", "Benutzerfunktionen", "Statistik", "Kühlmittel", "Endlage+", "Bereit"})
        EXPECT_TRUE(shown.count(text)) << text;
    for (const char* english : {"Coordinates", "Zero\nall", "Messages", "Tool", "JogSpeed", "Movements", "Statistics",
                                "Coolant", "Limit+", "Ready"})
        EXPECT_FALSE(shown.count(english)) << english;

    MainMenuBar& menus = m_next->Menus();
    const struct {
        MainMenuBar::Item item;
        const char* label;
    } help[] = {{MainMenuBar::Item::UserManual, "Benutzerhandbuch"},
                {MainMenuBar::Item::ReferenceManual, "Referenzhandbuch"},
                {MainMenuBar::Item::OnlineHelp, "Online-Hilfe"}};
    for (const auto& r : help) {
        std::string label = menus.ItemOf(r.item)->GetItemLabelText().utf8_string();
        EXPECT_EQ(label, r.label);
        std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(label.find("pdf"), std::string::npos) << label;
        EXPECT_EQ(label.find("chm"), std::string::npos) << label;
    }

    const struct {
        ErrorCode code;
        const char* text;
    } errors[] = {{ErrorCode::UserBreak, "Abbruch durch Benutzer"},
                  {ErrorCode::UnknownGCode, "unbekannter G-Code / nicht unterstützt"},
                  {ErrorCode::NetworkError, "Fehler der Netzwerkkommunikation"}};
    for (const auto& e : errors)
        EXPECT_EQ(Error_t(e.code).GetText(), e.text);
}

// With German chosen, Configuration > Tools... heads the tool list's columns
// in German with every column in view, and its Tool Data dialog labels the
// fields, types and cutting parameters in German; units stay as they are,
// the ramp angle's in degrees.
TEST_F(ShippedCatalogTest, TheToolListAndToolDataInGermanShowGermanLabelsAndTypes)
{
    ASSERT_TRUE(m_language->Load("German"));
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = tool.numP = 1;
    tool.type = 1;
    tool.dia1 = 6;
    tool.name = "flat 6";
    TheToolTable().AddTool(tool);

    std::vector<std::string> headers, labels, units, types, drawnCancel;
    std::string rampUnit;
    bool allColumnsInView = false;
    Dialogs().Expect("Werkzeugliste", [&](wxDialog& d) {
        ToolListCtrl& list = dynamic_cast<ToolListDialog&>(d).List();
        int columns = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            columns += list.GetColumnWidth(c);
            wxListItem header;
            list.GetColumn(c, header);
            if (c >= 4)
                headers.push_back(header.GetText().utf8_string());
        }
        allColumnsInView = columns <= list.GetClientSize().x;
        Dialogs().Expect("Werkzeugdaten", [&](wxDialog& data) {
            for (int f = 0; f < 10; ++f) {
                labels.push_back(
                    wxWindow::FindWindowByName(wxString::Format("fieldLabel%d", f), &data)->GetLabel().utf8_string());
                units.push_back(
                    wxWindow::FindWindowByName(wxString::Format("fieldUnit%d", f), &data)->GetLabel().utf8_string());
            }
            auto* typeList = dynamic_cast<ToolTypeList*>(wxWindow::FindWindowByName("typeList", &data));
            for (int t = 0; typeList && t < typeList->GetItemCount(); ++t)
                types.push_back(typeList->GetItemText(t).utf8_string());
            // The ramp's row of the grid: label, field, unit.
            if (wxWindow* ramp = wxWindow::FindWindowByLabel("Eintauchwinkel", &data)) {
                const wxSizerItemList& cells = ramp->GetContainingSizer()->GetChildren();
                const auto at = std::find_if(cells.begin(), cells.end(),
                                             [ramp](const wxSizerItem* cell) { return cell->GetWindow() == ramp; });
                if (std::distance(at, cells.end()) > 2 && (*std::next(at, 2))->GetWindow())
                    rampUnit = (*std::next(at, 2))->GetWindow()->GetLabel().utf8_string();
            }
            drawnCancel.push_back(GuiAct::DrawnLabel(*data.FindWindow(wxID_CANCEL)));
            GuiAct::Press(data, wxID_CANCEL);
        });
        GuiAct::Press(d, ToolListDialog::ID_ADD);
        drawnCancel.push_back(GuiAct::DrawnLabel(*d.FindWindow(wxID_CANCEL)));
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::Tools);

    EXPECT_EQ(headers, (std::vector<std::string>{"Dm1", "Dm2", "Lä1", "Lä2", "Std.S", "Std.F", "Druck", "Max.S",
                                                 "Standz.", "Einges."}));
    EXPECT_TRUE(allColumnsInView) << "the columns after \"Lä2\" are in view too";
    EXPECT_EQ(labels, (std::vector<std::string>{"Durchmesser 1", "Durchmesser 2", "Länge 1", "Länge 2",
                                                "Standard-Drehzahl", "Standard-Vorschub", "Druck", "Max. Drehzahl",
                                                "Max. Standzeit", "Einsatzzeit"}));
    EXPECT_EQ(units, (std::vector<std::string>{"mm", "mm", "mm", "mm", "/min", "mm/min", "bar", "/min", "min", "min"}));
    ASSERT_EQ(types.size(), 20u);
    EXPECT_EQ(types[0], "benutzerdefiniert");
    EXPECT_EQ(types[1], "Schaftfräser");
    EXPECT_EQ(types[3], "Kugelfräser");
    EXPECT_EQ(types[19], "Schleifer waagerecht");
    EXPECT_EQ(rampUnit, "°");
    // What the toolkit draws on the Cancel buttons (the data's, then the list's).
    EXPECT_EQ(drawnCancel, (std::vector<std::string>{"Abbrechen", "Abbrechen"}));
    TheToolTable().Clear();
}

// With German chosen, a camera's picture properties are listed by their
// German names, as the camera set-up shows them.
TEST_F(ShippedCatalogTest, ACamerasPropertiesInGermanHaveGermanNames)
{
    ASSERT_TRUE(m_language->Load("German"));
    FakeClock clock;
    FakeCaptureBackend backend{clock};
    FakeDeviceScript script;
    script.name = "USB camera";
    script.controls = AllControls();
    backend.AddDevice(script);
    CaptureLibrary capture{backend, clock};
    ASSERT_TRUE(capture.SetupDevice(0, 0, 0));
    std::vector<std::string> names;
    const CamParams camera(0, capture);
    for (const CamProperty& property : camera.GetProperties())
        names.push_back(property.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Helligkeit", "Kontrast", "Farbton", "Sättigung", "Schärfe", "Gamma",
                                        "Farbe aktivieren", "Weißabgleich", "Gegenlichtkompensation", "Verstärkung"}));
}

// The build extracted the program's texts; every text of a catalog translates one of them, and the
// German catalog translates them all.
TEST_F(ShippedCatalogTest, TheTemplateHoldsTheProgramsTextsAndNoCatalogTextIsStale)
{
    const std::string pot = ReadText(DZ_TEXT_TEMPLATE);
    for (const char* text : {"msgid \"&File\"", "msgid \"Open NC-File...\"", "msgid \"Quit\\tAlt-F4\"",
                             "msgid \"Jog/Setup\"", "msgid \"Please choose a language:\""})
        EXPECT_NE(pot.find(text), std::string::npos) << text;
    // Texts handed to a helper or a table before their lookup reach the
    // template too: a helper's text argument, a question kept in a variable,
    // a key's name (in its context), a line of a check.
    for (const char* text :
         {"msgid \"Offsets used: %s\"", "msgid \"Homing offset = %f\"", "msgid \"Wrong limit switch space.\"",
          "msgid \"\"\n\"You will clear all assignments for all remote devices.\\n\"",
          "msgctxt \"key\"\nmsgid \"Page Up\"", "msgid \"3 Axis XYZ\"", "msgid \"Save Failed\"",
          "msgid \"Preview thinned: some lines are left out (limit %s lines)\""})
        EXPECT_NE(pot.find(text), std::string::npos) << text;
    for (const char* catalog : {"German", "English"}) {
        const std::string stale = Shell("msgmerge --quiet --no-fuzzy-matching '" DZ_PO_DIR "/" + std::string(catalog) +
                                        ".po' '" DZ_TEXT_TEMPLATE "' -o - | msgattrib --only-obsolete --no-wrap");
        EXPECT_EQ(stale, "") << catalog << " texts the program no longer has";
    }
    // No text of the program stays English in a German session.
    EXPECT_EQ(Shell("msgcmp '" DZ_PO_DIR "/German.po' '" DZ_TEXT_TEMPLATE "' 2>&1"), "");
}

// A drawing of lines and an arc imported with the stored (default) settings:
// the program starts the spindle before it cuts, and its comments, written in
// German in the source, are in the chosen language and name the heights the
// cut goes between.
TEST_F(ShippedCatalogTest, AnImportedDrawingsProgramSpeaksTheChosenLanguageAndStartsTheSpindle)
{
    // Z travels -100..100: the default heights (safe Z 20, cut at Z 0) fit.
    UseThreeAxisMachine(Context());
    const std::string drawing = m_folder.Path() + "/bracket.dxf";
    std::ofstream(drawing, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n"
                                                "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n40\n21\n0\n"
                                                "0\nLINE\n8\n0\n10\n40\n20\n0\n11\n40\n21\n20\n"
                                                "0\nARC\n8\n0\n10\n30\n20\n20\n40\n10\n50\n0\n51\n180\n"
                                                "0\nENDSEC\n0\nEOF\n";
    const struct {
        const char* language;
        const char* setup; // the import setup's title
        std::vector<std::string> comments;
        std::vector<std::string> foreign; // words of the other language, which no comment may hold
    } rows[] = {
        {"English",
         "DXF-Import Settings",
         {"(Total depth: 10.000mm from Z10.000 to Z0.000, infeed: 10.000mm)", "(Approach ramp: 0.000mm, passes: 1)",
          "(Contour at the final Z depth:)"},
         {"Tiefe", "Anfahrt"}},
        {"German",
         "DXF-Import-Einstellungen",
         {"(Z-Tiefe gesamt: 10.000mm von Z10.000 bis Z0.000, Zustellung: 10.000mm)",
          "(Anfahrtsrampe: 0.000mm, Durchgänge: 1)", "(Kontour auf endgültiger Z-Tiefe:)"},
         {"depth", "passes"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // Converted with the stored settings, as the setup's first button does.
        const std::string program = ImportedProgram(row.language, drawing, row.setup, "ID_BUTTON2");
        ASSERT_FALSE(program.empty()) << "no program written";
        for (const std::string& comment : row.comments)
            EXPECT_NE(program.find(comment + "\n"), std::string::npos) << comment << "\n" << program;
        for (const std::string& word : row.foreign)
            EXPECT_EQ(program.find(word), std::string::npos) << word << "\n" << program;
        // The spindle is started before the first cut, at the stored speed,
        // and every cut goes to the depth the comment names.
        const std::size_t spindle = program.find(" M3 S5000\n"), cut = program.find(" G1 ");
        ASSERT_NE(cut, std::string::npos) << program;
        EXPECT_LT(spindle, cut) << program;
        EXPECT_NE(program.find(" G1 Z0.0000 F500\n"), std::string::npos) << program;
    }
}

// A plot's program names its unit in the chosen language, as the DXF
// import's comments do.
TEST_F(ShippedCatalogTest, AnImportedPlotsUnitCommentSpeaksTheChosenLanguage)
{
    UseThreeAxisMachine(Context());
    const std::string plot = m_folder.Path() + "/line.plt";
    std::ofstream(plot, std::ios::binary) << "IN;SP1;PU0,0;PD1000,0;PU;";
    const struct {
        const char* language;
        const char* dialog; // the plot import's title
        const char* unit;
        const char* foreign;
    } rows[] = {{"English", "Dodizor2 HPGL Import", "G21 (metric)\n", "Metrisch"},
                {"German", "Dodizor2 HPGL-Import", "G21 (Metrisch)\n", "metric"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        const std::string program = ImportedProgram(row.language, plot, row.dialog, "ID_BUTTON3");
        EXPECT_NE(program.find(row.unit), std::string::npos) << program;
        EXPECT_EQ(program.find(row.foreign), std::string::npos) << program;
    }
}

// A picture imported in German: the bitmap dialog's turn buttons and its
// choices of origin and scan lines are in German too.
TEST_F(ShippedCatalogTest, ThePictureImportsTurnsAndChoicesSpeakGerman)
{
    const std::string picture = m_folder.Path() + "/dot.pnm";
    std::ofstream(picture, std::ios::binary) << "P6\n4 2\n255\n" << std::string(4 * 2 * 3, '\x80');
    ASSERT_TRUE(m_language->Load("German"));
    std::map<std::string, std::vector<std::string>> shown;
    Dialogs().Expect("Dodizor2 Bitmap-Importfilter", [&shown](wxDialog& d) {
        for (const char* name : {"ID_BUTTON8", "ID_BUTTON9", "ID_BUTTON10"})
            shown[name].push_back(wxWindow::FindWindowByName(name, &d)->GetLabel().utf8_string());
        shown["tip"].push_back(wxWindow::FindWindowByName("ID_BUTTON8", &d)->GetToolTipText().utf8_string());
        for (const char* name : {"ID_CHOICE2", "ID_CHOICE1"})
            for (const wxString& item : dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(name, &d))->GetStrings())
                shown[name].push_back(item.utf8_string());
        GuiAct::Press(d, wxID_CANCEL);
    });
    m_frame->FileMenu().ImportDrawing(picture);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    const std::map<std::string, std::vector<std::string>> german{
        {"ID_BUTTON8", {"90° links drehen"}},     {"ID_BUTTON9", {"90° rechts drehen"}},
        {"ID_BUTTON10", {"180° drehen"}},         {"tip", {"90° links drehen"}},
        {"ID_CHOICE2", {"unten links", "Mitte"}}, {"ID_CHOICE1", {"waagerecht", "senkrecht", "diagonal"}},
    };
    EXPECT_EQ(shown, german);
}

// A picture's program names the filter and its source in the chosen language.
TEST_F(ShippedCatalogTest, AnImportedPicturesHeaderSpeaksTheChosenLanguage)
{
    UseThreeAxisMachine(Context());
    const std::string picture = m_folder.Path() + "/grey.pnm";
    std::ofstream(picture, std::ios::binary) << "P6\n4 2\n255\n" << std::string(4 * 2 * 3, '\x80');
    const struct {
        const char* language;
        const char* dialog; // the picture import's title
        const char* button; // its "Start Conversion"
        const char* header;
    } rows[] = {{"English", "Dodizor2 Bitmap Import Filter", "Start Conversion",
                 "(Dodizor2 Bitmap Import Filter)\r\n(converted from: "},
                {"German", "Dodizor2 Bitmap-Importfilter", "Umwandlung starten",
                 "(Dodizor2 Bitmap-Importfilter)\r\n(konvertiert aus: "}};
    // The program goes beside the picture, named after it with .nc added.
    const std::string output = m_folder.Path() + "/grey.pnm.nc";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(m_language->Load(row.language));
        std::filesystem::remove(output);
        Dialogs().Expect(row.dialog, [&row](wxDialog& d) {
            GuiAct::Press(d, wxWindow::FindWindowByLabel(wxString::FromUTF8(row.button), &d)->GetId());
        });
        m_frame->FileMenu().ImportDrawing(picture);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        const std::string program = ReadText(output);
        EXPECT_EQ(program.rfind(row.header + picture + ")\r\n", 0), 0u) << program.substr(0, 200);
    }
}

// What stops a picture's import is told in German too: a picture too large
// to load, one that does not decode, and a machine without a work
// acceleration to run up with.
TEST_F(ShippedCatalogTest, APicturesRefusalSpeaksGerman)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (auto& a : p.Axis)
            a.WorkAcceler = 0;
    });
    const std::string huge = m_folder.Path() + "/huge.gif";
    std::ofstream(huge, std::ios::binary) << std::string("GIF89a\x60\xEA\x60\xEA\0\0\0", 13);
    const std::string damaged = m_folder.Path() + "/damaged.gif";
    std::ofstream(damaged, std::ios::binary) << std::string("GIF89a\x02\0\x02\0\x80\0\0garbage", 20);
    const std::string grey = m_folder.Path() + "/grey.pnm";
    std::ofstream(grey, std::ios::binary) << "P6\n4 2\n255\n" << std::string(4 * 2 * 3, '\x80');
    ASSERT_TRUE(m_language->Load("German"));
    const struct {
        const std::string& picture;
        bool dialog;      // the settings dialog comes first
        std::string told; // how the message begins
    } rows[] = {
        {huge, false,
         "Das Bild hat 60000 x 60000 Pixel (3600 Megapixel); höchstens 100 Megapixel lassen sich importieren."},
        {damaged, false, "Das Bild " + damaged + " kann nicht gelesen werden: "},
        {grey, true, "Die Arbeitsbeschleunigung der Achsen ist 0; es lässt sich keine Anlaufstrecke berechnen."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        if (row.dialog)
            Dialogs().Expect("Dodizor2 Bitmap-Importfilter", [](wxDialog& d) {
                GuiAct::Press(d, wxWindow::FindWindowByLabel("Umwandlung starten", &d)->GetId());
            });
        std::string told;
        Dialogs().Answer("Datei importieren", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        m_frame->FileMenu().ImportDrawing(row.picture);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(told.rfind(row.told, 0), 0u) << told;
    }
}

// A Gerber file's statements that cannot be used are told in the chosen
// language, the reader's German texts in English too.
TEST_F(ShippedCatalogTest, AGerberFilesLeftOutStatementsSpeakTheChosenLanguage)
{
    const std::string gerber = m_folder.Path() + "/paste.gbr";
    std::ofstream(gerber, std::ios::binary)
        << "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nY100D03*\nX100Y100D07*\nX100Y100D03*\nM02*\n";
    const struct {
        const char* language;
        const char* box;
        const char* dialog;
        std::vector<std::string> told;
    } rows[] = {{"English",
                 "Gerber import",
                 "Gerber Dispenser Import",
                 {"Y without X coordinate - not supported yet", "Error in D command"}},
                {"German",
                 "Gerber-Import",
                 "Gerber-Dispenser-Import",
                 {"Y ohne X-Koordinaten - noch nicht unterstützt", "Fehler im D-Kommando"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(m_language->Load(row.language));
        std::string told;
        Dialogs().Answer(row.box, wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        Dialogs().Expect(row.dialog, [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
        m_frame->FileMenu().ImportDrawing(gerber);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        for (const std::string& text : row.told)
            EXPECT_NE(told.find(text), std::string::npos) << told;
    }
}

// The plot commands an import leaves out are told in German too.
TEST_F(ShippedCatalogTest, APlotsLeftOutCommandsSpeakGerman)
{
    const std::string plot = m_folder.Path() + "/label.plt";
    std::ofstream(plot, std::ios::binary) << "IN;SP1;PU0,0;PD1000,0;XT;XT;PU;LBunended";
    ASSERT_TRUE(m_language->Load("German"));
    std::string told;
    Dialogs().Answer("HPGL-Import", wxID_OK, [&told](wxDialog& box) {
        told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    Dialogs().Expect("Dodizor2 HPGL-Import", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    m_frame->FileMenu().ImportDrawing(plot);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(told, "Ausgelassene Plotbefehle (nicht unterstützt):\nLB: 1-mal\nXT: 2-mal\n\n"
                    "Eine Beschriftung (LB) ist nicht beendet: der Rest der Datei wurde als ihr Text genommen.");
}

// Texts of the core shown where no window walk reaches them (a refused
// action, a load still running, a report after a load, a check of the drive
// figures), taken where the program takes them, in German.
TEST_F(ShippedCatalogTest, RefusalsReportsAndChecksOfTheCoreSpeakGerman)
{
    ASSERT_TRUE(m_language->Load("German"));
    std::string refused;
    ActionRights rights([](int) { return false; }, [&refused](const std::string& text) { refused = text; });
    EXPECT_FALSE(rights.Permits(ActionRights::Jog));
    Preview cut;
    cut.cut = true;
    cut.cutMode = 2;
    cut.cutLimit = 5000;
    const struct {
        const char* what;
        std::string shown;
        const char* german;
    } rows[] = {
        {"refused action", refused,
         "Für diese Aktion fehlen die Rechte. Bitte als anderer Benutzer oder als Administrator anmelden."},
        {"load running", ParserOwner::RefusalText(ParserOwner::Job::Load),
         "Das Programm wird noch geladen; bitte warten, bis das abgeschlossen ist."},
        {"offsets used", OffsetsUsedReport::Format(0x82, 0, &TextCatalog::Translate),
         "Verwendete Nullpunkte: G54, temp. Nullpunkt"},
        {"preview notice", FrameRenderer::CutNotice(cut),
         "Vorschau ausgedünnt: einige Zeilen fehlen (Grenze 5000 Zeilen)"},
        {"tool changer", TextCatalog::Translate(MachineFunctionRunner::UndefinedChangerText).substr(0, 49),
         "Der Zustand des Werkzeugwechslers ist unbestimmt."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.shown, row.german) << row.what;

    // Every line the drive figures' check can give, for each kind of drive,
    // is in the catalogue (the dialog shows each one translated).
    std::set<std::string> hints;
    for (const bool stepper : {true, false})
        for (const bool spindle : {true, false}) {
            DriveInputs inputs;
            inputs.isStepper = stepper;
            inputs.isSpindleDrive = spindle;
            inputs.hasGear = true;
            inputs.brakingCheck = true;
            for (const std::string& hint : DriveCalculation::Calculate(inputs).hints)
                hints.insert(hint);
        }
    EXPECT_GE(hints.size(), 20u);
    for (const std::string& hint : hints)
        EXPECT_NE(wxGetTranslation(wxString::FromUTF8(hint)).utf8_string(), hint);

    // The tool list people read has a German head; one for another program keeps that program's.
    const std::tm now{};
    const std::vector<ToolRecord> tools(1);
    const std::string plain = ToolCsvWriter(MachineKinds::MillingMachine, ToolCsvWriter::Plain).Write(tools, now, "x");
    EXPECT_NE(plain.find("Name;Typ;T-Nr.;Platz;Dm 1;"), std::string::npos) << plain;
    const std::string smartWop =
        ToolCsvWriter(MachineKinds::MillingMachine, ToolCsvWriter::SmartWop).Write(tools, now, "x");
    EXPECT_NE(smartWop.find("Name;Type;T-No.;Place;Dia 1;"), std::string::npos) << smartWop;
}

// Lists and settings windows in German: the login list names the built-in
// users in German, the hot-key list its keys, the machine configuration its
// layouts, doubled axes and the shipped set's description; the GUI settings
// give the read-only limit its unit, write the highlighting sample in German
// and show every colour class's whole name.
TEST_F(ShippedCatalogTest, ListsAndSettingsWindowsInGermanNameTheirEntriesInGerman)
{
    ASSERT_TRUE(m_language->Load("German"));

    // The login list, as the user menu's Login shows it.
    WxUserPrompt prompt(m_frame);
    UserManagement& users = Context().Users();
    users.SetPrompt(&prompt);
    users.Open(m_folder.Path());
    std::vector<std::string> logins;
    Dialogs().Expect("Anmelden", [&logins](wxDialog& d) {
        for (const wxString& name : dynamic_cast<LoginDialog&>(d).UserChoice()->GetStrings())
            logins.push_back(name.utf8_string());
        GuiAct::Press(d, wxID_CANCEL);
    });
    users.Login(3);
    users.SetPrompt(nullptr);
    EXPECT_NE(std::find(logins.begin(), logins.end(), "Standardbenutzer"), logins.end());
    EXPECT_EQ(std::find(logins.begin(), logins.end(), "Default User"), logins.end());

    // The hot-key list: keys stored by their English names read in German.
    hktest::ScriptedPrompt keyPrompt;
    hktest::FixedJogSettings jog;
    Hotkeys table{keyPrompt, jog};
    ASSERT_TRUE(table.AssignKey(0, HotkeyBinding::Keyboard(WXK_RIGHT, 0, "Right")));
    ASSERT_TRUE(table.AssignKey(0, HotkeyBinding::Keyboard(WXK_PAGEUP, kModCtrl, "PageUp")));
    {
        HotKeyDialog keys(m_frame, table, keyPrompt);
        const std::string row = keys.ActionList()->GetString(0).utf8_string();
        EXPECT_NE(row.find("[Rechts, Strg+Bild auf]"), std::string::npos) << row;
    }

    // The machine configuration of the shipped mill.
    Context().Settings().EditGeneralSettings(
        [](GeneralSettings& g) { g.MachineDescr = "Desktop mill 600 x 400, 3 axes"; });
    std::vector<std::string> layouts, doubled;
    std::string description;
    Dialogs().Expect("Dodizor2 Konfiguration", [&](wxDialog& d) {
        auto& config = dynamic_cast<ConfigDialog&>(d);
        for (const wxString& item : config.LayoutChoice()->GetStrings())
            layouts.push_back(item.utf8_string());
        for (const wxString& item : config.GantryChoice()->GetStrings())
            doubled.push_back(item.utf8_string());
        description = config.DescriptionField()->GetValue().utf8_string();
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::ConfigMachine);
    ASSERT_GE(layouts.size(), 2u);
    EXPECT_EQ(layouts[0], "3 Achsen XYZ");
    EXPECT_EQ(layouts[1], "4 Achsen XYZA");
    ASSERT_GE(doubled.size(), 2u);
    EXPECT_EQ(doubled[0], "keine");
    EXPECT_EQ(doubled[1], "doppeltes X");
    EXPECT_EQ(description, "Tischfräse 600 x 400, 3 Achsen");

    std::string unit, sample;
    std::vector<std::string> cutNames;
    Dialogs().Expect("Oberflächen-Einstellungen", [&](wxDialog& d) {
        if (const wxWindow* limitUnit = wxWindow::FindWindowByName("editLimitUnit", &d))
            unit = limitUnit->GetLabel().utf8_string();
        sample = GUISettings::SampleProgram().utf8_string();
        // The colour classes' names: read-only fields, each wide enough for its name.
        std::function<void(wxWindow&)> visit = [&](wxWindow& w) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(&w);
                text && !text->IsEditable() &&
                text->GetSize().x < text->GetSizeFromTextSize(text->GetTextExtent(text->GetValue()).x).x)
                cutNames.push_back(text->GetValue().utf8_string());
            for (wxWindow* child : w.GetChildren())
                visit(*child);
        };
        // Measured on the page that holds them, as shown.
        auto& settings = dynamic_cast<GUISettings&>(d);
        for (size_t page = 0; page < settings.Book()->GetPageCount(); ++page)
            if (settings.Book()->GetPageText(page) == "G-Code-Hervorhebung") {
                settings.Book()->ChangeSelection(page);
                FlushGui(&d);
                visit(*settings.Book()->GetPage(page));
            }
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::GuiSettings);
    EXPECT_EQ(unit, "Zeilen");
    for (const char* german : {"Text vor der %-Startmarke wird ignoriert", "(Kommentar nach %)",
                               "PRINT \"Unterprogramm betreten\"", "N460 unbestimmter Text oder falscher Bezeichner"})
        EXPECT_NE(sample.find(german), std::string::npos) << german << "\n" << sample;
    EXPECT_EQ(cutNames, std::vector<std::string>{}) << "names cut in their fields";
}

} // namespace

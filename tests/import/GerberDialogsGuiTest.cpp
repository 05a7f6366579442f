// The dispenser settings dialog, the hot-wire dialog and its drawing panel.
#include "import/DispenserSettings.h"
#include "import/GerberImportEntry.h"
#include "import/ProfileView.h"
#include "import/gui/BasicDrawPanel.h"
#include "import/gui/GERBER_Import.h"
#include "import/gui/GuiGerberImportUi.h"
#include "import/gui/HotwireDialog.h"
#include "postprocessor/PostProcessor.h"
#include "support/gui/NamedControls.h"

#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "support/LocaleScope.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

namespace {

// Root of the read-only fixtures, fixed at build time. CancelWritesNoProgram copies its input out
// of here first, because an import writes its program beside the file it reads.
const std::string Data = DZ_TEST_DATA_DIR;

using NamedControls::Find;
using NamedControls::Text;

// Find locates the control by its window name. SetValue, unlike ChangeValue, also sends the text
// event, so handlers that watch the field run as they do for typed input.
void SetField(wxWindow& top, const char* name, const char* text)
{
    Find<wxTextCtrl>(top, name)->SetValue(text);
}

// Sends the click straight to the button's handlers and returns when they are done. A handler that
// opens a modal dialog therefore blocks here, so the answer to that dialog has to be queued before
// the call. The enabled state plays no part in this route, which is why the tests check IsEnabled
// on its own.
void PressGerber(wxButton* button)
{
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    button->ProcessWindowEvent(e);
}

// SetSelection changes the box without sending an event, so the event a user's click would cause
// is built by hand. It carries the index as well, for handlers that read it from the event and not
// from the box.
void Choose(wxRadioBox* box, int index)
{
    box->SetSelection(index);
    wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(index);
    box->ProcessWindowEvent(e);
}

const char* const DispenserTitle = "Gerber Dispenser Import";

using GerberDialogs = GuiTest;

// The expected strings fix the number of decimals too: the heights show three (0.210), the needle
// diameter two (0.30), and the remaining rows none.
TEST_F(GerberDialogs, DispenserDialogShowsTheDefaults)
{
    GERBER_Import dialog(Frame());
    dialog.SetValues(DispenserSettings());
    dialog.Show();
    FlushGui(&dialog);
    SaveScreenshot(&dialog);
    const std::vector<std::pair<const char*, const char*>> expected{
        {"ID_TEXTCTRL8", "1.600"}, {"ID_TEXTCTRL1", "0.30"}, {"ID_TEXTCTRL2", "0.210"},
        {"ID_TEXTCTRL3", "2.000"}, {"ID_TEXTCTRL4", "20"},   {"ID_TEXTCTRL5", "0"},
        {"ID_TEXTCTRL9", "3000"},  {"ID_TEXTCTRL6", "100"},  {"ID_TEXTCTRL7", "0"}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(Text(dialog, name), text) << name;
    EXPECT_EQ(Find<wxStaticText>(dialog, "ID_STATICTEXT8")->GetLabel(), "PCB Height");
    EXPECT_EQ(Find<wxStaticText>(dialog, "ID_STATICTEXT9")->GetLabel(), "Dot Speed");
    // The rows come in the dialog's order, top to bottom.
    EXPECT_LT(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL8")->GetPosition().y,
              Find<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->GetPosition().y);
    EXPECT_LT(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL9")->GetPosition().y,
              Find<wxTextCtrl>(dialog, "ID_TEXTCTRL6")->GetPosition().y);
}

// Covers both directions under a comma locale: the defaults must be written with commas, and a
// typed comma must be read back as the decimal separator.
TEST_F(GerberDialogs, CommaLocaleShowsAndReadsCommas)
{
    // The locale has to be in force before RunSettings fills the fields, and it stays so until the
    // end of the test, which covers reading them back. Machines without this locale skip the test.
    LocaleScope de("de_DE.UTF-8");
    if (!de.Ok())
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    DispenserSettings settings;
    GuiGerberImportUi ui;
    // The handler is queued first because RunSettings returns only once the dialog has been
    // closed, and the handler's press of OK is what closes it.
    Dialogs().Expect(DispenserTitle, [](wxDialog& d) {
        EXPECT_EQ(Text(d, "ID_TEXTCTRL1"), "0,30");
        EXPECT_EQ(Text(d, "ID_TEXTCTRL8"), "1,600");
        SetField(d, "ID_TEXTCTRL1", "0,25");
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(ui.RunSettings(Frame(), settings));
    // A parser that stopped at the comma would give 0 here, and one that ignored the edit would
    // leave the default 0.30.
    EXPECT_DOUBLE_EQ(settings.needleDiameter, 0.25);
}

// One bad entry: the control to fill, the text to put there, and the row name that the refusal
// message must contain. The label is searched for letter by letter, so it has to follow the
// dialog's own spelling.
struct RefusedCase {
    const char* field;
    const char* text;
    const char* label;
};

TEST_F(GerberDialogs, UnusableFieldsAreRefusedByName)
{
    // Each case changes one field and leaves the others at their defaults. The 0.1 for
    // ID_TEXTCTRL3 is a positive number and still refused; it lies below the 0.210 that
    // ID_TEXTCTRL2 starts with.
    const std::vector<RefusedCase> cases{
        {"ID_TEXTCTRL1", "0", "Needle Diameter"}, {"ID_TEXTCTRL2", "-0.1", "Z-Heigth G1"},
        {"ID_TEXTCTRL3", "0.1", "Z-Heigth G0"},   {"ID_TEXTCTRL4", "0", "Dispenser Dot Size"},
        {"ID_TEXTCTRL9", "-5", "Dot Speed"},      {"ID_TEXTCTRL6", "abc", "Approach"}};
    for (const RefusedCase& c : cases) {
        DispenserSettings settings;
        GuiGerberImportUi ui;
        std::string message;
        bool stayedOpen = false;
        Dialogs().Expect(DispenserTitle, [&](wxDialog& d) {
            SetField(d, c.field, c.text);
            // The message box opens inside the press of OK below, so its answer is queued here,
            // while the settings dialog is already up. The callback copies the text out, since the
            // box is gone by the time the checks run.
            Dialogs().Answer("wxMessageDialog", wxID_OK, [&](wxDialog& box) {
                message = dynamic_cast<wxMessageDialog&>(box).GetMessage().utf8_string();
            });
            GuiAct::Press(d, wxID_OK);
            // Read between the two presses: a refused OK leaves the modal loop running, an
            // accepted one would have ended it.
            stayedOpen = d.IsModal();
            SaveScreenshot(&d, std::string("GerberDialogs_Refused_") + c.label);
            // Without this Cancel the dialog would stay open after the refusal and RunSettings
            // would not come back.
            GuiAct::Press(d, wxID_CANCEL);
        });
        EXPECT_FALSE(ui.RunSettings(Frame(), settings)) << c.field;
        EXPECT_TRUE(stayedOpen) << c.field;
        EXPECT_NE(message.find(c.label), std::string::npos) << message;
    }
}

// Runs the same file twice, first cancelled and then accepted. The second run shows that the
// missing .nc of the first is due to the Cancel and not to a file that gives no program.
TEST_F(GerberDialogs, CancelWritesNoProgram)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("gerber-gui-"));
    const std::string path = folder.Path() + "/paste.gbr";
    // The program is expected at the input path plus ".nc", so the input is copied to a temporary
    // folder to keep the fixture folder unchanged.
    std::filesystem::copy_file(Data + "/gerber/paste.gbr", path);
    GuiGerberImportUi ui;
    GerberImportEntry entry(path, &ui);
    ASSERT_EQ(entry.CheckFile(), 100);
    Dialogs().Answer("wxMessageDialog", wxID_OK); // the reader's messages
    Dialogs().Expect(DispenserTitle, [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    EXPECT_FALSE(entry.Import(Frame()));
    EXPECT_FALSE(std::filesystem::exists(path + ".nc"));

    // A fresh entry for the second run, so nothing the cancelled import left in the first object
    // can affect it. Both the reader's message box and the settings dialog appear again and need
    // new answers.
    GerberImportEntry again(path, &ui);
    ASSERT_EQ(again.CheckFile(), 100);
    Dialogs().Answer("wxMessageDialog", wxID_OK);
    Dialogs().Expect(DispenserTitle, [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    EXPECT_TRUE(again.Import(Frame()));
    EXPECT_TRUE(std::filesystem::exists(path + ".nc"));
}

// Log lines of the import category while the test runs.
class LogCapture {
public:
    // Mask and level are saved before the body overwrites them. They are process-wide settings, so
    // the destructor has to put them back for the tests that follow.
    LogCapture() : m_mask(LogFilter::GetMask()), m_level(LogFilter::GetLevel())
    {
        LogFilter::SetMask(LogImportFilter);
        LogFilter::SetLevel(LogDebug);
        // Install hands back the sink that was active before; it is kept for the destructor to
        // reinstall. The filter is opened first, so the new sink gets import lines down to debug
        // level from the start.
        m_previous = LogSink::Install(&m_sink);
    }
    ~LogCapture()
    {
        // The old sink goes back first, while m_sink still exists: members are destroyed after
        // this body, and the logger must not be left pointing at a dead sink.
        LogSink::Install(m_previous);
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
    }
    // Counts matching lines, not matches: a line that holds the text twice counts once. The sink's
    // mutex is held for the whole scan, so the vector can't change under the iterators.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> g(m_sink.m);
        return static_cast<int>(std::count_if(m_sink.lines.begin(), m_sink.lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    MemorySink m_sink;
    LogSink* m_previous = nullptr;
    int m_mask;
    int m_level;
};

// Gives each test its own dialog, shown modeless so the test body can work on the controls
// directly. Only tests that check the result of OK or Cancel run it modally.
class Hotwire : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Without a GUI no dialog is made and m_dialog stays null, which TearDown allows for.
        if (!GuiAvailable())
            return;
        m_dialog = new HotwireDialog(Frame(), wxID_ANY);
        m_dialog->Show();
        FlushGui(m_dialog);
    }
    void TearDown() override
    {
        // Destroy is the wxWidgets way to end a top-level window, which may be deleted later, once
        // its pending events are handled. It comes before the base TearDown, while the GUI fixture
        // is still whole.
        if (m_dialog != nullptr)
            m_dialog->Destroy();
        GuiTest::TearDown();
    }
    std::string Label(const char* name) { return Find<wxStaticText>(*m_dialog, name)->GetLabel().utf8_string(); }

    HotwireDialog* m_dialog = nullptr;
};

TEST_F(Hotwire, OpensOnTheFilesPageWithWestOpenDisabled)
{
    SaveScreenshot(m_dialog);
    EXPECT_EQ(m_dialog->GetTitle(), "Hotwire cutting cam");
    EXPECT_GE(m_dialog->GetClientSize().x, 800);
    EXPECT_GE(m_dialog->GetClientSize().y, 500);
    EXPECT_EQ(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX1")->GetSelection(), 0);
    EXPECT_EQ(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX2")->GetSelection(), 0);
    EXPECT_TRUE(Find<wxButton>(*m_dialog, "ID_BUTTON1")->IsEnabled());
    EXPECT_FALSE(Find<wxButton>(*m_dialog, "ID_BUTTON2")->IsEnabled());
    // A disabled static text is drawn grey. ChosenFilesAreShownGreyedAndLoadNoGeometry checks that
    // it stays so after a file is chosen.
    EXPECT_FALSE(Find<wxStaticText>(*m_dialog, "ID_STATICTEXT1")->IsEnabled());
    EXPECT_FALSE(Find<wxCheckBox>(*m_dialog, "ID_CHECKBOX1")->GetValue());
    for (const char* name : {"ID_TEXTCTRL1", "ID_TEXTCTRL5", "ID_TEXTCTRL9", "ID_TEXTCTRL11"})
        EXPECT_EQ(Text(*m_dialog, name), "") << name;
    // The drawing cell is at least 600 x 400 and the empty view is blank.
    const wxSize cell = m_dialog->DrawPanel()->GetSize();
    EXPECT_GE(cell.x, 600);
    EXPECT_GE(cell.y, 400);
}

TEST_F(Hotwire, WestTypeSwitchesItsOpenButtonAndBlanksTheName)
{
    auto* type = Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX2");
    auto* open = Find<wxButton>(*m_dialog, "ID_BUTTON2");
    // A name is put in by hand so that the blanking can be seen; the label would otherwise be
    // empty before and after. Index 1 is dxf and 2 is dat, both with a file to open; 0 switches
    // the button off.
    Find<wxStaticText>(*m_dialog, "ID_STATICTEXT2")->SetLabel("old.dxf");
    Choose(type, 1);
    EXPECT_TRUE(open->IsEnabled());
    EXPECT_EQ(Label("ID_STATICTEXT2"), "");
    Choose(type, 2);
    EXPECT_TRUE(open->IsEnabled());
    Choose(type, 0);
    EXPECT_FALSE(open->IsEnabled());
}

TEST_F(Hotwire, FileDialogsOfferTheChosenTypeAndCancelBlanksTheName)
{
    // Has to exist before the first button press, since it sees only lines logged during its
    // lifetime.
    LogCapture log;
    std::vector<std::string> wildcards;
    // Notes the filter each file dialog offers before it is cancelled. The cast to a reference
    // throws if some other kind of dialog turns up, so a wrong dialog can't pass unnoticed.
    const auto record = [&](wxDialog& d) {
        wildcards.push_back(dynamic_cast<wxFileDialog&>(d).GetWildcard().utf8_string());
    };
    Choose(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX1"), 1); // east dat
    Find<wxStaticText>(*m_dialog, "ID_STATICTEXT1")->SetLabel("earlier.dat");
    Dialogs().Answer("wxFileDialog", wxID_CANCEL, record);
    PressGerber(Find<wxButton>(*m_dialog, "ID_BUTTON1"));
    EXPECT_EQ(Label("ID_STATICTEXT1"), "");

    Choose(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX2"), 1); // west dxf
    Dialogs().Answer("wxFileDialog", wxID_CANCEL, record);
    PressGerber(Find<wxButton>(*m_dialog, "ID_BUTTON2"));
    Choose(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX2"), 2); // west dat
    Dialogs().Answer("wxFileDialog", wxID_CANCEL, record);
    PressGerber(Find<wxButton>(*m_dialog, "ID_BUTTON2"));
    // In order of the presses: east dat, west dxf, west dat. Of these three presses only the two
    // on the west side log the clearing counted below.
    EXPECT_EQ(wildcards, (std::vector<std::string>{"*.dat", "*.dxf", "*.dat"}));
    // The west side clears the profiles before it asks, cancelled or not.
    EXPECT_EQ(log.Count("PPClear executed"), 2);
    EXPECT_EQ(Label("ID_STATICTEXT2"), "");
}

TEST_F(Hotwire, ChosenFilesAreShownGreyedAndLoadNoGeometry)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("hotwire-pick-"));
    const std::string east = folder.Path() + "/east.dxf", west = folder.Path() + "/west.dat";
    // The contents are minimal on purpose: the test is about the names shown, and the profile must
    // stay empty whatever was picked.
    std::ofstream(east) << "0\nEOF\n";
    std::ofstream(west) << "profile\n";
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(east));
    PressGerber(Find<wxButton>(*m_dialog, "ID_BUTTON1"));
    Choose(Find<wxRadioBox>(*m_dialog, "ID_RADIOBOX2"), 2);
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(west));
    PressGerber(Find<wxButton>(*m_dialog, "ID_BUTTON2"));
    FlushGui(m_dialog);
    const wxImage image = SaveScreenshot(m_dialog);
    EXPECT_EQ(Label("ID_STATICTEXT1"), east);
    EXPECT_EQ(Label("ID_STATICTEXT2"), west);
    EXPECT_FALSE(Find<wxStaticText>(*m_dialog, "ID_STATICTEXT1")->IsEnabled());
    EXPECT_TRUE(m_dialog->Profiles().m_layers.empty());
    // The panel's place inside the dialog, used to look at that part of the dialog's screenshot
    // only. The rest of the picture holds controls and would count as painted.
    const wxRect cell(m_dialog->DrawPanel()->GetPosition(), m_dialog->DrawPanel()->GetSize());
    EXPECT_FALSE(IsPainted(image, cell));
}

// The pointer an earlier case left over the west file type would raise its
// tip over the drawing: a case starts with the pointer away from the dialog.
TEST_F(Hotwire, StartsWithThePointerAwayFromTheDialog)
{
    const wxPoint pointer = wxGetMousePosition();
    EXPECT_FALSE(m_dialog->GetScreenRect().Contains(pointer)) << pointer.x << ", " << pointer.y;
}

TEST_F(Hotwire, OkAfterEveryFieldWritesAndLoadsNothing)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("hotwire-"));
    const std::string profile = folder.Path() + "/wing.dxf";
    std::ofstream(profile) << "0\nEOF\n";
    // Both loaders are called directly and return 0, and the layer list checked further down is
    // still empty after them.
    EXPECT_EQ(m_dialog->LoadDxfProfile("East"), 0);
    EXPECT_EQ(m_dialog->LoadDatProfile("West"), 0);
    for (int i = 1; i <= 11; ++i)
        SetField(*m_dialog, wxString::Format("ID_TEXTCTRL%d", i).c_str(), "12.5");
    Find<wxCheckBox>(*m_dialog, "ID_CHECKBOX1")->SetValue(true);
    Find<wxCheckBox>(*m_dialog, "ID_CHECKBOX2")->SetValue(true);
    // SetUp has already shown the dialog modeless. It is hidden first so that ShowModal brings it
    // up anew.
    m_dialog->Hide();
    Dialogs().Expect("Hotwire cutting cam", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    EXPECT_EQ(m_dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(m_dialog->Profiles().m_layers.empty());
    // The folder held one entry, wing.dxf, before OK. A count of 1 means no file was added there.
    // The second ShowModal then checks that the same dialog object can be run again after an OK.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    Dialogs().Expect("Hotwire cutting cam", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    EXPECT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
}

// The panel on its own, over a drawing the test fills.
class DrawPanel : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (!GuiAvailable())
            return;
        // A 100 x 50 frame of lines from (0, 0).
        m_pp.GCaddLine(DL_LineData(0, 0, 0, 100, 0, 0), "A");
        m_pp.GCaddLine(DL_LineData(100, 0, 0, 100, 50, 0), "A");
        // The left side goes on a layer of its own, so DisabledSegmentsAreHidden can switch off
        // the A lines and still have something drawn. The side at y = 50 is left out, so the frame
        // has three sides.
        m_pp.GCaddLine(DL_LineData(0, 50, 0, 0, 0, 0), "B");
        // Has to follow the last line added, because the fit to the panel depends on the extents
        // of the whole drawing.
        m_pp.CalcExtents();
        m_panel = new BasicDrawPanel(Panel(), m_view, m_pp);
        // 401 pixels have the indexes 0 to 400, which leaves exactly 400 for the 100 units across:
        // a scale of 4, and a right edge at x = 400.
        m_panel->SetSize(0, 0, 401, 401);
        FlushGui(Frame());
    }
    // Builds an event with the button state a real one would carry: held during press and motion,
    // already released in the matching up event. A motion without the last argument is a drag with
    // the left button.
    void Mouse(wxEventType type, int x, int y, bool right = false)
    {
        wxMouseEvent e(type);
        e.SetEventObject(m_panel);
        e.m_x = x;
        e.m_y = y;
        e.m_rightDown = right && type != wxEVT_RIGHT_UP;
        e.m_leftDown = !right && type != wxEVT_LEFT_UP;
        m_panel->ProcessWindowEvent(e);
    }
    wxImage Shot(const std::string& name)
    {
        // Refresh only marks the panel as out of date; the flush lets the paint happen. Without
        // both, the screenshot could show the state before the test's last change.
        m_panel->Refresh();
        FlushGui(Frame());
        return SaveScreenshot(m_panel, name);
    }
    // Green of the enabled segments in a small box around (x, y).
    static bool GreenNear(const wxImage& image, int x, int y)
    {
        return ShareNear(image, wxRect(x - 2, y - 2, 5, 5), wxColour(0, 128, 0), 40) > 0;
    }

    PostProcessor m_pp;
    ProfileView m_view;
    BasicDrawPanel* m_panel = nullptr;
};

TEST_F(DrawPanel, FitsPansAndZooms)
{
    // Fit: 400 / 100 = 4 across, the top line along y = 0.
    wxImage image = Shot("DrawPanel_fit");
    // At scale 4 the frame covers 400 x 200 pixels. The probes hit the top side, then the right
    // side at x = 400 through the box from 396 to 400, then a point inside, where nothing is
    // drawn.
    EXPECT_TRUE(GreenNear(image, 200, 1));
    EXPECT_TRUE(GreenNear(image, 398, 100));
    EXPECT_FALSE(GreenNear(image, 200, 150));

    Mouse(wxEVT_LEFT_DOWN, 10, 10);
    Mouse(wxEVT_MOTION, 40, 60);
    Mouse(wxEVT_LEFT_UP, 40, 60);
    // The pan is the pointer's travel in pixels: 40 - 10 = 30 across and 60 - 10 = 50 down.
    EXPECT_DOUBLE_EQ(m_view.PanX(), 30);
    EXPECT_DOUBLE_EQ(m_view.PanY(), 50);
    image = Shot("DrawPanel_panned");
    EXPECT_TRUE(GreenNear(image, 200, 51)); // the top line, 50 px lower
    EXPECT_FALSE(GreenNear(image, 200, 1));

    Mouse(wxEVT_RIGHT_DOWN, 0, 100, true);
    Mouse(wxEVT_MOTION, 0, 110, true);
    // Ten pixels down multiply the zoom by 1.1. Ten pixels up further on multiply it by 0.9, so
    // going there and back ends at 0.99 and not at 1.
    EXPECT_NEAR(m_view.Zoom(), 1.1, 1e-12);
    Mouse(wxEVT_MOTION, 50, 110, true); // sideways: nothing changes
    EXPECT_NEAR(m_view.Zoom(), 1.1, 1e-12);
    Mouse(wxEVT_MOTION, 50, 100, true);
    Mouse(wxEVT_RIGHT_UP, 50, 100, true);
    EXPECT_NEAR(m_view.Zoom(), 1.1 * 0.9, 1e-12);
    image = Shot("DrawPanel_zoomed");
    // Pan and drawing both scale with the zoom: the top line at 50 * 0.99.
    EXPECT_TRUE(GreenNear(image, 200, 50));
}

TEST_F(DrawPanel, DisabledSegmentsAreHidden)
{
    // Changed after the panel was set up; Shot repaints, and the panel has to pick up the new
    // state from m_pp without being told of it.
    m_pp.m_layers[0].m_segments[0].m_enabled = false; // the top and right lines
    const wxImage image = Shot("DrawPanel_disabled");
    EXPECT_FALSE(GreenNear(image, 200, 1));
    EXPECT_TRUE(GreenNear(image, 1, 100)); // the left line stays
}

} // namespace

// The spindle mapping dialog.

#include "coordinates/gui/SpindleMapDialog.h"
#include "coordinates/SpindleMapping.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"
#include "support/gui/Screenshot.h"
#include "widgets/PlotScale.h"
#include "widgets/gui/mpWindow.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

// X and Y in use, both travelling 0..500; X's live table has one inner point.
class SpindleMapDialogTest : public GuiTest {
protected:
    // Creates both table files in a temporary folder, publishes the axes and mapping to the
    // fixture's own store, and then fills X's live table. The tests construct their dialog after
    // this, since the dialog takes its copy of the tables from the live ones.
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_tree.Create("dz_spindle_"));
        ASSERT_TRUE(m_spindleFile.Create(m_tree.Path() + "/SpindleMapping.txt"));
        ASSERT_TRUE(m_paramFile.Create(m_tree.Path() + "/ParameterTable.txt"));
        AxisParameters axes;
        for (int c = 0; c < 2; ++c) {
            axes.Axis[c].MinPosition = 0;
            axes.Axis[c].MaxPosition = 500;
        }
        AxisMapping mapping;
        const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y")};
        mapping.Assign(slots);
        m_store.PublishAxisMapping(mapping);
        m_store.PublishAxisParameters(axes);
        // The live tables are static and shared by the whole test program, so points left by
        // another test have to go before X's are added.
        for (int i = 0; i < SpindleMapping::NumAxes; ++i)
            SpindleMapping::Get(i).Clear();
        Live().AddPoint({0, 0, 0});
        // Forward and backward are equal, so this point has a deviation of 0.01 but no backlash.
        Live().AddPoint({250, 250.01, 250.01});
        Live().AddPoint({500, 500, 500});
    }
    // The static tables outlive the fixture and are cleared again, so the next test does not find
    // these points.
    void TearDown() override
    {
        for (int i = 0; i < SpindleMapping::NumAxes; ++i)
            SpindleMapping::Get(i).Clear();
        GuiTest::TearDown();
    }
    // Tables are indexed by slot, and X is in slot 0.
    static SpindleMapping& Live() { return SpindleMapping::Get(0); }

    TempFolder m_tree;
    ParaFile m_spindleFile;
    ParaFile m_paramFile;
    SettingsStore m_store;
};

TEST_F(SpindleMapDialogTest, EditsStayInTheCopyUntilSave)
{
    SpindleMapDialog dialog(Frame(), m_store);
    EXPECT_EQ(dialog.AxisChoice()->GetCount(), 2u);
    EXPECT_EQ(dialog.Grid()->GetNumberRows(), 3);
    EXPECT_EQ(dialog.Grid()->GetCellValue(1, 1), "250.010000");
    Dialogs().Expect("Spindle Mapping", [&](wxDialog& d) {
        // The new row is row 3, below the three copied ones. It becomes a point once nominal and
        // forward are both edited, and then sorts between 0 and 250 as row 1.
        dialog.AddRow();
        dialog.EditCell(3, 0, "100");
        dialog.EditCell(3, 1, "100.005");
        EXPECT_EQ(dialog.Grid()->GetCellValue(1, 0), "100.000000") << "sorted in";
        EXPECT_EQ(Live().GetNumPoints(), 3) << "the live table is untouched";
        SaveScreenshot(&d);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The live table and the files are changed by this call after the dialog has closed. An empty
    // result means there is no error to report.
    EXPECT_TRUE(dialog.ApplyChanges(m_spindleFile, m_paramFile).empty());
    EXPECT_EQ(Live().GetNumPoints(), 4);
    // A changed table is valid only after a new build, so this shows that saving builds the
    // conversion tables as well as copying the points.
    EXPECT_TRUE(Live().IsValid());
    // A second ParaFile opened by path shows what is on disk, not what m_spindleFile holds in
    // memory.
    ParaFile written;
    ASSERT_TRUE(written.Open(m_tree.Path() + "/SpindleMapping.txt"));
    EXPECT_NE(written.Serialize().find("100.005"), std::string::npos);
}

// The delta scale stands on the plot's left border with its numbers to its
// right, inside the plot: beside the border, at the height of each number.
TEST_F(SpindleMapDialogTest, TheDeltaScaleShowsItsNumbersInsideThePlot)
{
    // A delta of 1: several numbers on the scale.
    Live().Clear();
    Live().AddPoint({0, 0, 0});
    Live().AddPoint({250, 251, 251});
    Live().AddPoint({500, 500, 500});
    SpindleMapDialog dialog(Frame(), m_store);
    Dialogs().Expect("Spindle Mapping", [&](wxDialog& d) {
        // The plot is looked up by window name below this dialog. The cast gives null both when no
        // such window exists and when it is of another type.
        auto* plot = dynamic_cast<mpWindow*>(wxWindow::FindWindowByName("mathplot", &d));
        ASSERT_NE(plot, nullptr);
        const wxSize size = plot->GetClientSize();
        ASSERT_GT(size.x, 100);
        wxBitmap bitmap(size);
        {
            // The memory DC lives in its own block so that the bitmap is released from it before
            // ConvertToImage reads the pixels.
            wxMemoryDC dc(bitmap);
            plot->Draw(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        SaveImage(image, "SpindleMapDialog_plot");
        int numbers = 0;
        // Tick values and pixel rows both come from the plot's own view, so the expected places
        // follow the window size and no coordinates are fixed here.
        for (double tick : PlotScale::YTicks(plot->View())) {
            const int row = plot->View().YToPixel(tick);
            // Away from the name at the top, the bottom and the line of the NomPos scale.
            if (std::abs(tick) < 1e-9 || row < 20 || row > size.y - 10)
                continue;
            ++numbers;
            // The area is 30 pixels wide from x = 6 and 7 high, from row - 3 to row + 3, so it is
            // centred on the height of the tick.
            EXPECT_TRUE(IsPainted(image, wxRect(6, row - 3, 30, 7))) << "the number " << tick;
        }
        // Without this count the test would also pass if the conditions above had skipped every
        // tick.
        EXPECT_GT(numbers, 0);
        GuiAct::Press(d, wxID_CANCEL);
    });
    dialog.ShowModal();
}

TEST_F(SpindleMapDialogTest, CancelKeepsTheLiveTables)
{
    SpindleMapDialog dialog(Frame(), m_store);
    Dialogs().Expect("Spindle Mapping", [&](wxDialog& d) {
        // Moves the inner point of the copy from 250 to 300. After Cancel the live point 1 must
        // still read 250.
        dialog.EditCell(1, 0, "300");
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    SpindlePoint p;
    Live().GetPoint(1, p);
    EXPECT_EQ(p.nominal, 250);
}

TEST_F(SpindleMapDialogTest, StatusLineShowsWhyATableIsNotUsable)
{
    SpindleMapDialog dialog(Frame(), m_store);
    EXPECT_EQ(dialog.StatusLine()->GetLabel(), "");
    // Only the nominal changes; the point's forward value stays at 500. The table now ends 100
    // short on a stroke of 500, and the range is the reason shown.
    dialog.EditCell(2, 0, "400"); // the table now ends short of the stroke
    EXPECT_EQ(dialog.StatusLine()->GetLabel(), "Error: range does not match axis stroke at X=400.000");
    EXPECT_FALSE(dialog.MappingBox()->GetValue());
    // The refused edit opens a message box, so its answer has to be queued before the edit is
    // made.
    Dialogs().Answer("Spindle Mapping", wxID_OK);
    dialog.EditCell(1, 1, "abc");
    EXPECT_EQ(dialog.Grid()->GetCellValue(1, 1), "250.010000") << "no number: the old value stays";
}

TEST_F(SpindleMapDialogTest, CsvRoundTripWithBacklash)
{
    const std::string in = m_tree.Path() + "/in.csv";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the import reads it.
    std::ofstream(in) << "Nominal;Forward;Backward\n0;0;0\n100;100.012;100.031\n500;500;500\n";
    SpindleMapDialog dialog(Frame(), m_store);
    ASSERT_TRUE(dialog.ImportCsvFile(in));
    // The backward column in the file switches the grid from two columns to four. The fourth is
    // computed: 100.031 - 100.012 = 0.019.
    EXPECT_EQ(dialog.Grid()->GetNumberCols(), 4);
    EXPECT_EQ(dialog.Grid()->GetCellValue(1, 3), "0.019000");
    const std::string out = m_tree.Path() + "/out.csv";
    ASSERT_TRUE(dialog.ExportCsvFile(out));
    std::ifstream read(out);
    std::string line;
    std::getline(read, line);
    // The export has no heading, so the first line read is the point at 0 and the second is the
    // one at 100.
    std::getline(read, line);
    EXPECT_EQ(line, "100.0;100.012;100.031");
    EXPECT_FALSE(dialog.ImportCsvFile(m_tree.Path() + "/missing.csv"));
}

// "Enable all axes" switches on the tables that pass their check, not one
// the machine would refuse: Y's table ends far before its stroke does.
TEST_F(SpindleMapDialogTest, EnableAllAxesLeavesAFailingTableOff)
{
    // Slot 1 is Y. Its table is filled before the dialog is constructed, so that the dialog's copy
    // contains it; it ends at 100 of 500.
    SpindleMapping& y = SpindleMapping::Get(1);
    y.AddPoint({0, 0, 0});
    y.AddPoint({100, 100, 100});
    SpindleMapDialog dialog(Frame(), m_store);
    GuiAct::Check(*dialog.AllAxesBox(), true);
    // The box itself stays ticked although one axis is left off. It records the operator's wish,
    // not the state of each table.
    EXPECT_TRUE(dialog.AllAxesBox()->GetValue());
    EXPECT_TRUE(dialog.MappingBox()->GetValue()) << "X passes";
    // The mapping box and the status line show the selected axis, so Y has to be selected before
    // they are read.
    dialog.SelectAxis(1);
    EXPECT_FALSE(dialog.MappingBox()->GetValue()) << "Y fails";
    EXPECT_NE(dialog.StatusLine()->GetLabel().Find("range does not match axis stroke"), wxNOT_FOUND);
    // A failing table does not stop the save: the result is empty, X is switched on, and Y is
    // stored with its mapping off.
    EXPECT_TRUE(dialog.ApplyChanges(m_spindleFile, m_paramFile).empty());
    EXPECT_TRUE(Live().IsMappingEnabled());
    EXPECT_FALSE(y.IsMappingEnabled());
}

// Whether backlash comes from the tables is one setting for all axes: an
// imported file without a backward column switches it off for X as well,
// one with its own backward column switches it on for X too.
TEST_F(SpindleMapDialogTest, AnImportSetsBacklashForEveryAxis)
{
    const std::string plain = m_tree.Path() + "/plain.csv";
    std::ofstream(plain) << "0;0\n500;500\n";
    const std::string backward = m_tree.Path() + "/backward.csv";
    std::ofstream(backward) << "0;0;0.01\n500;500;500.01\n";
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "with a backward column" : "without");
        // The setting starts opposite to the one expected, so the final state can only come from
        // the import.
        Live().EnableBacklash(!on);
        SpindleMapDialog dialog(Frame(), m_store);
        // The file is imported while Y is selected and checked on X, which proves that the setting
        // reaches an axis the import did not touch.
        dialog.SelectAxis(1);
        ASSERT_TRUE(dialog.ImportCsvFile(on ? backward : plain));
        dialog.SelectAxis(0);
        // Two columns are nominal and forward; four add backward and backlash.
        EXPECT_EQ(dialog.Grid()->GetNumberCols(), on ? 4 : 2) << "X's grid follows";
        EXPECT_TRUE(dialog.ApplyChanges(m_spindleFile, m_paramFile).empty());
        EXPECT_EQ(Live().IsBacklashEnabled(), on);
        EXPECT_EQ(SpindleMapping::Get(1).IsBacklashEnabled(), on);
    }
}

// Import and export each open where the operator chose last time.
TEST_F(SpindleMapDialogTest, ImportAndExportOpenOnTheLastChoice)
{
    const std::string folder = m_tree.Path() + "/maps";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder)));
    std::ofstream(folder + "/in.csv") << "0;0\n250;250.02\n500;500\n";
    SpindleMapDialog dialog(Frame(), m_store);
    const struct {
        wxButton* button;
        const char* file;
    } cases[] = {{dialog.ImportButton(), "in.csv"}, {dialog.ExportButton(), "out.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NE(c.button, nullptr);
        // Sends the click straight to the button's handlers. The modal dialog is not running here,
        // so no script presses it.
        const auto press = [&] {
            wxCommandEvent e(wxEVT_BUTTON, c.button->GetId());
            e.SetEventObject(c.button);
            c.button->ProcessWindowEvent(e);
        };
        const std::string path = folder + "/" + c.file;
        // The first press picks a file, which the dialog has to remember. The second press opens
        // the chooser again just to read where it starts, and then cancels.
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(path));
        press();
        std::string shownFolder, shownName;
        // The toolkit's chooser goes to the folder and the file on its own time.
        Dialogs().Answer("wxFileDialog", wxID_CANCEL, [&](wxDialog& d) {
            auto& files = dynamic_cast<wxFileDialog&>(d);
            FlushGuiUntil([&] { return files.GetDirectory().utf8_string() == folder && files.GetFilename() == c.file; },
                          &d);
            shownFolder = files.GetDirectory().utf8_string();
            shownName = files.GetFilename().utf8_string();
        });
        press();
        // Both queued answers were used, so the chooser really opened twice. Without this, a
        // button that did nothing could leave the answers waiting.
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(shownFolder, folder);
        EXPECT_EQ(shownName, c.file);
    }
    // The inner point had 250.01 from SetUp, so 250.02 can only come from in.csv.
    EXPECT_EQ(dialog.Grid()->GetCellValue(1, 1), "250.020000") << "the file was imported";
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(folder + "/out.csv"))) << "and exported";
}

// OK with backlash on switches the axes to table backlash and writes the
// parameter file; with backlash off both stay as they were.
TEST_F(SpindleMapDialogTest, SaveSwitchesToTableBacklashOnlyWithBacklashOn)
{
    // The run without backlash comes first. The other run leaves BacklashEna in the file on disk,
    // and a run after it would find the entry there.
    for (const bool backlash : {false, true}) {
        SCOPED_TRACE(backlash ? "backlash on" : "backlash off");
        AxisParameters axes = *m_store.Current()->axes;
        // Set again for each run. The value 1 differs from the 3 expected after a switch, so an
        // untouched setting can be told from a changed one.
        axes.BacklashEna = 1;
        m_store.PublishAxisParameters(axes);
        // Empties the in-memory table, so entries from the previous run are not written out again.
        m_paramFile.Clear();
        SpindleMapDialog dialog(Frame(), m_store);
        Dialogs().Expect("Spindle Mapping", [&](wxDialog& d) {
            dialog.SetBacklash(backlash);
            GuiAct::Press(d, wxID_OK);
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(dialog.ApplyChanges(m_spindleFile, m_paramFile).empty());
        EXPECT_EQ(m_store.Current()->axes->BacklashEna, backlash ? 3 : 1);
        ParaFile written;
        // Without backlash the entry must be missing from the file, so a failed Open and an absent
        // key both count as not saved.
        const bool saved = written.Open(m_tree.Path() + "/ParameterTable.txt") &&
                           written.Serialize().find("BacklashEna") != std::string::npos;
        EXPECT_EQ(saved, backlash);
    }
}

} // namespace

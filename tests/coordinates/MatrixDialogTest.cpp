// The axis compensation matrix dialog.

#include "coordinates/gui/MatrixDialog.h"
#include "coordinates/Transformation.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace {

// Gives each test a settings store with a compensation node and a parameter file in a temporary
// folder. The dialog is tried both directly and through the modal Edit call.
class MatrixDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_tree.Create("dz_matrix_"));
        ASSERT_TRUE(m_table.Create(m_tree.Path() + "/ParameterTable.txt"));
        UseSettingsStore(&m_store);
        // The transform nodes have to exist before Node() can return one; the check below stops
        // the setup before a null node is used.
        m_store.EnsureTransformNodes();
        ASSERT_NE(Node(), nullptr);
        Matrix3 m;
        // Entries 1 and 4 differ from the identity, one off the diagonal and one on it, so a reset
        // or an unwanted save can be seen in either kind.
        m.SetEntry(1, 0.0015);
        m.SetEntry(4, 1.002);
        Node()->SetMatrix(m);
    }
    void TearDown() override
    {
        // The store is a member of this fixture, so the global pointer to it is cleared before the
        // fixture is destroyed.
        UseSettingsStore(nullptr);
        GuiTest::TearDown();
    }
    Transformation* Node() { return m_store.Current()->axes->GetCompensationNode(); }

    TempFolder m_tree;
    ParaFile m_table;
    SettingsStore m_store;
};

TEST_F(MatrixDialogTest, ShowsTheIdentityAndResetPutsItBack)
{
    MatrixDialog dialog(Frame());
    // The nine fields run row by row, so the diagonal is at 0, 4 and 8, the multiples of 4.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(dialog.Field(k)->GetValue(), k % 4 == 0 ? "1.0" : "0.0") << k;
    dialog.SetMatrix(Node()->GetMatrix());
    EXPECT_EQ(dialog.Field(1)->GetValue(), "0.0015");
    EXPECT_EQ(dialog.Field(4)->GetValue(), "1.002");
    EXPECT_EQ(dialog.Field(0)->GetValue(), "1.0");
    // Text that is not a number reads as 0 from GetMatrix.
    dialog.Field(2)->ChangeValue("abc");
    EXPECT_EQ(dialog.GetMatrix().GetEntry(2), 0);
    GuiAct::Press(dialog, dialog.ResetButton()->GetId());
    EXPECT_EQ(dialog.Field(1)->GetValue(), "0.0");
    EXPECT_EQ(dialog.Field(4)->GetValue(), "1.0");
}

TEST_F(MatrixDialogTest, SaveRefusesAnEntryOutsideItsRangeStoresTheCorrectedMatrixAndCancelKeepsIt)
{
    // The handler must be registered before Edit is called, because Edit shows the dialog modally
    // and returns only after the handler has closed it.
    Dialogs().Expect("Axis Compensation Matrix", [](wxDialog& d) {
        auto& dialog = static_cast<MatrixDialog&>(d);
        GuiAct::Press(d, dialog.ResetButton()->GetId());
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_FALSE(MatrixDialog::Edit(Frame(), m_store, m_table));
    EXPECT_EQ(Node()->GetMatrix().GetEntry(1), 0.0015) << "Cancel after Reset keeps the matrix";

    std::string told;
    Dialogs().Expect("Axis Compensation Matrix", [&told](wxDialog& d) {
        auto& dialog = static_cast<MatrixDialog&>(d);
        // The dialog opens with the stored matrix, so entries 1 and 4 are left as they were. Entry
        // 5 at 0.02 is beyond its limit of 0.01 and must block the save.
        for (auto [k, text] : {std::pair{0, "1.005"}, {3, "-0.002"}, {8, "1.02"}, {5, "0.02"}}) {
            dialog.Field(k)->ChangeValue(text);
            dialog.Field(k)->MarkDirty(); // as typed
        }
        SaveScreenshot(&d);
        // Pressing OK opens the message box from inside this handler, so its answer has to be
        // arranged first. The box has the same title as the dialog.
        Dialogs().Answer("Axis Compensation Matrix", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        GuiAct::Press(d, wxID_OK);
        ASSERT_TRUE(d.IsModal()) << "Save refused";
        EXPECT_EQ(dialog.Field(5)->GetValue(), "0.02") << "kept as typed";
        // The dialog is still open after the refusal, so the corrections go into the same fields
        // and the second OK can save them.
        dialog.Field(5)->ChangeValue("0.01");
        dialog.Field(8)->ChangeValue("1.01");
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_TRUE(MatrixDialog::Edit(Frame(), m_store, m_table));
    // Only the first line of the message is compared. It names entry 5, row Y and column Z,
    // although entry 8 was typed before it.
    EXPECT_EQ(told.substr(0, told.find('\n')), "\"Y -> Z\": \"0.02\" is outside the range -0.01 to 0.01.");
    const Matrix3 m = Node()->GetMatrix();
    EXPECT_DOUBLE_EQ(m.GetEntry(0), 1.005);
    EXPECT_DOUBLE_EQ(m.GetEntry(3), -0.002);
    EXPECT_DOUBLE_EQ(m.GetEntry(8), 1.01);
    EXPECT_DOUBLE_EQ(m.GetEntry(5), 0.01);
    // The file is read again into a new object, so the check covers what reached the disk and not
    // what m_table holds in memory.
    ParaFile written;
    ASSERT_TRUE(written.Open(m_tree.Path() + "/ParameterTable.txt"));
    EXPECT_NE(written.Serialize().find("G53"), std::string::npos) << "the compensation node is written";
}

} // namespace

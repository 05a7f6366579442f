/*
 * Shows a 3-by-3 matrix in nine checked number fields and saves an accepted one. Edit takes the
 * matrix from the compensation node, runs the dialog and gives the result back to the same node
 * before the axis parameters are written. SetMatrix also remembers the matrix it showed, which
 * GetMatrix needs as its fallback.
 */
#include "coordinates/gui/MatrixDialog.h"

#include "coordinates/Transformation.h"
#include "foundation/NumberText.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <mutex>

namespace {

constexpr double Tolerance = 0.01;
const char* const AxisNames3[3] = {"X", "Y", "Z"};

} // namespace

MatrixDialog::MatrixDialog(wxWindow* parent) : BaseDialog(parent, wxID_ANY, _("Axis Compensation Matrix"))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(4, 4, 0, 0);
    const char* const rows[3] = {"X ->", "Y ->", "Z ->"};
    for (int r = 0; r < 3; ++r) {
        grid->Add(new wxStaticText(this, wxID_ANY, rows[r]), wxSizerFlags().Center().Border(wxALL, 5));
        for (int c = 0; c < 3; ++c) {
            // Row by row, the order in which SetMatrix and GetMatrix count the entries: row 1,
            // column 2 is entry 5.
            const int k = r * 3 + c;
            auto* field = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
            // Named by its row and column, as "X -> Y".
            const wxString label = wxString(rows[r]) + " " + wxString(AxisNames3[c]);
            // Diagonal entries are factors around 1, the others shares around 0, so the same
            // tolerance gives 0.99 to 1.01 and -0.01 to 0.01.
            if (r == c)
                SetFloatValidator(field, 1 - Tolerance, 1 + Tolerance, nullptr, label);
            else
                SetFloatValidator(field, -Tolerance, Tolerance, nullptr, label);
            m_fields[static_cast<std::size_t>(k)] = field;
            grid->Add(field, wxSizerFlags().Border(wxALL, 5));
        }
    }
    m_reset = new wxButton(this, wxID_ANY, _("Reset"));
    // Changes the fields only; the node keeps its matrix until Save.
    m_reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetMatrix(Matrix3()); });
    grid->Add(m_reset, wxSizerFlags().Border(wxALL, 5));
    for (const char* column : {"-> X", "-> Y", "-> Z"})
        grid->Add(new wxStaticText(this, wxID_ANY, column), wxSizerFlags().Center().Border(wxALL, 5));
    top->Add(grid);
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK, _("Save")));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    SetMatrix(Matrix3());
}

void MatrixDialog::SetMatrix(const Matrix3& m)
{
    m_shown = m;
    for (int k = 0; k < 9; ++k)
        Field(k)->ChangeValue(wxString::FromUTF8(Utils::FormatNumber(m.GetEntry(k), 9, true)));
}

Matrix3 MatrixDialog::GetMatrix() const
{
    Matrix3 m;
    for (int k = 0; k < 9; ++k)
        m.SetEntry(k, NumberValidator::ValueOf(Field(k), m_shown.GetEntry(k)));
    return m;
}

bool MatrixDialog::Edit(wxWindow* parent, SettingsStore& store, ParaFile& table)
{
    const auto axes = store.Current()->axes;
    Transformation* node = axes->GetCompensationNode();
    if (node == nullptr)
        return false;
    MatrixDialog dialog(parent);
    dialog.SetMatrix(node->GetMatrix());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The node takes the matrix before the file is tried, so a failed write leaves it in use, as
    // the message below says.
    node->SetMatrix(dialog.GetMatrix());
    AxisParameters copy;
    copy.CopyValuesFrom(*axes);
    // The copy gets the nodes as well as the values, so that Save has both to write.
    copy.ShareTransformNodes(*axes);
    {
        // The block releases the table's lock before the failure message waits for the user.
        std::lock_guard<std::mutex> lock(table.Guard());
        copy.Save(table);
        if (table.Write())
            return true;
    }
    ShowSaveFailure(parent, {table.GetName()}, _("The new matrix is in use until the program ends."));
    return false;
}

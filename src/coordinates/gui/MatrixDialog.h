#pragma once

#include "foundation/Matrix3.h"
#include "widgets/gui/BaseDialog.h"

#include <array>

class ParaFile;
class SettingsStore;
class wxButton;
class wxTextCtrl;

// "Axis Compensation Matrix": the 3-by-3 matrix that corrects squareness and
// small scale errors of X, Y and Z. Diagonal entries 0.99 to 1.01, the
// others -0.01 to 0.01.
class MatrixDialog : public BaseDialog {
public:
    explicit MatrixDialog(wxWindow* parent);

    void SetMatrix(const Matrix3& m);
    // Entry k as field k's check reads it; an entry it would refuse keeps
    // the value SetMatrix showed.
    Matrix3 GetMatrix() const;

    // The opener's part around the dialog: filled from the compensation
    // node; on Save the node takes the matrix and the axis parameters are
    // written into `table`. True when saved; a failed write is shown.
    static bool Edit(wxWindow* parent, SettingsStore& store, ParaFile& table);

    wxTextCtrl* Field(int k) const { return m_fields[static_cast<std::size_t>(k)]; }
    wxButton* ResetButton() const { return m_reset; }

private:
    std::array<wxTextCtrl*, 9> m_fields{};
    Matrix3 m_shown;
    wxButton* m_reset = nullptr;
};

#pragma once

#include <vector>

// A square band matrix with u upper and l lower diagonals, solved by an
// in-place LU decomposition without pivoting. Meant for the diagonally
// dominant systems of spline fitting; elements outside the band are not
// stored and must not be addressed.
class BandMatrix {
public:
    BandMatrix() = default;
    BandMatrix(int n, int u, int l);

    // Sets dimension and band widths; every stored element becomes 0.
    void Resize(int n, int u, int l);

    // Element (i, j); throws std::out_of_range outside the band.
    double& At(int i, int j);
    double At(int i, int j) const;

    // Reciprocal of row i's diagonal element as it was before LuDecompose.
    double& SavedDiag(int i);
    double SavedDiag(int i) const;

    int Dim() const { return m_upper.empty() ? 0 : static_cast<int>(m_upper[0].size()); }
    int NumUpper() const { return static_cast<int>(m_upper.size()) - 1; }
    int NumLower() const { return static_cast<int>(m_lower.size()) - 1; }

    // In-place decomposition into a unit lower and an upper factor, each row
    // normalised by its diagonal first. Returns false when a pivot was zero or
    // not finite (the solution is then meaningless).
    bool LuDecompose();
    // Forward substitution with the unit lower factor and the saved diagonal.
    std::vector<double> LSolve(const std::vector<double>& b) const;
    // Back substitution with the upper factor.
    std::vector<double> RSolve(const std::vector<double>& b) const;
    // Solves A x = b; decomposes first unless isDecomposed.
    std::vector<double> LuSolve(const std::vector<double>& b, bool isDecomposed);

private:
    // upper_[k][i] is element (i, i + k); upper_[0] the main diagonal.
    std::vector<std::vector<double>> m_upper;
    // lower_[k][i] is element (i, i - k) for k >= 1; lower_[0] the saved diagonal.
    std::vector<std::vector<double>> m_lower;
};

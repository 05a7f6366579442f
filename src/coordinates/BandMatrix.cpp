/*
 * Stores a square band matrix by diagonals and solves linear systems with it by LU decomposition
 * without row exchanges. Fill the elements through At, then call LuDecompose once and LuSolve with
 * true for each right-hand side, or let the first LuSolve decompose. The factors replace the
 * elements, so a decomposed matrix must not be decomposed again.
 */
#include "coordinates/BandMatrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

BandMatrix::BandMatrix(int n, int u, int l)
{
    Resize(n, u, l);
}

void BandMatrix::Resize(int n, int u, int l)
{
    if (n < 0 || u < 0 || l < 0)
        throw std::invalid_argument("BandMatrix: negative dimension or band width");
    m_upper.assign(static_cast<size_t>(u) + 1, std::vector<double>(static_cast<size_t>(n), 0.0));
    // Entry 0 of the lower part is no matrix diagonal: it holds the reciprocals behind SavedDiag.
    m_lower.assign(static_cast<size_t>(l) + 1, std::vector<double>(static_cast<size_t>(n), 0.0));
}

double& BandMatrix::At(int i, int j)
{
    const int n = Dim();
    if (i < 0 || j < 0 || i >= n || j >= n || j - i > NumUpper() || i - j > NumLower())
        throw std::out_of_range("BandMatrix: element outside the band");
    // Diagonals are indexed by row: element (2,3) is m_upper[1][2], element (3,2) is
    // m_lower[1][3].
    if (j >= i)
        return m_upper[static_cast<size_t>(j - i)][static_cast<size_t>(i)];
    return m_lower[static_cast<size_t>(i - j)][static_cast<size_t>(i)];
}

double BandMatrix::At(int i, int j) const
{
    return const_cast<BandMatrix*>(this)->At(i, j);
}

double& BandMatrix::SavedDiag(int i)
{
    if (i < 0 || i >= Dim())
        throw std::out_of_range("BandMatrix: row outside the matrix");
    return m_lower[0][static_cast<size_t>(i)];
}

double BandMatrix::SavedDiag(int i) const
{
    return const_cast<BandMatrix*>(this)->SavedDiag(i);
}

bool BandMatrix::LuDecompose()
{
    const int n = Dim();
    const int u = NumUpper();
    const int l = NumLower();
    bool ok = true;

    // Normalise every row by its diagonal, remembering the reciprocal.
    for (int i = 0; i < n; ++i) {
        const double d = At(i, i);
        if (d == 0.0 || !std::isfinite(d))
            ok = false;
        // Kept because LSolve must scale the right-hand side like the rows. Rows (2, 1) and (1, 3)
        // save 1/2 and 1/3 and become (1, 1/2) and (1/3, 1).
        SavedDiag(i) = 1.0 / d;
        const int jmin = std::max(0, i - l);
        const int jmax = std::min(n - 1, i + u);
        for (int j = jmin; j <= jmax; ++j)
            At(i, j) *= SavedDiag(i);
        // Set exactly, since d times its rounded reciprocal may miss 1.
        At(i, i) = 1.0;
    }

    // Gaussian elimination inside the band.
    for (int k = 0; k < n; ++k) {
        const int imax = std::min(n - 1, k + l);
        const int jmax = std::min(n - 1, k + u);
        for (int i = k + 1; i <= imax; ++i) {
            const double pivot = At(k, k);
            if (pivot == 0.0 || !std::isfinite(pivot))
                ok = false;
            const double f = -At(i, k) / pivot;
            // The multiplier replaces the eliminated element, for LSolve to use. In the example it
            // is 1/3, and the second pivot becomes 1 - 1/3 * 1/2 = 5/6.
            At(i, k) = -f;
            for (int j = k + 1; j <= jmax; ++j)
                At(i, j) += f * At(k, j);
        }
    }
    return ok;
}

std::vector<double> BandMatrix::LSolve(const std::vector<double>& b) const
{
    const int n = Dim();
    if (static_cast<int>(b.size()) != n)
        throw std::invalid_argument("BandMatrix: right-hand side of wrong length");
    const int l = NumLower();
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = std::max(0, i - l); j < i; ++j)
            s += At(i, j) * x[static_cast<size_t>(j)];
        // The lower factor has an implied diagonal of ones, so nothing is divided here. With b =
        // (3, 4) the example gives (3/2, 5/6).
        x[static_cast<size_t>(i)] = b[static_cast<size_t>(i)] * SavedDiag(i) - s;
    }
    return x;
}

std::vector<double> BandMatrix::RSolve(const std::vector<double>& b) const
{
    const int n = Dim();
    if (static_cast<int>(b.size()) != n)
        throw std::invalid_argument("BandMatrix: right-hand side of wrong length");
    const int u = NumUpper();
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    // Runs upwards, as each row needs the unknowns below it: the example gives x[1] = 1, then x[0]
    // = 3/2 - 1/2 = 1.
    for (int i = n - 1; i >= 0; --i) {
        double s = 0.0;
        const int jmax = std::min(n - 1, i + u);
        for (int j = i + 1; j <= jmax; ++j)
            s += At(i, j) * x[static_cast<size_t>(j)];
        x[static_cast<size_t>(i)] = (b[static_cast<size_t>(i)] - s) / At(i, i);
    }
    return x;
}

std::vector<double> BandMatrix::LuSolve(const std::vector<double>& b, bool isDecomposed)
{
    if (!isDecomposed)
        LuDecompose();
    return RSolve(LSolve(b));
}

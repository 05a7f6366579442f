/*
 * Writes a DXF drawing as text, a group code on one line and its value on the next. Head has to
 * come first, because it defines the block B that the inserts name and leaves the ENTITIES section
 * open; Entity calls follow, and Tail closes the section and the file. Text runs this sequence in
 * memory, while a caller can also stream the same calls straight into a file.
 */
#pragma once

#include <ostream>
#include <sstream>
#include <string>

// Generated DXF drawings for the import benchmarks: entities spread over
// `layers` layers on a grid, every tenth one an INSERT of a two-entity block.
namespace BenchDrawing {

inline void Head(std::ostream& d)
{
    d << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
      << "0\nLINE\n8\nL0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
      << "0\nCIRCLE\n8\nL0\n10\n0.5\n20\n1\n30\n0\n40\n0.25\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
      << "0\nSECTION\n2\nENTITIES\n";
}

// The i-th entity.
inline void Entity(std::ostream& d, int i, int layers)
{
    // Rows of 300 at a pitch of 3: entity 301 lands in column 1 of row 1, at (3, 3).
    const double x = (i % 300) * 3.0, y = (i / 300) * 3.0;
    // The remainder needs layers to be at least 1.
    const int layer = i % layers;
    switch (i % 10) {
    case 0:
        d << "0\nINSERT\n8\nL" << layer << "\n2\nB\n10\n" << x << "\n20\n" << y << "\n30\n0\n";
        break;
    case 1:
    case 2:
        d << "0\nARC\n8\nL" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n40\n1\n50\n0\n51\n90\n";
        break;
    case 3:
        d << "0\nCIRCLE\n8\nL" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n40\n1\n";
        break;
    // Three vertices; the bulge of 0.5 follows the second, so the segment from there to the third
    // is an arc.
    case 4:
        d << "0\nLWPOLYLINE\n8\nL" << layer << "\n90\n3\n70\n0\n10\n"
          << x << "\n20\n"
          << y << "\n10\n"
          << x + 1 << "\n20\n"
          << y << "\n42\n0.5\n10\n"
          << x + 1 << "\n20\n"
          << y + 1 << "\n";
        break;
    default:
        d << "0\nLINE\n8\nL" << layer << "\n10\n"
          << x << "\n20\n"
          << y << "\n30\n0\n11\n"
          << x + 1 << "\n21\n"
          << y + 1 << "\n31\n0\n";
    }
}

inline void Tail(std::ostream& d)
{
    d << "0\nENDSEC\n0\nEOF\n";
}

inline std::string Text(int entities, int layers)
{
    std::ostringstream d;
    Head(d);
    for (int i = 0; i < entities; ++i)
        Entity(d, i, layers);
    Tail(d);
    return d.str();
}

} // namespace BenchDrawing

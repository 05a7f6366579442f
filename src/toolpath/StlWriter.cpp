/*
 * Streams a mesh as ASCII STL text, solid by solid, using each solid's facet range to index the
 * normal and position arrays shared by the whole mesh.
 */
#include "toolpath/StlWriter.h"

#include <cstdio>

void StlWriter::WriteAscii(std::ostream& out, const StlMesh& mesh, const std::string& name)
{
    char line[160];
    for (size_t s = 0; s < mesh.solids.size(); ++s) {
        const StlMesh::Solid& solid = mesh.solids[s];
        const std::string solidName = name + "_" + std::to_string(s);
        out << "solid " << solidName << "\n";
        for (size_t f = solid.firstFacet; f < solid.firstFacet + solid.facetCount; ++f) {
            // Facet 2, for example, has its normal at floats 6 to 8 and its three corners at 18 to
            // 26.
            const float* n = &mesh.normals[3 * f];
            const float* c = &mesh.positions[9 * f];
            // Nine significant digits are enough for a float to read back unchanged.
            std::snprintf(line, sizeof line, "  facet normal %.9g %.9g %.9g\n    outer loop\n", n[0], n[1], n[2]);
            out << line;
            for (int v = 0; v < 3; ++v) {
                std::snprintf(line, sizeof line, "      vertex %.9g %.9g %.9g\n", c[3 * v], c[3 * v + 1], c[3 * v + 2]);
                out << line;
            }
            out << "    endloop\n  endfacet\n";
        }
        out << "endsolid " << solidName << "\n";
    }
}

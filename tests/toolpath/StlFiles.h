/*
 * Builds STL data in memory from a list of facets, in the binary or the ASCII form. The binary
 * form goes through the two small helpers that append numbers byte by byte, and a tetrahedron
 * serves as a ready facet list. Values are not checked, so a test can also write NaN corners or a
 * false facet count.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writes small STL files for the reader tests and the fuzz seeds.
namespace StlFiles {
struct Facet {
    float normal[3];
    float corners[9];
};

// Appends the lowest byte first on any host: 0x01020304 becomes 04 03 02 01.
inline void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline void PutFloat(std::string& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

// header: the first bytes of the 80-byte header; count overrides the facet count.
inline std::string Binary(const std::vector<Facet>& facets, const std::string& header = "binary", int64_t count = -1)
{
    // Cut or filled with blanks to exactly 80 bytes, so the count always starts at byte 80.
    std::string out = header.substr(0, 80);
    out.resize(80, ' ');
    PutU32(out, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(facets.size()) : count));
    for (const Facet& f : facets) {
        for (float v : f.normal)
            PutFloat(out, v);
        for (float v : f.corners)
            PutFloat(out, v);
        // The two attribute bytes close the facet: 12 floats of 4 bytes and these make 50.
        out += std::string(2, '\0');
    }
    return out;
}

// std::to_string writes six decimals, so finer values do not survive the trip.
inline std::string Ascii(const std::vector<Facet>& facets, const std::string& name = "part")
{
    std::string out = "solid " + name + "\n";
    for (const Facet& f : facets) {
        out += "  facet normal " + std::to_string(f.normal[0]) + " " + std::to_string(f.normal[1]) + " " +
               std::to_string(f.normal[2]) + "\n    outer loop\n";
        for (int v = 0; v < 3; ++v)
            out += "      vertex " + std::to_string(f.corners[3 * v]) + " " + std::to_string(f.corners[3 * v + 1]) +
                   " " + std::to_string(f.corners[3 * v + 2]) + "\n";
        out += "    endloop\n  endfacet\n";
    }
    return out + "endsolid " + name + "\n";
}

// A unit tetrahedron moved by (dx, 0, 0).
inline std::vector<Facet> Tetrahedron(float dx = 0)
{
    const float p[4][3] = {{dx, 0, 0}, {dx + 1, 0, 0}, {dx, 1, 0}, {dx, 0, 1}};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::vector<Facet> out;
    for (const auto& f : faces) {
        // The normal stays zero, which leaves it to the reader to work it out from the corners.
        Facet facet{{0, 0, 0}, {}};
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                facet.corners[3 * v + k] = p[f[v]][k];
        out.push_back(facet);
    }
    return out;
}
} // namespace StlFiles

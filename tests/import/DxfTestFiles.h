#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

// The hand-written drawings of the import tests.
namespace DxfTestFiles {

inline std::string Path(const std::string& name)
{
    return std::string(DZ_TEST_DATA_DIR) + "/" + name;
}

inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A drawing with one layer and one line on it.
inline std::string OneLayer(const std::string& layer)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n" + layer +
           "\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n" + layer +
           "\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n";
}

// Drawings of blocks, written pair by pair (group code, value).
inline std::string DxfPairs(std::initializer_list<std::pair<int, std::string>> pairs)
{
    std::string text;
    for (const auto& [code, value] : pairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

inline std::string DxfBlock(const std::string& name, const std::string& body)
{
    return DxfPairs({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, name}}) + body +
           DxfPairs({{0, "ENDBLK"}});
}

inline std::string DxfInsert(const std::string& name, int x, int columns = 1, int rows = 1)
{
    return DxfPairs({{0, "INSERT"}, {8, "0"}, {2, name}, {10, std::to_string(x)}, {20, "0"}, {30, "0"}}) +
           (columns * rows > 1
                ? DxfPairs({{70, std::to_string(columns)}, {71, std::to_string(rows)}, {44, "5"}, {45, "5"}})
                : "");
}

inline std::string DxfDrawing(const std::string& blocks, const std::string& entities)
{
    return DxfPairs({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks +
           DxfPairs({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities +
           DxfPairs({{0, "ENDSEC"}, {0, "EOF"}});
}

inline const std::string DxfOneLine =
    DxfPairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});

// DxfBlock L0 holds a line, L1 `fan` inserts of L0, L2 `fan` of L1 and so on;
// the drawing inserts the top block once: fan^levels lines.
inline std::string DxfFanOut(int levels, int fan)
{
    std::string blocks = DxfBlock("L0", DxfOneLine);
    for (int i = 1; i <= levels; ++i) {
        std::string body;
        for (int k = 0; k < fan; ++k)
            body += DxfInsert("L" + std::to_string(i - 1), 2 * k);
        blocks += DxfBlock("L" + std::to_string(i), body);
    }
    return DxfDrawing(blocks, DxfInsert("L" + std::to_string(levels), 0));
}

} // namespace DxfTestFiles

#pragma once

#include <fstream>
#include <sstream>
#include <string>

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

} // namespace DxfTestFiles

#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "toolpath/StlMesh.h"

// A file that is not a whole, sane STL model. The text names the file and
// the line or facet where reading stopped.
class StlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads binary and ASCII STL. Nothing is allocated from the facet count
// alone and nothing beyond the data is read; a damaged file throws StlError,
// never gives a partial mesh.
class StlReader {
public:
    // Coordinates beyond this are refused as garbage.
    static constexpr float MaxCoordinate = 1e9f;
    static constexpr size_t MaxLineLength = 4096;

    // Reads either kind: binary when the size is exactly that of its facet
    // count, ASCII when the data starts with "solid", binary otherwise.
    static StlMesh ReadFile(const std::string& path);
    static StlMesh Read(std::istream& in, uint64_t size, const std::string& name);

    static StlMesh ReadBinary(std::istream& in, uint64_t size, const std::string& name);
    static StlMesh ReadAscii(std::istream& in, const std::string& name);
};

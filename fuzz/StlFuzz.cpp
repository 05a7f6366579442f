// Both STL readers on arbitrary bytes. A read either fails with StlError or
// gives a mesh whose arrays, solids and extents agree and whose size is
// bounded by the input; anything else aborts.
#include "toolpath/StlReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckMesh(const StlMesh& mesh, size_t inputSize)
{
    const size_t facets = mesh.FacetCount();
    Check(facets > 0);
    Check(facets * 50 <= inputSize);
    Check(mesh.positions.size() == facets * 9 && mesh.normals.size() == facets * 3);
    size_t inSolids = 0;
    for (const StlMesh::Solid& s : mesh.solids) {
        Check(s.firstFacet == inSolids);
        inSolids += s.facetCount;
    }
    Check(inSolids == facets);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const float v = mesh.positions[i];
        Check(std::isfinite(v) && std::fabs(v) <= StlReader::MaxCoordinate);
        Check(v >= mesh.extents.min[i % 3] && v <= mesh.extents.max[i % 3]);
    }
}

void ReadWith(StlMesh (*read)(std::istream&, uint64_t, const std::string&), const std::string& bytes)
{
    std::istringstream in(bytes);
    try {
        CheckMesh(read(in, bytes.size(), "fuzz.stl"), bytes.size());
    } catch (const StlError&) {}
}

StlMesh ReadAscii(std::istream& in, uint64_t, const std::string& name)
{
    return StlReader::ReadAscii(in, name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadWith(&StlReader::Read, bytes);
    ReadWith(&StlReader::ReadBinary, bytes);
    ReadWith(&ReadAscii, bytes);
    return 0;
}

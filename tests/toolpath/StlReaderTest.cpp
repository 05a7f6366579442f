/*
 * Checks that the STL reader gives the same mesh for ASCII and binary data and that damaged data
 * ends in an error naming the file and the place. The data is held in strings, either written out
 * by hand or built by the StlFiles helpers, and is read through a string stream. One helper
 * returns the mesh and the other turns the exception into its message.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <sstream>

#include "StlFiles.h"
#include "toolpath/StlReader.h"

namespace {
// The size goes in beside the stream because the reader needs it to tell a binary file whose
// header starts like an ASCII one. The name turns up in error messages.
StlMesh ReadText(const std::string& data, const std::string& name = "model.stl")
{
    std::istringstream in(data);
    return StlReader::Read(in, data.size(), name);
}

// Returns an empty string if the read succeeds, so damaged data accepted by mistake fails the
// searches in the message. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::string& data)
{
    try {
        ReadText(data);
    } catch (const StlError& e) {
        return e.what();
    }
    return "";
}

const std::string ShortNumbers = "solid s\n"
                                 "facet normal 0 0 1\n"
                                 "outer loop\n"
                                 "vertex 0 0 0\n"
                                 "vertex 2 0 0\n"
                                 "vertex 0 3 -1\n"
                                 "endloop\n"
                                 "endfacet\n"
                                 "endsolid s\n";

// Mixes what writers of STL files produce: exponents of two and three digits, explicit signs, no
// leading zero, a tab and several blanks between numbers, and CR LF line ends.
const std::string LongNumbers = "solid s\r\n"
                                "  facet normal -0.00000000E+00 +0.0E0 1.00000000000000E+000\r\n"
                                "    outer loop\r\n"
                                "      vertex -1.23456789E+01 0.5 0\r\n"
                                "      vertex 2.5e-1   1.0E+001\t0\r\n"
                                "      vertex .5 -.25 +7\r\n"
                                "    endloop\r\n"
                                "  endfacet\r\n"
                                "endsolid s\r\n";
} // namespace

TEST(StlReaderTest, AsciiNumbersOfAnyWidthAndLineEnd)
{
    // The bounds are taken over the three corners. In the long text Y is 0.5, 10 and -0.25, which
    // gives -0.25 to 10.
    const struct {
        const char* what;
        const std::string* data;
        float min[3];
        float max[3];
    } cases[] = {
        {"short numbers", &ShortNumbers, {0, 0, -1}, {2, 3, 0}},
        {"long exponents, CR LF", &LongNumbers, {-12.3456789f, -0.25f, 0}, {0.5f, 10, 7}},
    };
    for (const auto& c : cases) {
        const StlMesh mesh = ReadText(*c.data);
        ASSERT_EQ(mesh.FacetCount(), 1u) << c.what;
        ASSERT_EQ(mesh.solids.size(), 1u) << c.what;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(mesh.extents.min[k], c.min[k]) << c.what << k;
            EXPECT_FLOAT_EQ(mesh.extents.max[k], c.max[k]) << c.what << k;
        }
    }
    const StlMesh mesh = ReadText(LongNumbers);
    EXPECT_FLOAT_EQ(mesh.positions[0], -12.3456789f);
    EXPECT_FLOAT_EQ(mesh.normals[2], 1);
}

TEST(StlReaderTest, NumbersDoNotDependOnTheLocale)
{
    // The returned text may be overwritten by the next setlocale call, so it is copied before the
    // locale changes.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Systems spell the name of the encoding in different ways, so both are tried.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale";
    const StlMesh mesh = ReadText(LongNumbers);
    // The locale belongs to the whole process, so it is put back right after the read and before
    // the checks.
    std::setlocale(LC_ALL, saved.c_str());
    // With a decimal comma, a parser that follows the locale would stop at the point and read
    // 2.5e-1 as 2.
    EXPECT_FLOAT_EQ(mesh.extents.max[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh.extents.min[1], -0.25f);
}

TEST(StlReaderTest, SolidsKeepTheirOwnRangesAndExtents)
{
    // Two solids one after the other in one file. The second is 10 further along X, so its facets
    // start at 4, its own X range is 10 to 11, and the whole mesh spans 0 to 11, which makes X the
    // largest axis.
    const std::string data =
        StlFiles::Ascii(StlFiles::Tetrahedron(0), "main") + StlFiles::Ascii(StlFiles::Tetrahedron(10), "second");
    const StlMesh mesh = ReadText(data);
    ASSERT_EQ(mesh.solids.size(), 2u);
    EXPECT_EQ(mesh.solids[0].firstFacet, 0u);
    EXPECT_EQ(mesh.solids[0].facetCount, 4u);
    EXPECT_EQ(mesh.solids[1].firstFacet, 4u);
    EXPECT_EQ(mesh.solids[1].facetCount, 4u);
    EXPECT_FLOAT_EQ(mesh.solids[0].extents.max[0], 1);
    EXPECT_FLOAT_EQ(mesh.solids[1].extents.min[0], 10);
    EXPECT_FLOAT_EQ(mesh.solids[1].extents.max[0], 11);
    EXPECT_FLOAT_EQ(mesh.extents.min[0], 0);
    EXPECT_FLOAT_EQ(mesh.extents.max[0], 11);
    EXPECT_EQ(mesh.extents.LargestAxis(), 0);
}

TEST(StlReaderTest, AsciiAndBinaryOfOneMeshAgree)
{
    // 2.5 is exact both as a float and in six decimals, so the positions of the two forms can be
    // compared for equality.
    const auto facets = StlFiles::Tetrahedron(2.5f);
    const StlMesh ascii = ReadText(StlFiles::Ascii(facets));
    const StlMesh binary = ReadText(StlFiles::Binary(facets));
    // The header starts like an ASCII file, the size says binary.
    const StlMesh solidHeader = ReadText(StlFiles::Binary(facets, "solid but binary"));
    for (const StlMesh* other : {&binary, &solidHeader}) {
        ASSERT_EQ(other->FacetCount(), 4u);
        EXPECT_EQ(other->positions, ascii.positions);
        EXPECT_EQ(other->normals, ascii.normals);
        EXPECT_EQ(other->extents.min, ascii.extents.min);
        EXPECT_EQ(other->extents.max, ascii.extents.max);
    }
    // Zero normals in the file are taken from the corners (counter-clockwise).
    const size_t top = 3; // corners 1, 2, 3
    // Facet 3 has the edges (-1, 1, 0) and (-1, 0, 1) from its first corner. Their cross product
    // is (1, 1, 1); the opposite winding would turn all signs.
    EXPECT_GT(ascii.normals[3 * top], 0);
    EXPECT_GT(ascii.normals[3 * top + 2], 0);
}

TEST(StlReaderTest, DamagedFilesFailNamingWhere)
{
    const auto tetra = StlFiles::Tetrahedron();
    std::string truncated = StlFiles::Binary(tetra);
    // The whole file has 84 + 4 x 50 = 284 bytes. Without the last 20 the fourth facet is
    // incomplete.
    truncated.resize(truncated.size() - 20);
    StlFiles::Facet nanFacet = tetra[0];
    nanFacet.corners[4] = std::numeric_limits<float>::quiet_NaN();
    StlFiles::Facet hugeFacet = tetra[0];
    hugeFacet.corners[0] = 3e30f;
    std::string twoVertices = ShortNumbers;
    // The 14 characters are the whole vertex line with its line end, so the loop closes after two
    // vertices.
    twoVertices.erase(twoVertices.find("vertex 0 3 -1\n"), 14);
    std::string endless = "solid s\nfacet normal 0 0 1 " + std::string(100000, '7') + "\n";

    // Binary data is located by facet, counted from 1, and ASCII data by line. A false count over
    // four real facets therefore fails at facet 5, and a facet with too few vertices is named by
    // the line it starts on.
    const struct {
        const char* what;
        std::string data;
        const char* where;
    } cases[] = {
        {"truncated binary", truncated, "facet 4"},
        {"count far above the size", StlFiles::Binary(tetra, "b", 0x7fffffff), "facet 5"},
        {"NaN vertex, binary", StlFiles::Binary({nanFacet}), "facet 1"},
        {"huge vertex, binary", StlFiles::Binary({hugeFacet}), "facet 1"},
        {"NaN vertex, ASCII", "solid s\nfacet normal 0 0 1\nouter loop\nvertex nan 0 0\n", "line 4"},
        {"two vertices", twoVertices, "facet at line 2"},
        {"missing number", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 1 2\n", "line 4"},
        {"endless line", endless, "line 2"},
        {"ends inside a facet", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\n", "line 4"},
        {"garbage", std::string("\x01\x02garbage"), "header"},
        {"empty binary", StlFiles::Binary({}), "header"},
        {"empty solid", "solid s\nendsolid s\n", "line 2"},
        {"unknown keyword", "solid s\nfacett normal 0 0 1\n", "line 2"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.data);
        // Each message has to name the file as well as the place.
        EXPECT_NE(error.find("model.stl: "), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.what << ": " << error;
    }
}

TEST(StlReaderTest, MissingFileIsAnError)
{
    EXPECT_THROW(StlReader::ReadFile("/nonexistent/dir/part.stl"), StlError);
}

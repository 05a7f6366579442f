#include <gtest/gtest.h>

#include <string>

#include "foundation/Folders.h"
#include "toolpath/StlReader.h"
#include "toolpath/ToolShapes.h"

// The build makes the view's models where the program looks for them when it
// runs from the build tree.
TEST(SceneResourcesTest, BuildTreeProgramFindsTheLogoArrowAndToolShapes)
{
    const std::string home = Utils::HomeFolderForExecutable(std::string(DZ_BINARY_DIR) + "/bin/dodizor2");
    for (const char* file : {"logo.stl", "arrow.stl"}) {
        const StlMesh mesh = StlReader::ReadFile(home + "/stl/" + file);
        EXPECT_GT(mesh.FacetCount(), 10u) << file;
    }
    for (int i = 0; i < ToolShapes::Count; ++i) {
        const ToolShapes::Shape shape = ToolShapes::Load(home + "/tools", i);
        EXPECT_FALSE(shape.empty) << i;
        EXPECT_FALSE(shape.fellBack) << ToolShapes::KindOf(i).file << " is there itself";
    }
}

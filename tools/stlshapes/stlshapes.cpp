// Writes the view's logo and arrow into one folder and its tool shapes into
// another (the same folder when only one is given), as ASCII STL.
#include "ShapeModels.h"
#include "toolpath/StlWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
bool IsSceneModel(const std::string& file)
{
    return file == "logo.stl" || file == "arrow.stl";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: stlshapes <stl-folder> [<tool-shapes-folder>]\n");
        return 2;
    }
    const std::filesystem::path stlFolder = argv[1];
    const std::filesystem::path toolsFolder = argc == 3 ? argv[2] : argv[1];
    std::filesystem::create_directories(stlFolder);
    std::filesystem::create_directories(toolsFolder);
    for (const ShapeModels::Model& m : ShapeModels::All()) {
        const std::filesystem::path path = (IsSceneModel(m.file) ? stlFolder : toolsFolder) / m.file;
        std::ofstream out(path);
        StlWriter::WriteAscii(out, m.mesh, m.file.substr(0, m.file.find('.')));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

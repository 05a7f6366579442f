// Writes the view's tool shapes, logo and arrow as ASCII STL into a folder.
#include "ShapeModels.h"
#include "toolpath/StlWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stlshapes <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const ShapeModels::Model& m : ShapeModels::All()) {
        std::ofstream out(folder / m.file);
        StlWriter::WriteAscii(out, m.mesh, m.file.substr(0, m.file.find('.')));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / m.file).c_str());
            return 1;
        }
    }
    return 0;
}

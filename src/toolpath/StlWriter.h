#pragma once

#include <ostream>
#include <string>

#include "toolpath/StlMesh.h"

// Writes a mesh as ASCII STL, one "solid" per solid of the mesh.
class StlWriter {
public:
    static void WriteAscii(std::ostream& out, const StlMesh& mesh, const std::string& name);
};

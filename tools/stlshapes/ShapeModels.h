#pragma once

#include <string>
#include <vector>

#include "toolpath/StlMesh.h"

// This project's own tool shapes, logo and arrow, made from turned profiles.
namespace ShapeModels {
struct Model {
    std::string file;
    StlMesh mesh;
};
// The 18 tool shapes in shape order, then "logo.stl" and "arrow.stl".
std::vector<Model> All();
} // namespace ShapeModels

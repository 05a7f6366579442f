#pragma once

#include <cstddef>
#include <string>

// The bicubic spline of a surface map, computed by the numerics library in a
// module of our own that is opened when the first surface is built. Linked in,
// that library costs every process milliseconds at start to load and bind,
// and most runs map no surface.
extern "C" {
struct DzSurfaceSpline;
// The spline through f (nx by ny values, x fastest) over the strictly
// increasing xs and ys; null on failure, with the reason in error.
using DzSurfaceSplineBuild = DzSurfaceSpline*(const double* xs, long nx, const double* ys, long ny, const double* f,
                                              char* error, size_t errorSize);
// 0 with the height in z; -1 when it cannot be computed.
using DzSurfaceSplineCalc = int(const DzSurfaceSpline* spline, double x, double y, double* z);
using DzSurfaceSplineFree = void(DzSurfaceSpline* spline);
}

// The module's file for the running program: beside an installed program,
// <prefix>/<installed> for a program in <prefix>/bin; for a program in the
// build tree (buildTree, no trailing '/'), the module built there. An
// installed program never opens a module from a build tree, which another
// user may own.
std::string SurfaceSplineModulePath(const std::string& executable, const std::string& installed,
                                    const std::string& buildTree, const std::string& builtModule,
                                    bool (*exists)(const std::string& path));

/*
 * Chooses the spline module's path from the running program's own path, with the caller supplying
 * the existence test.
 */
#include "coordinates/SurfaceSpline.h"

std::string SurfaceSplineModulePath(const std::string& executable, const std::string& installed,
                                    const std::string& buildTree, const std::string& builtModule,
                                    bool (*exists)(const std::string& path))
{
    const size_t slash = executable.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : executable.substr(0, slash);
    const std::string beside = folder + "/../" + installed;
    if (exists(beside))
        return beside;
    // The added slash keeps /a/build2/bin/x from counting as inside a build tree /a/build.
    if (!buildTree.empty() && executable.rfind(buildTree + "/", 0) == 0)
        return builtModule;
    return beside; // not there: opening it reports why
}

#pragma once

#include "coordinates/SurfaceView.h"
#include "toolpath/SurfaceMesh.h"

class Scenery;

// The view's side of the surface map: takes the probed grid and hands the
// scene its triangles; a refused grid removes the one shown.
class SceneSurface : public SurfaceView {
public:
    explicit SceneSurface(Scenery& scene) : m_scene(scene) {}

    void ClearSurface() override;
    void SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& samples) override;
    bool Valid() const { return m_mesh.Valid(); }

private:
    Scenery& m_scene;
    SurfaceMesh m_mesh;
};

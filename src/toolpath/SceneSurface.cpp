/*
 * Each change goes to the mesh first and then to the scene, which copies its triangles.
 */
#include "toolpath/SceneSurface.h"

#include "toolpath/Scenery.h"

void SceneSurface::ClearSurface()
{
    m_mesh.ClearSurface();
    m_scene.SetSurface(m_mesh);
}

void SceneSurface::SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& samples)
{
    m_mesh.SetSurface(cellsX, cellsY, samples);
    m_scene.SetSurface(m_mesh);
}

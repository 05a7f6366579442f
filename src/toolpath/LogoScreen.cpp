/*
 * Draws the logo model at a distance worked out from its extents and the view's aspect, turned by
 * the swing angles the caller passes in.
 */
#include "toolpath/LogoScreen.h"

#include <cmath>

#include "parameters/Parameters.h"
#include "parameters/TableFiles.h"
#include "toolpath/RenderSink.h"

int LogoScreen::DealerMaterial()
{
    int32_t material = 1;
    if (!Parameters::GetInt(DealerFile, "Logo_color", material))
        material = 1;
    return material;
}

void LogoScreen::SetModel(const StlMesh& mesh, int material)
{
    m_mesh.Set(mesh.AllVertices());
    m_extents = mesh.extents;
    m_material = material;
}

Mat4 LogoScreen::ModelView(float aspect, float swingX, float swingY) const
{
    const double focalX = 1.0 / std::tan(FieldOfView * 0.017453292519943295 / 2.0) / aspect;
    const auto size = m_extents.Size();
    const auto& mx = m_extents.max;
    // At aspect 2, focalX is about 1.07, so a largest size of 100 gives a distance of about 53.6,
    // where the view is 100 wide.
    const double distance = 0.5 * size[static_cast<size_t>(m_extents.LargestAxis())] * focalX;
    // Applied from right to left: the logo's centre moves to the origin first, so that the swing
    // turns it about its own middle, and only then is it pushed back.
    return Mat4::Translation(0, 0, -distance) * Mat4::Rotation(swingY, 0, 1, 0) * Mat4::Rotation(swingX, 1, 0, 0) *
           Mat4::Translation(size[0] / 2 - mx[0], size[1] / 2 - mx[1], size[2] / 2 - mx[2]);
}

void LogoScreen::Draw(float aspect, float swingX, float swingY)
{
    const int handle = m_mesh.Sync(m_sink);
    if (handle == 0)
        return;
    m_sink.SetModelView(ModelView(aspect, swingX, swingY));
    m_sink.DrawMesh(handle, m_material);
}

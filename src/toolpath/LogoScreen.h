#pragma once

#include "toolpath/LightSet.h"
#include "toolpath/Mat4.h"
#include "toolpath/MeshSlot.h"
#include "toolpath/StlMesh.h"

class RenderSink;

// What the view shows while there is no program and no trail: the logo
// model, centred, filling the width and swinging slowly.
class LogoScreen {
public:
    static constexpr float FieldOfView = 50; // degrees

    explicit LogoScreen(RenderSink& sink) : m_sink(sink) {}
    ~LogoScreen() { m_mesh.Release(m_sink); }
    LogoScreen(const LogoScreen&) = delete;
    LogoScreen& operator=(const LogoScreen&) = delete;

    // The logo's material from the dealer's file ("Logo_color"), 1 without one.
    static int DealerMaterial();
    // material: from the dealer's settings; uploaded at the next draw.
    void SetModel(const StlMesh& mesh, int material);
    bool HasModel() const { return !m_mesh.Empty(); }
    // Centres the logo and steps back until its largest size spans the view's width.
    Mat4 ModelView(float aspect, float swingX, float swingY) const;
    void Draw(float aspect, float swingX, float swingY);
    // The lights of a frame without a preview.
    LightSet Lights() const { return LightSet::ForLogo(m_extents); }

private:
    RenderSink& m_sink;
    MeshSlot m_mesh;
    StlExtents m_extents;
    int m_material = 1;
};

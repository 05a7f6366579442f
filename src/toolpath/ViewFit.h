#pragma once

#include "toolpath/Mat4.h"

// Frames a box of machine coordinates in the tool-path view: where the camera
// stands and how far it zooms so that the whole box shows with a margin.
namespace ViewFit {

// Machine X, Y, Z of two opposite corners (min <= max on every axis).
struct Extents {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    float Center(int axis) const { return (min[axis] + max[axis]) / 2; }
    float Size(int axis) const { return max[axis] - min[axis]; }
    // Half the diagonal, at least MinRadius.
    float Radius() const;
    // No size worth framing along any axis.
    bool IsPoint() const;
    // What a fit frames: the box itself, or, for a point or a line, a box
    // about its centre that is MinSize across where it has no extent (a
    // plunge, say, or a cut along one axis), so that the tool and the machine
    // around it do not fill the view. A part that spreads over two axes is
    // framed as it is, however small.
    Extents Framed() const;
};

// The least radius the 3-D view frames.
constexpr float MinRadius = 1.0f;
// The size (mm) a point or a line is framed as across.
constexpr float MinSize = 30.0f;
// A box whose largest size is below this (mm) is a point.
constexpr float PointSize = 0.1f;
// The part leaves this share of the view free around it.
constexpr float Margin = 0.05f;

// A flat view (top, front, right): the screen shows one axis across and one up.
struct Flat {
    float panX = 0, panY = 0; // minus the centre shown, along the two screen axes
    float scale = 1;          // pixels a unit
    float depth = 50000;      // half the depth range the view keeps
};
Flat FitFlat(int mode, const Extents& e, int width, int height);

// The 3-D view with the part turned by turn about its centre (view space X,
// Z, -Y): the eye stands eyeDistance from the centre, panned to centre the
// picture, and the near and far planes enclose the part whatever way it is
// turned later.
struct Perspective {
    float center[3] = {0, 0, 0};
    float panX = 0, panY = 0; // view units the picture is moved to centre it
    float eyeDistance = 1;
    float nearPlane = 1, farPlane = 2;
};
Perspective Fit3d(const Extents& e, int width, int height, float fieldOfView, const Mat4& turn);

} // namespace ViewFit

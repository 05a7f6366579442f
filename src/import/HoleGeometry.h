#pragma once

#include "import/HoleParameters.h"

#include <dxflib/dl_entities.h>

#include <string>
#include <vector>

class PostProcessor;

// Turns the holes of a hole job into lines and arcs on the hole kinds' layers:
// studs as rings of arcs, spikes as one circle, nails as a ramped pocket with a
// countersink, trotter and slider holes as a taper through the full height.
class HoleGeometry {
public:
    enum Kind { HOLE_STUD = 0, HOLE_NAIL = 1, HOLE_SPIKE = 2, HOLE_TROTTER = 3, HOLE_SLIDER = 4 };
    static const char* LayerName(Kind kind);

    // A hole that would take more pieces than this is left out.
    static constexpr long MaxPieces = 200000;

    HoleGeometry(PostProcessor& processor, const HoleParameters& parameters);

    // Placement of the model: added to every hole centre.
    void SetOffset(double x, double y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }

    // Builds one hole; false when the type has no size set or the hole is
    // left out (see LastSkip()).
    bool Add(Kind kind, int type, double x, double y, double height, double angle);
    bool AddStudHole(int type, double x, double y);
    bool AddSpikeHole(int type, double x, double y, double height);
    bool AddNailHole(int type, double x, double y, double height, double angle);
    bool AddTrotterHole(int type, double x, double y, double height, double angle);
    bool AddSliderHole(int type, double x, double y, double height, double angle);

    // Why the last hole was left out although its type has a size set.
    const std::string& LastSkip() const { return m_skip; }

private:
    bool AddRectHole(const char* layer, int set, double x, double y, double height, double angle, bool pocket,
                     double taperDepth);
    void AddTaper(double xi, double yi, double xo, double yo, double h, double t);
    // A point of the current rectangular hole, turned by its angle, in the drawing.
    void Place(double u, double v, double& x, double& y) const;
    void MoveTo(double u, double v, double z);
    void LineTo(double u, double v, double z);
    void Arc(const char* layer, double cx, double cy, double z, double r, double a0, double a1);
    bool Refuse(const char* why, const std::vector<std::string>& args = {});

    PostProcessor& m_processor;
    const HoleParameters& m_parameters;
    double m_offsetX = 0, m_offsetY = 0;
    DL_LineData m_pen{0, 0, 0, 0, 0, 0};
    std::string m_layerName;
    double m_holeX = 0, m_holeY = 0, m_holeAngle = 0;
    std::string m_skip;
};

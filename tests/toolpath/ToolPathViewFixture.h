#pragma once

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "interpreter/ActualPositionSource.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GuiParameters.h"
#include "toolpath/CoordFrame.h"
#include "toolpath/gui/GCodeGrafic.h"

inline AxisVector P(double x, double y, double z)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

class Position : public ActualPositionSource {
public:
    AxisVector GetActualPosition() const override { return pos; }
    AxisVector pos;
};

inline bool Near(const wxImage& img, int x, int y, int r, int g, int b, int tol = 40)
{
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight())
        return false;
    return std::abs(img.GetRed(x, y) - r) <= tol && std::abs(img.GetGreen(x, y) - g) <= tol &&
           std::abs(img.GetBlue(x, y) - b) <= tol;
}

// The view on a 400 x 300 canvas in the top view, with an X, Y, Z machine.
class ToolPathViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        const int names[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        Context().Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
        Context().Settings().EditAxisParameters([](AxisParameters& p) {
            for (auto& a : p.Axis)
                a.MaxVelocity = 100;
        });
        GuiParameters& gui = Context().Gui();
        gui.viewMode = ViewState::ViewTop;
        gui.showMainObject = true;
        gui.optFlag = false;
        m_position.pos = P(50, 25, 0);
        m_view = new GCodeGrafic(Panel(), m_clock, &m_position, wxSize(400, 300));
        m_view->SetPosition(wxPoint(0, 0));
        // Until the window is on the X server, frames land nowhere.
        CaptureWindow(m_view);
        m_view->EnableDrawing();
    }

    void TearDown() override
    {
        if (m_view)
            m_view->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }

    // Records moves (given as a list of (target, rapid)) into a preview and shows it.
    void Show(const std::vector<std::pair<AxisVector, bool>>& moves)
    {
        auto rec = m_view->NewRecorder(ToolEntries());
        rec->StartProgram("view");
        for (const auto& [to, rapid] : moves)
            rec->AddLine(to, rapid ? -1.0 : 10.0, rapid, nullptr, false);
        rec->EndProgram();
        m_view->ShowPreview(rec->TakePreview());
    }

    // Lets the first frame frame the shown program, then zooms as the wheel
    // would to one pixel a millimetre about it (the 3-D eye at its default
    // distance): for tests of what stands around a small program.
    void ZoomOneToOne()
    {
        m_view->RenderToImage();
        m_view->RenderToImage();
        ViewState& v = m_view->Frames().View();
        const ViewState defaults;
        v.scale = v.targetScale = defaults.scale;
        v.eyeDistance = defaults.eyeDistance;
        v.nearPlane = defaults.nearPlane;
        v.farPlane = defaults.farPlane;
    }

    wxImage Frame()
    {
        m_view->RenderToImage(); // the first request only primes the view
        const wxImage img = m_view->RenderToImage();
        EXPECT_TRUE(img.IsOk());
        SaveImage(img);
        return img;
    }

    // Screen pixel (rows from the top) of a machine point under the frame's matrices.
    wxPoint Project(const AxisVector& p)
    {
        ViewState& v = m_view->Frames().View();
        const FrameRenderer::Inputs in = m_view->CurrentInputs();
        const float view[3] = {static_cast<float>(p[0]), static_cast<float>(p[2]), static_cast<float>(-p[1])};
        float eye[3], clip[3];
        v.Camera(in.viewMode, in.width, in.height).Transform(view, eye);
        v.Projection(in.viewMode, in.width, in.height, 0, false).Transform(eye, clip);
        return wxPoint(static_cast<int>(std::lround((clip[0] + 1) / 2 * in.width)),
                       static_cast<int>(std::lround((1 - clip[1]) / 2 * in.height)));
    }

    // Pixels of the tool marker's grey (the only grey on screen) within 4 of a point.
    static int MarkerPixelsAround(const wxImage& img, const wxPoint& at)
    {
        int grey = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                grey += Near(img, at.x + dx, at.y + dy, 153, 153, 153, 10);
        return grey;
    }

    FakeClock m_clock;
    Position m_position;
    GCodeGrafic* m_view = nullptr;
};

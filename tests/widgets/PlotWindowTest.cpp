// The plot window as the spindle-mapping dialog lays it out, and what the
// mouse does to its view.

#include "widgets/gui/mpFX.h"
#include "widgets/gui/mpFXYVector.h"
#include "widgets/gui/mpScaleX.h"
#include "widgets/gui/mpScaleY.h"
#include "widgets/gui/mpWindow.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/sizer.h>

#include <cmath>

namespace {

// A straight compensation curve y = a x + b.
class Line : public mpFX {
public:
    Line(double a, double b, const wxColour& colour) : m_a(a), m_b(b) { SetPen(wxPen(colour, 1)); }
    double GetY(double x) override { return m_a * x + m_b; }

private:
    double m_a, m_b;
};

const wxColour kForward(0, 0, 255), kBackward(0, 170, 0), kCurveA(255, 0, 0), kCurveB(255, 0, 255);

class PlotWindow : public GuiTest {
protected:
    mpWindow* Build()
    {
        auto* plot =
            new mpWindow(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300), wxRAISED_BORDER | wxTAB_TRAVERSAL);
        plot->SetSize(400, 300);
        plot->AddLayer(new mpScaleX("position", 1, true, PlotScale::LabelType::Number));
        plot->AddLayer(new mpScaleY("error", 4, true));
        m_forward = new mpFXYVector();
        m_forward->SetData({0, 10, 20, 30, 40}, {-1, 0.5, 1, 0, -0.5});
        m_forward->SetPen(wxPen(kForward, 5));
        m_backward = new mpFXYVector();
        m_backward->SetData({5, 15, 25, 35}, {-2, -1.5, 1.5, 2});
        m_backward->SetPen(wxPen(kBackward, 5));
        plot->AddLayer(m_forward);
        plot->AddLayer(m_backward);
        plot->AddLayer(new Line(0.05, -1, kCurveA));
        plot->AddLayer(new Line(-0.05, 1, kCurveB));
        plot->Fit();
        FlushGui(plot);
        return plot;
    }
    wxPoint At(const mpWindow& plot, double x, double y) { return {plot.View().XToPixel(x), plot.View().YToPixel(y)}; }
    mpFXYVector* m_forward = nullptr;
    mpFXYVector* m_backward = nullptr;
};

TEST_F(PlotWindow, SpindleMappingLayoutOnTheScreen)
{
    mpWindow* plot = Build();
    EXPECT_DOUBLE_EQ(plot->GetMinX(), -1) << "the function layers count with their default bounds";
    EXPECT_DOUBLE_EQ(plot->GetMaxX(), 40.5);
    EXPECT_DOUBLE_EQ(plot->GetMinY(), -2.5);
    EXPECT_DOUBLE_EQ(plot->GetMaxY(), 2.5);
    const wxImage shot = SaveScreenshot(plot);
    auto near = [&](wxPoint p, const wxColour& c) { return ShareNear(shot, wxRect(p.x - 1, p.y - 1, 3, 3), c, 40); };
    EXPECT_GT(near(At(*plot, 20, 1), kForward), 0.5);
    EXPECT_GT(near(At(*plot, 35, 2), kBackward), 0.5);
    EXPECT_GT(ShareNear(shot, wxRect(At(*plot, 12, -0.4).x - 1, At(*plot, 12, -0.4).y - 2, 3, 5), kCurveA, 40), 0.1);
    EXPECT_GT(ShareNear(shot, wxRect(At(*plot, 12, 0.4).x - 1, At(*plot, 12, 0.4).y - 2, 3, 5), kCurveB, 40), 0.1);
    // The x axis runs through y = 0, labelled below; the y axis on the left border.
    const int axisRow = plot->View().YToPixel(0);
    EXPECT_GT(ShareNear(shot, wxRect(100, axisRow, 60, 1), wxColour(128, 128, 128), 40), 0.8);
    EXPECT_TRUE(IsPainted(shot, wxRect(At(*plot, 10, 0).x - 12, axisRow + 4, 24, 12)));
    EXPECT_GT(ShareNear(shot, wxRect(1, 120, 1, 60), wxColour(128, 128, 128), 40), 0.8);
    // Background elsewhere.
    EXPECT_GT(ShareNear(shot, wxRect(300, 20, 40, 10), *wxWHITE, 4), 0.9);
}

TEST_F(PlotWindow, MismatchedDataIsAnErrorAndKeepsThePoints)
{
    mpWindow* plot = Build();
    m_forward->SetData({1, 2, 3}, {1, 2, 3, 4});
    const auto errors = TakeGuiErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("X and Y vector are not of the same length"), std::string::npos);
    EXPECT_DOUBLE_EQ(m_forward->GetMaxX(), 40.5);
    plot->Fit();
    EXPECT_DOUBLE_EQ(plot->GetMaxX(), 40.5);
}

TEST_F(PlotWindow, MouseZoomPanAndResize)
{
    mpWindow* plot = Build();
    const PlotView& v = plot->View();
    auto mouse = [&](wxEventType type, wxPoint at, auto setup) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.m_x = at.x;
        e.m_y = at.y;
        setup(e);
        e.SetEventObject(plot);
        plot->ProcessWindowEvent(e);
    };
    // Ctrl+wheel zooms about the pointer.
    const double x = v.PixelToX(120), y = v.PixelToY(90), sx = v.GetScaleX();
    mouse(wxEVT_MOUSEWHEEL, wxPoint(120, 90), [](wxMouseEvent& e) {
        e.SetControlDown(true);
        e.m_wheelRotation = 120;
        e.m_wheelDelta = 120;
    });
    EXPECT_DOUBLE_EQ(v.GetScaleX(), sx * 1.5);
    EXPECT_NEAR(v.PixelToX(120), x, 1e-9);
    EXPECT_NEAR(v.PixelToY(90), y, 1e-9);
    // A plain wheel notch up moves the view up.
    const double y0 = v.GetOriginY();
    mouse(wxEVT_MOUSEWHEEL, wxPoint(120, 90), [](wxMouseEvent& e) { e.m_wheelRotation = 120; });
    EXPECT_NEAR(v.GetOriginY(), y0 + 120 / v.GetScaleY(), 1e-9);
    // A right drag pans and opens no menu on release.
    mouse(wxEVT_RIGHT_DOWN, wxPoint(200, 150), [](wxMouseEvent& e) { e.m_rightDown = true; });
    const double x0 = v.GetOriginX();
    mouse(wxEVT_MOTION, wxPoint(180, 150), [](wxMouseEvent& e) { e.m_rightDown = true; });
    EXPECT_NEAR(v.GetOriginX(), x0 + 20 / v.GetScaleX(), 1e-9);
    mouse(wxEVT_RIGHT_UP, wxPoint(180, 150), [](wxMouseEvent&) {});
    // A left click without movement does not zoom; a left drag zooms to the rectangle.
    const double scale = v.GetScaleX();
    mouse(wxEVT_LEFT_DOWN, wxPoint(50, 50), [](wxMouseEvent& e) { e.m_leftDown = true; });
    mouse(wxEVT_LEFT_UP, wxPoint(50, 50), [](wxMouseEvent&) {});
    EXPECT_DOUBLE_EQ(v.GetScaleX(), scale);
    const double left = v.PixelToX(100), right = v.PixelToX(300);
    mouse(wxEVT_LEFT_DOWN, wxPoint(100, 50), [](wxMouseEvent& e) { e.m_leftDown = true; });
    mouse(wxEVT_LEFT_UP, wxPoint(300, 250), [](wxMouseEvent&) {});
    EXPECT_NEAR(v.GetDesiredMinX(), left, 1e-9);
    EXPECT_NEAR(v.GetDesiredMaxX(), right, 1e-9);
    // A resize keeps the desired range in view.
    plot->SetSize(600, 300);
    FlushGui(plot);
    EXPECT_NEAR(v.PixelToX(0), left, 1e-9);
    EXPECT_NEAR(v.PixelToX(v.GetScreenWidth()), right, 1e-9);
}

} // namespace

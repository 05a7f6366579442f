// The angular meter on the screen: needle, ring, ticks and value text.

#include "widgets/gui/kwxAngularMeter.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

namespace {

using AngularMeter = GuiTest;

const wxColour kNeedle(255, 0, 0);

// The needle's colour just inside its tip, at a dial angle.
double NeedleShareAt(const wxImage& image, int w, int h, double angle)
{
    const MeterGeometry::Point p = MeterGeometry::PointAt(w, h, h / 2 - 16, angle);
    return ShareNear(image, wxRect(p.x - 2, p.y - 2, 5, 5), kNeedle, 40);
}

TEST_F(AngularMeter, NeedleFollowsTheValueOnAFullCircleDial)
{
    // The rotation dialog's dial: a full circle, 0 to 360, three ticks.
    auto* meter = new kwxAngularMeter(Panel(), wxID_ANY, wxPoint(10, 10), wxSize(200, 200));
    meter->SetRange(0, 360);
    meter->SetAngle(180, -180);
    meter->SetNumTick(3);
    meter->SetSectorColour(0, wxColour(0, 160, 0));
    meter->SetValue(90);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), 90);
    FlushGui(meter);
    wxImage shot = SaveScreenshot(meter);
    ASSERT_EQ(shot.GetSize(), wxSize(200, 200));
    EXPECT_GT(NeedleShareAt(shot, 200, 200, 90), 0.3) << "needle points up at 90";
    EXPECT_LT(NeedleShareAt(shot, 200, 200, 0), 0.05);
    // The ring band in the sector colour, at its middle radius, left of centre.
    EXPECT_GT(ShareNear(shot, wxRect(2, 80, 6, 8), wxColour(0, 160, 0)), 0.5);
    // Major ticks: black marks at the rim, e.g. the one at 90 (top).
    EXPECT_GT(ShareNear(shot, wxRect(98, 1, 4, 7), *wxBLACK, 60), 0.3);
    // The value text sits below and right of the centre.
    EXPECT_TRUE(IsPainted(shot, wxRect(90, 110, 30, 14)));

    meter->SetValue(0);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), 180);
    FlushGui(meter);
    shot = CaptureWindow(meter);
    EXPECT_GT(NeedleShareAt(shot, 200, 200, 180), 0.3) << "value 0 points right";
    EXPECT_LT(NeedleShareAt(shot, 200, 200, 90), 0.05);
}

TEST_F(AngularMeter, SettersWaitForTheNextValueAndPaint)
{
    auto* meter = new kwxAngularMeter(Panel(), wxID_ANY, wxPoint(10, 10), wxSize(160, 160));
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), -20) << "a new meter points at its start";
    meter->SetValue(220);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), 200);
    meter->SetRange(0, 440);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), 200) << "the range alone does not move the needle";
    meter->SetValue(220);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), 90);
    meter->SetRange(7, 7);
    meter->SetValue(100);
    EXPECT_DOUBLE_EQ(meter->GetNeedleAngle(), -20) << "an empty range keeps the needle at the start";

    meter->SetDrawCurrent(false);
    FlushGui(meter);
    const wxImage shot = CaptureWindow(meter);
    const wxColour inner = MainColour(shot, wxRect(70, 95, 10, 10));
    EXPECT_GT(ShareNear(shot, wxRect(70, 90, 40, 14), inner, 8), 0.95) << "no value text once switched off";
}

} // namespace

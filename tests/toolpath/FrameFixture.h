#pragma once

#include "RecorderFixture.h"
#include "RecordingSink.h"

#include "foundation/FakeClock.h"
#include "toolpath/FrameRenderer.h"
#include "toolpath/LiveToolPath.h"

// A frame builder on an 800 x 600 view drawing into a recording sink.
class FrameFixture : public RecorderFixture {
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        m_live.Reset(10000, *TheAxisParameters(), *TheAxisMapping(), AxisVector());
        in.width = 800;
        in.height = 600;
    }

    std::shared_ptr<Preview> Rectangle(double w, double h)
    {
        m_actual.pos = Axes(0, 0, 10);
        Start();
        Rapid(Axes(0, 0, 0));
        Feed(Axes(w, 0, 0));
        Feed(Axes(w, h, 0));
        Feed(Axes(0, h, 0));
        Feed(Axes(0, 0, 0));
        m_rec->EndProgram();
        return m_rec->TakePreview();
    }

    // Steps past the first request, which only primes the view.
    void Prime()
    {
        m_frames.EnableDrawing();
        m_frames.Render(in);
    }

    FakeClock m_clock;
    RecordingSink m_sink;
    LiveToolPath m_live{10000};
    FrameRenderer m_frames{m_sink, m_clock, m_live};
    FrameRenderer::Inputs in;
};

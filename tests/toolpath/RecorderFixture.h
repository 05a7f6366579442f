/*
 * Lets a test drive a PreviewRecorder directly and inspect the Preview it yields. A case adjusts
 * settings and the start position, calls Start, adds moves, then calls Finish. Start can be called
 * again for another round within one case.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/AppContext.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/GeometryFixture.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/ToolRecord.h"
#include "toolpath/PreviewRecorder.h"

class FixedPosition : public ActualPositionSource {
public:
    AxisVector GetActualPosition() const override { return pos; }
    AxisVector pos;
};

// The geometry machine (velocities 10, 20, 5, 90) and a recorder with
// settings of the case's choosing; moves go straight into the recorder.
class RecorderFixture : public GeometryFixture {
protected:
    // Records of the given tools, each with its own colour.
    static ToolEntries ColouredTools(const std::vector<int>& numbers)
    {
        std::vector<ToolRecord> records;
        for (int n : numbers) {
            ToolRecord r;
            r.numT = n;
            r.colour = n;
            records.push_back(r);
        }
        return ToolEntries(records);
    }

    void SetUp() override
    {
        GeometryFixture::SetUp();
        // Cases that need a different drum axis edit it again before Start.
        m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.DrumAxis = 2; });
    }

    PreviewRecorder& Start(const ToolEntries& tools = ColouredTools({1, 2}))
    {
        // Replaces the recorder of an earlier round; it gets the address of m_actual, which is
        // declared before m_rec and so destroyed after it.
        m_rec = std::make_unique<PreviewRecorder>(settings, tools, &m_actual);
        m_rec->StartProgram("test");
        return *m_rec;
    }

    const Preview& Finish()
    {
        m_rec->EndProgram();
        // The fixture keeps ownership, so the returned reference holds only until the next Finish.
        m_preview = m_rec->TakePreview();
        return *m_preview;
    }

    // At the default feed, 10 units along X take one second.
    void Feed(const AxisVector& to, double feed = 10.0) { m_rec->AddLine(to, feed, false, nullptr, false); }
    void Rapid(const AxisVector& to) { m_rec->AddLine(to, -1.0, true, nullptr, false); }

    PreviewSettings settings;
    FixedPosition m_actual;
    std::unique_ptr<PreviewRecorder> m_rec;
    std::unique_ptr<Preview> m_preview;
};

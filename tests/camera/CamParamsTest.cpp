/*
 * Checks how a CamParams set reads a device's controls, writes them back and starts its overlay
 * settings. Each test scripts a fake device, opens it through the real CaptureLibrary and then
 * builds the CamParams, which takes its property list from the device at that point. The device
 * state returned by Open records the writes that arrive, so a test can compare what was sent with
 * what the set remembers.
 */
#include "camera/CamParams.h"
#include "CameraTestSupport.h"
#include "camera/CaptureLibrary.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

namespace {

class CamParamsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDeviceState> Open(std::map<int, CaptureControl> controls)
    {
        FakeDeviceScript script;
        script.name = "Bench cam";
        script.controls = std::move(controls);
        auto state = m_backend.AddDevice(script);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(m_library.SetupDevice(0, 0, 0));
        return state;
    }

    // The order of these three matters: the backend takes the clock, and the library takes both,
    // so each must be built before the one that uses it.
    FakeClock m_clock;
    FakeCaptureBackend m_backend{m_clock};
    CaptureLibrary m_library{m_backend, m_clock};
};

std::vector<int> Ids(const CamParams& params)
{
    std::vector<int> ids;
    for (const CamProperty& p : params.GetProperties())
        ids.push_back(p.id);
    return ids;
}

TEST_F(CamParamsTest, ReadsAllTenPropertiesInOrder)
{
    Open(AllControls());
    CamParams params(0, m_library);
    // Fatal, because the next line indexes the list and relies on position 9 holding id 9.
    ASSERT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Ids(params));
    const CamProperty& gain = params.GetProperties()[9];
    EXPECT_EQ("Gain", gain.name);
    EXPECT_EQ(1, gain.kind);
    EXPECT_EQ(109, gain.value);
    EXPECT_EQ(128, gain.defaultValue);
    EXPECT_EQ(255, gain.maximum);
    EXPECT_EQ(2, gain.flag);
}

TEST_F(CamParamsTest, InvalidRangesAndMissingControlsAreLeftOut)
{
    auto controls = AllControls();
    controls[0].value = 300;       // above its maximum
    controls[5].defaultValue = -1; // default below its minimum
    controls.erase(2);
    controls.erase(6);
    Open(controls);
    CamParams params(0, m_library);
    // Ids 0 and 5 fall out for their bad ranges, 2 and 6 because the device lacks them. The rest
    // keep their ids, so a position in the list is no longer the id.
    EXPECT_EQ((std::vector<int>{1, 3, 4, 7, 8, 9}), Ids(params));
}

TEST_F(CamParamsTest, SetPropertySendsToTheDeviceAndKeepsTheValue)
{
    auto state = Open(AllControls());
    CamParams params(0, m_library);
    ASSERT_TRUE(params.SetProperty(3, 50, CamProperty::Manual));
    ASSERT_EQ(1u, state->controlWrites.size());
    // A write is recorded as id, value and flag; Manual goes out as 2.
    EXPECT_EQ(std::make_tuple(3, 50, 2), state->controlWrites[0]);
    EXPECT_EQ(50, params.GetProperties()[3].value);
    EXPECT_EQ(CamProperty::Manual, params.GetProperties()[3].flag);

    // An id that is not in the list is refused before the device is reached, so the write count
    // stays at one.
    EXPECT_FALSE(params.SetProperty(12, 1, 2));
    EXPECT_EQ(1u, state->controlWrites.size());

    // A refused write leaves the record as it was.
    m_backend.Unplug(0);
    EXPECT_FALSE(params.SetProperty(3, 70, 2));
    EXPECT_EQ(50, params.GetProperties()[3].value);
}

TEST_F(CamParamsTest, IterationEndsAndResets)
{
    Open({{4, {0, 10, 1, 5, 5, 2}}});
    CamParams params(0, m_library);
    CamProperty p;
    // Asking for the next property before the first has been fetched gives nothing; it does not
    // start the walk.
    EXPECT_FALSE(params.GetNextProperty(p));
    ASSERT_TRUE(params.GetFirstProperty(p));
    EXPECT_EQ(4, p.id);
    EXPECT_FALSE(params.GetNextProperty(p));
    // Asking again past the end still fails and does not wrap round to the first property.
    EXPECT_FALSE(params.GetNextProperty(p));
}

TEST_F(CamParamsTest, NewSetStartsWithTheDefaultOverlay)
{
    // With no controls at all the set is still usable: it has its name and overlay, and only the
    // property list is empty.
    Open({});
    CamParams params(0, m_library);
    EXPECT_EQ("Bench cam", params.GetName());
    EXPECT_EQ("Bench cam", params.GetDeviceName());
    EXPECT_TRUE(params.IsCrossShown());
    EXPECT_EQ((CamColour{255, 0, 0}), params.GetCrossColour());
    EXPECT_DOUBLE_EQ(50.0, params.GetCrossX());
    EXPECT_DOUBLE_EQ(50.0, params.GetCrossY());
    EXPECT_FALSE(params.IsCircleShown());
    EXPECT_EQ((CamColour{0, 255, 0}), params.GetCircleColour());
    EXPECT_DOUBLE_EQ(10.0, params.GetCircleRadius());
    EXPECT_EQ(0, params.GetImageFlags());
    EXPECT_TRUE(params.GetProperties().empty());
    CamProperty p;
    EXPECT_FALSE(params.GetFirstProperty(p));
}

} // namespace

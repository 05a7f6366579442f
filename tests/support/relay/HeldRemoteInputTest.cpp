#include "support/HeldRemoteInput.h"

#include "RecordingInjector.h"

#include <gtest/gtest.h>

namespace {

// Only what is still down is released, each once, with the character it was
// pressed with; moves and wheel steps hold nothing.
TEST(HeldRemoteInputTest, ReleasesExactlyWhatIsStillDown)
{
    RecordingInjector target;
    HeldRemoteInput held(target);
    held.Key(65, 0, true);
    held.Key(1, 228, true);
    held.Key(65, 0, false);
    held.Button(1, true);
    held.Button(3, true);
    held.Button(3, false);
    held.MovePointer(4, 5);
    held.Wheel(-120);
    EXPECT_TRUE(held.IsButtonHeld(1));
    EXPECT_FALSE(held.IsButtonHeld(3));
    target.Take();
    held.ReleaseAll();
    EXPECT_EQ(target.Take(), (std::vector<std::string>{"key up 1/228", "up 1"}));
    EXPECT_FALSE(held.IsAnythingHeld());
    held.ReleaseAll();
    EXPECT_TRUE(target.Take().empty());
}

} // namespace

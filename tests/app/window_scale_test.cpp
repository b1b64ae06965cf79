// The window's scale: monitor scaling × the user's setting, in tenths, halves away from zero.
#include <gtest/gtest.h>

#include <limits>

#include "ui_scale.h"

namespace getid {
namespace {

TEST(WindowScale, RoundsTheProductToTenthsWithHalvesAwayFromZero) {
  struct Case {
    const char* name;
    // `scale` is the expected product in tenths: 1.25 × 1.2 gives 1.5 as it stands, while 1.25 ×
    // 1.0 lies halfway between 1.2 and 1.3 and goes up. A user setting of zero, below zero or NaN
    // is taken as 1, so the monitor's factor alone decides.
    double monitor, user, scale;
  };
  const Case cases[] = {
      {"96 dpi", 1.0, 1.0, 1.0},
      {"120 dpi rounds up", 1.25, 1.0, 1.3},
      {"144 dpi", 1.5, 1.0, 1.5},
      {"168 dpi rounds up", 1.75, 1.0, 1.8},
      {"200 percent", 2.0, 1.0, 2.0},
      {"half that lands below .5 in binary", 1.15, 1.0, 1.2},
      {"user setting multiplies", 1.25, 1.2, 1.5},
      {"user setting alone", 1.0, 1.25, 1.3},
      {"user setting below a half rounds down", 1.0, 1.04, 1.0},
      {"user setting 0 counts as 1", 1.25, 0.0, 1.3},
      {"negative user setting counts as 1", 1.5, -2.0, 1.5},
      {"user setting not a number counts as 1", 1.0, std::numeric_limits<double>::quiet_NaN(), 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(windowScale(c.monitor, c.user), c.scale);
  }
}

TEST(WindowScale, UnitsBecomeWholeLogicalPixelsRoundedUp) {
  struct Case {
    const char* name;
    double units, scale, devicePixelRatio;
    int pixels;
  };
  const Case cases[] = {
      {"scale 1", 600, 1.0, 1.0, 600},
      {"Qt already scales by the monitor's ratio", 600, 1.5, 1.5, 600},
      {"the rounded part is ours: 1.3 on a 1.25 monitor", 600, 1.3, 1.25, 624},
      {"a fraction rounds up", 4, 1.3, 1.25, 5},
      {"exact products do not gain a pixel", 256, 2.0, 1.0, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The factor is the scale over the monitor's ratio: 1.3 / 1.25 = 1.04, so 600 units give 624,
    // and 4 units give 4.16, hence 5. Rounding up has to tolerate the tiny excess binary fractions
    // can leave, or a whole 624 could become 625.
    EXPECT_EQ(unitsToPixels(c.units, unitFactor(c.scale, c.devicePixelRatio)), c.pixels);
  }
}

}  // namespace
}  // namespace getid

// Both palettes stand on their own: every colour of every group is set, so none is filled in
// from the system's palette when the application takes it (which on Windows is dark while the
// system is dark, and would turn a forced light window grey).
#include <gtest/gtest.h>

#include <QPalette>

#include "theme.h"

namespace getid {
namespace {

TEST(ThemePalettes, SetEveryColourOfEveryGroup) {
  struct Case {
    const char* name;
    QPalette palette;
    bool darkWindow;
  };
  const Case cases[] = {{"light", lightPalette(), false}, {"dark", darkPalette(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole) continue;
        EXPECT_TRUE(c.palette.isBrushSet(group, static_cast<QPalette::ColorRole>(role)))
            << "group " << group << ", role " << role;
      }
    EXPECT_EQ(c.palette.color(QPalette::Window).lightness() < 128, c.darkWindow);
    EXPECT_EQ(c.palette.color(QPalette::Text).lightness() < 128, !c.darkWindow);
  }
}

// What the application keeps of a palette set over a system palette of the other variant.
TEST(ThemePalettes, ResolvedOverTheOtherVariantTheyStayAsTheyAre) {
  EXPECT_EQ(lightPalette().resolve(darkPalette()), lightPalette());
  EXPECT_EQ(darkPalette().resolve(lightPalette()), darkPalette());
}

}  // namespace
}  // namespace getid

/*
 * Tests the pitch-and-family byte. A fixed pitch alone yields a modern family with the fixed-pitch
 * bits. Otherwise the face name picks a Swiss or Roman family. Installed families must be strictly
 * sorted, so none repeats, and each must agree with that byte.
 */
#include "platform/font_list.h"

#include <gtest/gtest.h>

namespace tessel::platform {
namespace {

TEST(FontList, PitchAndFamilyFollowsPitchThenName) {
  EXPECT_EQ(pitchAndFamilyOf("Anything", true) & 0xF0, kFamilyModern);
  EXPECT_EQ(pitchAndFamilyOf("Anything", true) & 0x03, kFixedPitch);
  EXPECT_EQ(pitchAndFamilyOf("Noto Sans", false), kFamilySwiss | kVariablePitch);
  EXPECT_EQ(pitchAndFamilyOf("Liberation Serif", false), kFamilyRoman | kVariablePitch);
  // A name matching neither family leaves the family bits zero, so only the variable-pitch flag
  // remains.
  EXPECT_EQ(pitchAndFamilyOf("Quirky", false), kVariablePitch);
}

TEST(FontList, FamiliesAreListedOnceInNameOrder) {
  const auto families = installedFontFamilies();
  for (std::size_t i = 1; i < families.size(); ++i) EXPECT_LT(families[i - 1].faceName, families[i].faceName);
  for (const auto& f : families) EXPECT_EQ(f.pitchAndFamily, pitchAndFamilyOf(f.faceName, f.fixedPitch));
}

}  // namespace
}  // namespace tessel::platform

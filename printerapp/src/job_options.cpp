/*
 * Defines the printer's own job options and turns their text values into LabelSettings.
 * jobOptions() holds one static table that gives each option's keyword list or integer range.
 * labelSettingAccepts checks a value against that table. labelSettings applies the matching values
 * one by one over the defaults. jobEnergyRank and energyRankOfDarkness turn print darkness,
 * adjusted by the printer's configured darkness, into one of 11 energy ranks.
 */
#include "job_options.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tessel::printerapp {
namespace {

// Requires the whole text to be a plain decimal int: "+5", " 5" and "5x" fail, as does a value
// outside int.
std::optional<int> integerValue(const std::string& text, int low, int high) {
  int v = 0;
  const auto* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

const std::vector<JobOption>& jobOptions() {
  // Fields: name, keywords, low, high, default keyword and default integer. Keyword options leave
  // the range at 0. The feed-dots default of -1 means no feed request is made.
  static const std::vector<JobOption> list = {
      {"tessel-halftone", {"error-diffusion", "ordered-dither", "threshold"}, 0, 0, "error-diffusion", 0},
      {"tessel-contrast", {}, -100, 100, nullptr, 0},
      {"tessel-brightness", {}, -100, 100, nullptr, 0},
      {"tessel-mirror", {"off", "on"}, 0, 0, "off", 0},
      {"tessel-labels-per-page", {}, 0, 4, nullptr, 0},
      {"tessel-compression", {"auto", "on", "off"}, 0, 0, "auto", 0},
      {"tessel-feed-dots", {}, -1, 255, nullptr, -1},
  };
  return list;
}

LabelSettings labelSettings(const std::vector<std::pair<std::string, std::string>>& values) {
  LabelSettings s;
  for (const auto& [name, value] : values) {
    if (name == "tessel-halftone") {
      // The keywords map to halftone codes 3, 0 and 1. An unknown value leaves the setting as it
      // was, and a later pair for the same name overrides an earlier one.
      if (value == "error-diffusion") s.halftone = 3;
      else if (value == "ordered-dither") s.halftone = 0;
      else if (value == "threshold") s.halftone = 1;
    } else if (name == "tessel-contrast") {
      if (auto v = integerValue(value, -100, 100)) s.contrast = *v;
    } else if (name == "tessel-brightness") {
      if (auto v = integerValue(value, -100, 100)) s.brightness = *v;
    } else if (name == "tessel-mirror") {
      // Any value other than "on" or "off" leaves mirroring unchanged.
      if (value == "on" || value == "off") s.mirror = value == "on";
    } else if (name == "tessel-labels-per-page") {
      if (auto v = integerValue(value, 0, 4)) s.labelsPerPage = *v;
    } else if (name == "tessel-compression") {
      if (value == "auto") s.compression = Compression::Auto;
      else if (value == "on") s.compression = Compression::On;
      else if (value == "off") s.compression = Compression::Off;
    } else if (name == "tessel-feed-dots") {
      if (auto v = integerValue(value, -1, 255)) s.feedDots = *v;
    }
  }
  return s;
}

bool labelSettingAccepts(const std::string& name, const std::string& value) {
  for (const auto& o : jobOptions()) {
    if (name != o.name) continue;
    // Keyword matching is exact and case-sensitive.
    if (o.isKeyword()) return std::find(o.keywords.begin(), o.keywords.end(), value) != o.keywords.end();
    return integerValue(value, o.low, o.high).has_value();
  }
  return false;
}

// Example: no job darkness, default 0 and configured 60 give shift 20. That yields
// energyRankOfDarkness(20) = (20 + 110) * 10 / 200 = 6. Darkness plus shift may pass 100;
// energyRankOfDarkness clamps it.
int jobEnergyRank(std::optional<int> jobDarkness, int defaultDarkness, int configured) {
  const int darkness = std::clamp(jobDarkness.value_or(defaultDarkness), -100, 100);
  const int shift = 2 * (std::clamp(configured, 0, 100) - kNeutralDarknessConfigured);
  // -1 comes only when the job gives no darkness. A job darkness of 0 still gives rank 5.
  if (!jobDarkness && darkness == 0 && shift == 0) return -1;
  return energyRankOfDarkness(darkness + shift);
}

int energyRankOfDarkness(int darkness) {
  const int d = std::clamp(darkness, -100, 100);
  // Adding 10 rounds to the nearest of the 11 levels: -100 gives 0, 0 gives 110 * 10 / 200 = 5,
  // and 100 gives 2100 / 200 = 10.
  return (d + 100 + 10) * (kDarknessLevels - 1) / 200;
}

}  // namespace tessel::printerapp

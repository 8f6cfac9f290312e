// The printer's own job options, as IPP attributes "NAME" with
// "NAME-supported" and "NAME-default", and how their values become the
// settings of a label job.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "label_core.h"

namespace tessel::printerapp {

struct JobOption {
  const char* name;
  // Keyword options list their values; integer options give a range.
  std::vector<const char*> keywords;
  int low = 0;
  int high = 0;
  const char* defaultKeyword = nullptr;
  int defaultInteger = 0;
  bool isKeyword() const { return !keywords.empty(); }
};

const std::vector<JobOption>& jobOptions();

// The settings for the options given as name and value texts (unknown names
// and values out of range keep the built-in default).
LabelSettings labelSettings(const std::vector<std::pair<std::string, std::string>>& values);

// True when `value` is one that `name` takes (an unknown name takes none).
bool labelSettingAccepts(const std::string& name, const std::string& value);

// IPP print-darkness (-100 to 100) as the paper's energy rank (0 to 10).
int energyRankOfDarkness(int darkness);
inline constexpr int kDarknessLevels = 11;
inline constexpr int kNeutralDarknessConfigured = 50;

// A job's energy rank: its print-darkness, else the printer's
// print-darkness-default, moved by printer-darkness-configured (0 to 100,
// the web interface's Print Darkness; 50 moves nothing). -1, the paper's own,
// when the job has none and both printer values are as shipped (0 and 50).
int jobEnergyRank(std::optional<int> jobDarkness, int defaultDarkness, int configured);

}  // namespace tessel::printerapp

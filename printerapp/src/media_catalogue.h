// The papers of a model as IPP media: PWG self-describing size names, and
// the paper a requested size prints on, matched by dimensions (clients send
// their own names for the same size, so a name alone decides nothing).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "label_core.h"

namespace tessel::printerapp {

// Sizes are within this many hundredths of a millimetre of each other.
inline constexpr int kSizeTolerance = 100;
// The lengths a page on continuous paper may have (hundredths of a millimetre).
inline constexpr int kMinContinuousLength = 2540;
inline constexpr int kMaxContinuousLength = 300000;

struct Media {
  std::string name;  // "om_p362-50mm-x-30mm_50x30mm"
  int width = 0;     // hundredths of a millimetre
  int length = 0;    // the listed length (continuous paper: the table's default length)
  Tracking tracking = Tracking::Continuous;
  std::string type;  // "labels" or "continuous"
  int paperCode = 0;
};

std::vector<Media> mediaList(const PaperList& papers);

// "62", "152.4", "50.25": hundredths of a millimetre as millimetres.
std::string millimetres(int hundredths);

struct MediaChoice {
  int paperCode = 0;
  int length = 0;  // continuous paper: the page length asked for; else 0
};

// The paper for a page of `width` x `length` (hundredths of a millimetre):
// the paper `preferredCode` names (the one the job asked for) when the page
// fits it, as several papers share a size; else the closest fixed-length
// paper within the tolerance, else a continuous paper of that width when the
// length is one it can print.
std::optional<MediaChoice> matchMedia(const PaperList& papers, int width, int length, int preferredCode = 0);

// The paper code of one of `media` by its name; 0 when none has it.
int paperCodeOfMedia(const std::vector<Media>& media, const std::string& name);

const char* trackingKeyword(Tracking t);

}  // namespace tessel::printerapp

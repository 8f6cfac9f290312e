/*
 * Turns a model's paper table into IPP media entries with self-describing size names, and picks
 * the paper a requested page prints on. mediaList skips papers without a width, and continuous
 * papers when the table's default length is not positive. matchMedia tries three passes in order:
 * the preferred paper, then the closest fixed-length paper, then a continuous paper of that width.
 */
#include "media_catalogue.h"

#include <cstdlib>
#include <limits>

namespace tessel::printerapp {
namespace {

// Lower-case letters, digits and single dashes, as a PWG name part allows.
std::string namePart(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    // Dots are kept so decimal sizes survive; each run of other characters becomes one dash, e.g.
    // "50 mm x 30 mm" gives "50-mm-x-30-mm".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
    if (keep) out.push_back(static_cast<char>(c));
    else if (!out.empty() && out.back() != '-') out.push_back('-');
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace

// A zero second decimal is dropped: 15240 gives "152.4", 5025 gives "50.25", 6200 gives "62".
std::string millimetres(int hundredths) {
  std::string out = std::to_string(hundredths / 100);
  const int rest = std::abs(hundredths % 100);
  if (rest != 0) {
    out += '.';
    out += static_cast<char>('0' + rest / 10);
    if (rest % 10) out += static_cast<char>('0' + rest % 10);
  }
  return out;
}

const char* trackingKeyword(Tracking t) {
  switch (t) {
    case Tracking::Gap: return "gap";
    case Tracking::Mark: return "mark";
    default: return "continuous";
  }
}

std::vector<Media> mediaList(const PaperList& papers) {
  std::vector<Media> out;
  for (const auto& p : papers.papers) {
    if (p.width <= 0) continue;
    Media m;
    m.width = p.width;
    m.length = p.continuous() ? papers.defaultLength : p.length;
    if (m.length <= 0) continue;
    m.tracking = p.tracking;
    m.type = p.continuous() ? "continuous" : "labels";
    m.paperCode = p.code;
    // The paper code keeps names unique; the paper's own name says what it is.
    std::string part = "p" + std::to_string(p.code);
    if (const auto own = namePart(p.name); !own.empty()) part += "-" + own;
    // Code 362 named "50 mm x 30 mm" at 5000 x 3000 gives "om_p362-50-mm-x-30-mm_50x30mm".
    m.name = "om_" + part + "_" + millimetres(m.width) + "x" + millimetres(m.length) + "mm";
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<MediaChoice> matchMedia(const PaperList& papers, int width, int length, int preferredCode) {
  // With the tolerance, lengths from 2440 to 300100 count as printable on continuous paper.
  const bool lengthOnTape =
      length >= kMinContinuousLength - kSizeTolerance && length <= kMaxContinuousLength + kSizeTolerance;
  for (const auto& p : papers.papers) {
    // Only the named paper is tried here; continuous paper keeps the asked length, fixed paper
    // reports 0.
    if (preferredCode == 0 || p.code != preferredCode || std::abs(p.width - width) > kSizeTolerance) continue;
    if (p.continuous() && lengthOnTape) return MediaChoice{p.code, length};
    if (!p.continuous() && std::abs(p.length - length) <= kSizeTolerance) return MediaChoice{p.code, 0};
  }
  std::optional<MediaChoice> best;
  long bestDistance = std::numeric_limits<long>::max();
  for (const auto& p : papers.papers) {
    if (p.continuous() || std::abs(p.width - width) > kSizeTolerance || std::abs(p.length - length) > kSizeTolerance)
      continue;
    const long distance = std::labs(static_cast<long>(p.width) - width) + std::labs(static_cast<long>(p.length) - length);
    // The distance is the width difference plus the length difference; the strict comparison means
    // a tie keeps the earlier paper in table order.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = MediaChoice{p.code, 0};
    }
  }
  if (best) return best;
  // No fixed paper matched, so bestDistance is still the maximum and the continuous paper with the
  // closest width wins.
  if (!lengthOnTape) return std::nullopt;
  for (const auto& p : papers.papers) {
    if (!p.continuous() || std::abs(p.width - width) > kSizeTolerance) continue;
    const long distance = std::labs(static_cast<long>(p.width) - width);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = MediaChoice{p.code, length};
    }
  }
  return best;
}

int paperCodeOfMedia(const std::vector<Media>& media, const std::string& name) {
  for (const auto& m : media)
    if (m.name == name) return m.paperCode;
  // matchMedia reads 0 as no preferred paper.
  return 0;
}

}  // namespace tessel::printerapp

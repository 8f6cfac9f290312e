/*
 * Chooses paper entries from a table that ends with an end marker. findEntry and findEntryAnyClass
 * search by code, while sizeMatch matches a length and a width within tolerances and falls back to
 * width rules for continuous papers. lookUpPaper works through the device mode's own code, a
 * user-defined size and a user paper code. It then repeats those steps for the per-user default,
 * tries the fallback code and the default code, and ends at index 0. A selection pairs an entry
 * index with a user paper index, or -1 when no user paper applies.
 */
#include "driver/settings/paper_lookup.h"

#include <cstdlib>

namespace tessel::driver {
namespace {

constexpr int kLengthTolerance = 7;   // tenths of a millimetre
constexpr int kWidthTolerance = 10;

// The entries from the entry base up to (not including) the end marker.
std::span<const PaperEntry> searchable(std::span<const PaperEntry> entries, std::size_t base = 0) {
  // A base past the end gives an empty list. A table without an end marker is searched to its end.
  if (base >= entries.size()) return {};
  entries = entries.subspan(base);
  std::size_t n = 0;
  while (n < entries.size() && !entries[n].isEndMarker()) ++n;
  return entries.first(n);
}

// A user code counts only if its number above kPaperUserBase does not exceed the count of user
// papers.
bool isUserCode(int code, std::size_t userCount) {
  return code >= kPaperFirstUser && code <= kPaperLastUser &&
         static_cast<std::size_t>(code - kPaperUserBase) <= userCount;
}

std::optional<PaperSelection> sizeMatch(std::optional<int> length, std::optional<int> width, int mediaClass,
                                        const PaperChoices& choices, bool requireWideEnough) {
  const auto entries = searchable(choices.entries);
  if (length) {
    std::optional<PaperSelection> chosen;
    // The first table entry of the class within both tolerances is chosen, and the loop stops
    // there.
    for (std::size_t i = 0; i < entries.size() && !chosen; ++i) {
      const PaperEntry& e = entries[i];
      if (e.mediaClass() != mediaClass) continue;
      if (std::abs(e.length() - *length) > kLengthTolerance) continue;
      if (width && std::abs(e.width() - *width) > kWidthTolerance) continue;
      chosen = PaperSelection{static_cast<int>(i), -1};
    }
    // A user paper of the same class that fits replaces a table entry.
    for (std::size_t u = 0; u < choices.userPapers.size(); ++u) {
      const UserPaperRecord& paper = choices.userPapers[u];
      if (paper.mediaClass() != mediaClass) continue;
      const auto base = findEntry(choices.entries, paper.baseCode(), mediaClass);
      if (!base) continue;
      if (std::abs(paper.lengthTenths() - *length) > kLengthTolerance) continue;
      if (width && std::abs(entries[*base].width() - *width) > kWidthTolerance) continue;
      chosen = PaperSelection{*base, static_cast<int>(u)};
      break;
    }
    if (chosen) return chosen;
  }
  // With no length match and no width, the first entry of the class is taken; a table with none
  // gives no selection.
  if (!width) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].mediaClass() == mediaClass) return PaperSelection{static_cast<int>(i), -1};
    return std::nullopt;
  }
  // Continuous entries: a single-label paper of about the requested width at
  // once, else the narrowest at least as wide, else the widest.
  std::optional<std::size_t> narrowest, widest, widestSingle;
  // For a width of 500 and singles of widths 300, 620 and 1000, none lies within 10, so 620 is
  // chosen as the narrowest at least that wide. A multi-label entry is judged against the widest
  // single seen before it, so table order matters.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PaperEntry& e = entries[i];
    if (e.mediaClass() != mediaClass || !e.isContinuous()) continue;
    const bool single = e.labelsMinusOne() == 0;
    if (single) {
      if (std::abs(e.width() - *width) <= kWidthTolerance) return PaperSelection{static_cast<int>(i), -1};
      if (!widestSingle || e.width() > entries[*widestSingle].width()) widestSingle = i;
    } else if (!widestSingle ||
               e.printableWidthDots() != e.labelsPerPage() * entries[*widestSingle].printableWidthDots()) {
      continue;  // a multi-label paper only counts as a row of the widest single label
    }
    if (e.width() >= *width && (!narrowest || e.width() < entries[*narrowest].width())) narrowest = i;
    if (!widest || e.width() > entries[*widest].width()) widest = i;
  }
  if (narrowest) return PaperSelection{static_cast<int>(*narrowest), -1};
  // With requireWideEnough set, no narrower paper is offered.
  if (widest && !requireWideEnough) return PaperSelection{static_cast<int>(*widest), -1};
  return std::nullopt;
}

std::optional<int> optionalField(const DriverDevMode& dm, std::uint32_t bit, int value) {
  if (dm.dmFields() & bit) return value;
  return std::nullopt;
}

}  // namespace

std::optional<int> findEntry(std::span<const PaperEntry> entries, int code, int mediaClass) {
  const auto list = searchable(entries);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].code() == code && list[i].mediaClass() == mediaClass) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<int> findEntryAnyClass(std::span<const PaperEntry> entries, int code) {
  const auto list = searchable(entries);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].code() == code) return static_cast<int>(i);
  return std::nullopt;
}

// A request block with the option word set forces class 0.
int lookupMediaClass(const DriverDevMode& dm) {
  return (dm.requestMask() & kRequestOptionWord) ? 0 : dm.mediaClass();
}

PaperSelection matchUserDefinedSize(std::optional<int> length, std::optional<int> width, int mediaClass,
                                    const PaperChoices& choices, bool requireWideEnough) {
  return sizeMatch(length, width, mediaClass, choices, requireWideEnough).value_or(PaperSelection{-1, -1});
}

PaperSelection lookUpPaper(const DriverDevMode& dm, const PaperChoices& choices) {
  const int mediaClass = lookupMediaClass(dm);
  // The search starts at the device mode's entry base, so returned indices count from that base.
  // fromBase carries the same user papers, default and fallback code.
  const auto entries = searchable(choices.entries, dm.entryBase());
  const PaperChoices fromBase{entries, choices.userPapers, choices.userDefault, choices.fallbackCode};
  const int code = dm.dmPaperSize();

  if (auto i = findEntry(entries, code, mediaClass)) return {*i, -1};
  if (code == kPaperUserDefined) {
    if (auto s = sizeMatch(optionalField(dm, kFieldPaperLength, dm.dmPaperLength()),
                           optionalField(dm, kFieldPaperWidth, dm.dmPaperWidth()), mediaClass, fromBase, true))
      return *s;
  }
  if (isUserCode(code, choices.userPapers.size())) {
    // The user paper index counts from kPaperFirstUser.
    const int user = code - kPaperFirstUser;
    if (auto i = findEntry(entries, choices.userPapers[user].baseCode(), mediaClass)) return {*i, user};
  }
  // Matches taken from the per-user default carry no user index, even for a user paper code. Its
  // user paper only chooses the base entry.
  if (const DriverDevMode* ud = choices.userDefault) {
    const int udCode = ud->dmPaperSize();
    if (auto i = findEntry(entries, udCode, mediaClass)) return {*i, -1};
    if (udCode == kPaperUserDefined) {
      if (auto s = sizeMatch(optionalField(*ud, kFieldPaperLength, ud->dmPaperLength()),
                             optionalField(*ud, kFieldPaperWidth, ud->dmPaperWidth()), mediaClass, fromBase, true))
        return {s->index, -1};
    }
    if (isUserCode(udCode, choices.userPapers.size())) {
      if (auto i = findEntry(entries, choices.userPapers[udCode - kPaperFirstUser].baseCode(), mediaClass))
        return {*i, -1};
    }
  }
  if (auto i = findEntry(entries, choices.fallbackCode, mediaClass)) return {*i, -1};
  if (auto i = findEntry(entries, kPaperDefault, mediaClass)) return {*i, -1};
  // The last resort is the first entry from the base, returned even when nothing was searchable.
  return {0, -1};
}

// A multi-label entry resolves to the entry of its single-label code in any media class. It falls
// back to itself when no such entry exists.
const PaperEntry& mediaWidthEntry(std::span<const PaperEntry> entries, const PaperEntry& entry) {
  if (entry.labelsMinusOne() == 0) return entry;
  if (auto i = findEntryAnyClass(entries, entry.singleLabelCode())) return entries[*i];
  return entry;
}

}  // namespace tessel::driver

// A table header and paper records as the paper table library might deliver
// them: the groups are built and every record answer is written in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devcaps/capabilities.h"
#include "devcaps/paper_groups.h"

using namespace tessel::devcaps;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 118 + 2) return 0;
  const TableValues table = tableValuesFromHeader({data, 118});
  const std::span<const std::uint8_t> rest(data + 118, size - 118);
  const std::uint8_t dpiChoice = rest[0];
  const auto records = rest.subspan(1);
  const auto count = static_cast<std::uint32_t>(records.size() / kCapabilityRecordSize);
  const auto groups = buildPaperGroups(table, records.first(count * kCapabilityRecordSize), count, 932);
  if (!groups || groups->paperCount() != count) std::abort();

  std::vector<std::uint8_t> devMode(156, 0);
  devMode[36] = 156;
  devMode[58] = devMode[64] = dpiChoice;
  std::vector<std::uint8_t> out(count * kPaperRecordBytes);
  if (answerCapability(&*groups, kCapPapers, out.data(), devMode.data()) != count) std::abort();
  out.assign(count * kPositionRecordBytes, 0);
  if (answerCapability(&*groups, kCapPositions, out.data(), devMode.data()) != count) std::abort();
  return 0;
}

// Fuzzes the source file reader: any text must read without crashing, and
// whatever reads must write and read back to the same text.
#include <cstdint>
#include <string>

#include "sizetool/paper_source.h"

namespace {
class QuietSink final : public tessel::sizetool::MessageSink {
 public:
  void showError(int, std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::sizetool;
  const tessel::platform::IniDocument doc(std::string(reinterpret_cast<const char*>(data), size));
  ModelHeader header;
  (void)readHeader(doc, header);
  PaperList list;
  QuietSink sink;
  const SourceEncoding encoding{1252};
  for (int j = 0; j < 4 && readPaper(doc, j, list.count, false, list, encoding, sink) == ReadResult::Read; ++j)
    ++list.count;

  std::vector<const PaperRecord*> papers;
  for (int i = 0; i < list.count; ++i) papers.push_back(&list.slots[static_cast<std::size_t>(i)]);
  std::string first;
  if (!formatSource(header, papers, encoding, first)) return 0;
  const tessel::platform::IniDocument again(first);
  ModelHeader header2;
  (void)readHeader(again, header2);
  PaperList list2;
  for (int j = 0; j < list.count; ++j) {
    if (readPaper(again, j, list2.count, false, list2, encoding, sink) != ReadResult::Read) __builtin_trap();
    ++list2.count;
  }
  std::vector<const PaperRecord*> papers2;
  for (int i = 0; i < list2.count; ++i) papers2.push_back(&list2.slots[static_cast<std::size_t>(i)]);
  std::string second;
  if (!formatSource(header2, papers2, encoding, second) || second != first) __builtin_trap();
  return 0;
}

// Fuzzes the source file reader: any text must read without crashing, and
// whatever reads must write and read back to the same text.
#include <cstdint>
#include <string>

#include "sizetool/paper_source.h"

namespace {

using namespace tessel::sizetool;

// Reads the header and up to four papers; formats them. False when nothing could be formatted.
bool readAndFormat(const tessel::platform::IniDocument& doc, std::string& text, std::size_t& papers) {
  ModelHeader header;
  (void)readHeader(doc, header);
  std::vector<PaperRecord> records;
  for (int j = 0; j < 4; ++j) {
    PaperRecord r;
    if (!readPaperRecord(doc, j, r, {1252})) break;
    records.push_back(std::move(r));
  }
  papers = records.size();
  std::vector<const PaperRecord*> pointers;
  for (const auto& r : records) pointers.push_back(&r);
  return formatSource(header, pointers, {1252}, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tessel::platform::IniDocument doc(std::string(reinterpret_cast<const char*>(data), size));
  std::string first, second;
  std::size_t papers = 0, again = 0;
  if (!readAndFormat(doc, first, papers)) return 0;
  if (!readAndFormat(tessel::platform::IniDocument(first), second, again) || again != papers || second != first)
    __builtin_trap();
  return 0;
}

// Fuzzes the template reader and the whole template conversion in memory:
// any text must read and convert (or be refused with an error code) without
// crashing. Very large object counts are only read, not converted, to keep
// each run short.
#include <cstdint>
#include <string>

#include "content_text.h"
#include "template_lx3.h"
#include "template_reader.h"

using namespace tessel::tmplconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LibraryState* state = [] {
    auto* s = new LibraryState;
    std::vector<std::uint8_t> paper = {0x1B, 0x69, 0x55, 0x77, 1, 0};
    PaperRecord r = PaperRecord::preset();
    r.bytes[2] = 0x6C;  // 620
    r.bytes[3] = 0x02;
    r.bytes[7] = 0x90;  // band 400
    r.bytes[8] = 0x01;
    r.bytes[20] = 1;
    paper.insert(paper.end(), r.bytes.begin(), r.bytes.end());
    s->papers.merge(paper);
    s->fonts.push_back({0x30, "Mono"});
    return s;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TemplateReader reader(text, "/nonexistent-fuzz-dir/fuzz.tmf");
  const auto& info = reader.info();
  (void)displayText(info.title, true);
  if (static_cast<std::size_t>(info.texts()) + info.barcodes() + info.barcodes2D() + info.images() > 300) {
    (void)reader.text(1);
    (void)reader.barcode(1);
    (void)reader.barcode2D(1);
    (void)reader.image(1);
    return 0;
  }
  for (auto mode : {CharacterMode::Single0, CharacterMode::Japanese}) {
    LibraryState s = *state;
    s.mode = mode;
    s.codePage = mode == CharacterMode::Japanese ? 932 : 1250;
    const auto result = convertTemplate(reader, s);
    if (result.created && result.bytes.size() % 2) __builtin_trap();  // files are always of even length
  }
  return 0;
}

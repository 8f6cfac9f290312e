// Fuzzes the compiler's checks of a source file: any text must be refused
// with log lines or compile into a table that reads back.
#include <cstdint>
#include <string>

#include "papertable/compiler.h"
#include "papertable/qld_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessel::papertable::CompileRequest request;
  request.source = tessel::platform::IniDocument(std::string(reinterpret_cast<const char*>(data), size));
  request.sourceName = "fuzz.txt";
  const auto result = tessel::papertable::compileTable(request);
  if (result.ok && !tessel::papertable::decodeQld(result.table)) __builtin_trap();
  if (!result.ok && result.log.empty()) __builtin_trap();
  return 0;
}

// Fuzz target: what the device scheme and the job options read from outside
// (device URIs, the printer's status block, option values).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "job_options.h"
#include "printer_port.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto name = tessel::printerapp::portNameOfUri(text)) (void)tessel::printerapp::portUri(*name);
  (void)tessel::printerapp::portNameOfUri("tesselport:///" + text);
  if (auto serial = tessel::printerapp::serialDeviceOfUri(text))
    (void)tessel::printerapp::serialUri(tessel::printerapp::kSerialScheme, *serial);
  (void)tessel::printerapp::serialDeviceOfUri("tesselserial:///dev/" + text);
  (void)tessel::printerapp::parseStatusBlock(std::span(data, size));
  const auto half = text.size() / 2;
  (void)tessel::printerapp::labelSettings({{text.substr(0, half), text.substr(half)},
                                           {"tessel-contrast", text},
                                           {"tessel-feed-dots", text}});
  return 0;
}

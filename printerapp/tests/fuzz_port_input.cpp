// Fuzz target: what the device scheme, the job options and the settings
// pages read from outside (device URIs, the printer's status block, option
// values, form fields and texts shown on a page).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "job_options.h"
#include "printer_port.h"
#include "settings_pages.h"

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

  // A form: NAME=VALUE pairs split at "&", over the ten rows' keys.
  tessel::printerapp::FormValues form;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('&', at), text.size());
    const std::string pair = text.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    form[pair.substr(0, eq)] = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    at = end + 1;
  }
  std::vector<tessel::printerapp::SettingRow> rows;
  for (const char* key : {"Command", "Density", "Quality", "Jpeg", "Clear"}) rows.push_back({key, key, {"a", "b"}, -1});
  std::string error;
  (void)tessel::printerapp::rowChanges(form, rows, &error);
  (void)tessel::printerapp::formIndex(form, "Density");
  (void)tessel::printerapp::htmlEscape(text);
  return 0;
}

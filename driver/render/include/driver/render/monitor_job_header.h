// The 58-byte record in front of each page for the language monitor: it
// tells the monitor the paper, the copies and their collation and order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/render/render_settings.h"

namespace tessel::render {

struct MonitorJobHeader {
  static constexpr std::size_t kSize = 58;
  static constexpr std::size_t kNameUnits = 16;

  std::uint16_t paperCode = 0;
  std::uint8_t unit = 0;
  std::uint16_t copies = 1;
  std::uint8_t collate = 0;
  std::uint8_t reverseOrder = 0;
  // The renderer name the monitor is given; parse() fills it in, toBytes()
  // writes kRenderer when it is empty.
  std::u16string renderer;
  static constexpr std::u16string_view kRenderer = u"QMV73r.dll";
  std::uint8_t mediaWidthMm = 0;
  std::uint8_t mediaType = 1;  // 0 is sent as 1
  std::uint8_t labelLengthMm = 0;

  static MonitorJobHeader forPage(const PageSetup& setup);
  std::array<std::uint8_t, kSize> toBytes() const;
  // Nothing when the bytes are too few or do not begin with the header size.
  static std::optional<MonitorJobHeader> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace tessel::render

// Printer data and registry values that the driver reads as 4-byte numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_writer.h"
#include "platform/system_root.h"

namespace tessel::driver {

// A DWORD or exactly 4 binary bytes; text and other sizes count as absent.
inline std::optional<std::uint32_t> fourByteValue(const std::optional<platform::TypedValue>& v) {
  if (!v || v->type == platform::TypedValue::Type::String) return std::nullopt;
  const auto bytes = v->bytes();
  if (bytes.size() != 4) return std::nullopt;
  return loadU32(bytes, 0);
}

}  // namespace tessel::driver

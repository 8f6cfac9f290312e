// The settings command file: the command file header, the apply sequence of
// the checked rows and the closing mode switch, for later transfer to the
// printer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessel::utility {

std::vector<std::uint8_t> settingsCommandFile(std::uint8_t seriesCode, std::uint8_t modelCode,
                                              std::span<const std::uint8_t> applySequence);

}  // namespace tessel::utility

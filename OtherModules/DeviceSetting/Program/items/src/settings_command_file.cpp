/*
 * Wraps an apply sequence into a command file: it appends the kSelectCommand closing switch and
 * passes the payload, with series and model codes, to makeCommandFile.
 */
#include "utility/settings_command_file.h"

#include "common/command_file_header.h"
#include "common/printer_commands.h"

namespace tessel::utility {

std::vector<std::uint8_t> settingsCommandFile(std::uint8_t seriesCode, std::uint8_t modelCode,
                                              std::span<const std::uint8_t> applySequence) {
  std::vector<std::uint8_t> payload(applySequence.begin(), applySequence.end());
  // The closing switch counts in the payload length, so 20 sequence bytes become a 24-byte
  // payload.
  payload.insert(payload.end(), cmd::kSelectCommand.begin(), cmd::kSelectCommand.end());
  return makeCommandFile(seriesCode, modelCode, payload);
}

}  // namespace tessel::utility

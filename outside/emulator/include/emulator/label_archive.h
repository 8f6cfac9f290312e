// Where the emulated printer's labels go: one PNG per label and an index
// (index.csv) with the page header values that came with each label.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "emulator/engine.h"

namespace tessel::emulator {

class LabelArchive {
 public:
  // Labels are written as they come out of the printer (head dot 0 on the
  // right); `headOrder` writes them in head order (dot 0 on the left).
  explicit LabelArchive(std::filesystem::path folder, bool headOrder = false)
      : folder_(std::move(folder)), headOrder_(headOrder) {}

  const std::filesystem::path& folder() const { return folder_; }
  static constexpr const char* kIndexName = "index.csv";

  // Writes the label's image and appends its index line, which names what
  // was wrong with its raster section; false (with `error`) only when a file
  // cannot be written.
  bool add(const PrintedLabel& label, std::string* error = nullptr);

  // The image file of a label number ("label-000001.png").
  static std::string imageName(std::uint32_t number);

 private:
  std::filesystem::path folder_;
  bool headOrder_;
};

}  // namespace tessel::emulator

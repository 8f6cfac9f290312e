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
  // `mirrored`: write the labels as seen coming out of the printer (head dot
  // 0 on the right) instead of in head order (dot 0 on the left, as drawn).
  explicit LabelArchive(std::filesystem::path folder, bool mirrored = false)
      : folder_(std::move(folder)), mirrored_(mirrored) {}

  const std::filesystem::path& folder() const { return folder_; }
  static constexpr const char* kIndexName = "index.csv";

  // Decodes the label's commands, writes its image and appends its index
  // line. A label that cannot be decoded still gets an index line that says
  // why; false (with `error`) only when a file cannot be written.
  bool add(const PrintedLabel& label, std::string* error = nullptr);

  // The image file of a label number ("label-000001.png").
  static std::string imageName(std::uint32_t number);

 private:
  std::filesystem::path folder_;
  bool mirrored_;
};

}  // namespace tessel::emulator

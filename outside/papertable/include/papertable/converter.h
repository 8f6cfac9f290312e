// The paper data converter's work: the printer paper data file of a compiled
// table, holding the media definitions of the table's own papers (papers
// merged in from the preset file travel in the preset table's data file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "papertable/qld_file.h"

namespace tessel::papertable {

std::optional<std::vector<std::uint8_t>> buildPaperData(const QldTableImage& table, std::string* error = nullptr);

}  // namespace tessel::papertable

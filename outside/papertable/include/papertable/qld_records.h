// Builds the compiled table's header and the three record kinds of one
// paper from the source model.
#pragma once

#include "papertable/qld_file.h"
#include "papertable/source_values.h"
#include "sizetool/paper_model.h"

namespace tessel::papertable {

QldHeaderBytes buildQldHeader(const HeaderValues& header, std::uint16_t paperCount, std::uint16_t presetCount);

// `singleLabel` is the single-label paper code of a multi-label paper (0 when none).
CapabilityRecord buildCapabilityRecord(const sizetool::PaperRecord& paper, std::int16_t singleLabel);
AdjustedRecord buildAdjustedRecord(const sizetool::PaperRecord& paper, std::int16_t singleLabel, std::uint8_t origin);
// The kind-6 media blob: lead byte, then the 126-byte printer paper record.
MediaBlob buildMediaBlob(const sizetool::PaperRecord& paper);

}  // namespace tessel::papertable

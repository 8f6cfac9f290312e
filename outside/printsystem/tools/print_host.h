// The print system for one job, as a program runs it: loads the printer's
// graphics driver, enables a device and its surface, draws each page image
// at the top left of the surface (band by band when the surface is banded),
// runs the page hooks, ends the document and lets the spooler deliver the
// job to the printer's port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "page_image.h"

namespace tessel::printsystem {

struct PrintJobRequest {
  std::filesystem::path root;
  std::string printer;
  std::optional<std::vector<std::uint8_t>> devMode;  // the application's device mode
  std::optional<int> copies;
  std::string document = "Tessel print";
  std::optional<int> bands;         // force this many bands
  std::optional<int> cancelAtPage;  // cancel the job before drawing this page (1-based)
  std::vector<GreyImage> pages;
};

struct PrintJobResult {
  bool printed = false;
  std::uint32_t jobId = 0;
  int pagesSent = 0;
  std::uint64_t spooledBytes = 0;  // what went through the spooler's job
  std::string message;  // what happened, for the user
};

PrintJobResult runPrintJob(const PrintJobRequest& request);

}  // namespace tessel::printsystem

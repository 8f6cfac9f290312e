#include "port_decode.h"

#include <cstdio>

#include "page_image.h"
#include "platform/files.h"
#include "printer_decoder/command_stream_decoder.h"

namespace tessel::printsystem {

bool describePortOutput(const std::filesystem::path& file, const std::optional<std::string>& pngPrefix,
                        std::string* error) {
  auto bytes = platform::readFile(file, error);
  if (!bytes) return false;
  printer::CommandStreamDecoder decoder;
  const bool ok = decoder.feed(*bytes) && decoder.finish();
  const auto& labels = decoder.labels();
  std::string pictureFailure;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& label = labels[i];
    const auto view = printer::printedView(label);
    std::printf("label %zu: %d x %d dots", i + 1, view.width, view.height);
    if (const auto& info = label.header.printInformation)
      std::printf(", media %02X width %u mm length %u mm, repeat %u", info->mediaType, info->widthMm, info->lengthMm,
                  info->continuation);
    std::printf(", ends with %02X", label.printCommand);
    if (pngPrefix) {
      GreyImage img{view.width, view.height, std::vector<std::uint8_t>(static_cast<std::size_t>(view.width) * view.height)};
      for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
          img.pixels[static_cast<std::size_t>(y) * view.width + x] = view.dot(x, y) ? 0 : 255;
      const std::string name = *pngPrefix + "-" + std::to_string(i + 1) + ".png";
      std::string why;
      if (writePng(name, img, &why))
        std::printf(" -> %s", name.c_str());
      else if (pictureFailure.empty())
        pictureFailure = why;
    }
    std::printf("\n");
  }
  if (!ok && error) *error = "the port's bytes are not a valid command stream: " + decoder.error();
  if (ok && !pictureFailure.empty() && error) *error = "cannot write the label pictures: " + pictureFailure;
  return ok && pictureFailure.empty();
}

}  // namespace tessel::printsystem

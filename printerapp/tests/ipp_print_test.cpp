// Pages printed over IPP through tessel-printer-app come out of the printer
// emulator dot for dot as the driver's own stream for the same page, paper
// and settings (rendered by tessel-render and decoded as the printer reads
// it).
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <set>

#include "app_fixture.h"
#include "label_core.h"
#include "media_catalogue.h"
#include "page_image/page_image.h"
#include "printer_port.h"
#include "printer_decoder/command_stream_decoder.h"

namespace tessel::printerapp::testing {
namespace {

// A Set-Printer-Attributes request of the printer attributes `attributes`
// (ipptool ATTR lines), expecting `status` when one is given.
std::string setPrinterAttributes(const std::string& attributes, const std::string& status) {
  return "{\n NAME \"set\"\n OPERATION Set-Printer-Attributes\n GROUP operation-attributes-tag\n"
         " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
         " ATTR uri printer-uri $uri\n GROUP printer-attributes-tag\n" + attributes +
         (status.empty() ? "" : " STATUS " + status + "\n") + "}\n";
}

enum class Input { Png, PwgGrey, PwgBlack };

struct Case {
  const char* name;
  int paperCode;
  Input input;
  int copies = 1;
  std::vector<std::string> ippAttributes;  // beyond media and copies
  std::vector<std::string> renderOptions;  // the same settings for tessel-render
  LabelSettings settings;                  // the same settings for the page layout
  int energyRank = -1;                     // expected in the media definition, -1: the paper's
  std::vector<std::string> printerDefaults;  // set on the printer before the job
};

Case makeCase(const char* name, int code, Input input, int copies = 1, std::vector<std::string> ipp = {},
              std::vector<std::string> render = {}, LabelSettings settings = {}, int rank = -1,
              std::vector<std::string> printerDefaults = {}) {
  return Case{name, code, input, copies, std::move(ipp), std::move(render), settings, rank, std::move(printerDefaults)};
}

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Prints the case's page over IPP and compares every label the emulator
// printed with the driver's stream for the same page.
void expectSameLabels(AppFixture& app, const Case& c) {
  ASSERT_FALSE(app.port().empty());
  const Model& model = *findModel("tessel_730");
  const auto folder = app.root().driverSubdirectory();
  const auto papers = readPaperList(folder, model);
  ASSERT_TRUE(papers);
  const auto list = mediaList(*papers);
  const Media* media = nullptr;
  for (const auto& m : list)
    if (m.paperCode == c.paperCode) media = &m;
  ASSERT_TRUE(media) << c.paperCode;

  // The page as a client renders it: the whole paper at 203 dpi.
  const GreyPage page = testPage(media->width * 203 / 2540, media->length * 203 / 2540, c.paperCode);
  const fs::path doc = app.dir() / (c.input == Input::Png ? "page.png" : "page.pwg");
  if (c.input == Input::Png) ASSERT_TRUE(writeGreyPng(doc, page));
  else ASSERT_TRUE(writePwgRaster(doc, page, media->name, c.input == Input::PwgBlack));

  if (!c.printerDefaults.empty()) {
    std::string set;
    for (const auto& a : c.printerDefaults) set += " ATTR " + a + "\n";
    ASSERT_TRUE(app.ipptool(setPrinterAttributes(set, "successful-ok")));
  }
  std::vector<std::string> attributes = c.ippAttributes;
  attributes.push_back("keyword media " + media->name);
  attributes.push_back("integer copies " + std::to_string(c.copies));
  ASSERT_TRUE(app.ippPrint(doc, c.input == Input::Png ? "image/png" : "image/pwg-raster", attributes));

  // The reference: the part of the page on the driver's surface, through tessel-render.
  const auto job = LabelJob::start(folder, model, c.paperCode, media->paperCode == c.paperCode && media->tracking ==
                                   Tracking::Continuous ? media->length : 0, c.settings);
  ASSERT_TRUE(job);
  const auto& layout = job->layout();
  GreyPage surface{layout.surfaceWidth, layout.surfaceHeight,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(layout.surfaceWidth) * layout.surfaceHeight, 255)};
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) {
      const int px = x + layout.offsetX, py = y + layout.offsetY;
      if (px < page.width && py < page.height)
        surface.pixels[static_cast<std::size_t>(y) * surface.width + x] = page.at(px, py);
    }
  ASSERT_TRUE(writePgm(app.dir() / "surface.pgm", surface));
  std::vector<std::string> render{(binDir() / "tessel-render").string(), "--root", app.root().dir().string(),
                                  "--printer", AppFixture::kQueue, "--paper", std::to_string(c.paperCode),
                                  "--orientation", "1", "--compress", "auto", "--copies", std::to_string(c.copies),
                                  "-o", (app.dir() / "reference.prn").string()};
  render.insert(render.end(), c.renderOptions.begin(), c.renderOptions.end());
  render.push_back((app.dir() / "surface.pgm").string());
  ASSERT_TRUE(AppFixture::run(render));
  const auto stream = platform::readFile(app.dir() / "reference.prn");
  ASSERT_TRUE(stream);
  const auto decoded = printer::decodeStream(*stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const int expectedLabels = static_cast<int>(decoded.labels.size());
  ASSERT_GT(expectedLabels, 0);

  ASSERT_TRUE(waitFor([&] { return app.labelCount() >= expectedLabels; }, std::chrono::seconds(30)))
      << app.labelCount() << " of " << expectedLabels << " labels\n" << readText(app.log());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(app.labelCount(), expectedLabels) << "no label printed twice";

  for (int n = 0; n < expectedLabels; ++n) {
    const auto expected = printer::printedView(decoded.labels[static_cast<std::size_t>(n)]);
    const auto printed = image::readGreyImage(app.label(n + 1));
    ASSERT_TRUE(printed) << app.label(n + 1);
    ASSERT_EQ(printed->width, expected.width) << "label " << n + 1;
    ASSERT_EQ(printed->height, expected.height) << "label " << n + 1;
    int differing = 0, dots = 0;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) {
        const bool dot = printed->pixels[static_cast<std::size_t>(y) * printed->width + x] < 128;
        dots += dot;
        differing += dot != expected.dot(x, y);
      }
    EXPECT_EQ(differing, 0) << "label " << n + 1;
    EXPECT_GT(dots, 0) << "label " << n + 1;
  }

  // index.csv: the paper code is the 19th column, the media definition
  // (hexadecimal) the 20th.
  std::istringstream index(readText(app.emulator().labelFolder() / "index.csv"));
  std::string line;
  std::getline(index, line);
  ASSERT_TRUE(std::getline(index, line));
  std::vector<std::string> columns;
  std::string column;
  std::istringstream fields(line);
  while (std::getline(fields, column, ',')) columns.push_back(column);
  ASSERT_GT(columns.size(), 19u);
  EXPECT_EQ(columns[18], std::to_string(c.paperCode)) << "the paper the job named\n" << line;
  if (c.energyRank >= 0) {
    ASSERT_GE(columns[19].size(), 42u) << line;
    EXPECT_EQ(std::stoi(columns[19].substr(40, 2), nullptr, 16), c.energyRank) << line;
  }
}

class IppPrint : public ::testing::TestWithParam<Case> {};

TEST_P(IppPrint, EmulatorLabelsEqualTheDriversStreamForTheSamePage) {
  AppFixture app;
  expectSameLabels(app, GetParam());
}

// The emulator's pseudo-terminal named as a serial device node, at a baud
// rate of its own or as a Bluetooth serial port.
TEST(IppPrintSerialDevice, PrintsThroughSerialAndBluetoothDeviceNodes) {
  for (const char* scheme : {kSerialScheme, kBluetoothScheme}) {
    SCOPED_TRACE(scheme);
    AppFixture app([scheme](const fs::path& device) { return serialUri(scheme, {device, 9600}); });
    expectSameLabels(app, makeCase("SerialDevice", 363, Input::Png));
  }
}

std::string attributesTest(const std::string& expect) {
  return "{\n NAME \"attributes\"\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
         " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
         " ATTR uri printer-uri $uri\n STATUS successful-ok\n " + expect + "\n}\n";
}

TEST(IppPrintUserPaper, PaperAddedWithTheSizeToolAppearsWithoutRestartAndPrints) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const auto sub = app.root().driverSubdirectory();
  ASSERT_TRUE(AppFixture::run({(sub / "QMV73ps").string(), AppFixture::kQueue, "--add", "Test 45x25", "--type", "label",
                               "--width", "45", "--length", "25", "--gap", "3", "--yes"}));
  const auto papers = readPaperList(sub, *findModel("tessel_730"));
  ASSERT_TRUE(papers);
  int code = 0;
  for (const auto& p : papers->papers)
    if (p.name == "Test 45x25") code = p.code;
  ASSERT_NE(code, 0);
  EXPECT_TRUE(waitFor([&] { return app.ipptool(attributesTest("EXPECT media-supported WITH-VALUE \"/_45x25mm$/\"")); },
                      std::chrono::seconds(15)));
  expectSameLabels(app, makeCase("UserPaper", code, Input::Png));
}

// One raster job of pages of different sizes (as CUPS sends a document whose
// pages differ): every page prints on the paper of its own size, a longer
// piece of tape for a longer page, and none is cut to the first page's size.
TEST(IppPrintMedia, EveryPageOfARasterJobPrintsOnThePaperOfItsSize) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  std::vector<std::uint8_t> bytes;
  cups_raster_t* ras = cupsRasterOpenIO(
      [](void* ctx, unsigned char* b, size_t n) -> ssize_t {
        static_cast<std::vector<std::uint8_t>*>(ctx)->insert(static_cast<std::vector<std::uint8_t>*>(ctx)->end(), b,
                                                             b + n);
        return static_cast<ssize_t>(n);
      },
      &bytes, CUPS_RASTER_WRITE_PWG);
  for (const char* media : {"custom_tape50_62x50mm", "custom_tape80_62x80mm", "om_p363-62mm-x-29mm_62x29mm"}) {
    cups_page_header2_t h;
    ASSERT_TRUE(cupsRasterInitPWGHeader(&h, pwgMediaForPWG(media), "sgray_8", 203, 203, "one-sided", nullptr));
    ASSERT_TRUE(cupsRasterWriteHeader2(ras, &h));
    std::vector<std::uint8_t> line(h.cupsBytesPerLine, 0x40);
    for (unsigned y = 0; y < h.cupsHeight; ++y) cupsRasterWritePixels(ras, line.data(), h.cupsBytesPerLine);
  }
  cupsRasterClose(ras);
  const fs::path doc = app.dir() / "pages.pwg";
  ASSERT_TRUE(platform::writeFileAtomic(doc, bytes));
  ASSERT_TRUE(app.ippPrint(doc, "image/pwg-raster", {}));
  ASSERT_TRUE(waitFor([&] { return app.labelCount() >= 3; }, std::chrono::seconds(30))) << readText(app.log());

  // index.csv: raster lines are the 7th column, the paper code the 19th.
  std::istringstream index(readText(app.emulator().labelFolder() / "index.csv"));
  std::string line;
  std::getline(index, line);
  std::vector<std::pair<int, std::string>> labels;  // raster lines, paper code
  while (std::getline(index, line)) {
    std::vector<std::string> columns;
    std::string column;
    std::istringstream fields(line);
    while (std::getline(fields, column, ',')) columns.push_back(column);
    ASSERT_GT(columns.size(), 18u) << line;
    labels.emplace_back(std::stoi(columns[6]), columns[18]);
  }
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].second, "354");
  EXPECT_EQ(labels[1].second, "354");
  EXPECT_NEAR(labels[1].first - labels[0].first, 30 * 203 / 25.4, 8) << "30 mm more tape for the longer page";
  EXPECT_EQ(labels[2].second, "363");
}

// The loaded paper says how the printer finds the label (gap, mark or none on
// tape) and what the paper is, whatever a client set with it.
TEST(IppPrintMedia, ReadyPaperCarriesTheTrackingAndTypeOfThePaperRecord) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const auto papers = readPaperList(app.root().driverSubdirectory(), *findModel("tessel_730"));
  ASSERT_TRUE(papers);
  std::set<std::string> kinds;
  for (const auto& m : mediaList(*papers)) {
    const std::string tracking = trackingKeyword(m.tracking);
    if (!kinds.insert(tracking).second) continue;  // one paper of each tracking
    SCOPED_TRACE(m.name);
    // Loaded with the wrong tracking and type on purpose.
    const std::string wrongTracking = m.tracking == Tracking::Mark ? "gap" : "mark";
    const std::string wrongType = m.type == "labels" ? "continuous" : "labels";
    ASSERT_TRUE(app.ipptool(setPrinterAttributes(
        " ATTR collection media-col-ready {\n  MEMBER keyword media-size-name \"" + m.name +
            "\"\n  MEMBER keyword media-source main-roll\n  MEMBER keyword media-tracking " + wrongTracking +
            "\n  MEMBER keyword media-type " + wrongType + "\n }\n",
        "successful-ok")));
    EXPECT_TRUE(waitFor(
        [&] {
          return app.ipptool(attributesTest("EXPECT media-col-ready/media-size-name WITH-VALUE \"" + m.name + "\"\n"
                                            " EXPECT media-col-ready/media-tracking WITH-VALUE " + tracking + "\n"
                                            " EXPECT media-col-ready/media-type WITH-VALUE " + m.type));
        },
        std::chrono::seconds(10)));
  }
  EXPECT_EQ(kinds.size(), 3u) << "the preset table has gap, mark and continuous papers";
}

TEST(IppPrintDefaults, OptionDefaultsAreKeptAcrossRestarts) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  ASSERT_TRUE(app.ipptool(setPrinterAttributes(" ATTR keyword tessel-halftone-default threshold\n"
                                      " ATTR integer tessel-contrast-default 25\n",
                                      "successful-ok")));
  app.stopServer();
  app.startServer();
  EXPECT_TRUE(app.ipptool(attributesTest("EXPECT tessel-halftone-default WITH-VALUE threshold\n"
                                         " EXPECT tessel-contrast-default WITH-VALUE 25")));
}

// A default that is not one of the supported values (PAPPL stores what it is
// given) goes back to the built-in one.
TEST(IppPrintDefaults, UnsupportedDefaultsGoBackToTheBuiltInOnes) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  // Refusing them at once would do too.
  app.ipptool(setPrinterAttributes(" ATTR keyword tessel-halftone-default bogus\n ATTR integer tessel-feed-dots-default 9999\n"
                          " ATTR integer tessel-contrast-default 30\n",
                          ""));
  EXPECT_TRUE(waitFor(
      [&] {
        return app.ipptool(attributesTest("EXPECT tessel-halftone-default WITH-VALUE error-diffusion\n"
                                          " EXPECT tessel-feed-dots-default WITH-VALUE -1\n"
                                          " EXPECT tessel-contrast-default WITH-VALUE 30"));
      },
      std::chrono::seconds(10)))
      << readText(app.log());
}

LabelSettings thresholdContrast() {
  LabelSettings s;
  s.halftone = 1;
  s.contrast = 40;
  return s;
}

LabelSettings mirrored() {
  LabelSettings s;
  s.mirror = true;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Papers, IppPrint,
    ::testing::Values(
        makeCase("PngOnDieCutLabel", 363, Input::Png),
        makeCase("PwgGreyOnContinuousTape", 354, Input::PwgGrey),
        makeCase("PwgDeviceBlackOnTwoLabelsAcross", 367, Input::PwgBlack),
        makeCase("PngCopiesAreTheDriversCopies", 362, Input::Png, 3),
        makeCase("PwgCopiesAreTheDriversCopies", 362, Input::PwgGrey, 2),
        makeCase("DarknessIsTheEnergyRank", 363, Input::PwgGrey, 1, {"integer print-darkness 100"}, {}, {}, 10),
        makeCase("ThresholdAndContrastOptions", 364, Input::Png, 1,
             {"keyword tessel-halftone threshold", "integer tessel-contrast 40"}, {"--halftone", "1", "--contrast", "40"},
             thresholdContrast()),
        makeCase("MirrorOption", 363, Input::PwgGrey, 1, {"keyword tessel-mirror on"}, {"--mirror"}, mirrored()),
        // Papers that share their size with another: the one named prints.
        makeCase("MarkedPaperOfALabelsSize", 369, Input::Png),
        makeCase("TapeAtTheLengthOfALabel", 356, Input::PwgGrey),
        // The printer's defaults apply to a job that does not set them, or
        // sets a value that is not supported.
        makeCase("DarknessDefaultIsTheEnergyRank", 363, Input::PwgGrey, 1, {}, {}, {}, 10,
                 {"integer print-darkness-default 100"}),
        makeCase("ConfiguredDarknessMovesTheEnergyRank", 363, Input::Png, 1, {}, {}, {}, 0,
                 {"integer printer-darkness-configured 0"}),
        makeCase("UnsupportedJobValueKeepsThePrintersDefault", 364, Input::Png, 1,
                 {"keyword tessel-halftone bogus", "integer tessel-contrast 400"},
                 {"--halftone", "1", "--contrast", "40"}, thresholdContrast(), -1,
                 {"keyword tessel-halftone-default threshold", "integer tessel-contrast-default 40"})),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel::printerapp::testing

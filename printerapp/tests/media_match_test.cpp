// Matching a requested page size to a paper, the media names, and the port
// URIs and status blocks the device scheme reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "job_options.h"
#include "media_catalogue.h"
#include "printer_port.h"

namespace tessel::printerapp {
namespace {

PaperList papers() {
  PaperList l;
  l.defaultLength = 15240;
  l.papers = {{354, "62mm", 6200, 0, 1, Tracking::Continuous, 5},
              {363, "62mm x 29mm", 6200, 2900, 1, Tracking::Gap, 5},
              {364, "62mm x 100mm", 6200, 10000, 1, Tracking::Gap, 5},
              {369, "102mm x 152mm marks", 10160, 15240, 1, Tracking::Mark, 5}};
  return l;
}

TEST(MediaMatch, SizesWithinOneMillimetrePickThePaperAndOthersFallToTapeOrNothing) {
  struct Row {
    int width, length;
    std::optional<int> code;
    int length2;  // the page length asked for on tape
  };
  const Row rows[] = {
      {6200, 2900, 363, 0},      // exact
      {6290, 2810, 363, 0},      // 0.9 mm off both ways
      {6200, 10000, 364, 0},
      {6200, 5000, 354, 5000},   // no label that long: the tape, at that length
      {6200, 2500, 354, 2500},   // 25 mm: within 1 mm of the shortest tape page (25.4 mm)
      {6200, 2000, std::nullopt, 0},  // 20 mm: shorter than a tape page
      {6400, 2900, std::nullopt, 0},  // 2 mm too wide for anything
      {10160, 15240, 369, 0},
      {10160, 20000, std::nullopt, 0},  // no 102 mm tape
  };
  for (const auto& r : rows) {
    const auto m = matchMedia(papers(), r.width, r.length);
    ASSERT_EQ(m.has_value(), r.code.has_value()) << r.width << "x" << r.length;
    if (!m) continue;
    EXPECT_EQ(m->paperCode, *r.code) << r.width << "x" << r.length;
    EXPECT_EQ(m->length, r.length2) << r.width << "x" << r.length;
  }
}

// Papers of one size (a die-cut label and a marked one, a label and the
// tape at its listed length): the one the job names prints, when the page
// fits it.
TEST(MediaMatch, ThePaperTheJobNamesWinsAmongPapersOfItsSize) {
  PaperList list = papers();
  list.papers.push_back({366, "102mm x 152mm", 10160, 15240, 1, Tracking::Gap, 5});
  list.papers.push_back({356, "102mm", 10160, 0, 1, Tracking::Continuous, 5});
  struct Row {
    int width, length, preferred;
    int code, length2;
  };
  const Row rows[] = {
      {10160, 15240, 0, 369, 0},        // no name: the first paper of the size
      {10160, 15240, 366, 366, 0},
      {10160, 15240, 369, 369, 0},
      {10160, 15240, 356, 356, 15240},  // the tape at the page's length
      {10100, 15200, 366, 366, 0},      // within the tolerance
      {6200, 10000, 363, 364, 0},       // the named paper is another size: by size
      {6200, 2900, 354, 354, 2900},     // a tape piece of the label's length
      {6200, 2900, 999, 363, 0},        // a code not in the table
  };
  for (const auto& r : rows) {
    const auto m = matchMedia(list, r.width, r.length, r.preferred);
    ASSERT_TRUE(m) << r.width << "x" << r.length << " " << r.preferred;
    EXPECT_EQ(m->paperCode, r.code) << r.width << "x" << r.length << " " << r.preferred;
    EXPECT_EQ(m->length, r.length2) << r.width << "x" << r.length << " " << r.preferred;
  }
  const auto media = mediaList(list);
  EXPECT_EQ(paperCodeOfMedia(media, "om_p366-102mm-x-152mm_101.6x152.4mm"), 366);
  EXPECT_EQ(paperCodeOfMedia(media, "na_index-4x6_4x6in"), 0);
}

TEST(MediaMatch, NamesAreSelfDescribingAndUnique) {
  const auto list = mediaList(papers());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "om_p354-62mm_62x152.4mm");
  EXPECT_EQ(list[1].name, "om_p363-62mm-x-29mm_62x29mm");
  EXPECT_EQ(list[3].tracking, Tracking::Mark);
  EXPECT_EQ(list[0].type, "continuous");
  EXPECT_EQ(millimetres(10160), "101.6");
  EXPECT_EQ(millimetres(5025), "50.25");
}

TEST(PortUri, RoundTripsEveryPortNameAndRefusesOtherUris) {
  for (const std::string name : {"USB001", "COM3:", "\\\\.\\COM3", "BT port 1"}) {
    const auto uri = portUri(name);
    EXPECT_EQ(uri.find_first_of(" :\\", std::string(kPortScheme).size() + 1), std::string::npos) << uri;
    EXPECT_EQ(portNameOfUri(uri), name);
  }
  EXPECT_FALSE(portNameOfUri("usb://Tessel/Tessel-730"));
  EXPECT_FALSE(portNameOfUri("tesselport:///"));
  EXPECT_FALSE(portNameOfUri("tesselport:///COM%3"));
  EXPECT_FALSE(portNameOfUri("tesselport:///a%00b"));
}

TEST(SerialUri, AcceptsPlainDeviceNodesAndBaudRatesOnly) {
  struct Row {
    const char* uri;
    std::optional<SerialDevice> device;
  };
  const Row rows[] = {
      {"tesselserial:///dev/ttyUSB0", SerialDevice{"/dev/ttyUSB0", 115200}},
      {"tesselserial:///dev/ttyACM1?baud=9600", SerialDevice{"/dev/ttyACM1", 9600}},
      {"tesselbt:///dev/rfcomm0", SerialDevice{"/dev/rfcomm0", 115200}},
      {"tesselserial:///dev/pts/7?baud=57600", SerialDevice{"/dev/pts/7", 57600}},
      {"tesselserial:///etc/passwd", std::nullopt},           // not below /dev
      {"tesselserial:///dev/../etc/passwd", std::nullopt},    // climbs out
      {"tesselserial:///dev/./ttyUSB0", std::nullopt},
      {"tesselserial:///dev//ttyUSB0", std::nullopt},
      {"tesselserial:///dev/", std::nullopt},
      {"tesselserial:///dev/tty%55SB0", std::nullopt},         // no escapes, no other characters
      {"tesselserial:///dev/ttyUSB0?baud=0", std::nullopt},
      {"tesselserial:///dev/ttyUSB0?baud=99999999999999999999", std::nullopt},
      {"tesselserial:///dev/ttyUSB0?baud=-9600", std::nullopt},
      {"tesselserial:///dev/ttyUSB0?speed=9600", std::nullopt},
      {"tesselport:///COM3%3A", std::nullopt},
      {"usb://Tessel/Tessel-730", std::nullopt},
  };
  for (const auto& r : rows) {
    std::string error;
    EXPECT_EQ(serialDeviceOfUri(r.uri, &error), r.device) << r.uri;
    if (!r.device) {
      EXPECT_FALSE(error.empty()) << r.uri;
    }
  }
  for (const auto& d : {SerialDevice{"/dev/ttyUSB3", 115200}, SerialDevice{"/dev/rfcomm2", 19200}})
    for (const char* scheme : {kSerialScheme, kBluetoothScheme})
      EXPECT_EQ(serialDeviceOfUri(serialUri(scheme, d)), d) << serialUri(scheme, d);
}

TEST(SerialUri, FoundNodesAreSerialAdaptersAndBluetoothChannelsOnly) {
  const auto dev = std::filesystem::temp_directory_path() / ("tessel-dev-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dev);
  for (const char* name : {"ttyUSB0", "rfcomm1", "ttyACM0", "sda", "ttyS0", "null"}) std::ofstream(dev / name) << "";
  const auto found = findSerialDevices(dev);
  std::vector<std::string> seen;
  for (const auto& f : found) seen.push_back(std::string(f.scheme) + " " + f.device.filename().string());
  EXPECT_EQ(seen, (std::vector<std::string>{"tesselbt rfcomm1", "tesselserial ttyACM0", "tesselserial ttyUSB0"}));
  std::filesystem::remove_all(dev);
}

TEST(StatusBlock, OnlyAWholeBlockCounts) {
  std::vector<std::uint8_t> block(32, 0);
  block[0] = 0x80;
  block[1] = 0x20;
  block[3] = 0x65;
  block[4] = 0x93;
  const auto s = parseStatusBlock(block);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->modelCode, 0x93);
  EXPECT_FALSE(parseStatusBlock(std::span(block).first(31)));
  block[1] = 0x21;
  EXPECT_FALSE(parseStatusBlock(block));
}

TEST(JobOptions, ValuesOutOfRangeKeepTheDefaultAndDarknessSpansTheRanks) {
  const auto s = labelSettings({{"tessel-halftone", "threshold"},
                                {"tessel-contrast", "101"},
                                {"tessel-brightness", "-40"},
                                {"tessel-labels-per-page", "x"},
                                {"tessel-mirror", "on"},
                                {"tessel-compression", "off"}});
  EXPECT_EQ(s.halftone, 1);
  EXPECT_EQ(s.contrast, 0);
  EXPECT_EQ(s.brightness, -40);
  EXPECT_EQ(s.labelsPerPage, 0);
  EXPECT_TRUE(s.mirror);
  EXPECT_EQ(s.compression, Compression::Off);
  EXPECT_EQ(energyRankOfDarkness(-100), 0);
  EXPECT_EQ(energyRankOfDarkness(0), 5);
  EXPECT_EQ(energyRankOfDarkness(100), 10);
  EXPECT_EQ(energyRankOfDarkness(1000), 10);
  EXPECT_TRUE(labelSettingAccepts("tessel-contrast", "-100"));
  EXPECT_FALSE(labelSettingAccepts("tessel-contrast", "101"));
  EXPECT_FALSE(labelSettingAccepts("tessel-halftone", "bogus"));
  EXPECT_FALSE(labelSettingAccepts("tessel-unknown", "1"));
}

// The job's darkness, else the printer's default, moved by the printer's
// configured darkness; the paper's own rank when nothing says otherwise.
TEST(JobOptions, DarknessComesFromTheJobOrThePrintersDefaultsAndElseThePaper) {
  struct Row {
    std::optional<int> job;
    int defaultDarkness, configured, rank;
  };
  const Row rows[] = {
      {std::nullopt, 0, 50, -1},   // as shipped: the paper's own
      {0, 0, 50, 5},               // a job that asks for the middle gets it
      {100, 0, 50, 10},
      {-100, 100, 50, 0},          // the job's value over the default
      {std::nullopt, 100, 50, 10}, // print-darkness-default
      {std::nullopt, -40, 50, 3},
      {std::nullopt, 0, 100, 10},  // the web page's Print Darkness 100 %
      {std::nullopt, 0, 0, 0},
      {std::nullopt, 0, 70, 7},
      {100, 0, 0, 5},              // the job's darkness moved by the printer's
      {std::nullopt, 500, 500, 10},  // values out of range are clamped
  };
  for (const auto& r : rows)
    EXPECT_EQ(jobEnergyRank(r.job, r.defaultDarkness, r.configured), r.rank)
        << (r.job ? std::to_string(*r.job) : "none") << " " << r.defaultDarkness << " " << r.configured;
}

}  // namespace
}  // namespace tessel::printerapp

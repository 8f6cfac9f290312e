// A printer that misbehaves: the job ends as aborted, the printer's state
// says why, the server stays up, and once the printer is well again the next
// job prints (and the failed one never does).
#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "label_core.h"
#include "media_catalogue.h"

namespace tessel::printerapp::testing {
namespace {

// One printer misbehaviour: a readable test name, the emulator faults that cause it, and the
// reason the printer state must show while it lasts.
struct FaultCase {
  const char* name;
  emulator::Faults faults;
  const char* reason;  // expected in printer-state-reasons
};

// Lets gtest print a case by its name in failure messages instead of its bytes.
std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.name; }

emulator::Faults noAnswer() {
  emulator::Faults f;
  f.noAnswer = -1;
  return f;
}
emulator::Faults stopsReading() {
  emulator::Faults f;
  f.stopReadingAfter = 64;  // the status request passes, the page does not
  return f;
}
emulator::Faults otherModel() {
  emulator::Faults f;
  f.otherModel = true;
  return f;
}

// Builds the text of one ipptool test. ipptool replaces $uri with the printer URI it is given.
// extra must end with a newline, and expect is checked only after the request has succeeded.
std::string request(const std::string& operation, const std::string& extra, const std::string& expect) {
  return "{\n NAME \"" + operation + "\"\n OPERATION " + operation +
         "\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
         " ATTR language attributes-natural-language en\n ATTR uri printer-uri $uri\n" + extra +
         " STATUS successful-ok\n " + expect + "\n}\n";
}

// job-state: 8 aborted, 9 completed (ipptool compares enums by number).
bool jobState(AppFixture& app, int id, int state) {
  // Returns whether ipptool's check passed, so a job that does not exist gives false just as a job
  // in another state does.
  return app.ipptool(request("Get-Job-Attributes", " ATTR integer job-id " + std::to_string(id) + "\n",
                             "EXPECT job-state WITH-VALUE " + std::to_string(state)));
}
constexpr int kAborted = 8;
constexpr int kCompleted = 9;

class PrinterFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PrinterFaults, JobIsAbortedWithTheReasonAndTheNextJobPrints) {
  const FaultCase& c = GetParam();
  // Set before the fixture is built, so the server it starts gives up on a stalled write after 1.5
  // s.
  platform::setEnvironmentVariable("TESSEL_PRINTER_WRITE_TIMEOUT_MS", "1500");
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const auto media = app.paper(363);
  ASSERT_TRUE(media);
  // Sizes are in hundredths of a millimetre and the page is at 203 dpi, with 2540 hundredths in an
  // inch. For paper 363 that gives 6200 * 203 / 2540 = 495 dots wide and 2900 * 203 / 2540 = 231
  // dots long, after integer division.
  const GreyPage page = testPage(media->width * 203 / 2540, media->length * 203 / 2540, 7);
  const fs::path png = app.dir() / "page.png";
  ASSERT_TRUE(writeGreyPng(png, page));
  const std::vector<std::string> attributes{"keyword media " + media->name};

  // Faults are set only after the fixture is up, so starting the printer and reading its paper
  // size are not affected.
  app.emulator().setFaults(c.faults);
  ASSERT_TRUE(app.ippPrint(png, "image/png", attributes));
  // Job ids start at 1 in each new fixture, so job 1 is the one sent under the fault.
  EXPECT_TRUE(waitFor([&] { return jobState(app, 1, kAborted); }, std::chrono::seconds(20))) << readText(app.log());
  EXPECT_TRUE(app.ipptool(request("Get-Printer-Attributes", "",
                                  std::string("EXPECT printer-state-reasons WITH-VALUE ") + c.reason)));

  // An empty Faults value puts the emulator back to normal for the second job.
  app.emulator().setFaults({});
  ASSERT_TRUE(app.ippPrint(png, "image/png", attributes)) << "the server is still up";
  EXPECT_TRUE(waitFor([&] { return jobState(app, 2, kCompleted); }, std::chrono::seconds(30))) << readText(app.log());
  EXPECT_TRUE(waitFor([&] { return app.labelCount() >= 1; }, std::chrono::seconds(10)));
  // Waits a little after the first label so that a late print of job 1 would still be counted
  // before the exact check.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(app.labelCount(), 1) << "the failed job does not print";
  EXPECT_TRUE(app.ipptool(request("Get-Printer-Attributes", "",
                                  std::string("EXPECT printer-state-reasons WITHOUT-VALUE ") + c.reason)));
}

// The lambda turns each case's name into the test name, so the cases appear as
// Emulator/PrinterFaults.NoAnswer and so on.
INSTANTIATE_TEST_SUITE_P(Emulator, PrinterFaults,
                         ::testing::Values(FaultCase{"NoAnswer", noAnswer(), "offline"},
                                           FaultCase{"StopsReading", stopsReading(), "offline"},
                                           FaultCase{"OtherModel", otherModel(), "other"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel::printerapp::testing

namespace tessel::printerapp::testing {
namespace {

// A document that cannot print: the job ends as aborted, nothing comes out,
// and the next job prints.
struct BadDocument {
  const char* name;
  const char* format;
  // Built from the paper, so a document can name the same media as the job.
  std::function<std::vector<std::uint8_t>(const Media&)> bytes;
};

std::ostream& operator<<(std::ostream& os, const BadDocument& c) { return os << c.name; }

// Encodes a single 8-bit grey PWG raster page into memory. The page size comes from the PWG media
// name and the resolution is dpi on both axes.
std::vector<std::uint8_t> pwgPage(const char* mediaName, int dpi) {
  std::vector<std::uint8_t> bytes;
  // The write callback appends each chunk to the vector passed as its context and reports every
  // byte as written.
  cups_raster_t* ras = cupsRasterOpenIO(
      [](void* ctx, unsigned char* b, size_t n) -> ssize_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), b, b + n);
        return static_cast<ssize_t>(n);
      },
      &bytes, CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t h;
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG(mediaName), "sgray_8", dpi, dpi, "one-sided", nullptr);
  cupsRasterWriteHeader2(ras, &h);
  // Each row is cupsBytesPerLine bytes of mid grey, 0x80, and the header sets how many rows are
  // written.
  std::vector<std::uint8_t> line(h.cupsBytesPerLine, 0x80);
  for (unsigned y = 0; y < h.cupsHeight; ++y) cupsRasterWritePixels(ras, line.data(), h.cupsBytesPerLine);
  cupsRasterClose(ras);
  return bytes;
}

class BadDocuments : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocuments, JobIsAbortedAndTheNextJobPrints) {
  const BadDocument& c = GetParam();
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const auto media = app.paper(363);
  ASSERT_TRUE(media);
  const fs::path bad = app.dir() / "bad.doc";
  ASSERT_TRUE(platform::writeFileAtomic(bad, c.bytes(*media)));
  app.ippPrint(bad, c.format, {"keyword media " + media->name});  // refusing it at once is fine too
  // State 3 is pending in IPP. The wait also ends when the job is no longer reported as pending,
  // which covers a server that refused the document outright and never kept job 1.
  EXPECT_TRUE(waitFor([&] { return jobState(app, 1, kAborted) || !jobState(app, 1, 3); }, std::chrono::seconds(20)));

  const GreyPage page = testPage(media->width * 203 / 2540, media->length * 203 / 2540, 3);
  const fs::path png = app.dir() / "page.png";
  ASSERT_TRUE(writeGreyPng(png, page));
  ASSERT_TRUE(app.ippPrint(png, "image/png", {"keyword media " + media->name}));
  EXPECT_TRUE(waitFor([&] { return app.labelCount() >= 1; }, std::chrono::seconds(20))) << readText(app.log());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Exactly one label: the good job printed once, and nothing from the bad document came out.
  EXPECT_EQ(app.labelCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BadDocuments,
    ::testing::Values(
        BadDocument{"DamagedPng", "image/png",
                    [](const Media&) {
                      // The header bytes a PNG reader checks first, then 0x5A filler up to 600
                      // bytes, so reading fails only after the header.
                      std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                      b.resize(600, 0x5A);
                      return b;
                    }},
        BadDocument{"TruncatedRaster", "image/pwg-raster",
                    [](const Media& m) {
                      auto b = pwgPage(m.name.c_str(), 203);
                      // Keeps the first third of a valid raster, so the header reads but the pixel
                      // rows run out.
                      b.resize(b.size() / 3);
                      return b;
                    }},
        BadDocument{"RasterAt300Dpi", "image/pwg-raster", [](const Media& m) { return pwgPage(m.name.c_str(), 300); }},
        BadDocument{"PageOfNoPaperSize", "image/pwg-raster",
                    [](const Media&) { return pwgPage("iso_a4_210x297mm", 203); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel::printerapp::testing

namespace tessel::printerapp::testing {
namespace {

// The die-cut 62 x 29 mm paper and a page for it as a PNG in the test folder.
struct LabelDocument {
  std::string media;
  fs::path png;
};

// Reads the 730 model's paper list from the driver folder and writes a test page sized for paper
// 363. On any failure it records a test failure and returns an empty document.
LabelDocument labelDocument(AppFixture& app) {
  const auto papers = readPaperList(app.root().driverSubdirectory(), *findModel("tessel_730"));
  EXPECT_TRUE(papers);
  if (!papers) return {};
  for (const auto& m : mediaList(*papers)) {
    if (m.paperCode != 363) continue;
    const fs::path png = app.dir() / "page.png";
    EXPECT_TRUE(writeGreyPng(png, testPage(m.width * 203 / 2540, m.length * 203 / 2540, 11)));
    return {m.name, png};
  }
  ADD_FAILURE() << "no paper 363";
  return {};
}

// The job must already be processing, and part of its output written, when the emulator is killed.
TEST(ConnectionFaults, EmulatorKilledMidJobAbortsItAndTheNextJobPrintsOnceItIsBack) {
  platform::setEnvironmentVariable("TESSEL_PRINTER_WRITE_TIMEOUT_MS", "1500");
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const LabelDocument doc = labelDocument(app);
  // A slow line keeps the job of five labels writing for several seconds.
  emulator::Faults slow;
  // At 115200 baud, five copies of the label take several seconds to send, which leaves time to
  // kill the line mid-job.
  slow.slowLineBaud = 115200;
  app.emulator().setFaults(slow);
  ASSERT_TRUE(app.ippPrint(doc.png, "image/png", {"keyword media " + doc.media, "integer copies 5"}));
  ASSERT_TRUE(waitFor([&] { return jobState(app, 1, 5); }, std::chrono::seconds(20)));  // processing
  // Lets some of the data reach the emulator before the line goes away.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  app.stopEmulator();

  EXPECT_TRUE(waitFor([&] { return jobState(app, 1, kAborted); }, std::chrono::seconds(20))) << readText(app.log());
  EXPECT_TRUE(app.ipptool(request("Get-Printer-Attributes", "", "EXPECT printer-state-reasons WITH-VALUE offline")));

  app.startEmulator();  // a new line, found through the port map
  const int before = app.labelCount();
  // Fewer than five labels shows the kill really came in the middle of the job.
  EXPECT_LT(before, 5);
  ASSERT_TRUE(app.ippPrint(doc.png, "image/png", {"keyword media " + doc.media}));
  EXPECT_TRUE(waitFor([&] { return jobState(app, 2, kCompleted); }, std::chrono::seconds(30))) << readText(app.log());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Exactly one new label: job 2 printed, and job 1 was not resumed or repeated.
  EXPECT_EQ(app.labelCount(), before + 1) << "the aborted job does not print again";
}

TEST(ConnectionFaults, ClientDroppingTheConnectionMidDocumentPrintsNothingAndTheServerStaysUp) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  const LabelDocument doc = labelDocument(app);
  const auto bytes = platform::readFile(doc.png);
  ASSERT_TRUE(bytes);

  // A blocking IPv4 connection straight to the fixture's port with a 5000 ms timeout, so the
  // request can be cut off by hand.
  http_t* http = httpConnect2("127.0.0.1", std::stoi(app.port()), nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              5000, nullptr);
  ASSERT_TRUE(http);
  ipp_t* print = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, app.printerUri().c_str());
  ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "tester");
  ippAddString(print, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "image/png");
  ippAddString(print, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, doc.media.c_str());
  const std::string resource = std::string("/ipp/print/") + AppFixture::kQueue;
  // Announces the whole PNG as the request length, so the server expects more data than it will
  // get.
  EXPECT_EQ(cupsSendRequest(http, print, resource.c_str(), bytes->size()), HTTP_STATUS_CONTINUE);
  // Sends only half the document before the connection is closed.
  EXPECT_EQ(cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes->data()), bytes->size() / 2),
            HTTP_STATUS_CONTINUE);
  httpClose(http);  // half the document, then the client is gone
  ippDelete(print);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  // Two seconds for the server to react: a partial document must produce no label.
  EXPECT_EQ(app.labelCount(), 0);

  ASSERT_TRUE(app.ippPrint(doc.png, "image/png", {"keyword media " + doc.media})) << "the server is still up";
  EXPECT_TRUE(waitFor([&] { return app.labelCount() >= 1; }, std::chrono::seconds(20))) << readText(app.log());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(app.labelCount(), 1);
}

}  // namespace
}  // namespace tessel::printerapp::testing

namespace tessel::printerapp::testing {
namespace {

// An idle printer's state follows its status block without any job.
struct IdleCase {
  // One idle fault: how to cause it, how to undo it, and the reason the printer state should gain
  // and then lose.
  const char* name;
  std::function<void(AppFixture&)> fault, recover;
  const char* reason;
};

std::ostream& operator<<(std::ostream& os, const IdleCase& c) { return os << c.name; }

class IdleStatus : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleStatus, IdlePrinterShowsTheReasonAndLosesItOnceWell) {
  const IdleCase& c = GetParam();
  // A one-second status interval lets the idle printer's state catch up with the emulator within
  // the 10 s waits. It is set only while the fixture, which starts the server, is being built.
  platform::setEnvironmentVariable("TESSEL_PRINTER_STATUS_INTERVAL_S", "1");
  AppFixture app;
  platform::setEnvironmentVariable("TESSEL_PRINTER_STATUS_INTERVAL_S", "");
  ASSERT_FALSE(app.port().empty());
  const std::string reason = c.reason;
  auto hasReason = [&](bool present) {
    return app.ipptool(request("Get-Printer-Attributes", "",
                               std::string("EXPECT printer-state-reasons ") + (present ? "WITH-VALUE " : "WITHOUT-VALUE ") +
                                   reason));
  };
  // The reason must be absent first, so its later appearance can only come from the fault.
  EXPECT_TRUE(hasReason(false));
  c.fault(app);
  EXPECT_TRUE(waitFor([&] { return hasReason(true); }, std::chrono::seconds(10))) << readText(app.log());
  c.recover(app);
  EXPECT_TRUE(waitFor([&] { return hasReason(false); }, std::chrono::seconds(10))) << readText(app.log());
  // No job was sent, so a label here would mean the status polling itself printed something.
  EXPECT_EQ(app.labelCount(), 0);
}

// Shared by the idle cases' fault and recover lambdas.
void setFaults(AppFixture& app, const emulator::Faults& faults) { app.emulator().setFaults(faults); }

INSTANTIATE_TEST_SUITE_P(
    Emulator, IdleStatus,
    ::testing::Values(IdleCase{"NoAnswer", [](AppFixture& a) { setFaults(a, noAnswer()); },
                               [](AppFixture& a) { setFaults(a, {}); }, "offline"},
                      IdleCase{"OtherModel", [](AppFixture& a) { setFaults(a, otherModel()); },
                               [](AppFixture& a) { setFaults(a, {}); }, "other"},
                      IdleCase{"SwitchedOff", [](AppFixture& a) { a.stopEmulator(); },
                               [](AppFixture& a) { a.startEmulator(); }, "offline"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel::printerapp::testing

namespace tessel::printerapp::testing {
namespace {

// A spool folder with no room: a document that does not fit is not printed,
// the server stays up, and a document that fits prints once.
TEST(SpoolFaults, FullSpoolFolderFailsTheJobThatDoesNotFitAndTheNextJobPrints) {
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  // The first server is stopped, so the spool folder can be remounted under a server started
  // inside its own namespace.
  app.stopServer();
  // The server in a mount namespace of its own (as root there), its spool
  // folder a file system of 128 KiB; PAPPL spools a PNG whole before it prints.
  const fs::path spool = app.stateDir() / "spool";
  // A probe: a 4 KiB tmpfs in a throwaway user and mount namespace, with the spool path passed as
  // the shell's $0. If it fails, the host cannot give the server a small spool, so the test is
  // skipped.
  if (!AppFixture::run({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs -o size=4k tmpfs \"$0\"",
                        spool.string()}))
    GTEST_SKIP() << "no mount namespaces here";
  // The shell mounts a 128 KiB tmpfs over the spool folder. It then uses exec "$@" to replace
  // itself with whatever arguments follow the spool path.
  app.startServer({"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                   "mount -t tmpfs -o size=128k tmpfs \"$0\" && exec \"$@\"", spool.string()});
  ASSERT_FALSE(app.port().empty());

  const auto big = app.paper(366);
  const auto small = app.paper(363);
  ASSERT_TRUE(big && small);
  // Paper 366 is 102 x 152 mm: 10160 * 203 / 2540 = 812 by 15240 * 203 / 2540 = 1218 dots, about
  // 989,000 grey bytes.
  GreyPage noise = testPage(big->width * 203 / 2540, big->length * 203 / 2540, 5);
  std::mt19937 random(5);
  // Random pixels keep PNG compression from shrinking the file below the spool's size.
  for (auto& v : noise.pixels) v = static_cast<std::uint8_t>(random());
  const fs::path bigPng = app.dir() / "big.png";
  ASSERT_TRUE(writeGreyPng(bigPng, noise));
  // Over 256 KiB, twice the tmpfs, so the whole PNG can never be spooled.
  ASSERT_GT(fs::file_size(bigPng), 256u * 1024);
  app.ippPrint(bigPng, "image/png", {"keyword media " + big->name});  // refused at once or aborted
  EXPECT_TRUE(waitFor([&] { return jobState(app, 1, kAborted) || !jobState(app, 1, 3); }, std::chrono::seconds(20)));
  // Whatever happened to job 1, it must not have completed.
  EXPECT_FALSE(jobState(app, 1, kCompleted));

  const fs::path png = app.dir() / "small.png";
  ASSERT_TRUE(writeGreyPng(png, testPage(small->width * 203 / 2540, small->length * 203 / 2540, 6)));
  ASSERT_TRUE(app.ippPrint(png, "image/png", {"keyword media " + small->name})) << readText(app.log());
  EXPECT_TRUE(waitFor([&] { return app.labelCount() >= 1; }, std::chrono::seconds(20))) << readText(app.log());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(app.labelCount(), 1) << "only the job that fitted prints";
}

}  // namespace
}  // namespace tessel::printerapp::testing

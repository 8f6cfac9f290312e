/*
 * Exercises the print system's spooler and engine calls against a TestRoot: printer and driver
 * queries, printer data and registry lookups, job information and RAW delivery into the port file,
 * cancellation, a stalled port with a delivery time-out, delivery through the language monitor,
 * and bitmaps, palettes and code pages. Each test builds its own temporary root, so no state is
 * shared between tests. Printer opens the root's printer and closes the handle on scope exit,
 * while startJob and write wrap the document and write calls the job tests use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/port_device.h"
#include "printsystem/print_system.h"
#include "test_root.h"

namespace tessel::printsystem {
namespace {

using testing::TestRoot;

struct Printer {
  PsHandle h = nullptr;
  // A failed open leaves h null, which the destructor skips and the tests catch with ASSERT_NE.
  explicit Printer(const char16_t* name = u"Label printer") { OpenPrinterW(name, &h, nullptr); }
  ~Printer() {
    if (h) ClosePrinter(h);
  }
};

std::vector<std::uint64_t> query(PsHandle h, uint32_t level) {
  uint32_t needed = 0;
  // A query with no buffer must fail with 122 while still reporting the size needed; the second
  // call then fills a buffer rounded up to whole 64-bit words.
  EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), 122u) << "a missing buffer is too small";
  std::vector<std::uint64_t> b((needed + 7) / 8);
  EXPECT_TRUE(GetPrinterW(h, level, b.data(), needed, &needed));
  return b;
}

std::string readText(const std::filesystem::path& p) {
  auto bytes = platform::readFile(p);
  // A missing file reads as the text "<missing>", so a comparison with the expected output fails
  // with a visible value.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

uint32_t startJob(PsHandle h, const char16_t* doc) {
  PsDocInfo1 info{doc, nullptr, u"RAW"};
  return StartDocPrinterW(h, 1, &info);
}

bool write(PsHandle h, const std::string& s) {
  uint32_t written = 0;
  // Succeeds only when the whole string was taken, so a short write counts as a failure.
  return WritePrinter(h, s.data(), static_cast<uint32_t>(s.size()), &written) && written == s.size();
}

TEST(Spooler, PrinterInformationAndDriverPathsComeFromTheRoot) {
  TestRoot t;
  Printer p;
  ASSERT_NE(p.h, nullptr);
  auto b5 = query(p.h, 5);
  const auto* info5 = reinterpret_cast<const PsPrinterInfo5*>(b5.data());
  EXPECT_EQ(std::u16string(info5->printerName), u"Label printer");
  EXPECT_EQ(std::u16string(info5->portName), u"USB001");
  EXPECT_EQ(info5->attributes, 0x800u);

  uint32_t needed = 0;
  GetPrinterDriverW(p.h, nullptr, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> b((needed + 7) / 8);
  ASSERT_TRUE(GetPrinterDriverW(p.h, nullptr, 2, b.data(), needed, &needed));
  const auto* d = reinterpret_cast<const PsDriverInfo2*>(b.data());
  // The expected driver paths are the root's driver subdirectory joined to each file name with a
  // forward slash.
  const std::u16string sub = platform::utf8ToUtf16(t.root().driverSubdirectory().string());
  EXPECT_EQ(std::u16string(d->driverPath), sub + u"/QMV73v.dll");
  EXPECT_EQ(std::u16string(d->dataFile), sub + u"/QMV73ed.qld");

  PsHandle none = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"No such printer", &none, nullptr));
  EXPECT_EQ(EngGetLastError(), 1801u);
}

TEST(Spooler, PrinterDataAndRegistryValues) {
  TestRoot t;
  t.root().setPrinterData(TestRoot::kPrinter, "Print TimeOut", platform::TypedValue::ofDword(250));
  // The last argument puts the value under the "DsSpooler" key, which GetPrinterDataExW reads back
  // below.
  t.root().setPrinterData(TestRoot::kPrinter, "portName", platform::TypedValue::ofString("USB002"), "DsSpooler");
  t.root().setRegistryValue("HKLM\\SYSTEM\\Ports\\IP_1", "HostName", platform::TypedValue::ofString("10.0.0.9"));
  Printer p;
  uint32_t type = 0, needed = 0, value = 0;
  EXPECT_EQ(GetPrinterDataW(p.h, u"Print TimeOut", &type, &value, 4, &needed), 0u);
  EXPECT_EQ(type, PS_REG_DWORD);
  EXPECT_EQ(value, 250u);
  // A missing value name is reported through the return value 2.
  EXPECT_EQ(GetPrinterDataW(p.h, u"Missing", &type, &value, 4, &needed), 2u);
  char16_t text[16] = {};
  // A 2-byte buffer is too small: the call reports more data and needs 14 bytes, which is the six
  // UTF-16 units of "USB002" plus the terminator at 2 bytes each.
  EXPECT_EQ(GetPrinterDataExW(p.h, u"DsSpooler", u"portName", &type, text, 2, &needed), PS_ERROR_MORE_DATA);
  EXPECT_EQ(needed, 14u);
  EXPECT_EQ(GetPrinterDataExW(p.h, u"DsSpooler", u"portName", &type, text, sizeof text, &needed), 0u);
  EXPECT_EQ(std::u16string(text), u"USB002");
  // Key lookup ignores letter case: the lower-case path finds the key that was set with capitals.
  EXPECT_TRUE(PsRegKeyExistsW(u"hklm\\system\\ports\\ip_1"));
  EXPECT_FALSE(PsRegKeyExistsW(u"HKLM\\SYSTEM\\Ports\\IP_2"));
}

TEST(Spooler, JobInformationAndRawDelivery) {
  TestRoot t;
  Printer p;
  // Taken before the job starts so the job's submission date and hour can be checked against it.
  const auto before = std::chrono::system_clock::now();
  const uint32_t id = startJob(p.h, u"Shipping labels");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(write(p.h, "first,"));
  ASSERT_TRUE(write(p.h, "second"));

  uint32_t needed = 0;
  GetJobW(p.h, id, 1, nullptr, 0, &needed);
  std::vector<std::uint64_t> b((needed + 7) / 8);
  ASSERT_TRUE(GetJobW(p.h, id, 1, b.data(), needed, &needed));
  const auto* job = reinterpret_cast<const PsJobInfo1*>(b.data());
  const auto locale = t.root().locale();
  EXPECT_EQ(std::u16string(job->document), u"Shipping labels");
  EXPECT_EQ(std::u16string(job->printerName), u"Label printer");
  EXPECT_EQ(platform::utf16ToUtf8(job->machineName), locale.computerName);
  EXPECT_EQ(platform::utf16ToUtf8(job->userName), locale.userName);
  // floor to days on system_clock gives the UTC calendar day, so the job's submitted fields are
  // expected in UTC.
  const auto days = std::chrono::floor<std::chrono::days>(before);
  const std::chrono::year_month_day ymd{days};
  EXPECT_EQ(job->submitted.year, static_cast<int>(ymd.year()));
  EXPECT_EQ(job->submitted.month, static_cast<unsigned>(ymd.month()));
  EXPECT_EQ(job->submitted.hour, std::chrono::hh_mm_ss(before - days).hours().count());

  ASSERT_TRUE(EndDocPrinter(p.h));
  // Both writes reach the port file in order, joined, once the document ends.
  EXPECT_EQ(readText(t.portFile()), "first,second");
  // After delivery the job id no longer resolves, so the buffer from before is not filled again.
  EXPECT_FALSE(GetJobW(p.h, id, 1, b.data(), needed, &needed)) << "a delivered job is gone";
}

TEST(Spooler, CancelledJobIsNotDelivered) {
  TestRoot t;
  Printer p;
  const uint32_t id = startJob(p.h, u"doc");
  ASSERT_TRUE(write(p.h, "data"));
  // The engine device ties EngCheckAbort to this printer's job, which reads false before
  // PsCancelJob and true after it.
  PsHdev hdev = PsCreateEngineDevice(p.h);
  PsSurfaceView view{};
  view.hdev = hdev;
  EXPECT_FALSE(EngCheckAbort(&view));
  ASSERT_TRUE(PsCancelJob(p.h, id));
  EXPECT_TRUE(EngCheckAbort(&view));
  // After cancellation, further writes and the end of the document fail, and no port file is ever
  // created.
  EXPECT_FALSE(write(p.h, "more"));
  EXPECT_FALSE(EndDocPrinter(p.h));
  EXPECT_FALSE(platform::fileExists(t.portFile()));
  PsDeleteEngineDevice(hdev);
}

TEST(Spooler, PortThatStopsAcceptingFailsTheDeliveryAfterTheTimeOut) {
  TestRoot t;
  // The port is pointed at a named pipe that nothing reads, so delivery blocks once the pipe's
  // buffer is full.
  auto pipe = platform::NamedPipe::create(t.dir() / "stuck-port");
  ASSERT_TRUE(pipe);
  t.root().setPortDevice("USB001", pipe->path());
  // A 200 ms delivery time-out under the "Spooler" key; the error text below must quote it, and
  // the end of the document must return well within 3 seconds.
  t.root().setPrinterData(TestRoot::kPrinter, "DeliveryTimeout", platform::TypedValue::ofDword(200), "Spooler");
  Printer p;
  ASSERT_NE(startJob(p.h, u"doc"), 0u);
  ASSERT_TRUE(write(p.h, std::string(1 << 20, 'x')));  // far more than the pipe holds
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(EndDocPrinter(p.h));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  char message[256] = {};
  uint32_t needed = 0;
  // The delivery error is read from the same handle after the failed EndDocPrinter.
  ASSERT_TRUE(PsLastDeliveryErrorUtf8(p.h, message, sizeof message, &needed));
  EXPECT_NE(std::string(message).find("accepted nothing for 200 ms"), std::string::npos) << message;
}

TEST(Spooler, DeliveryThroughTheLanguageMonitorStripsItsHeaders) {
  TestRoot t;
  // useMonitor copies the monitor library into the driver subfolder and names it in the printer
  // data, so delivery passes the job through it.
  t.useMonitor();
  Printer p;
  ASSERT_NE(startJob(p.h, u"doc"), 0u);
  // One page behind a monitor job header: copies 2.
  std::string job(58, '\0');
  // The header's first byte is its length, 58, and byte 12 holds the copy count; every other
  // header byte stays zero.
  job[0] = 58;
  job[12] = 2;
  const std::string page = std::string("\x1b\x69\x61\x01\x5a\x0c", 6);
  ASSERT_TRUE(write(p.h, job + page));
  char message[256] = {};
  uint32_t needed = 0;
  const bool delivered = EndDocPrinter(p.h);
  PsLastDeliveryErrorUtf8(p.h, message, sizeof message, &needed);
  ASSERT_TRUE(delivered) << message;
  // The 58-byte header is gone from the port, and the page's commands appear twice, once for each
  // of the 2 copies, with bytes around them that differ from the input.
  EXPECT_EQ(readText(t.portFile()), std::string("\x1b\x40") + "\x1b\x69\x61\x01\x5a" + "\x0c" +
                                        "\x1b\x69\x61\x01\x5a" + "\x1a");
}

TEST(Engine, BitmapsPalettesAndCodePages) {
  TestRoot t;
  // The next two bitmap creations fail whatever their arguments, and the third succeeds.
  PsFailNextBitmaps(2);
  EXPECT_EQ(EngCreateBitmap(10, 10, 10, PS_BMF_8BPP, PS_BMF_TOPDOWN, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(10, 10, 10, PS_BMF_8BPP, PS_BMF_TOPDOWN, nullptr), nullptr);
  PsHsurf s = EngCreateBitmap(10, 4, 12, PS_BMF_8BPP, PS_BMF_TOPDOWN, nullptr);
  ASSERT_NE(s, nullptr);
  PsSurfaceView* v = EngLockSurface(s);
  EXPECT_EQ(v->width, 10);
  EXPECT_EQ(v->rowStep, 12);
  // byteCount is rowStep times height, 12 × 4 = 48, so the padding past width 10 is counted.
  EXPECT_EQ(v->byteCount, 48u);
  EXPECT_EQ(v->flags & PS_SURFACE_BANDING, 0u);
  // Marking the surface shows through the view that is still locked on it.
  EngMarkBandingSurface(s);
  EXPECT_NE(v->flags & PS_SURFACE_BANDING, 0u);
  EngUnlockSurface(v);
  EngDeleteSurface(s);

  // A row step of 9 is below the width of 10 at one byte per pixel, so creation is refused.
  EXPECT_EQ(EngCreateBitmap(10, 10, 9, PS_BMF_8BPP, 0, nullptr), nullptr) << "row step below the width";
  uint32_t colors[2] = {0, 0xFFFFFF};
  PsHpalette pal = EngCreatePalette(PS_PAL_INDEXED, 2, colors);
  EXPECT_NE(pal, nullptr);
  EngDeletePalette(pal);

  EXPECT_EQ(EngGetCurrentCodePage(), 1252u);
  char out[8];
  // Four characters convert to four bytes, the last one 0xE9 in code page 1252; with room for only
  // 3 bytes the call returns -1.
  EXPECT_EQ(EngWideCharToMultiByte(1252, u"caf\u00e9", 8, out, sizeof out), 4);
  EXPECT_EQ(static_cast<unsigned char>(out[3]), 0xE9);
  EXPECT_EQ(EngWideCharToMultiByte(1252, u"caf\u00e9", 8, out, 3), -1) << "does not fit";
}

}  // namespace
}  // namespace tessel::printsystem

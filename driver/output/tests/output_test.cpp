/*
 * Tests port classification, the direct-path decision and the output channel with fakes.
 * FakeQueries returns fixed answers for the path look-ups. FakeMonitor keeps all its state in
 * static members, because the PsMonitor table holds plain function pointers that cannot carry an
 * object. Each channel test therefore calls reset() before building its table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "driver/output/output_channel.h"
#include "driver/output/path_decision.h"
#include "driver/output/port_class.h"

namespace tessel::driver {
namespace {

TEST(PortClass, PrefixesCompareWithoutCase) {
  const std::pair<const char16_t*, PortClass> cases[] = {
      {u"usb001", PortClass::Usb},        {u"QLLAN_1", PortClass::Network}, {u"COM3:", PortClass::Serial},
      {u"qlcom2", PortClass::SerialOwn},  {u"QLUSB7", PortClass::Usb},      {u"LPT1:", PortClass::Parallel},
      {u"HVSPL,a,b", PortClass::SpoolTag}, {u"FILE:", PortClass::Other},     {u"US", PortClass::Other},
  };
  for (const auto& [name, cls] : cases) EXPECT_EQ(classifyPort(std::u16string_view(name)), cls);
  EXPECT_EQ(classifyPort(std::nullopt), PortClass::Other);
}

// directValue answers come from the map; lookups counts those calls.
struct FakeQueries : PathQueries {
  bool registered = false;
  std::map<std::u16string, std::u16string> directory;
  std::optional<std::uint32_t> sharedAttributes;
  int lookups = 0;
  bool standardNetworkPortRegistered(const std::u16string&) override { return registered; }
  std::optional<std::u16string> directoryValue(const char16_t* value) override {
    ++lookups;
    auto it = directory.find(value);
    return it == directory.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint32_t> sharedPrinterAttributes(const std::u16string&) override { return sharedAttributes; }
};

TEST(PathDecision, PortClassBidirectionalFlagAndSharedPrinter) {
  // Each case gives the decision inputs, the fake's answers, whether directory data exists, and
  // the expected result.
  struct Case {
    const char* name;
    bool monitor;
    std::optional<std::u16string> port;
    bool bidi, distributed, registered;
    std::optional<std::uint32_t> sharedAttributes;
    bool withDirectory;
    bool direct;
  } cases[] = {
      {"no monitor", false, u"USB001", false, false, false, {}, false, false},
      {"usb, bidirectional", true, u"usb001", true, false, false, {}, false, false},
      {"usb, not bidirectional", true, u"USB001", false, false, false, {}, false, true},
      {"usb, distributed", true, u"USB001", true, true, false, {}, false, true},
      {"network port registered", true, u"USB001", true, false, true, {}, false, true},
      {"spool tag", true, u"HVSPL,x,y", true, false, false, {}, false, true},
      {"no port name", true, std::nullopt, true, false, false, {}, false, true},
      {"shared printer bidirectional", true, u"NE01:", true, false, false, 0x800u, true, false},
      {"shared printer not bidirectional", true, u"NE01:", true, false, false, 0x40u, true, true},
      {"shared printer unreadable", true, u"NE01:", true, false, false, std::nullopt, true, true},
      {"other port without directory data", true, u"NE01:", true, false, false, 0x800u, false, true},
  };
  for (const auto& c : cases) {
    FakeQueries q;
    q.registered = c.registered;
    q.sharedAttributes = c.sharedAttributes;
    // The directory points at USB002, a known port, so the shared printer's attributes decide. In
    // the cases, 0x800 is expected to keep the job on the spooler and 0x40 to go direct.
    if (c.withDirectory) q.directory = {{u"portName", u"USB002"}, {u"uNCName", u"\\\\host\\label"}};
    // The brace list fills PathInputs in the order monitorLoaded, portName, bidirectional,
    // distributedPrinting.
    EXPECT_EQ(decideDirectPath({c.monitor, c.port, c.bidi, c.distributed}, q), c.direct) << c.name;
  }
}

// A monitor whose port takes `perCall` bytes a call (0: nothing).
struct FakeMonitor {
  // perCall 0 makes every write report that nothing was taken.
  static inline std::uint32_t perCall = 0;
  static inline int writes = 0, closes = 0, endDocs = 0;
  static inline bool startOk = true;
  static inline PsHandle printerAtEnd = nullptr;
  static inline PsMonitorJobRecord job{};
  static inline PsMonitorPortRecord port{};
  static inline std::vector<std::uint8_t> received;
  static inline std::u16string portString;

  // The handle is the static port record, so openMonitorPort and closeMonitorPort can cast it to a
  // port record.
  static PsBool openPortEx(const char16_t* s, const char16_t*, void** h, void*) {
    portString = s;
    *h = &port;
    return 1;
  }
  static PsBool startDoc(void*, const char16_t*, uint32_t, uint32_t, const void*) {
    // With startOk false, the port record gets no job, which openMonitorPort treats as a failure.
    port.job = startOk ? &job : nullptr;
    return 1;
  }
  static PsBool write(void*, const void* data, uint32_t count, uint32_t* written) {
    ++writes;
    *written = std::min(count, perCall);
    const auto* p = static_cast<const std::uint8_t*>(data);
    received.insert(received.end(), p, p + *written);
    return 1;
  }
  static PsBool endDoc(void*) {
    ++endDocs;
    // Records the printer handle that closeMonitorPort placed in the job record before ending the
    // document.
    printerAtEnd = job.printer;
    return 1;
  }
  static PsBool close(void*) {
    ++closes;
    return 1;
  }
  static PsMonitor table() {
    PsMonitor m{};
    m.size = sizeof m;
    m.openPortEx = openPortEx;
    m.startDocPort = startDoc;
    m.writePort = write;
    m.endDocPort = endDoc;
    m.closePort = close;
    return m;
  }
  static void reset() {
    perCall = 0;
    writes = closes = endDocs = 0;
    startOk = true;
    printerAtEnd = nullptr;
    job = {};
    port = {};
    received.clear();
  }
};

TEST(OutputChannel, DirectWriteGivesUpAfterPrintTimeOutAndWritesNothingMore) {
  FakeMonitor::reset();
  const PsMonitor m = FakeMonitor::table();
  OutputChannel out;
  out.monitor = &m;
  out.direct = true;
  out.timeoutMs = 120;
  openMonitorPort(out, u"Label printer", u"Halvard Tessel-730", u"doc", 7, false);
  ASSERT_TRUE(out.direct);
  EXPECT_EQ(FakeMonitor::portString, u"HVSPL,Label printer,Halvard Tessel-730");

  const std::vector<std::uint8_t> block(1000, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  // No byte is ever taken, so the write must give up no sooner than the 120 ms limit, and well
  // before 1000 ms.
  EXPECT_FALSE(writeOutput(out, block));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(120));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
  EXPECT_TRUE(out.failed);

  const int writes = FakeMonitor::writes;
  // The monitor would now take everything, but the failed channel must not call it.
  FakeMonitor::perCall = 100000;
  EXPECT_FALSE(writeOutput(out, block));
  EXPECT_EQ(FakeMonitor::writes, writes) << "nothing is written after a failure";
}

TEST(OutputChannel, DirectWriteRepeatsPartialWritesAndEndsTheDocumentWithThePrinterHandle) {
  FakeMonitor::reset();
  // With 33 bytes a call, 1000 bytes need 31 calls: 30 full ones and a last one of 10.
  FakeMonitor::perCall = 33;
  const PsMonitor m = FakeMonitor::table();
  OutputChannel out;
  out.monitor = &m;
  out.direct = true;
  // The value is only compared, never used as a real handle.
  out.printer = reinterpret_cast<PsHandle>(0x1234);
  openMonitorPort(out, u"P", u"D", u"doc", 1, false);
  std::vector<std::uint8_t> block(1000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
  EXPECT_TRUE(writeOutput(out, block));
  // An empty write succeeds without calling the port.
  EXPECT_TRUE(writeOutput(out, {}));
  EXPECT_EQ(FakeMonitor::received, block);
  closeMonitorPort(out);
  EXPECT_EQ(FakeMonitor::endDocs, 1);
  EXPECT_EQ(FakeMonitor::closes, 1);
  EXPECT_EQ(FakeMonitor::printerAtEnd, out.printer);
  EXPECT_EQ(out.monitorPort, nullptr);
}

TEST(OutputChannel, MonitorThatCannotStartTheDocumentFallsBackToTheSpooler) {
  FakeMonitor::reset();
  FakeMonitor::startOk = false;  // start-document leaves the port record without a job
  const PsMonitor m = FakeMonitor::table();
  OutputChannel out;
  out.monitor = &m;
  out.direct = true;
  // Opening works but starting the document fails, so the port is closed once and the spooler
  // takes over.
  openMonitorPort(out, u"P", u"D", u"doc", 1, false);
  EXPECT_FALSE(out.direct);
  EXPECT_EQ(out.monitorPort, nullptr);
  EXPECT_EQ(FakeMonitor::closes, 1);
}

}  // namespace
}  // namespace tessel::driver

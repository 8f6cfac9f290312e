/*
 * Checks timed transfers, exchanges and port classification against a manual clock.
 * ScriptedChannel caps each try at perAttempt bytes, advances the clock by costMs and records
 * attempts and time-outs. Each case's expected counts therefore follow from its rule's deadline,
 * pause and attempt time-out, traced beside the cases.
 */
#include "portlayer/timed_transfer.h"

#include <gtest/gtest.h>

#include <deque>

#include "portlayer/port_kind.h"

namespace tessel::portlayer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A channel that moves at most `perAttempt` bytes per try (replies taken from
// `incoming` in order) and spends `costMs` of the manual clock on each.
struct ScriptedChannel : ByteChannel {
  platform::ManualClock& clock;
  std::size_t perAttempt;
  int costMs;
  std::deque<std::uint8_t> incoming;
  Bytes written;
  int attempts = 0;
  std::vector<int> timeouts;

  // The channel advances the same clock the transfer reads, so time passes only through costMs and
  // the rule's pauses.
  ScriptedChannel(platform::ManualClock& c, std::size_t per, int cost) : clock(c), perAttempt(per), costMs(cost) {}
  std::size_t write(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    ++attempts;
    timeouts.push_back(timeoutMs);
    clock.advance(costMs);
    const std::size_t n = std::min(perAttempt, bytes.size());
    written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  std::size_t read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    ++attempts;
    timeouts.push_back(timeoutMs);
    clock.advance(costMs);
    std::size_t n = 0;
    while (n < buffer.size() && n < perAttempt && !incoming.empty()) {
      buffer[n++] = incoming.front();
      incoming.pop_front();
    }
    return n;
  }
};

TEST(TimedTransfer, DeadlinesAndPausesOfEachRule) {
  struct Case {
    const char* name;
    TransferRule rule;
    std::size_t perAttempt;
    int costMs;
    std::size_t size;
    std::size_t wantMoved;
    int wantAttempts;
  } cases[] = {
      // Setting items, serial: tries at 0, 200, ..., 1400 ms; 1 byte each
      // leaves 2 of 10 bytes unsent when the 1500 ms deadline passes.
      {"serial item write misses its deadline", kSerialItemRule, 1, 0, 10, 8, 8},
      {"serial item write in time", kSerialItemRule, 4, 0, 10, 10, 3},
      // USB items: 500 ms calls 200 ms apart until 2000 ms.
      {"usb item write, calls take their time-out", kUsbItemRule, 1, 500, 10, 3, 3},
      // Plain ports: no pause, each try bounded by the port's 100 ms.
      {"plain write, 500 ms", plainRule(500), 1, 100, 10, 5, 5},
      {"plain write, all at once", plainRule(500), 64, 100, 10, 10, 1},
  };
  // USB items: a 500 ms try plus a 200 ms pause starts tries at 0, 700 and 1400, and 2100 is past
  // 2000, so 3 bytes and 3 tries. Plain: tries at 0 to 400 ms, 5 in all. A try of 4 bytes moves 4,
  // 8, then the last 2.
  for (const auto& c : cases) {
    platform::ManualClock clock;
    ScriptedChannel channel(clock, c.perAttempt, c.costMs);
    const Bytes bytes(c.size, 0xAB);
    EXPECT_EQ(timedWrite(channel, clock, bytes, c.rule), c.wantMoved) << c.name;
    EXPECT_EQ(channel.attempts, c.wantAttempts) << c.name;
    // Only the first try's time-out is compared; every try of one rule passes the same attemptMs.
    EXPECT_EQ(channel.timeouts.front(), c.rule.attemptMs) << c.name;
  }
}

// A reply that comes 3 bytes, then 4: the read gathers the 7 in order.
TEST(TimedTransfer, ReadGathersPiecesInOrder) {
  platform::ManualClock clock;
  Bytes reply(7);
  struct ThreeThenFour : ScriptedChannel {
    using ScriptedChannel::ScriptedChannel;
    std::size_t read(std::span<std::uint8_t> buffer, int t) override {
      // The first try returns 3 bytes; at 500 plus the 200 ms pause the second try starts at 700,
      // inside the deadline, and takes the other 4.
      perAttempt = attempts == 0 ? 3 : 4;
      return ScriptedChannel::read(buffer, t);
    }
  } split(clock, 3, 500);
  split.incoming = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(timedRead(split, clock, reply, kUsbItemRule), 7u);
  EXPECT_EQ(reply, (Bytes{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(split.attempts, 2);
}

TEST(Exchange, WindowPauseAndAttemptsOfBothPortKinds) {
  struct Case {
    const char* name;
    ExchangeRule rule;
    int costMs;           // of each reply attempt
    int answerOnAttempt;  // 0: never
    bool wantReply;
    int wantAttempts;
    std::int64_t wantElapsed;
  } cases[] = {
      {"usb answers at once", kUsbExchange, 0, 1, true, 1, 100},
      {"usb: tries at 0 and 100 ms of its 200 ms window", kUsbExchange, 0, 0, false, 2, 100 + 200},
      {"usb answers on the second try", kUsbExchange, 0, 2, true, 2, 200},
      {"serial: tries at 0, 100, 200, 300 ms of its 400 ms window", kSerialExchange, 0, 0, false, 4, 200 + 400},
      {"a try longer than the window still happens once", kUsbExchange, 500, 0, false, 1, 100 + 500 + 100},
  };
  // USB, never answering: 100 ms pause, tries at 100 and 200, then the 100 ms gap reaches the
  // window's end at 300. Serial: 200 ms pause, 4 tries 100 ms apart, ending at 600.
  for (const auto& c : cases) {
    platform::ManualClock clock;
    const auto start = clock.nowMs();
    int sends = 0, attempts = 0;
    auto reply = exchange(
        clock, c.rule, 3, [&] { return ++sends, true; },
        [&](std::span<std::uint8_t> buffer) -> std::size_t {
          clock.advance(c.costMs);
          ++attempts;
          // Two bytes of a three-byte reply make exchange try again.
          if (attempts != c.answerOnAttempt) return 2;  // a short reply does not count
          buffer[0] = 0x65;
          return 3;
        });
    EXPECT_EQ(reply.has_value(), c.wantReply) << c.name;
    EXPECT_EQ(attempts, c.wantAttempts) << c.name;
    EXPECT_EQ(clock.nowMs() - start, c.wantElapsed) << c.name;
    EXPECT_EQ(sends, 1) << c.name;
  }
  platform::ManualClock clock;
  int attempts = 0;
  // A failed send returns before the pause and before any attempt.
  EXPECT_FALSE(exchange(clock, kSerialExchange, 3, [] { return false; }, [&](auto) { return ++attempts, 3u; }));
  EXPECT_EQ(attempts, 0) << "nothing is read after a failed send";
}

TEST(PortKind, ClassificationRules) {
  struct Case {
    const char* port;
    PortKind kind;
  } cases[] = {{"USB001", PortKind::Usb},  {"COM3:", PortKind::Serial}, {"FILE:", PortKind::Other},
               {"usb001", PortKind::Other}, {"com3:", PortKind::Other},  {"QLLAN_1", PortKind::Other},
               {"", PortKind::Other},       {"US", PortKind::Other}};
  // classifyPort is case-sensitive, so "usb001" and "com3:" are Other, while factoryPortKind below
  // upper-cases them first.
  for (const auto& c : cases) EXPECT_EQ(classifyPort(c.port), c.kind) << c.port;
  EXPECT_EQ(factoryPortKind(u"usb001"), PortKind::Usb);
  EXPECT_EQ(factoryPortKind(u"cOm3:"), PortKind::Serial);
  EXPECT_EQ(serialDeviceName("COM3:"), "\\\\.\\COM3");
  EXPECT_EQ(serialDeviceName("CO:M1:0"), "\\\\.\\COM10");
}

}  // namespace
}  // namespace tessel::portlayer

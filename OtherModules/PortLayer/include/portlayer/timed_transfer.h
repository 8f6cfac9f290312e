// The port objects' timed loops: transfers retried until a deadline, and the
// query exchange (send, pause, then reply attempts within a window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "portlayer/byte_channel.h"

namespace tessel::portlayer {

struct TransferRule {
  int deadlineMs;  // from the start of the transfer
  int attemptMs;   // time-out handed to each attempt
  int pauseMs;     // between attempts
};

// The settings utility's plain port object and the paper size tool: no pause,
// each attempt bounded by the serial port's own time-outs.
inline TransferRule plainRule(int deadlineMs) { return {deadlineMs, deadlineMs, 0}; }
// The setting items' ports: 500 ms attempts, 200 ms apart, until 1500 ms
// (serial) or 2000 ms (USB).
inline constexpr TransferRule kSerialItemRule{1500, 500, 200};
inline constexpr TransferRule kUsbItemRule{2000, 500, 200};

// While the deadline has not passed (checked before each attempt, so at
// least one is made): move the bytes still missing at the current position,
// add what went through, stop when nothing is missing. Returns the count
// moved; the transfer succeeded when it equals the size. Reads land in the
// buffer in the order they arrive.
std::size_t timedWrite(ByteChannel& channel, platform::Clock& clock, std::span<const std::uint8_t> bytes,
                       const TransferRule& rule);
std::size_t timedRead(ByteChannel& channel, platform::Clock& clock, std::span<std::uint8_t> buffer,
                      const TransferRule& rule);

struct ExchangeRule {
  int pauseMs;         // after the command
  int windowMs;        // for reply attempts, from the end of the pause
  int betweenMs;       // between attempts
};
inline constexpr ExchangeRule kUsbExchange{100, 200, 100};
inline constexpr ExchangeRule kSerialExchange{200, 400, 100};
inline constexpr int kExchangeSendMs = 500;
inline constexpr int kExchangeAttemptMs = 500;

// One query: `send` the command (false: the exchange fails), pause, then
// reply attempts while the window lasts (checked before each, so at least
// one is made); an attempt counts when it delivers exactly `replyLength`
// bytes. `attempt` fills the buffer it is given and returns the count.
std::optional<std::vector<std::uint8_t>> exchange(platform::Clock& clock, const ExchangeRule& rule,
                                                  std::size_t replyLength, const std::function<bool()>& send,
                                                  const std::function<std::size_t(std::span<std::uint8_t>)>& attempt);

}  // namespace tessel::portlayer

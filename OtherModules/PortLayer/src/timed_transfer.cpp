/*
 * Moves bytes over a ByteChannel within a deadline, and runs send-then-poll exchanges.
 * untilDeadline repeats attempts from the offset reached so far until all bytes have moved or the
 * rule's deadline passes, pausing between tries. timedWrite and timedRead hand it the channel's
 * write or read on the remaining span. exchange sends once, waits, then polls for a full-length
 * reply within a window.
 */
#include "portlayer/timed_transfer.h"

namespace tessel::portlayer {
namespace {

template <typename Attempt>
std::size_t untilDeadline(platform::Clock& clock, std::size_t size, const TransferRule& rule, Attempt attempt) {
  const std::int64_t deadline = clock.nowMs() + rule.deadlineMs;
  std::size_t done = 0;
  // The deadline is checked only before each try, so a try that starts just before it may end
  // after it.
  while (done < size && clock.nowMs() < deadline) {
    const std::int64_t before = clock.nowMs();
    const std::size_t moved = attempt(done);
    // Clamped, so a channel that reports more than it was asked for cannot push done past size.
    done += std::min(moved, size - done);
    if (done == size) break;
    if (rule.pauseMs > 0) clock.sleepMs(rule.pauseMs);
    // A dead line answers at once with nothing: do not spin on it.
    else if (moved == 0 && clock.nowMs() == before) clock.sleepMs(1);
  }
  return done;
}

}  // namespace

std::size_t timedWrite(ByteChannel& channel, platform::Clock& clock, std::span<const std::uint8_t> bytes,
                       const TransferRule& rule) {
  return untilDeadline(clock, bytes.size(), rule,
                       [&](std::size_t done) { return channel.write(bytes.subspan(done), rule.attemptMs); });
}

std::size_t timedRead(ByteChannel& channel, platform::Clock& clock, std::span<std::uint8_t> buffer,
                      const TransferRule& rule) {
  return untilDeadline(clock, buffer.size(), rule,
                       [&](std::size_t done) { return channel.read(buffer.subspan(done), rule.attemptMs); });
}

std::optional<std::vector<std::uint8_t>> exchange(platform::Clock& clock, const ExchangeRule& rule,
                                                  std::size_t replyLength, const std::function<bool()>& send,
                                                  const std::function<std::size_t(std::span<std::uint8_t>)>& attempt) {
  if (!send()) return std::nullopt;
  clock.sleepMs(rule.pauseMs);
  const std::int64_t windowEnd = clock.nowMs() + rule.windowMs;
  std::vector<std::uint8_t> reply(replyLength);
  // A do-while, so at least one attempt is made even when the pause or the window has already used
  // up the time.
  do {
    // Only a reply of exactly replyLength counts; a shorter one is retried into the same buffer.
    if (attempt(reply) == replyLength) return reply;
    clock.sleepMs(rule.betweenMs);
  } while (clock.nowMs() < windowEnd);
  return std::nullopt;
}

}  // namespace tessel::portlayer

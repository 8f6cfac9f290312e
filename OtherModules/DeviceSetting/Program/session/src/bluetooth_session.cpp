/*
 * Builds the Bluetooth query and set commands, checks PIN and device-name text against the ANSI
 * code page, and runs each BluetoothSession Get or Set over a PrinterLine. Each Get or Set takes a
 * fresh line from the context's factory. `redirected` wraps the whole exchange, and `overOpenPort`
 * wraps each single command inside it. A Set sends the value, pauses, reads it back and compares
 * it, then shows 3150 or 3071. A failed Get shows 3090. The session edits copies of the shared
 * BluetoothValues, and only ok() writes them back.
 */
#include "utility/bluetooth_session.h"

#include <algorithm>

#include "common/printer_commands.h"
#include "platform/code_page.h"

namespace tessel::utility {
namespace {

using platform::MessageIcon;

// Pause between a Set and its read-back. It goes through the context clock, so tests with a manual
// clock can record it instead of waiting.
constexpr int kReadBackPauseMs = 200;

// Only the ASCII letters and digits pass. Any code-page byte of 0x80 or above fails.
bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Runs one exchange with the serial port open (USB as it is). The port
// stays open until the whole Get or Set ends: opening a serial port clears
// its buffers, which could drop a command still on the line.
template <typename F>
auto overOpenPort(PrinterLine& line, F work) -> decltype(work()) {
  // On failure this returns a value-initialised result: false for a bool, nullopt for an optional.
  // USB and any other kind run `work` directly. PrinterPortLine::openSerial reuses a port that is
  // already open, so calling this once per command opens the port only once.
  if (line.kind() == PortKind::Serial && !line.openSerial()) return {};
  return work();
}

// Runs a whole Get or Set: serial printers are pointed at "FILE:" first and
// back at the end.
template <typename F>
bool redirected(PrinterLine& line, F work) {
  // A port that is neither USB nor serial fails before any call to the line.
  if (line.kind() == PortKind::Other) return false;
  // restore is still called when redirect fails, so a half-made redirection is undone.
  if (line.kind() == PortKind::Serial && !line.redirect()) {
    line.restore();
    return false;
  }
  // USB runs `work` with no redirection.
  const bool ok = work();
  // The port is closed here rather than in `overOpenPort`. This keeps it open across every command
  // of one Get or Set, and closes it before the printer is pointed back.
  if (line.kind() == PortKind::Serial) {
    line.closeSerial();
    line.restore();
  }
  return ok;
}

// Copies at most min(bytes.size(), size, capacity) bytes into a zero-filled array. Comparisons
// therefore ignore trailing zero padding: "abc" and "abc\0\0" compare equal.
std::array<std::uint8_t, kMaxDeviceName> padded(std::span<const std::uint8_t> bytes, std::size_t size) {
  std::array<std::uint8_t, kMaxDeviceName> out{};
  std::copy_n(bytes.begin(), std::min({bytes.size(), size, out.size()}), out.begin());
  return out;
}

// A view into the string's own storage, valid only while the string lives unchanged.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// The byte after the fixed header is '1' for a query, where bluetoothSet puts '2'. The last byte
// is the sub code; the tests show 0x03 for PinMode and 0x02 for Discovery.
std::vector<std::uint8_t> bluetoothQuery(BluetoothSub sub) {
  return {cmd::kEsc, cmd::kCommandPrefix, 0x58, 0x42, '1', 0x01, 0x00, static_cast<std::uint8_t>(sub)};
}

// Only Pin and DeviceName values get a length byte before them. For example, PIN "1234" becomes
// header, sub, 4, '1', '2', '3', '4'. Other subs send the raw value bytes.
std::vector<std::uint8_t> bluetoothSet(BluetoothSub sub, std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> out = {cmd::kEsc, cmd::kCommandPrefix, 0x58, 0x42, '2', 0x01, 0x00,
                                   static_cast<std::uint8_t>(sub)};
  if (sub == BluetoothSub::Pin || sub == BluetoothSub::DeviceName) out.push_back(static_cast<std::uint8_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// Returns 0 when valid, 3000 when empty or longer than kMaxPin, and 3001 for a bad character. The
// text is converted UTF-8 to UTF-16 to the code page. `narrow` receives the converted bytes only
// on success.
int checkPin(const std::string& pin, unsigned codePage, std::string* narrow) {
  const auto text = platform::toAnsi(platform::utf8ToUtf16(pin), codePage);
  if (!text) return 3001;  // a character the code page cannot hold is no digit or letter either
  // The length counts code-page bytes, not UTF-8 bytes.
  if (text->empty() || text->size() > kMaxPin) return 3000;
  for (unsigned char c : *text)
    if (!isAsciiLetterOrDigit(c)) return 3001;
  if (narrow) *narrow = *text;
  return 0;
}

// Any UTF-8 byte outside printable ASCII (0x20 to 0x7E) fails before conversion, so every
// non-ASCII name gets 3011. The converted bytes are checked again below; 3010 means empty or
// longer than kMaxDeviceName.
int checkDeviceName(const std::string& name, unsigned codePage, std::string* narrow) {
  for (unsigned char c : name)
    if (c < 0x20 || c > 0x7E) return 3011;
  const auto text = platform::toAnsi(platform::utf8ToUtf16(name), codePage);
  if (!text) return 3011;
  if (text->empty() || text->size() > kMaxDeviceName) return 3010;
  for (unsigned char c : *text)
    if (c < 0x20 || c > 0x7E) return 3011;
  if (narrow) *narrow = *text;
  return 0;
}

// The reply comes in two shapes. With maxCounted 0, exactly fixedLength bytes are read. Otherwise
// one count byte comes first, then that many bytes. For example, {3,'a','b','c'} with maxCounted
// 30 reads 3, then "abc". A count of 0 gives an empty vector, which callers treat as a failure. A
// count of 200 is refused.
std::optional<std::vector<std::uint8_t>> bluetoothQueryOver(PrinterLine& line, BluetoothSub sub,
                                                            std::size_t fixedLength, std::size_t maxCounted) {
  return overOpenPort(line, [&]() -> std::optional<std::vector<std::uint8_t>> {
    if (!line.send(bluetoothQuery(sub), kShortCommandMs)) return std::nullopt;
    if (maxCounted == 0) return line.receive(fixedLength, kLongTransferMs);
    const auto count = line.receive(1, kLongTransferMs);
    if (!count || count->empty()) return std::nullopt;
    const std::size_t n = (*count)[0];
    if (n == 0) return std::vector<std::uint8_t>{};
    if (n > maxCounted) return std::nullopt;  // more than the value can hold: refused, never overrun
    return line.receive(n, kLongTransferMs);
  });
}

// The public fields start as copies of `shared`. Because ok() writes into `shared`, the
// BluetoothValues passed in must outlive the session.
BluetoothSession::BluetoothSession(SessionContext context, std::string printerName, BluetoothValues& shared)
    : pinModeOn(shared.pinEnable), encryption(shared.encryption), pin(shared.pin), deviceName(shared.deviceName),
      discoverable(shared.discovery), address(shared.address), ctx_(std::move(context)),
      printerName_(std::move(printerName)), shared_(shared) {}

// Each call builds a new line, or returns null when the context has no factory.
std::unique_ptr<PrinterLine> BluetoothSession::line() { return ctx_.lines ? ctx_.lines(printerName_) : nullptr; }

std::optional<std::vector<std::uint8_t>> BluetoothSession::query(PrinterLine& l, BluetoothSub sub,
                                                                 std::size_t fixedLength, std::size_t maxCounted) {
  return bluetoothQueryOver(l, sub, fixedLength, maxCounted);
}

bool BluetoothSession::sendSet(PrinterLine& l, BluetoothSub sub, std::span<const std::uint8_t> value) {
  return overOpenPort(l, [&] { return l.send(bluetoothSet(sub, value), kShortCommandMs); });
}

// Mode byte: 0 means PIN off, 1 means on without encryption, and any other value means on with
// encryption. Mode 0 leaves `encryption` as it was. For example, mode 2 gives pinModeOn true and
// encryption true.
bool BluetoothSession::getPinMode() {
  auto l = line();
  std::optional<std::uint8_t> mode;
  const bool ok = l && redirected(*l, [&] {
                    const auto r = query(*l, BluetoothSub::PinMode, 1);
                    if (r && r->size() == 1) mode = (*r)[0];
                    return mode.has_value();
                  });
  if (!ok) {
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  // `ok` is true only once `mode` holds a byte, so dereferencing it here is sound.
  pinModeOn = *mode != 0;
  if (pinModeOn) encryption = *mode != 1;
  ctx_.message(3072, MessageIcon::Information);
  return true;
}

// With PIN mode on, the PIN is checked first. 3001 shows with no icon and 3000 with an error icon.
// The confirm callback then asks for the PIN again. An empty callback, or one returning nullopt,
// ends the call with no message and nothing sent.
bool BluetoothSession::setPin(const ConfirmPin& confirm) {
  std::string narrowPin;
  if (pinModeOn) {
    const int problem = checkPin(pin, ctx_.ansiCodePage, &narrowPin);
    if (problem) {
      ctx_.message(problem, problem == 3001 ? MessageIcon::None : MessageIcon::Error);
      return false;
    }
    const auto typed = confirm ? confirm(pin) : std::nullopt;
    if (!typed || confirmPin(ctx_, pin, *typed) != 1) return false;
  }
  // Encodes the mode as getPinMode decodes it: 0 off, 1 on, 2 on with encryption.
  const std::uint8_t mode = !pinModeOn ? 0 : (encryption ? 2 : 1);
  auto l = line();
  bool sent = false, confirmed = false;
  if (l)
    redirected(*l, [&] {
      sent = sendSet(*l, BluetoothSub::PinMode, std::span<const std::uint8_t>(&mode, 1));
      // The PIN goes out only when PIN mode is on. With mode 0, only the mode command is sent.
      if (mode != 0) sent = sendSet(*l, BluetoothSub::Pin, bytesOf(narrowPin));
      if (!sent) return false;
      ctx_.clockInUse().sleepMs(kReadBackPauseMs);
      const auto readMode = query(*l, BluetoothSub::PinMode, 1);
      // The PIN is read back even for mode 0, and that read must succeed. Its content matters only
      // when mode is non-zero.
      const auto readPin = query(*l, BluetoothSub::Pin, 0, kMaxPin);
      if (!readMode || readMode->size() != 1 || !readPin || (*readMode)[0] != mode) return false;
      // Both sides are padded to kMaxPin, so a reply with trailing zero bytes still matches.
      confirmed = mode == 0 || padded(*readPin, kMaxPin) == padded(bytesOf(narrowPin), kMaxPin);
      return confirmed;
    });
  // No line, a failed send and a mismatched read-back all end here with 3071.
  if (!confirmed) {
    ctx_.message(3071, MessageIcon::Error);
    return false;
  }
  ctx_.message(3150, MessageIcon::Information);
  return true;
}

// Both strings are compared after conversion to the code page. A conversion failure on either side
// counts as a mismatch. Returns 1 on a match, otherwise shows 3002 and returns 0.
int BluetoothSession::confirmPin(const SessionContext& ctx, const std::string& expected, const std::string& typed) {
  const auto narrow = platform::toAnsi(platform::utf8ToUtf16(typed), ctx.ansiCodePage);
  const auto want = platform::toAnsi(platform::utf8ToUtf16(expected), ctx.ansiCodePage);
  if (narrow && want && *narrow == *want) return 1;
  ctx.message(3002, MessageIcon::Error);
  return 0;
}

// The name is read as a counted reply of up to kMaxDeviceName bytes. A failure or an empty reply
// clears `deviceName` and shows 3090.
bool BluetoothSession::getDeviceName() {
  auto l = line();
  std::optional<std::vector<std::uint8_t>> name;
  const bool ok = l && redirected(*l, [&] {
                    name = query(*l, BluetoothSub::DeviceName, 0, kMaxDeviceName);
                    return name && !name->empty();
                  });
  if (!ok) {
    deviceName.clear();
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  const std::string narrow(name->begin(), name->end());
  // The code-page bytes are turned back into UTF-8. If that conversion fails, the raw bytes are
  // kept as they are.
  const auto wide = platform::fromAnsi(narrow, ctx_.ansiCodePage);
  deviceName = wide ? platform::utf16ToUtf8(*wide) : narrow;
  ctx_.message(3072, MessageIcon::Information);
  return true;
}

bool BluetoothSession::setDeviceName() {
  std::string narrow;
  const int problem = checkDeviceName(deviceName, ctx_.ansiCodePage, &narrow);
  if (problem) {
    ctx_.message(problem, MessageIcon::Error);
    return false;
  }
  auto l = line();
  const bool ok = l && redirected(*l, [&] {
                    // The send result is ignored; the read-back comparison alone decides success.
                    sendSet(*l, BluetoothSub::DeviceName, bytesOf(narrow));
                    ctx_.clockInUse().sleepMs(kReadBackPauseMs);
                    const auto read = query(*l, BluetoothSub::DeviceName, 0, kMaxDeviceName);
                    return read && !read->empty() && padded(*read, kMaxDeviceName) == padded(bytesOf(narrow), kMaxDeviceName);
                  });
  ctx_.message(ok ? 3150 : 3071, ok ? MessageIcon::Information : MessageIcon::Error);
  return ok;
}

// One reply byte; any non-zero value means discoverable.
bool BluetoothSession::getDiscovery() {
  auto l = line();
  std::optional<bool> on;
  const bool ok = l && redirected(*l, [&] {
                    const auto r = query(*l, BluetoothSub::Discovery, 1);
                    if (r && r->size() == 1) on = (*r)[0] != 0;
                    return on.has_value();
                  });
  if (!ok) {
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  discoverable = *on;
  ctx_.message(3072, MessageIcon::Information);
  return true;
}

bool BluetoothSession::setDiscovery() {
  const std::uint8_t f = discoverable ? 1 : 0;
  auto l = line();
  const bool ok = l && redirected(*l, [&] {
                    if (!sendSet(*l, BluetoothSub::Discovery, std::span<const std::uint8_t>(&f, 1))) return false;
                    ctx_.clockInUse().sleepMs(kReadBackPauseMs);
                    const auto r = query(*l, BluetoothSub::Discovery, 1);
                    // Any non-zero read-back counts as on. For example, f = 0 with a reply of 0
                    // confirms.
                    return r && r->size() == 1 && (((*r)[0] != 0) == (f == 1));
                  });
  ctx_.message(ok ? 3150 : 3071, ok ? MessageIcon::Information : MessageIcon::Error);
  return ok;
}

// Expects 6 fixed bytes, formatted by addressText.
bool BluetoothSession::getAddress() {
  auto l = line();
  std::string text;
  const bool ok = l && redirected(*l, [&] {
                    const auto r = query(*l, BluetoothSub::Address, 6);
                    if (r && r->size() == 6) text = addressText(*r);
                    return !text.empty();
                  });
  // Assigned before the check, so a failed Get leaves `address` empty.
  address = text;
  if (!ok) {
    ctx_.message(3090, MessageIcon::Error);
    return false;
  }
  ctx_.message(3072, MessageIcon::Information);
  return true;
}

// Copies all six edited fields back into the shared values. Without this call, edits stay in the
// session.
void BluetoothSession::ok() {
  shared_.pinEnable = pinModeOn;
  shared_.encryption = encryption;
  shared_.pin = pin;
  shared_.deviceName = deviceName;
  shared_.discovery = discoverable;
  shared_.address = address;
}

}  // namespace tessel::utility

// tessel-port: sends bytes to a printer port of the system root and shows
// the reply; for trying a printer (or the emulator) by hand and in scripts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/system_root.h"

namespace {

// The usage on standard error with status 2, or on --help on standard output
// with status 0.
int usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: tessel-port [--root DIR] --port NAME [--baud N] [--timeout MS] [--reply N]\n"
      "                   (--hex \"1B 40 ...\" | --file PATH)...\n"
      "Sends the bytes in the order given to the device mapped to the port, then waits up to\n"
      "--timeout ms (default 1000) for --reply bytes (default 0) and prints them in hex.\n",
      to);
  // The status tells scripts whether help was asked for (0) or the arguments were wrong (2).
  return to == stderr ? 2 : 0;
}

// Each byte needs exactly two hex digits, and separators may stand only between bytes: "1B 40" and
// "1b,40" give 1B 40, while "1 B" and "1B4" are rejected. The bytes parsed before a failure stay
// in `out`.
bool parseHex(const std::string& text, std::vector<std::uint8_t>& out) {
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == ',' || c == ':') {
      // A separator after a single digit would split a byte in two.
      if (high >= 0) return false;
      continue;
    } else return false;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  // An odd number of digits leaves a half byte, which is an error.
  return high < 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::filesystem::path> rootDir;
  std::string portName;
  long baud = 115200, timeoutMs = 1000, replySize = 0;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help is checked before the value check below, so a trailing --help still works.
    if (a == "--help" || a == "-h") return usage(stdout);
    // Every other option takes a value, so an option in last place without one is a usage error.
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    // Only the numeric options set `end`; the check below rejects trailing text such as "9600x",
    // while an empty value parses as 0 and is caught by the range checks after the loop.
    char* end = nullptr;
    if (a == "--root") rootDir = v;
    else if (a == "--port") portName = v;
    else if (a == "--baud") baud = std::strtol(v.c_str(), &end, 10);
    else if (a == "--timeout") timeoutMs = std::strtol(v.c_str(), &end, 10);
    else if (a == "--reply") replySize = std::strtol(v.c_str(), &end, 10);
    else if (a == "--hex") {
      if (!parseHex(v, bytes)) {
        std::fprintf(stderr, "tessel-port: not hexadecimal bytes: %s\n", v.c_str());
        return 2;
      }
    } else if (a == "--file") {
      std::string error;
      auto data = tessel::platform::readFile(v, &error);
      if (!data) {
        std::fprintf(stderr, "tessel-port: %s\n", error.c_str());
        return 1;
      }
      bytes.insert(bytes.end(), data->begin(), data->end());
    } else return usage();
    if (end && *end) return usage();
  }
  // The reply is capped at 65536 bytes, so a large --reply cannot allocate an arbitrary buffer; a
  // zero or negative baud rate is refused before the port is opened.
  if (portName.empty() || baud <= 0 || timeoutMs < 0 || replySize < 0 || replySize > 65536) return usage();

  // --root wins over the environment; without either there is nothing to map the port name to a
  // device.
  auto root = rootDir ? std::optional(tessel::platform::SystemRoot(*rootDir)) : tessel::platform::SystemRoot::fromEnvironment();
  if (!root) {
    std::fputs("tessel-port: no system root (use --root or set TESSEL_ROOT)\n", stderr);
    return 2;
  }
  const auto device = tessel::platform::portDevicePath(*root, portName);
  if (!device) {
    std::fprintf(stderr, "tessel-port: the port %s is not mapped to a device\n", portName.c_str());
    return 1;
  }
  std::string error;
  auto port = tessel::platform::SerialPort::open(*device, static_cast<unsigned>(baud), &error);
  if (!port) {
    std::fprintf(stderr, "tessel-port: %s\n", error.c_str());
    return 1;
  }
  port->setTimeouts({50, static_cast<int>(timeoutMs), static_cast<int>(timeoutMs)});
  // A short write means the device stopped taking bytes within the time-out; nothing is read then.
  const std::size_t sent = port->write(bytes);
  if (sent < bytes.size()) {
    std::fprintf(stderr, "tessel-port: %s took %zu of %zu bytes before the time-out\n", portName.c_str(), sent,
                 bytes.size());
    return 1;
  }
  if (replySize == 0) return 0;
  std::vector<std::uint8_t> reply(static_cast<std::size_t>(replySize));
  std::size_t got = 0;
  // One deadline covers all the reads, so --timeout bounds the total wait for the reply, not each
  // read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < reply.size() && std::chrono::steady_clock::now() < deadline)
    got += port->read(std::span(reply).subspan(got));
  // Bytes are printed as upper-case hex separated by spaces with a newline after the last; when
  // nothing arrived, nothing is printed.
  for (std::size_t i = 0; i < got; ++i) std::printf("%02X%s", reply[i], i + 1 < got ? " " : "\n");
  // A partial reply is still printed above, but the status is 1 so scripts can tell it from a full
  // one.
  if (got < reply.size()) {
    std::fprintf(stderr, "tessel-port: %zu of %ld reply bytes arrived\n", got, replySize);
    return 1;
  }
  return 0;
}

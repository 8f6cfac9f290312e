/*
 * Opens a USB printer for raw two-way transfers, either through a usblp device node or, when no
 * node matches, by claiming its printer interface through libusb. A target in the parseUsbDeviceId
 * form is first looked up by vendor, product and optional serial under /sys/class/usbmisc. Any
 * other non-empty target is opened as a device path. Both kinds of channel move data in loops
 * bounded by a deadline and report a count plus an ok flag that turns false when the device fails
 * or disappears. The libusb context is created once per process and shared.
 */
#include <fcntl.h>
#include <libusb.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/usb_printer.h"

namespace fs = std::filesystem;

namespace tessel::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

int msLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A device node (usblp or a terminal), non-blocking, bounded by poll.
class NodeChannel final : public UsbPrinterChannel {
 public:
  explicit NodeChannel(int fd) : fd_(fd) {}
  ~NodeChannel() override { ::close(fd_); }

  Transfer write(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    return transfer(POLLOUT, timeoutMs, bytes.size(), [&](std::size_t done) {
      return ::write(fd_, bytes.data() + done, bytes.size() - done);
    });
  }
  Transfer read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return transfer(POLLIN, timeoutMs, buffer.size(), [&](std::size_t done) {
      return ::read(fd_, buffer.data() + done, buffer.size() - done);
    });
  }

 private:
  template <typename Op>
  Transfer transfer(short events, int timeoutMs, std::size_t size, Op op) {
    // A timeoutMs of zero or less gives a deadline of now, so only the attempts that need no
    // waiting are made.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    Transfer t;
    while (t.count < size) {
      const ssize_t n = op(t.count);
      if (n > 0) {
        t.count += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if ((n == 0 && events == POLLIN) || (n < 0 && errno != EAGAIN)) {
        // End of file on a non-blocking read, or an error: the device is gone.
        t.ok = false;
        break;
      }
      const int wait = msLeft(deadline);
      if (wait == 0) break;
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      // A time-out or a poll error other than EINTR ends the transfer with the bytes moved so far
      // and does not mark it failed.
      if (r <= 0) break;
      if ((p.revents & events) == 0) {
        // Hung up or failed with nothing to move: the device is gone.
        t.ok = false;
        break;
      }
    }
    return t;
  }
  int fd_;
};

// Returns only the first line, since each sysfs attribute file holds one value; a missing file
// gives an empty string.
std::string readSmallFile(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::once_flag g_usbInit;
libusb_context* g_usb = nullptr;

// libusb_init runs once per process; if it fails, the context stays null and every later call
// returns null without trying again.
libusb_context* usbContext() {
  std::call_once(g_usbInit, [] {
    if (libusb_init(&g_usb) != 0) g_usb = nullptr;
  });
  return g_usb;
}

// A printer claimed through libusb: the printer-class interface with one bulk
// endpoint each way.
class LibusbChannel final : public UsbPrinterChannel {
 public:
  LibusbChannel(libusb_device_handle* h, int interface, std::uint8_t out, std::uint8_t in)
      : h_(h), interface_(interface), out_(out), in_(in) {}
  ~LibusbChannel() override {
    libusb_release_interface(h_, interface_);
    libusb_close(h_);
  }
  Transfer write(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    // The const_cast is needed because libusb_bulk_transfer takes a non-const buffer for both
    // directions.
    return bulk(out_, const_cast<std::uint8_t*>(bytes.data()), bytes.size(), timeoutMs);
  }
  Transfer read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return bulk(in_, buffer.data(), buffer.size(), timeoutMs);
  }

 private:
  // Moves at most 64 KiB per libusb call and counts partial moves even on a time-out; for example,
  // 150000 bytes go as 65536, 65536 and 18928. A time-out stops with the count so far, and any
  // other error sets ok to false.
  Transfer bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, int timeoutMs) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    Transfer t;
    while (t.count < size) {
      // Each call gets only the time that is left, so the whole transfer stays within timeoutMs.
      const int wait = msLeft(deadline);
      if (wait == 0) break;
      int moved = 0;
      const std::size_t chunk = std::min<std::size_t>(size - t.count, 1 << 16);
      const int r = libusb_bulk_transfer(h_, endpoint, data + t.count, static_cast<int>(chunk), &moved, static_cast<unsigned>(wait));
      if (moved > 0) t.count += static_cast<std::size_t>(moved);
      if (r == LIBUSB_ERROR_TIMEOUT) break;
      if (r != 0) {
        t.ok = false;
        break;
      }
    }
    return t;
  }
  libusb_device_handle* h_;
  int interface_;
  std::uint8_t out_, in_;
};

// When a serial is wanted, a device whose serial string descriptor is missing or cannot be read
// does not match.
bool matches(libusb_device* dev, libusb_device_handle* h, const libusb_device_descriptor& d, const UsbDeviceId& id) {
  (void)dev;
  if (d.idVendor != id.vendor || d.idProduct != id.product) return false;
  if (id.serial.empty()) return true;
  unsigned char serial[256] = {};
  if (d.iSerialNumber == 0 ||
      libusb_get_string_descriptor_ascii(h, d.iSerialNumber, serial, sizeof serial) <= 0)
    return false;
  return id.serial == reinterpret_cast<const char*>(serial);
}

// Picks the first printer-class alternate setting that has both a bulk IN and a bulk OUT endpoint,
// claims its interface and selects that setting. On success the returned channel owns h; on
// failure the caller still owns h and closes it.
std::unique_ptr<UsbPrinterChannel> claim(libusb_device* dev, libusb_device_handle* h, std::string* error,
                                         const std::string& name) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(dev, &config) != 0) {
    if (error) *error = "cannot read the configuration of " + name;
    return nullptr;
  }
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& itf = config->interface[i];
    for (int a = 0; a < itf.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = itf.altsetting[a];
      if (alt.bInterfaceClass != LIBUSB_CLASS_PRINTER) continue;
      std::uint8_t out = 0, in = 0;
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const auto& ep = alt.endpoint[e];
        if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        // The first bulk endpoint of each direction is kept.
        if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) in = in ? in : ep.bEndpointAddress;
        else out = out ? out : ep.bEndpointAddress;
      }
      if (!out || !in) continue;
      const int number = alt.bInterfaceNumber, setting = alt.bAlternateSetting;
      // number and setting were copied out first because alt points into the descriptor freed
      // here.
      libusb_free_config_descriptor(config);
      // Lets libusb detach a kernel driver, such as usblp, while the interface is claimed.
      libusb_set_auto_detach_kernel_driver(h, 1);
      if (const int r = libusb_claim_interface(h, number); r != 0) {
        if (error) *error = "the printer " + name + " is held by another program (" + libusb_error_name(r) + ")";
        return nullptr;
      }
      if (setting != 0) libusb_set_interface_alt_setting(h, number, setting);
      return std::make_unique<LibusbChannel>(h, number, out, in);
    }
  }
  libusb_free_config_descriptor(config);
  if (error) *error = name + " has no printer interface with bulk endpoints";
  return nullptr;
}

std::unique_ptr<UsbPrinterChannel> openThroughLibusb(const UsbDeviceId& id, std::string* error, const std::string& name) {
  libusb_context* ctx = usbContext();
  if (!ctx) {
    if (error) *error = "USB access is not available for " + name;
    return nullptr;
  }
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &list);
  std::unique_ptr<UsbPrinterChannel> channel;
  bool found = false;
  // Stops at the first matching device even when claiming it fails, so that device's error message
  // is kept.
  for (ssize_t i = 0; i < count && !found; ++i) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != id.vendor || d.idProduct != id.product)
      continue;
    libusb_device_handle* h = nullptr;
    if (libusb_open(list[i], &h) != 0) continue;
    if (!matches(list[i], h, d, id)) {
      libusb_close(h);
      continue;
    }
    found = true;
    channel = claim(list[i], h, error, name);
    // claim gives the channel ownership of h only on success.
    if (!channel) libusb_close(h);
  }
  // Freeing with unref 1 drops the list's device references; opened handles keep their own.
  if (list) libusb_free_device_list(list, 1);
  // found stays false both when no device matches and when matching devices could not be opened.
  if (!found && error) *error = "the USB printer " + name + " is not connected (or not accessible)";
  return channel;
}

std::unique_ptr<UsbPrinterChannel> openNode(const fs::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open the printer device " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // The lock keeps out only other users of flock; a held lock gives an "in use" error.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    if (error) *error = "the printer device " + path.string() + " is in use";
    return nullptr;
  }
  return std::make_unique<NodeChannel>(fd);
}

}  // namespace

// For each usbmisc entry named lp*, reads idVendor, idProduct and serial from the parent of its
// device folder, and returns /dev/usb/<name> when the ids match and that node exists.
std::optional<fs::path> findUsblpNode(const UsbDeviceId& id) {
  std::error_code ec;
  // If the directory is missing, ec is set and the loop is empty instead of throwing.
  for (const auto& entry : fs::directory_iterator("/sys/class/usbmisc", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("lp")) continue;
    const fs::path device = entry.path() / "device" / "..";
    const std::string vendor = readSmallFile(device / "idVendor"), product = readSmallFile(device / "idProduct");
    // Rebuilds a target string so that parseUsbDeviceId turns the sysfs text into numbers; an
    // entry whose values do not parse is skipped.
    auto parsed = parseUsbDeviceId("usb:" + vendor + ":" + product);
    if (!parsed || parsed->vendor != id.vendor || parsed->product != id.product) continue;
    if (!id.serial.empty() && readSmallFile(device / "serial") != id.serial) continue;
    const fs::path node = fs::path("/dev/usb") / name;
    if (fs::exists(node, ec)) return node;
  }
  return std::nullopt;
}

// A USB id prefers a matching usblp node and falls back to libusb; an empty target is refused;
// anything else is opened as a path.
std::unique_ptr<UsbPrinterChannel> openUsbPrinter(std::string_view target, std::string* error) {
  if (auto id = parseUsbDeviceId(target)) {
    if (auto node = findUsblpNode(*id)) return openNode(*node, error);
    return openThroughLibusb(*id, error, std::string(target));
  }
  if (target.empty()) {
    if (error) *error = "no printer device given";
    return nullptr;
  }
  return openNode(fs::path(target), error);
}

}  // namespace tessel::platform

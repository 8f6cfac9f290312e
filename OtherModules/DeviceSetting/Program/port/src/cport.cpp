/*
 * Builds the port objects of the older port interface. CreatePort picks the USB or serial subclass
 * from the port name alone. The shared base keeps the printer and port names, converts the port
 * name to the ANSI code page, and takes the device lock that each subclass's Open and transfers
 * rely on.
 */
#include "utility/cport.h"

#include "platform/code_page.h"
#include "portlayer/port_kind.h"
#include "utility/cport_com.h"
#include "utility/cport_usb.h"

namespace tessel::utility {

CPort::CPort(std::u16string printerName, std::u16string portName, PortEnvironment env)
    : printerName_(std::move(printerName)), portName_(std::move(portName)), env_(std::move(env)) {
  const auto root = env_.rootInUse();
  // Without a system root the conversion uses code page 1252. A name that does not convert leaves
  // narrowPortName_ empty, and every later Write or Read then refuses to run.
  const unsigned codePage = root ? root->locale().ansiCodePage : 1252;
  narrowPortName_ = platform::toAnsi(portName_, codePage).value_or(std::string());
}

bool CPort::fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool CPort::lockSession() {
  std::string why;
  // holdPrinterPort fills lock_ or says why it could not. The `|| fail(why)` stores that reason
  // for failure() and still yields false.
  return portlayer::holdPrinterPort(env_, narrowPortName_, lock_, why) || fail(why);
}

std::unique_ptr<CPort> CreatePort(std::u16string_view printerName, std::u16string_view portName,
                                  PortEnvironment env) {
  // A port of kind Other, such as "FILE:" or "LPT1:", gives no object, so callers must check for
  // null.
  switch (portlayer::factoryPortKind(portName)) {
    case portlayer::PortKind::Usb:
      return std::make_unique<CPort_USB>(std::u16string(printerName), std::u16string(portName), std::move(env));
    case portlayer::PortKind::Serial:
      return std::make_unique<CPort_COM>(std::u16string(printerName), std::u16string(portName), std::move(env));
    case portlayer::PortKind::Other: break;
  }
  return nullptr;
}

}  // namespace tessel::utility

// QMV74F: the loaded state lives in one object of this shared object, built
// by its constructor while the library is loaded (the process attach) and
// freed by its destructor when it is unloaded (the process detach).
#include <optional>
#include <type_traits>

#include "devcaps/capabilities.h"
#include "devcaps/qmv74f.h"
#include "devcaps/table_loader.h"
#include "platform/export_guard.h"
#include "platform/system_root.h"

namespace {

class LoadedState {
 public:
  LoadedState() {
    try {
      if (const auto root = tessel::platform::SystemRoot::fromEnvironment())
        groups_ = tessel::devcaps::loadPaperGroups(*root);
    } catch (...) {
      groups_.reset();  // a failed load leaves the library unusable
    }
  }
  const tessel::devcaps::PaperGroups* groups() const { return groups_ ? &*groups_ : nullptr; }

 private:
  std::optional<tessel::devcaps::PaperGroups> groups_;
};

const LoadedState g_state;

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t MyDeviceCapabilities(void* /*printer*/,
                                                                                    const char* /*deviceName*/,
                                                                                    std::uint16_t capability,
                                                                                    void* output,
                                                                                    const void* devMode) {
  static_assert(std::is_same_v<decltype(&MyDeviceCapabilities), tessel::devcaps::MyDeviceCapabilitiesFn>);
  return tessel::platform::guardExport(tessel::devcaps::kCapabilityError, [&] {
    return tessel::devcaps::answerCapability(g_state.groups(), capability, static_cast<std::uint8_t*>(output),
                                             static_cast<const std::uint8_t*>(devMode));
  });
}

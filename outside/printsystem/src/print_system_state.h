// State that the engine and the spooler halves of the print system share.
#pragma once

#include <optional>

#include "platform/system_root.h"
#include "printsystem/print_system.h"

namespace tessel::printsystem {

// The system root in use; nothing when none is set and TESSEL_ROOT is empty.
std::optional<platform::SystemRoot> currentRoot();

PsDhpdev engineDeviceDriverSide(PsHdev hdev);
bool engineDeviceCancelled(PsHdev hdev);

}  // namespace tessel::printsystem

// What every view of the settings utility is given: the sessions' context
// (resources, caption, message boxes, printer lines, clock, code page), the
// configuration files, the user's locale and the CPorts of the adjustment
// view. The program fills it once at start; tests fill it for the emulator.
#pragma once

#include "platform/system_root.h"
#include "utility/adjustment_session.h"
#include "utility/config_files.h"
#include "utility/session_common.h"

namespace tessel::utility::views {

struct ViewContext {
  SessionContext session;
  UtilityPaths paths;
  platform::Locale locale;
  CPortFactory ports;
};

}  // namespace tessel::utility::views

// Start-up of the settings utility, up to the main view: resource library,
// title, single instance, printer name from the command line.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/system_root.h"
#include "platform/window_activation.h"
#include "sizetool/resources.h"
#include "utility/config_files.h"

namespace tessel::utility {

using sizetool::Resources;

inline constexpr const char* kInstanceName = "mutex_tessel700utility";
inline constexpr const char* kFallbackTitle = "Halvard Tessel-700 Series Utility";
inline constexpr const char* kUtilityVersion = "1.30";
inline constexpr const char* kCopyrightYears = "2024-2026";

struct StartupEnvironment {
  std::filesystem::path programPath;
  std::optional<platform::SystemRoot> root;  // none: no printers, default locale
  platform::MessageBoxes* boxes = nullptr;
};

struct Startup {
  UtilityPaths paths;
  platform::Locale locale;
  std::unique_ptr<Resources> resources;
  std::string title;  // string 200, or the fixed title
  std::unique_ptr<platform::InstanceLock> lock;
  // Requests of later starts to bring the window forward; a toolkit polls it.
  std::unique_ptr<platform::ActivationListener> activation;
  std::string printerName;
};

enum class StartupOutcome { Ready, ResourcesMissing, AlreadyRunning, BadArguments, BadPrinterName };

// The start-up steps in order. The fixed messages ("Resource file not
// found.", "Bad Arguments.", "Bad Printer Name.") go through env.boxes; a
// second start asks the first to show its window and ends silently.
StartupOutcome startUp(std::string_view commandLine, const StartupEnvironment& env, Startup& out);

// The pieces, for the terminal mode and the tests.
std::string trimCommandLine(std::string_view commandLine);
// True when a local printer has exactly this name (case counts).
bool isLocalPrinter(std::string_view name, const std::vector<platform::PrinterInfo>& printers);
// The resource library in the user's language: English when the locale's
// primary language is English and the library has it, else its own.
std::unique_ptr<Resources> loadResources(const UtilityPaths& paths, const platform::Locale& locale,
                                         std::string* error = nullptr);
std::string applicationTitle(const Resources& resources);

struct AboutBox {
  std::string caption;  // of dialog 100
  std::string version;  // string 2000 with the version
  std::string notice;   // string 2001 with the years
};
AboutBox aboutBox(const Resources& resources);
// The system menu's about item: string 101, none when that is empty.
std::optional<std::string> aboutMenuText(const Resources& resources);

}  // namespace tessel::utility

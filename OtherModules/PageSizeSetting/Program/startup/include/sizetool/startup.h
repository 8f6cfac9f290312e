// Start-up of the paper size tool, up to the point where the main view
// takes over: command line, model prefix, resource library, single
// instance, and the values handed on.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/system_root.h"
#include "sizetool/resources.h"
#include "sizetool/tool_paths.h"

namespace tessel::sizetool {

inline constexpr const char* kToolVersion = "1.20";
inline constexpr const char* kCopyrightYears = "2024-2026";

// Result with which the main view ends when a necessary file is missing.
inline constexpr int kResultFilesMissing = 10;

struct StartupContext {
  std::string modelPrefix;
  std::string printerName;  // empty: no registration on the printer
  bool inches = false;
};

// What the about box shows (dialog 100).
struct AboutBox {
  std::string caption;      // of dialog 100
  std::string title;        // string 100
  std::string versionLine;  // string 102 with the version
  std::string notice;       // string 103 with the years
};

struct StartupEnvironment {
  std::filesystem::path programPath;
  std::optional<platform::SystemRoot> root;  // none: no printers, default locale
  platform::MessageBoxes* boxes = nullptr;
  // Brings the window with this title to the foreground when another
  // instance holds the lock; a toolkit supplies it, the terminal does not.
  std::function<void(const std::string& title)> activateWindow;
};

struct Startup {
  StartupContext context;
  ToolPaths paths;
  char decimalSeparator = '.';
  unsigned ansiCodePage = 1252;
  std::string displayName;  // string 100, or "Paper Size Setting"
  std::unique_ptr<Resources> resources;
  std::unique_ptr<platform::InstanceLock> lock;
  std::vector<std::string> tokens;  // the whole command line, tokenized
};

enum class StartupOutcome { Ready, BadArguments, ResourcesMissing, AlreadyRunning, CodePageUnsupported };

// Runs the start-up steps in order; the fixed messages ("Bad Arguments.",
// "Resource file not found.", an ANSI code page the system cannot convert)
// go through env.boxes.
StartupOutcome startUp(std::string_view commandLine, const StartupEnvironment& env, Startup& out);

// The about box from the resources.
AboutBox aboutBox(const Resources& resources);

// The check at the start of the main view: when a companion is missing,
// message 1101 with the error icon and false (the view ends with
// kResultFilesMissing).
bool checkCompanions(const Startup& startup, platform::MessageBoxes& boxes);

}  // namespace tessel::sizetool

/*
 * Parses the command-line mode's arguments into one command for one printer, runs the shared
 * startup checks, and then drives the same sessions as the settings views through a Runner.
 * runUtility handles --help before anything else, turns each startup outcome into an exit code,
 * and refuses a command line that does not start with an option. Runner::run opens the printer's
 * configuration through a MainSession, dispatches on the command, and closes the session so the
 * configuration is written back; only --adjust returns before that close and writes through its
 * own AdjustmentSession. A port failure from the spooler line or an adjustment session is
 * collected in the Runner and printed to the error stream only when the command did not succeed.
 */
#include "terminal_mode.h"

#include <algorithm>
#include <istream>
#include <map>
#include <optional>
#include <ostream>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "utility/adjustment_session.h"
#include "utility/bluetooth_session.h"
#include "utility/main_session.h"
#include "utility/maintenance_session.h"
#include "utility/startup.h"

namespace tessel::utility {
namespace {

// Printed to the output stream, with exit code 0, whenever any argument is --help or -h, wherever
// it stands among the others.
constexpr const char* kUsage =
    "usage: QMV73ut PRINTER-NAME                    the settings views (on a display)\n"
    "       QMV73ut --printer NAME COMMAND [ARGUMENTS]\n"
    "       QMV73ut --help\n"
    "commands (each reads and writes the configuration files as the views do):\n"
    "  --read                         read the ten settings (KEY=INDEX) and the three\n"
    "                                 adjustments (AdWidth=, AdLength=, AdTear=) from the printer;\n"
    "                                 what cannot be read shows as -1 or an empty text\n"
    "  --apply KEY=INDEX...           check those rows, apply them, read them back and print\n"
    "                                 the rows; exit 0 only when every row reads back as applied\n"
    "  --save-command FILE KEY=INDEX...  write the settings command file of those rows\n"
    "  --adjust [width=TEXT] [length=TEXT] [tear=TEXT] [--unit mm|inch]\n"
    "                                 apply the print position adjustments\n"
    "  --bluetooth-read               print PinMode=, DeviceName=, Discovery=, Address=\n"
    "  --bluetooth-set [name=TEXT] [discover=0|1] [pin-mode=0|1|2] [--pin-from-stdin]\n"
    "                                 set those values; a PIN (modes 1 and 2) is read from\n"
    "                                 standard input, a second line confirms it\n"
    "  --reset                        reset the printer's settings and read them back\n"
    "  --maintenance-command          send the fixed maintenance command\n"
    "  --export FILE                  export the rows and Bluetooth values\n"
    "  --import FILE                  import them from an export file\n"
    "KEY is one of Command Density Quality Jpeg Clear TestPrint Cover AutoOn AutoOff Wireless;\n"
    "INDEX is the position in the row's list, from 0.\n"
    "exit codes: 0 done, 1 a command failed, 2 bad arguments, 3 resource library missing,\n"
    "4 another instance running, 10 no configuration file\n";

// The parsed command line. rows keeps KEY=INDEX pairs in argument order, duplicates included.
// values keeps other name=TEXT pairs, and a repeated name keeps its last text. inches stays empty
// unless --unit was given, so the adjustment session's own unit is then kept.
struct Options {
  std::string printer;
  std::string command;
  std::string file;
  std::vector<std::pair<Row, int>> rows;
  std::map<std::string, std::string> values;  // name=TEXT arguments
  std::optional<bool> inches;
  bool pinFromStdin = false;
};

// Accepts one to five ASCII digits only, so std::stoi cannot throw or overflow and no sign or
// space gets through. For example "07" gives 7, while "-1" and "123456" are refused. out is left
// untouched on refusal.
bool parseIndex(const std::string& text, int& out) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::stoi(text);
  return true;
}

// Walks the arguments once, so options may come in any order. A value-taking option consumes the
// following argument through next. An argument with '=' that does not start with "--" becomes a
// row when its key names a row, and otherwise a named value that is checked against the command
// after the loop. Every refusal writes the reason and a --help hint and yields nothing.
std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
  Options o;
  auto bad = [&](const std::string& why) -> std::optional<Options> {
    err << "QMV73ut: " << why << "\n" << "try QMV73ut --help\n";
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns the next argument and advances i past it, or nothing at the end, so a missing value
    // is reported instead of being read past the end of args.
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--printer") {
      const auto v = next();
      if (!v) return bad("--printer needs a name");
      o.printer = *v;
    } else if (a == "--read" || a == "--apply" || a == "--bluetooth-read" || a == "--bluetooth-set" ||
               a == "--reset" || a == "--maintenance-command" || a == "--adjust") {
      // A second command word is refused, even when it repeats the first.
      if (!o.command.empty()) return bad("one command at a time");
      o.command = a;
    } else if (a == "--save-command" || a == "--export" || a == "--import") {
      if (!o.command.empty()) return bad("one command at a time");
      o.command = a;
      const auto v = next();
      if (!v) return bad(a + " needs a file");
      o.file = *v;
    } else if (a == "--unit") {
      const auto v = next();
      if (!v || (*v != "mm" && *v != "inch")) return bad("--unit is mm or inch");
      o.inches = *v == "inch";
    } else if (a == "--pin-from-stdin") {
      o.pinFromStdin = true;
    } else if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) != 0) {
      const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
      // A key that names a row must carry a list index. Any other key is kept as text and only
      // checked against the command below. For example "Densit=1" lands in values and is refused
      // there, because --apply takes no named values.
      if (const auto row = rowOfKey(key)) {
        int index = 0;
        if (!parseIndex(value, index)) return bad("not a list index: " + a);
        o.rows.emplace_back(*row, index);
      } else {
        o.values[key] = value;
      }
    } else {
      return bad("unknown argument: " + a);
    }
  }
  // These checks run after the loop, so argument order does not matter. --apply needs at least one
  // row, --save-command may have none, and every other command refuses rows.
  if (o.printer.empty()) return bad("no printer given (--printer NAME)");
  if (o.command.empty()) return bad("no command given");
  const bool takesRows = o.command == "--apply" || o.command == "--save-command";
  if (!takesRows && !o.rows.empty()) return bad(o.command + " takes no KEY=INDEX");
  if (o.command == "--apply" && o.rows.empty()) return bad("--apply needs at least one KEY=INDEX");
  // Only --adjust and --bluetooth-set accept name=TEXT values. For any other command, find fails
  // and the first value is refused.
  static const std::map<std::string, std::vector<std::string>> kValueNames = {
      {"--adjust", {"width", "length", "tear"}}, {"--bluetooth-set", {"name", "discover", "pin-mode"}}};
  for (const auto& [name, value] : o.values) {
    const auto it = kValueNames.find(o.command);
    if (it == kValueNames.end() || std::find(it->second.begin(), it->second.end(), name) == it->second.end())
      return bad("unknown value " + name + " for " + o.command);
  }
  return o;
}

// Prints every row in kRowKeys order with the main session's current list index, one KEY=INDEX
// line per row.
void printRows(const MainSession& main, std::ostream& out) {
  for (std::size_t r = 0; r < kRowCount; ++r) out << kRowKeys[r] << "=" << main.selection(r) << "\n";
}

// Holds references to the options, the startup state and the three streams, so it must not outlive
// runUtility's locals. Every session it creates shares its SessionContext. portFailure_ keeps the
// last port reason reported by the spooler line callback or by an adjustment session.
class Runner {
 public:
  Runner(const Options& o, Startup& s, platform::MessageBoxes& boxes, std::ostream& out, std::ostream& err,
         std::istream& in, platform::Clock* clock)
      : o_(o), s_(s), out_(out), err_(err), in_(in) {
    ctx_.clock = clock;
    ctx_.resources = s.resources.get();
    ctx_.title = s.title;
    ctx_.boxes = &boxes;
    // The line factory's failure callback stores its reason in portFailure_. The reason is printed
    // only if the command fails.
    ctx_.lines = spoolerLines({}, [this](const std::string& why) { portFailure_ = why; });
    ctx_.ansiCodePage = s.locale.ansiCodePage;
  }

  // Returns kExitNoConfig before any command when the configuration cannot be opened. A failing
  // close replaces any result with kExitFailed, so a command that reached the printer still fails
  // when its state cannot be written. parse admits only the listed commands, so result always
  // comes from one of these branches.
  int run() {
    MainSession main(ctx_, s_.paths, o_.printer);
    if (!main.openConfiguration()) return kExitNoConfig;
    int result = kExitFailed;
    const std::string& c = o_.command;
    if (c == "--read") result = read(main);
    else if (c == "--apply") result = applyRows(main);
    else if (c == "--save-command") result = saveCommand(main);
    else if (c == "--export") result = main.exportTo(o_.file) ? kExitDone : kExitFailed;
    else if (c == "--import") result = main.importFrom(o_.file) ? kExitDone : kExitFailed;
    else if (c == "--adjust") return adjust();  // keeps only the adjustment texts, as its view does
    else if (c == "--bluetooth-read" || c == "--bluetooth-set") result = bluetooth(main);
    else if (c == "--reset" || c == "--maintenance-command") result = maintenance(main);
    std::string error;
    if (!main.close(&error)) {
      err_ << "QMV73ut: cannot write the configuration: " << error << "\n";
      return kExitFailed;
    }
    notePortFailure(result);
    return result;
  }

 private:
  // Unchecks every row first, so only the named rows end up checked and applied. An index the
  // row's list lacks is reported, but the row stays checked; applyRows catches that case by
  // comparing the selection.
  void selectRows(MainSession& main) {
    main.checkAll(false);
    for (const auto& [row, index] : o_.rows) {
      main.setChecked(row, true);
      if (!main.select(row, index)) err_ << "QMV73ut: " << kRowKeys[row] << " has no entry " << index << "\n";
    }
  }

  // Reads the rows and the three adjustments independently, so a failure in one still prints the
  // other's lines. The exit code is done only when both reads succeed.
  int read(MainSession& main) {
    // What was not read from the printer is not shown as if it had been:
    // rows as -1 (as --apply shows rows not read back), adjustments empty.
    const bool rows = main.readFromPrinter();
    if (!rows) ctx_.message(3073, platform::MessageIcon::Error);
    if (rows) {
      printRows(main, out_);
    } else {
      for (const auto key : kRowKeys) out_ << key << "=-1\n";
    }
    AdjustmentSession adjust(ctx_, s_.paths, o_.printer, s_.locale, spoolerCPortFactory(std::nullopt));
    adjust.initialise();
    const bool adjustments = adjust.read();
    // The adjustment session's port reason replaces the spooler line's reason only when the read
    // failed and the session reported one.
    if (!adjustments && !adjust.portFailure().empty()) portFailure_ = adjust.portFailure();
    const auto shown = [&](AdjustmentField f) { return adjustments ? adjust.text(f) : std::string(); };
    out_ << "AdWidth=" << shown(Width) << "\nAdLength=" << shown(Length) << "\nAdTear=" << shown(Tear) << "\n";
    // The adjustment session is closed only after a successful read, so a failed read writes
    // nothing back for it.
    if (adjustments) adjust.close();
    return rows && adjustments ? kExitDone : kExitFailed;
  }

  // If a requested index is missing from its list, the selection differs from the request (for
  // example Density=11), and the method ends with exit 2 before apply is called. After apply, the
  // checked rows are queried on a fresh spooler line. Each requested row prints its decoded value,
  // or -1 when no line opened or the query failed. The exit code follows apply alone.
  int applyRows(MainSession& main) {
    selectRows(main);
    for (const auto& [row, index] : o_.rows)
      if (main.selection(row) != index) return kExitBadArguments;
    const bool ok = main.apply();
    // What the printer now holds, for every checked row.
    RowValues checkedRows = main.rowValues();
    auto line = ctx_.lines(o_.printer);
    ValueBytes values{};
    bool read = false;
    if (line) read = withOpenLine(*line, [&] { return queryRows(*line, checkedRows, values); });
    line.reset();
    for (const auto& [row, index] : o_.rows) {
      const int shown = read ? decodeRowValue(main.lists(), row, values[row]) : -1;
      out_ << kRowKeys[row] << "=" << shown << "\n";
    }
    return ok ? kExitDone : kExitFailed;
  }

  int saveCommand(MainSession& main) {
    selectRows(main);
    return main.saveCommandFile(o_.file) ? kExitDone : kExitFailed;
  }

  // Works without the main session. A unit given by --unit is switched before any text is set, so
  // each text is judged in that unit; for example "length=1.25" is refused in millimetres, which
  // allow one decimal. The first refused text ends with exit 2 before apply is called.
  int adjust() {
    AdjustmentSession adjust(ctx_, s_.paths, o_.printer, s_.locale, spoolerCPortFactory(std::nullopt));
    adjust.initialise();
    if (o_.inches && *o_.inches != adjust.inches()) adjust.setInches(*o_.inches);
    const std::pair<const char*, AdjustmentField> names[] = {{"width", Width}, {"length", Length}, {"tear", Tear}};
    // A text the view's field would not let one type is refused, not sent as 0.
    for (const auto& [name, field] : names) {
      const auto it = o_.values.find(name);
      if (it == o_.values.end()) continue;
      if (!adjust.acceptsText(field, it->second)) {
        err_ << "QMV73ut: " << name << "=" << it->second << " is not an adjustment in " << adjust.unitLabel()
             << " (digits, '" << adjust.separator() << "' and " << (adjust.inches() ? 2 : 1)
             << " decimal(s), a leading minus)\n";
        return kExitBadArguments;
      }
      adjust.setText(field, it->second);
    }
    // Texts are printed after apply whether it succeeded or not. close still writes them after a
    // failed apply, and a failing close overrides the result.
    const bool ok = adjust.apply();
    if (!ok && !adjust.portFailure().empty()) portFailure_ = adjust.portFailure();
    out_ << "AdWidth=" << adjust.text(Width) << "\nAdLength=" << adjust.text(Length) << "\nAdTear=" << adjust.text(Tear)
         << "\n";
    std::string error;
    if (!adjust.close(&error)) {
      err_ << "QMV73ut: cannot write the configuration: " << error << "\n";
      return kExitFailed;
    }
    notePortFailure(ok ? kExitDone : kExitFailed);
    return ok ? kExitDone : kExitFailed;
  }

  // Each get and set call sits before "&& ok", so it runs even after an earlier one failed, and ok
  // ends false if any call failed. PinMode prints 0 when PIN mode is off, 2 with encryption, and 1
  // otherwise.
  int bluetooth(MainSession& main) {
    BluetoothSession bt(ctx_, o_.printer, main.bluetooth());
    bool ok = true;
    if (o_.command == "--bluetooth-read") {
      ok = bt.getPinMode() && ok;
      ok = bt.getDeviceName() && ok;
      ok = bt.getDiscovery() && ok;
      ok = bt.getAddress() && ok;
      out_ << "PinMode=" << (!bt.pinModeOn ? 0 : bt.encryption ? 2 : 1) << "\nDeviceName=" << bt.deviceName
           << "\nDiscovery=" << (bt.discoverable ? 1 : 0) << "\nAddress=" << bt.address << "\n";
    } else {
      if (const auto it = o_.values.find("name"); it != o_.values.end()) {
        bt.deviceName = it->second;
        ok = bt.setDeviceName() && ok;
      }
      if (const auto it = o_.values.find("discover"); it != o_.values.end()) {
        // A discover or pin-mode text outside its allowed digits ends with exit 2. A name given in
        // the same run has already been sent by then.
        if (it->second != "0" && it->second != "1") return kExitBadArguments;
        bt.discoverable = it->second == "1";
        ok = bt.setDiscovery() && ok;
      }
      if (const auto it = o_.values.find("pin-mode"); it != o_.values.end()) {
        if (it->second != "0" && it->second != "1" && it->second != "2") return kExitBadArguments;
        bt.pinModeOn = it->second != "0";
        bt.encryption = it->second == "2";
        std::string confirmation;
        // Modes 1 and 2 require --pin-from-stdin. The first input line is the PIN and a second
        // line is its confirmation; when input ends early, the PIN confirms itself, so input
        // "1234\n" is accepted. Line ends are stripped so that "\r\n" input compares equal.
        if (bt.pinModeOn) {
          if (!o_.pinFromStdin) {
            err_ << "QMV73ut: pin-mode 1 and 2 need the PIN on standard input (--pin-from-stdin)\n";
            return kExitBadArguments;
          }
          std::getline(in_, bt.pin);
          if (!std::getline(in_, confirmation)) confirmation = bt.pin;
          stripLineEnd(bt.pin);
          stripLineEnd(confirmation);
        }
        // The confirmation callback ignores its argument and returns the second line read above.
        // For mode 0 that text is empty.
        ok = bt.setPin([&](const std::string&) { return std::optional<std::string>(confirmation); }) && ok;
      }
    }
    // Reached after both the read branch and the set branch, but not after an early exit 2.
    bt.ok();
    return ok ? kExitDone : kExitFailed;
  }

  // --maintenance-command sends only the fixed command. For --reset, rows are printed only when
  // the session reports it read the settings back, so a reset that read nothing prints no rows.
  int maintenance(MainSession& main) {
    MaintenanceSession m(ctx_, o_.printer, main.bluetooth());
    if (o_.command == "--maintenance-command") return m.sendFixedCommand() ? kExitDone : kExitFailed;
    const bool ok = m.reset();
    if (m.settingsRead()) {
      main.showReadValues(m.values());
      printRows(main, out_);
    }
    return ok ? kExitDone : kExitFailed;
  }

  // Prints nothing on success, so a port reason collected during a step of a successful command
  // stays hidden.
  void notePortFailure(int result) {
    if (result != kExitDone && !portFailure_.empty()) err_ << "QMV73ut: port: " << portFailure_ << "\n";
  }

  // Removes any run of trailing CR and LF characters; for example "1234\r\n" becomes "1234".
  static void stripLineEnd(std::string& s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  }

  const Options& o_;
  Startup& s_;
  std::ostream& out_;
  std::ostream& err_;
  std::istream& in_;
  SessionContext ctx_;
  std::string portFailure_;
};

}  // namespace

// Uses the running program's own path and passes no clock.
int runUtility(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  return runUtility(args, out, err, in, UtilityRunOptions{platform::currentProgramPath(), nullptr});
}

// --help anywhere takes precedence over everything else. Message boxes are written to err and
// answer yes to any question. A first argument starting with "--" selects command-line mode, and
// only the printer name goes to startUp. Otherwise the arguments are joined with single spaces as
// the printer name, and after a ready startup the run is refused with exit 2.
int runUtility(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in,
               const UtilityRunOptions& runOptions) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitDone;
    }
  platform::TerminalMessageBoxes boxes(err, in, platform::TerminalMessageBoxes::Policy::AnswerYes);
  StartupEnvironment env;
  env.programPath = runOptions.programPath;
  env.root = platform::SystemRoot::fromEnvironment();
  env.boxes = &boxes;

  const bool terminalMode = !args.empty() && args.front().rfind("--", 0) == 0;
  std::optional<Options> options;
  std::string commandLine;
  if (terminalMode) {
    options = parse(args, err);
    if (!options) return kExitBadArguments;
    commandLine = options->printer;
  } else {
    for (const auto& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
  }

  Startup s;
  // Each startup failure maps to its exit code. Only AlreadyRunning writes its own line, and only
  // in command-line mode.
  switch (startUp(commandLine, env, s)) {
    case StartupOutcome::ResourcesMissing: return kExitNoResources;
    case StartupOutcome::AlreadyRunning:
      if (terminalMode) err << "QMV73ut: another instance is running\n";
      return kExitAlreadyRunning;
    case StartupOutcome::BadArguments:
    case StartupOutcome::BadPrinterName: return kExitBadArguments;
    case StartupOutcome::Ready: break;
  }
  if (!terminalMode) {
    err << "QMV73ut: the settings views need a display and a build with the dialog toolkit; "
           "see QMV73ut --help for the command-line mode\n";
    return kExitBadArguments;
  }
  return Runner(*options, s, boxes, out, err, in, runOptions.clock).run();
}

}  // namespace tessel::utility

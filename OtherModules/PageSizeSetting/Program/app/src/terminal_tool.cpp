/*
 * Runs the tool from a command line. runTerminalTool handles --help, splits the leading words
 * (printer and unit) from the options, parses the options, starts up with terminal message boxes,
 * opens a PaperSession and passes one command to runCommand. Each command uses the same session
 * methods as the views, so messages print as they would show. Questions go to the terminal or are
 * answered by --yes or --no. The result is an exit code; build and port details go to err.
 */
#include "terminal_tool.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

#include "platform/child_process.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/system_root.h"
#include "sizetool/command_line.h"
#include "sizetool/edit_form.h"
#include "sizetool/number_field.h"
#include "sizetool/paper_session.h"
#include "sizetool/printer_port.h"

namespace tessel::sizetool {
namespace {

// Follows "usage: " and the program's own file name.
constexpr const char* kHelp = R"( PRINTER [UNIT] [--yes | --no] [COMMAND]

The program is installed as the model prefix plus two characters (QMV73ps)
beside its resource library (QMV73ct.so), compiler (QMV73pc) and converter
(QMV73cv); the paper lists live in the driver folder "3" of the system root
named by TESSEL_ROOT. PRINTER is used only when it names a local printer.
UNIT is /i or i for inches, /m or m for millimetres; otherwise the locale
decides. Values are entered in that unit with the locale's decimal separator.

Commands (the main view's buttons; each prints the messages it would show):
  --list                 the papers (also without a command)
  --about                the about box
  --add NAME [FIELDS]    a new paper, starting from the selected one (--from)
  --edit NAME [FIELDS]   overwrite a user paper; --name NEW renames it
  --delete NAME          delete a user paper (asks first)
  --export FOLDER        export the user papers with their tables
  --import FILE          replace the user papers by a paper list file
  --register NAME        register a paper in the printer over its USB or
                         serial port
  --save-command NAME FILE
                         save a paper's printer data as a command file
Fields:
  --from NAME            the paper a new one starts from (default: the first)
  --type tape|label|marks
  --width V  --length V  --gap V  --margin-width V  --margin-length V
  --mark-width V  --mark-distance V
Questions are answered from the terminal, or by --yes / --no (no terminal:
no).

Exit codes: 0 done, 1 a command failed, 2 bad arguments, 3 resource library
missing, 4 another instance is running, 10 a necessary file is missing.
)";

// Parsed options; without a command, the paper list is printed.
struct Options {
  std::string command = "--list";
  std::string target;  // NAME, FOLDER or FILE
  std::string file;    // the command file of --save-command
  // Field options by name; a repeated option keeps its last value.
  std::map<std::string, std::string> fields;
  // Empty unless --yes or --no was given; the last of them wins.
  std::optional<platform::TerminalMessageBoxes::Policy> policy;
};

// Each command except --list and --about takes the next argument as its value, and --save-command
// takes two. Values are taken as they are, so "--add --width" names a paper "--width". A second
// command is an error, and anything missing from both tables is an unknown option.
bool parseOptions(const std::vector<std::string>& args, std::size_t first, Options& o, std::string& error) {
  static const char* kCommands[] = {"--list",   "--about",  "--add",      "--edit",        "--delete",
                                    "--export", "--import", "--register", "--save-command"};
  static const char* kFields[] = {"--from", "--type", "--width", "--length", "--gap", "--margin-width",
                                  "--margin-length", "--mark-width", "--mark-distance", "--name"};
  bool haveCommand = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--yes" || a == "--no") {
      o.policy = a == "--yes" ? platform::TerminalMessageBoxes::Policy::AnswerYes
                              : platform::TerminalMessageBoxes::Policy::AnswerNo;
      continue;
    }
    bool matched = false;
    for (const char* c : kCommands) {
      if (a != c) continue;
      if (haveCommand) {
        error = "only one command at a time: " + o.command + " and " + a;
        return false;
      }
      haveCommand = matched = true;
      o.command = a;
      if (a != "--list" && a != "--about") {
        if (i + 1 >= args.size()) {
          error = a + " needs a value";
          return false;
        }
        o.target = args[++i];
      }
      if (a == "--save-command") {
        if (i + 1 >= args.size()) {
          error = a + " needs a paper name and a file";
          return false;
        }
        o.file = args[++i];
      }
    }
    // A field option is considered only when the argument was not a command.
    for (const char* f : kFields) {
      if (matched || a != f) continue;
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      matched = true;
      o.fields[a] = args[++i];
    }
    if (!matched) {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

std::optional<PaperType> parseType(const std::string& t) {
  if (t == "tape") return PaperType::Continuous;
  if (t == "label") return PaperType::DieCut;
  if (t == "marks") return PaperType::Marked;
  return std::nullopt;
}

const char* typeWord(const PaperRecord& r) {
  switch (editTypeOf(r)) {
    case PaperType::Continuous: return "tape";
    case PaperType::DieCut: return "label";
    case PaperType::Marked: return "marks";
  }
  return "?";
}

// The name is written after the formatted columns, so its length is not limited by the line
// buffer.
void printList(const PaperSession& s, std::ostream& out) {
  char line[160];
  std::snprintf(line, sizeof line, "%3s  %4s  %-5s  %-10s  %-10s  %-6s  %s\n", "#", "size", "type", "width", "length",
                "energy", "name");
  out << line;
  for (int i = 0; i < s.count(); ++i) {
    const auto& p = s.list().slots[static_cast<std::size_t>(i)];
    const auto d = s.detailsOf(i);
    std::snprintf(line, sizeof line, "%3d  %4d  %-5s  %-10s  %-10s  %-6s  ", i, p.nPaperSize, typeWord(p),
                  d.width.c_str(), d.length.c_str(), d.energy.c_str());
    out << line << s.nameOf(i) << (p.preset ? "  [preset]" : "") << (p.locked ? "  [locked]" : "") << '\n';
  }
}

// Applies the field options to the edit view's texts. A text the view's
// field would not let one type ("40,5" with a point as the separator,
// "40mm") is refused rather than read as far as it looks like a number.
bool applyFields(const Options& o, const Startup& startup, EditStart& edit, std::string& error) {
  struct Text {
    const char* option;
    std::string PaperFields::*member;
    EditField field;
  };
  // The table order decides which refused option is reported first. Each text is checked with the
  // edit view's rule, just as if it were typed.
  static const Text kTexts[] = {{"--width", &PaperFields::width, EditField::Width},
                                {"--length", &PaperFields::length, EditField::Length},
                                {"--gap", &PaperFields::gap, EditField::Gap},
                                {"--margin-width", &PaperFields::marginWidth, EditField::MarginWidth},
                                {"--margin-length", &PaperFields::marginLength, EditField::MarginLength},
                                {"--mark-width", &PaperFields::markWidth, EditField::MarkWidth},
                                {"--mark-distance", &PaperFields::markDistance, EditField::MarkDistance}};
  const bool inches = startup.context.inches;
  for (const auto& t : kTexts) {
    const auto it = o.fields.find(t.option);
    if (it == o.fields.end()) continue;
    if (!acceptsNumber(it->second, PaperEditForm::rule(t.field), inches, startup.decimalSeparator)) {
      error = std::string(t.option) + " " + it->second + ": not a length in " + (inches ? "inches" : "millimetres") +
              " (digits, '" + startup.decimalSeparator + "' and " + (inches ? "two decimals" : "one decimal") +
              " at most)";
      return false;
    }
    // Stored as typed; conversion and the full geometry check happen later, in add or overwrite.
    edit.fields.*t.member = it->second;
  }
  if (auto it = o.fields.find("--type"); it != o.fields.end()) {
    const auto type = parseType(it->second);
    if (!type) {
      error = "unknown paper type " + it->second + " (tape, label or marks)";
      return false;
    }
    edit.type = *type;
  }
  return true;
}

// Returns an exit code for the single command in o; the session is already open with paper 0
// selected.
int runCommand(PaperSession& session, const Startup& startup, const Options& o, std::ostream& out, std::ostream& err) {
  auto reportBuild = [&] {
    if (!session.lastBuildDetail().empty()) err << "build: " << session.lastBuildDetail() << '\n';
  };
  auto findPaper = [&](const std::string& name) {
    const int index = session.find(name);
    if (index < 0) err << "no paper named " << name << '\n';
    return index;
  };
  if (o.command == "--list") {
    printList(session, out);
    return kExitOk;
  }
  if (o.command == "--about") {
    const AboutBox about = aboutBox(*startup.resources);
    out << about.caption << "\n" << about.title << "\n" << about.versionLine << "\n" << about.notice << "\n";
    return kExitOk;
  }
  if (o.command == "--add" || o.command == "--edit") {
    const bool adding = o.command == "--add";
    // For --add the starting paper is --from or, without it, the paper open selected; for --edit
    // it is the target.
    const std::string base = adding ? (o.fields.count("--from") ? o.fields.at("--from") : "") : o.target;
    if (!base.empty()) {
      const int index = findPaper(base);
      if (index < 0) return kExitFailed;
      session.select(index);
    }
    if (adding && !session.canAdd()) {
      err << "the paper list is full\n";
      return kExitFailed;
    }
    if (!adding && !session.canEditSelected()) {
      err << o.target << " is a preset or locked paper and cannot be changed\n";
      return kExitFailed;
    }
    // beginNew or beginEdit runs before applyFields so that the options override the copied
    // values; fields not given keep the starting paper's values.
    EditStart edit = adding ? session.beginNew() : session.beginEdit();
    std::string error;
    if (!applyFields(o, startup, edit, error)) {
      err << error << '\n';
      return kExitUsage;
    }
    // --add names the paper with its target and ignores --name; --edit renames only when --name is
    // given.
    const std::string name = adding ? o.target : (o.fields.count("--name") ? o.fields.at("--name") : o.target);
    edit.fields.name = platform::utf8ToUtf16(name);
    // The add passes editMode false, so the number chosen by beginNew is kept.
    const int result = adding ? session.add(edit.fields, edit.type, false) : session.overwrite(edit.fields, edit.type);
    reportBuild();
    if (result == kResultStay) return kExitFailed;
    // Both commands leave the new or overwritten paper selected, so its name and number are read
    // from the selection.
    out << (adding ? "added " : "overwrote ") << session.nameOf(session.selected()) << " as paper size "
        << session.list().slots[static_cast<std::size_t>(session.selected())].nPaperSize << '\n';
    // Prints message 1006, since the list has changed.
    session.exit();
    return kExitOk;
  }
  if (o.command == "--delete") {
    const int index = findPaper(o.target);
    if (index < 0) return kExitFailed;
    session.select(index);
    if (!session.canEditSelected()) {
      err << o.target << " is a preset or locked paper and cannot be deleted\n";
      return kExitFailed;
    }
    const bool removed = session.removeSelected();
    reportBuild();
    if (removed) out << "deleted " << o.target << '\n';
    return removed ? kExitOk : kExitFailed;
  }
  if (o.command == "--export") {
    const bool ok = session.exportTo(o.target);
    reportBuild();
    return ok ? kExitOk : kExitFailed;
  }
  if (o.command == "--register" || o.command == "--save-command") {
    const int index = findPaper(o.target);
    if (index < 0) return kExitFailed;
    session.select(index);
    // Both commands first build the printer data from the selected paper.
    const auto data = session.makePrinterData();
    if (!data) {
      reportBuild();
      return kExitFailed;
    }
    bool ok = false;
    if (o.command == "--register") {
      // An empty printer name in the startup context is a usage error.
      if (startup.context.printerName.empty()) {
        err << "--register needs the printer's name\n";
        return kExitUsage;
      }
      PrinterPort port(startup.context.printerName);
      ok = session.registerOnPrinter(*data, port);
    } else {
      ok = session.saveCommand(*data, o.file);
    }
    reportBuild();
    return ok ? kExitOk : kExitFailed;
  }
  if (o.command == "--import") {
    const ImportOutcome outcome = session.importFrom(o.target);
    reportBuild();
    // A missing preset or import file ends the tool with kResultFilesMissing, as a failed open
    // does.
    if (outcome == ImportOutcome::CloseTool) return kResultFilesMissing;
    return outcome == ImportOutcome::Imported ? kExitOk : kExitFailed;
  }
  // Not reached for commands from parseOptions, which stores only names from its table.
  return kExitUsage;
}

}  // namespace

int runTerminalTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --help or -h anywhere wins, before any parsing or startup.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::string program = platform::currentProgramPath().filename().string();
      // An empty program file name falls back to the installed name used in the help text.
      if (program.empty()) program = "QMV73ps";
      out << "Paper size setting tool\n\nusage: " << program << kHelp;
      return kExitOk;
    }
  // The ordinary command line runs up to the first option.
  std::size_t first = 0;
  while (first < args.size() && args[first].rfind("--", 0) != 0) ++first;
  Options options;
  std::string error;
  // Options start at the first argument beginning with "--". A plain word after that is an unknown
  // option, so the printer and unit must come first.
  if (!parseOptions(args, first, options, error)) {
    err << error << "\n(see --help)\n";
    return kExitUsage;
  }
  const auto policy = options.policy.value_or(platform::TerminalMessageBoxes::Policy::Ask);
  // Without --yes or --no, the boxes use the Ask policy on standard input.
  platform::TerminalMessageBoxes boxes(out, std::cin, policy);

  StartupEnvironment env;
  env.programPath = platform::currentProgramPath();
  env.root = platform::SystemRoot::fromEnvironment();
  env.boxes = &boxes;
  env.activateWindow = [&err](const std::string& title) {
    err << "another instance of " << title << " is running for this model\n";
  };
  Startup startup;
  // Only the words before the first option are joined and given to startUp; any outcome other than
  // Ready returns an exit code at once.
  switch (startUp(joinArguments({args.begin(), args.begin() + static_cast<std::ptrdiff_t>(first)}), env, startup)) {
    case StartupOutcome::Ready: break;
    case StartupOutcome::BadArguments: return kExitUsage;
    case StartupOutcome::ResourcesMissing: return kExitNoResources;
    case StartupOutcome::AlreadyRunning: return kExitAlreadyRunning;
    case StartupOutcome::CodePageUnsupported: return kExitCodePage;
  }
  // Startup can succeed without a system root; the tool goes on and only notes it.
  if (!env.root) err << "note: TESSEL_ROOT names no system root; no printers and no driver folder\n";

  PaperSession session(startup, boxes);
  // A failed companion check ends the run with kResultFilesMissing before any command runs.
  if (!session.open()) return kResultFilesMissing;
  return runCommand(session, startup, options, out, err);
}

}  // namespace tessel::sizetool

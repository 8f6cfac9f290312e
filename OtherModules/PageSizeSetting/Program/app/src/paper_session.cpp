/*
 * Implements PaperSession over a PaperList. list_.working is the copy that edits and checks
 * change; select copies a slot into it, so selecting again drops unsaved edits. add, overwrite,
 * removeSelected, exportTo and importFrom change the list or header first, then call rebuild,
 * whose writer lambda reads header_ and list_ when the pipeline runs. add and removeSelected take
 * their change back when the rebuild fails.
 */
#include "sizetool/paper_session.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "sizetool/advanced_form.h"
#include "sizetool/paper_source.h"

namespace fs = std::filesystem;

namespace tessel::sizetool {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// ASCII-only case folding; bytes outside A-Z must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The model's own messages (1109) as message boxes.
class BoxSink : public MessageSink {
 public:
  BoxSink(platform::MessageBoxes& boxes, const Startup& startup) : boxes_(boxes), startup_(startup) {}
  // Shows the resource string for the id when resources exist and that string is not empty;
  // otherwise it shows the model's own text.
  void showError(int id, std::string_view text) override {
    std::string s = startup_.resources ? startup_.resources->string(id) : std::string();
    boxes_.show({s.empty() ? std::string(text) : s, startup_.displayName, MessageIcon::Error, MessageButtons::Ok});
  }

 private:
  platform::MessageBoxes& boxes_;
  const Startup& startup_;
};

}  // namespace

PaperSession::PaperSession(const Startup& startup, platform::MessageBoxes& boxes, platform::ChildOptions childOptions)
    : startup_(startup), boxes_(boxes), childOptions_(std::move(childOptions)) {}

MessageAnswer PaperSession::message(int id, MessageIcon icon, MessageButtons buttons, std::string_view arg) {
  const std::string text = formatText(startup_.resources->string(id), {arg});
  return boxes_.show({text, startup_.displayName, icon, buttons});
}

void PaperSession::showText(std::string text, MessageIcon icon) {
  boxes_.show({std::move(text), startup_.displayName, icon, MessageButtons::Ok});
}

void PaperSession::loadList(const fs::path& userFile) {
  LoadOptions options;
  options.encoding.codePage = startup_.ansiCodePage;
  options.unitInches = startup_.context.inches;
  BoxSink sink(boxes_, startup_);
  loadPaperList(startup_.paths.presetFile(), userFile, list_, options, sink);
}

// The companion check comes first; if it fails, nothing is loaded and the caller ends the view.
bool PaperSession::open() {
  if (!checkCompanions(startup_, boxes_)) return false;
  list_.listFull = false;
  list_.changed = false;
  readHeader(platform::IniFile(startup_.paths.userFile()).load(), header_);
  loadList(startup_.paths.userFile());
  select(0);
  return true;
}

std::string PaperSession::nameOf(int index) const {
  if (index < 0 || index >= list_.count) return {};
  const auto& p = list_.slots[static_cast<std::size_t>(index)];
  return platform::utf16ToUtf8(startup_.context.inches ? p.szPaperName_inch : p.szPaperName_mm);
}

// Compares the UTF-8 name for the current unit byte for byte and returns the first match, so a
// duplicated name finds the earlier paper.
int PaperSession::find(std::string_view name) const {
  for (int i = 0; i < list_.count; ++i)
    if (nameOf(i) == name) return i;
  return -1;
}

// On an empty list selected becomes 0 and working keeps its old contents. Otherwise the index is
// clamped, so -1 selects paper 0.
void PaperSession::select(int index) {
  if (list_.count == 0) {
    list_.selected = 0;
    return;
  }
  list_.selected = std::clamp(index, 0, list_.count - 1);
  list_.working = list_.slots[static_cast<std::size_t>(list_.selected)];
}

PaperDetails PaperSession::detailsOf(int index) const {
  if (index < 0 || index >= list_.count) return {"--", "--", "--"};
  return paperDetails(list_.slots[static_cast<std::size_t>(index)], startup_.context.inches,
                      startup_.decimalSeparator);
}

bool PaperSession::canEditSelected() const {
  if (list_.count == 0) return false;
  const auto& p = list_.slots[static_cast<std::size_t>(list_.selected)];
  return !p.preset && !p.locked;
}

// Finds the lowest number in the user range that no listed paper uses; returns -1 when all are
// taken.
int PaperSession::smallestFreePaperSize() const {
  for (int n = kFirstUserPaperSize; n <= kLastUserPaperSize; ++n) {
    bool used = false;
    for (int i = 0; i < list_.count && !used; ++i) used = list_.slots[static_cast<std::size_t>(i)].nPaperSize == n;
    if (!used) return n;
  }
  return -1;
}

// Selecting again first makes the working record a fresh copy of the selected slot. When no number
// is free, the copy keeps the selected paper's number.
EditStart PaperSession::beginNew() {
  select(list_.selected);
  auto& w = list_.working;
  w.szPaperName_mm = w.szPaperName_inch = startup_.resources->string16(501);
  w.preset = false;
  if (const int n = smallestFreePaperSize(); n > 0) w.nPaperSize = static_cast<std::int16_t>(n);
  return beginEdit();
}

EditStart PaperSession::beginEdit() {
  auto& w = list_.working;
  const PaperType type = editTypeOf(w);
  // A paper that edits as marked gets kTypeMarks as its type before the fields are read from it.
  if (type == PaperType::Marked) w.nType = kTypeMarks;
  w.locked = false;
  return {fieldsFromRecord(w, startup_.context.inches, startup_.decimalSeparator), type};
}

bool PaperSession::computeAndValidate(const PaperFields& fields, PaperType type, bool editMode) {
  auto& w = list_.working;
  ComputeInput in{fields, type, startup_.context.inches, startup_.decimalSeparator, w.nPaperSize, w.dwPaperAbility01,
                  startup_.ansiCodePage};
  const PaperGeometry g = computeGeometry(in);
  // The geometry goes into the working record before validation, so the record holds the new
  // values even when the check fails; only the renumbering is undone.
  applyGeometry(g, w);

  // An add from the edit view is a new paper: it takes a new number.
  const std::int16_t oldSize = w.nPaperSize;
  const std::string oldId = w.text(PaperText::TmfMediaID);
  // add_ is true only inside add, so only an add from edit mode renumbers; a plain new paper
  // already got its number in beginNew.
  const bool renumber = editMode && add_;
  if (renumber) {
    if (const int n = smallestFreePaperSize(); n > 0) {
      w.nPaperSize = static_cast<std::int16_t>(n);
      w.text(PaperText::TmfMediaID) = std::to_string(n);
    }
  }
  // The check receives every listed paper with both names and its number, including a paper being
  // overwritten.
  std::vector<ListedName> names;
  for (int i = 0; i < list_.count; ++i) {
    const auto& p = list_.slots[static_cast<std::size_t>(i)];
    names.push_back({p.szPaperName_mm, p.szPaperName_inch, p.nPaperSize});
  }
  ValidateInput vi{fields, g.name, w.nPaperSize, g.markedMedia, static_cast<PaperType>(g.nType),
                   startup_.context.inches, startup_.decimalSeparator, editMode, names};
  const auto failure = validateGeometry(vi);
  if (!failure) return true;
  if (renumber) {
    w.nPaperSize = oldSize;
    w.text(PaperText::TmfMediaID) = oldId;
  }
  showFailure(*failure);
  return false;
}

void PaperSession::showFailure(const ValidationFailure& failure) {
  // Message 1108 is built from its format with the field's label, followed by the allowed range
  // text.
  if (failure.messageId == 1108)
    showText(formatText(startup_.resources->string(1108), {startup_.resources->string(failure.labelId)}) +
                 failure.rangeText,
             MessageIcon::Error);
  else
    message(failure.messageId, MessageIcon::Error);
}

bool PaperSession::applyAdvanced(const AdvancedForm& form) {
  if (const auto failure = form.validate()) {
    showFailure(*failure);
    return false;
  }
  form.applyTo(list_.working);
  return true;
}

bool PaperSession::rebuild(BuildCaller caller, const fs::path& destination, const fs::path& importFile) {
  BuildRequest request;
  request.caller = caller;
  request.destination = destination;
  request.importFile = importFile;
  const SourceEncoding encoding{startup_.ansiCodePage};
  request.writeSource = [&](const fs::path& path, std::string* error) {
    return writeUserPapers(path, header_, list_, encoding, error);
  };
  const BuildResult result = BuildPipeline(startup_.paths, childOptions_).run(request, header_);
  lastDetail_ = result.succeeded ? std::string() : result.detail;
  return result.succeeded;
}

int PaperSession::add(const PaperFields& fields, PaperType type, bool editMode) {
  // A full list returns kResultStay without showing any message.
  if (list_.count >= kMaxPapers) return kResultStay;
  add_ = true;
  const bool valid = computeAndValidate(fields, type, editMode);
  add_ = false;
  if (!valid) return kResultStay;
  const int position = list_.count;
  // The paper is appended tentatively so the rebuild writes it. On failure only count is lowered,
  // which leaves the copy in the now unused slot.
  list_.slots[static_cast<std::size_t>(position)] = list_.working;
  ++list_.count;
  if (!rebuild(BuildCaller::Add, startup_.paths.driverDirectory)) {
    message(1102, MessageIcon::Error);
    --list_.count;  // the tentative append is taken back
    return kResultStay;
  }
  list_.changed = true;
  // Selecting the new position copies it back into working, which then carries the number it was
  // stored with.
  if (list_.count >= kMaxPapers) list_.listFull = true;
  select(position);
  return kResultAdded;
}

int PaperSession::overwrite(const PaperFields& fields, PaperType type) {
  // Overwrite always validates in edit mode, and never renumbers because add_ is false here.
  if (list_.count == 0 || !canEditSelected()) return kResultStay;
  if (!computeAndValidate(fields, type, true)) return kResultStay;
  list_.slots[static_cast<std::size_t>(list_.selected)] = list_.working;
  if (!rebuild(BuildCaller::Overwrite, startup_.paths.driverDirectory)) {
    message(1102, MessageIcon::Error);
    return kResultStay;
  }
  list_.changed = true;
  select(list_.selected);
  return kResultOverwritten;
}

bool PaperSession::removeSelected() {
  if (!canEditSelected()) return false;
  const int index = list_.selected;
  if (message(1001, MessageIcon::Question, MessageButtons::YesNo, nameOf(index)) != MessageAnswer::Yes) return false;
  auto& slots = list_.slots;
  // Example: with four papers and index 1, slots 2 and 3 shift to 1 and 2 and count becomes 3. If
  // the rebuild fails, move_backward opens slot 1 again and the saved record goes back into it.
  PaperRecord removed = std::move(slots[static_cast<std::size_t>(index)]);
  std::move(slots.begin() + index + 1, slots.begin() + list_.count, slots.begin() + index);
  --list_.count;
  if (!rebuild(BuildCaller::Delete, startup_.paths.driverDirectory)) {
    message(1102, MessageIcon::Error);
    // The list shows what the user still has: the paper goes back.
    std::move_backward(slots.begin() + index, slots.begin() + list_.count, slots.begin() + list_.count + 1);
    slots[static_cast<std::size_t>(index)] = std::move(removed);
    ++list_.count;
    select(index);
    return false;
  }
  list_.listFull = false;
  // Removing the last paper selects the new last one; when the list becomes empty, select(-1)
  // leaves selected at 0.
  select(index == list_.count ? list_.count - 1 : index);
  return true;
}

bool PaperSession::exportTo(const fs::path& folder) {
  const auto dataName = dataFileName(header_);
  // Asks before writing when the folder already holds the source, the table, or the data file if
  // the header names one.
  bool exists = platform::fileExists(folder / startup_.paths.sourceName()) ||
                platform::fileExists(folder / startup_.paths.tableName()) ||
                (dataName && platform::fileExists(folder / *dataName));
  if (exists && message(1003, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) return false;
  if (!rebuild(BuildCaller::Export, folder)) {
    message(1103, MessageIcon::Error);
    return false;
  }
  message(1004, MessageIcon::Information);
  return true;
}

ImportOutcome PaperSession::importFrom(const fs::path& file) {
  const auto output = platform::IniFile(file).get("Version", "OutputFileName");
  // The file must name this model's table as its output, compared without case, before any
  // question is asked.
  if (!output || !equalNoCase(*output, startup_.paths.tableName())) {
    message(1105, MessageIcon::Error);
    return ImportOutcome::NotImported;
  }
  if (message(1007, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
    return ImportOutcome::NotImported;
  if (!platform::fileExists(startup_.paths.presetFile()) || !platform::fileExists(file)) {
    message(1101, MessageIcon::Error);
    return ImportOutcome::CloseTool;
  }
  // Header and list are replaced from the file before the rebuild, and they stay replaced if the
  // rebuild fails.
  readHeader(platform::IniFile(file).load(), header_);
  list_.listFull = false;
  loadList(file);
  select(0);
  if (!rebuild(BuildCaller::Import, startup_.paths.driverDirectory, file)) {
    message(1104, MessageIcon::Error);
    return ImportOutcome::NotImported;
  }
  showText(startup_.resources->string(1005) + "\n\n" + startup_.resources->string(1006), MessageIcon::Information);
  return ImportOutcome::Imported;
}

void PaperSession::exit() {
  // changed is set only by a successful add or overwrite, so a delete or an import alone shows
  // nothing here.
  if (list_.changed) message(1006, MessageIcon::Information);
}

}  // namespace tessel::sizetool

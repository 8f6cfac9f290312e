// What the main view and the edit view of the paper size tool do, without
// the views: the paper list, the selection and its details, and the
// commands new/add, overwrite, delete, export and import, each ending in a
// rebuild of the paper tables. Every message goes through MessageBoxes, so a
// dialog toolkit, the terminal and the tests drive the same code.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/message_box.h"
#include "sizetool/build_pipeline.h"
#include "sizetool/geometry.h"
#include "sizetool/paper_model.h"
#include "sizetool/paper_record_geometry.h"
#include "sizetool/startup.h"

namespace tessel::sizetool {

// Results of the edit view.
inline constexpr int kResultAdded = 1;
inline constexpr int kResultOverwritten = 10;
inline constexpr int kResultStay = 0;  // the view stays open

class AdvancedForm;
class PrinterPort;

enum class ImportOutcome { Imported, NotImported, CloseTool };

struct EditStart {
  PaperFields fields;
  PaperType type = PaperType::DieCut;
};

class PaperSession {
 public:
  PaperSession(const Startup& startup, platform::MessageBoxes& boxes, platform::ChildOptions childOptions = {});

  // The start of the main view: companion check (message 1101), model
  // header, paper list, entry 0 selected. False: the view ends with
  // kResultFilesMissing.
  bool open();

  const PaperList& list() const { return list_; }
  const ModelHeader& header() const { return header_; }
  int count() const { return list_.count; }
  // The paper's name for the current unit, UTF-8.
  std::string nameOf(int index) const;
  // The first paper with this name (for the current unit); -1 when none.
  int find(std::string_view utf8Name) const;

  void select(int index);
  int selected() const { return list_.selected; }
  PaperDetails details() const { return detailsOf(list_.selected); }
  PaperDetails detailsOf(int index) const;
  bool canEditSelected() const;  // neither preset nor locked
  bool canAdd() const { return !list_.listFull; }

  // New: the working record becomes a copy of the selected paper named
  // string 501 with the smallest free paper size number.
  EditStart beginNew();
  // Edit: the working record is the selected paper.
  EditStart beginEdit();
  // The edit view's add button (edit mode: as a new paper with a new
  // number): kResultAdded, or kResultStay after a message.
  int add(const PaperFields& fields, PaperType type, bool editMode);
  // The edit view's overwrite button: kResultOverwritten or kResultStay.
  int overwrite(const PaperFields& fields, PaperType type);

  // OK of the advanced view: the values go into the working record, or the
  // first failed check is shown (message 1108) and false keeps the view open.
  bool applyAdvanced(const AdvancedForm& form);

  // Delete after question 1001; true when the paper is gone.
  bool removeSelected();
  bool exportTo(const std::filesystem::path& folder);
  ImportOutcome importFrom(const std::filesystem::path& file);
  // The printer data of the selected paper, made by the compiler and the
  // converter from a source holding only it: the temporary data file, or
  // nothing when the build could not start (lastBuildDetail() says why).
  // The file may be missing when the converter failed.
  std::optional<std::filesystem::path> makePrinterData();
  // Run of the registration view: the port's kind (message 2300 when not
  // USB or serial), the data file (2230 when missing), the send; 2220 when
  // registered, else 2231.
  bool registerOnPrinter(const std::filesystem::path& dataFile, PrinterPort& port);
  // Saves the printer data behind the command file header to `target`;
  // message 2200, or 2210 when the data file or the target fails. The data
  // file is deleted.
  bool saveCommand(const std::filesystem::path& dataFile, const std::filesystem::path& target);

  // Leaving the main view: message 1006 after an add or an overwrite.
  void exit();

  // Why the last build failed (for a terminal); empty after a success.
  const std::string& lastBuildDetail() const { return lastDetail_; }

 private:
  platform::MessageAnswer message(int id, platform::MessageIcon icon,
                                  platform::MessageButtons buttons = platform::MessageButtons::Ok,
                                  std::string_view arg = {});
  void showText(std::string text, platform::MessageIcon icon);
  void showFailure(const ValidationFailure& failure);
  bool rebuild(BuildCaller caller, const std::filesystem::path& destination, const std::filesystem::path& importFile = {});
  bool computeAndValidate(const PaperFields& fields, PaperType type, bool editMode);
  int smallestFreePaperSize() const;
  void loadList(const std::filesystem::path& userFile);

  const Startup& startup_;
  platform::MessageBoxes& boxes_;
  platform::ChildOptions childOptions_;
  ModelHeader header_;
  PaperList list_;
  std::string lastDetail_;
  bool add_ = false;  // the check runs for an add
};

}  // namespace tessel::sizetool

// The printer application's one door to the driver core: the papers of a
// model's paper table, and label jobs that turn 8-bit grey page lines into
// the driver's command stream for a paper and settings. Nothing else in the
// application includes a driver header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::printerapp {

// A printer model and where its paper table lives.
struct Model {
  std::string driverName;  // PAPPL driver name: "tessel_730"
  std::string makeModel;   // "Tessel-730"
  std::string tableName;   // compiled paper table of presets and user papers: "QMV73ed.qld"
  int modelCode = 0;       // what the printer's status block reports
};

// The models the application drives.
const std::vector<Model>& models();
const Model* findModel(const std::string& driverName);

enum class Tracking { Continuous, Gap, Mark };

// One paper of a model's table, in the units IPP uses (hundredths of a
// millimetre). Sizes are across the head (width) and along the feed (length).
struct Paper {
  int code = 0;
  std::string name;        // the millimetre name of the paper record (UTF-8)
  int width = 0;           // hundredths of a millimetre
  int length = 0;          // 0 for continuous paper
  int labelsPerPage = 1;
  Tracking tracking = Tracking::Continuous;
  int energyRank = -1;     // from the paper's media definition; -1 when it has none
  bool continuous() const { return length == 0; }
};

struct PaperList {
  std::vector<Paper> papers;  // table order
  int defaultCode = 0;        // the table's default paper
  int defaultLength = 0;      // the table's default paper length (hundredths of a millimetre)
};

// Reads a model's paper table from the driver folder (the paper table
// library and the table). Nothing, with `error`, when it cannot be read.
std::optional<PaperList> readPaperList(const std::filesystem::path& driverFolder, const Model& model,
                                       std::string* error = nullptr);

enum class Compression { Auto, On, Off };

// The settings of a label job besides the paper.
struct LabelSettings {
  int halftone = 3;  // 0 and 2 ordered dither, 1 fixed threshold, 3 error diffusion
  int contrast = 0;
  int brightness = 0;
  bool mirror = false;
  int labelsPerPage = 0;  // 0: as the paper has it
  Compression compression = Compression::Auto;
  int feedDots = -1;      // -1: the paper's own
  int energyRank = -1;    // -1: the paper's own
  int copies = 1;
  // The port the printer is on ("USB001", "COM3:"); compression auto follows
  // it as the driver's does (off on USB ports). Empty: on.
  std::string portName;
};

// Where the page a client sends lies on the driver's drawing surface: the
// surface pixel (x, y) is the page pixel (x + offsetX, y + offsetY).
struct PageLayout {
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
};

using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// One job on one paper: pages of grey lines in, the command stream out
// (ESC @ first, copies made here, 1A at the end).
class LabelJob {
 public:
  // Nothing, with `error`, when the table cannot be read, the paper is not
  // in it or it gives an empty page. `length` (hundredths of a millimetre)
  // is the page length asked for on continuous paper (0: the default).
  static std::unique_ptr<LabelJob> start(const std::filesystem::path& driverFolder, const Model& model, int paperCode,
                                         int length, const LabelSettings& settings, std::string* error = nullptr);
  ~LabelJob();

  const PageLayout& layout() const;
  int copies() const;

  // A new page: every surface pixel white.
  void beginPage();
  // Page line y of `width` pixels; `blackIsZero` false for device black
  // (0 white, 255 black), true for grey (0 black, 255 white).
  void pageLine(int y, std::span<const std::uint8_t> pixels, bool blackIsZero);
  // Renders the page and writes it (and its copies). False, with `error`,
  // when rendering or a write failed.
  bool endPage(const ByteSink& write, std::string* error = nullptr);
  // The end of the document (after at least one page).
  bool end(const ByteSink& write);
  int pagesSent() const;

 private:
  struct State;
  explicit LabelJob(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tessel::printerapp

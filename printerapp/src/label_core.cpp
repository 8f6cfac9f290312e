/*
 * Prints label pages through the driver's job path, using a model's paper table in a folder. Paper
 * tables and device settings are loaded the way device enable builds them. A job's LabelSettings
 * are merged into an application device mode, and the resulting energy rank is written into each
 * media definition through RankedMedia. A caller runs LabelJob::start first, then for each page
 * beginPage, pageLine for each row and endPage, and finally end. readPaperList lists a table's
 * papers in the app's units, ten times the table's.
 */
#include "label_core.h"

#include <algorithm>

#include "driver/job/job_path.h"
#include "driver/settings/device_settings.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace tessel::printerapp {
namespace {

namespace fs = std::filesystem;

// Offset of the energy rank in a 127-byte media definition.
constexpr std::size_t kMediaEnergyRank = 20;

// Returns false after an optional message, so callers can write "return fail(...)".
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

driver::PaperTableSource tableSource(const fs::path& folder, const Model& model) {
  driver::PaperTableSource source;
  source.library = folder / std::string(driver::kPaperTableLibraryName);
  // The table file name is matched without case. When no file matches, the model's own spelling is
  // used, so loading then fails on that path.
  source.table = platform::findFileNoCase(folder, model.tableName).value_or(folder / model.tableName);
  return source;
}

// Kinds other than continuous, die-cut and 0x0C fall back on the entry's continuous flag.
Tracking trackingOf(std::uint16_t mediaKind, bool continuous) {
  switch (mediaKind & render::kMediaKindMask) {
    case render::kMediaKindContinuous: return Tracking::Continuous;
    case render::kMediaKindDieCut: return Tracking::Gap;
    case 0x0C: return Tracking::Mark;
    default: return continuous ? Tracking::Continuous : Tracking::Gap;
  }
}

// The settings of a device on this model's table as device enable builds
// them, with no stored or per-user device mode.
std::optional<driver::DeviceSettings> deviceSettings(const fs::path& folder, const Model& model, std::string* error) {
  driver::DeviceSettings s;
  s.printerName = model.makeModel;
  s.source = tableSource(folder, model);
  auto table = driver::loadPaperTable(s.source, error);
  if (!table) return std::nullopt;
  s.table = std::move(*table);
  s.userPapers = driver::readUserPaperFile(platform::findFileNoCase(folder, std::string(driver::kUserPaperFileName))
                                               .value_or(folder / std::string(driver::kUserPaperFileName)));
  driver::DefaultsContext context;
  context.printerName = platform::utf8ToUtf16(model.makeModel);
  context.defaultsFile = platform::findFileNoCase(folder, std::string(driver::kDefaultsFileName))
                             .value_or(folder / std::string(driver::kDefaultsFileName));
  context.userPapers = s.userPapers;
  s.devMode = driver::buildDefaultDevMode(context, s.table);
  // The stored device mode is set to the built default, so no stored mode differs from it.
  s.storedDevMode = s.devMode;
  return s;
}

// The job's wishes as an application's device mode: the current one with
// the requested fields changed, merged the way the driver merges it.
driver::DriverDevMode requestedDevMode(const driver::DriverDevMode& current, int paperCode, int lengthTenths,
                                       const LabelSettings& o) {
  driver::DriverDevMode dm = current;
  // Paper size, orientation and copies are added to the fields the current device mode already
  // marks.
  std::uint32_t fields = dm.dmFields() | driver::kFieldPaperSize | driver::kFieldOrientation | driver::kFieldCopies;
  dm.setDmPaperSize(static_cast<std::int16_t>(paperCode));
  // Page lines run across the head: the page is upright on the paper.
  dm.setDmOrientation(driver::kOrientationPortrait);
  // Copies are clamped to 1 through 9999, so 0 becomes 1.
  dm.setDmCopies(static_cast<std::int16_t>(std::clamp(o.copies, 1, 9999)));
  // A length is applied only when positive; start passes the app length rounded to table units.
  if (lengthTenths > 0) {
    dm.setDmPaperLength(static_cast<std::int16_t>(std::clamp(lengthTenths, 1, 32767)));
    fields |= driver::kFieldPaperLength;
  }
  dm.setDmFields(fields);
  // Clamping to 0 through 3 covers the halftone codes 0, 1 and 3 that labelSettings produces.
  dm.setHalftone(static_cast<std::uint8_t>(std::clamp(o.halftone, 0, 3)));
  dm.setContrast(static_cast<std::int8_t>(std::clamp(o.contrast, -128, 127)));
  dm.setBrightness(static_cast<std::int8_t>(std::clamp(o.brightness, -128, 127)));
  if (o.mirror) {
    dm.setMirror(1);
    dm.setRequestOptionBits(dm.requestOptionBits() | driver::kOptionMirror);
  }
  // The request block is written only when labels or feed are asked for. Mask bits already in the
  // device mode are kept.
  if (o.labelsPerPage > 0 || o.feedDots >= 0) {
    dm.setRequestBlockSize(driver::kMediaRequestSize);
    std::uint16_t mask = dm.requestMask();
    if (o.labelsPerPage > 0) {
      // Labels per page are asked for with the single-label paper's code.
      mask |= driver::kRequestLabels | driver::kRequestPaperCode;
      dm.setRequestLabels(static_cast<std::int16_t>(std::clamp(o.labelsPerPage, 1, 4)));
      // The request paper code is the paper size set above, that is, the job's paperCode.
      dm.setRequestPaperCode(dm.dmPaperSize());
    }
    if (o.feedDots >= 0) {
      mask |= driver::kRequestFeedDots;
      dm.setRequestFeed(static_cast<std::int16_t>(std::clamp(o.feedDots, 0, 32767)));
    }
    dm.setRequestMask(mask);
  }
  return dm;
}

// The paper table's media definitions with the job's energy rank.
class RankedMedia : public render::MediaDefinitionSource {
 public:
  RankedMedia(driver::PaperTableSource source, int rank) : inner_(std::move(source)), rank_(rank) {}
  std::optional<render::MediaDefinition> find(int paperCode) const override {
    auto m = inner_.find(paperCode);
    // A negative rank leaves the table's own energy rank. Otherwise byte 20 of the returned copy
    // is overwritten.
    if (m && rank_ >= 0) (*m)[kMediaEnergyRank] = static_cast<std::uint8_t>(rank_);
    return m;
  }

 private:
  job::PaperTableMediaSource inner_;
  int rank_;
};

}  // namespace

const std::vector<Model>& models() {
  static const std::vector<Model> list = {
      {"tessel_730", "Tessel-730", "QMV73ed.qld", 0x92},
      {"tessel_740", "Tessel-740", "QMV74ed.qld", 0x93},
  };
  return list;
}

// Exact, case-sensitive match; null when no model has this driver name.
const Model* findModel(const std::string& driverName) {
  for (const auto& m : models())
    if (m.driverName == driverName) return &m;
  return nullptr;
}

std::optional<PaperList> readPaperList(const fs::path& folder, const Model& model, std::string* error) {
  const auto source = tableSource(folder, model);
  auto table = driver::loadPaperTable(source, error);
  if (!table) return std::nullopt;
  const auto blobs = driver::loadMediaBlobs(source);
  PaperList list;
  list.defaultCode = table->header.defaultPaperCode();
  // The default length, like each paper's width and length, is multiplied by 10 into app units.
  list.defaultLength = table->header.defaultLengthTenths() * 10;
  for (const auto& entry : table->entries) {
    // The end marker stops the list; no entries after it are read.
    if (entry.isEndMarker()) break;
    Paper p;
    p.code = entry.code();
    p.name = platform::utf16ToUtf8(entry.record().nameMm());
    p.width = entry.width() * 10;
    // Continuous paper gets length 0.
    p.length = entry.isContinuous() ? 0 : entry.length() * 10;
    p.labelsPerPage = entry.labelsPerPage();
    p.tracking = trackingOf(entry.record().mediaKind(), entry.isContinuous());
    // The energy rank is filled only when the media blobs load and hold a definition for this
    // code.
    if (blobs) {
      if (auto m = render::findMediaDefinition(*blobs, p.code)) p.energyRank = (*m)[kMediaEnergyRank];
    }
    list.papers.push_back(std::move(p));
  }
  return list;
}

// The job path receives only a pointer to media (set in start), so State owns the media alongside
// the path.
struct LabelJob::State {
  std::unique_ptr<job::JobPath> path;
  std::unique_ptr<RankedMedia> media;
  PageLayout layout;
  std::unique_ptr<job::PageImage> page;
  int copies = 1;
  int pages = 0;
};

LabelJob::LabelJob(std::unique_ptr<State> state) : state_(std::move(state)) {}
LabelJob::~LabelJob() = default;

std::unique_ptr<LabelJob> LabelJob::start(const fs::path& folder, const Model& model, int paperCode, int length,
                                          const LabelSettings& o, std::string* error) {
  // Steps run in this order: load settings, check the paper, merge the device mode, reset the
  // path, choose compression, attach media, then size the page.
  auto settings = deviceSettings(folder, model, error);
  if (!settings) return nullptr;
  if (!driver::findEntryAnyClass(settings->table.entries, paperCode)) {
    fail(error, "paper " + std::to_string(paperCode) + " is not in " + model.tableName);
    return nullptr;
  }
  // (length + 5) / 10 rounds to tenths: 254 gives 25 and 255 gives 26.
  const auto requested = requestedDevMode(settings->devMode, paperCode, (length + 5) / 10, o);
  auto state = std::make_unique<State>();
  state->path = std::make_unique<job::JobPath>(std::move(*settings));
  auto& path = *state->path;
  if (!path.reset(requested.bytes())) {
    fail(error, "the job's settings were refused");
    return nullptr;
  }
  // With Auto, the path decides compression from the port name, and an empty name passes no port.
  // On and Off force it.
  if (o.compression == Compression::Auto) {
    const std::u16string port = platform::utf8ToUtf16(o.portName);
    path.setPort(port.empty() ? std::nullopt : std::optional<std::u16string_view>(port));
  } else {
    path.setCompression(o.compression == Compression::On);
  }
  // The media source is built from the path's settings after reset.
  state->media = std::make_unique<RankedMedia>(path.settings().source, o.energyRank);
  path.setMediaSource(state->media.get());

  const auto surface = path.surfaceSize();
  const auto geometry = path.geometry();
  // A paper that gives a zero-sized surface is refused before any page buffer is made.
  if (surface.width <= 0 || surface.height <= 0) {
    fail(error, "paper " + std::to_string(paperCode) + " gives an empty page");
    return nullptr;
  }
  state->layout = PageLayout{surface.width, surface.height, geometry.offsetX, geometry.offsetY};
  state->page = std::make_unique<job::PageImage>(surface.width, surface.height);
  // Copies are read back after the driver's merge, so they can differ from the requested count.
  state->copies = path.pageSetup().job.copies;
  path.prepareSurface(surface.width, surface.height);
  return std::unique_ptr<LabelJob>(new LabelJob(std::move(state)));
}

const PageLayout& LabelJob::layout() const { return state_->layout; }
int LabelJob::copies() const { return state_->copies; }
int LabelJob::pagesSent() const { return state_->pages; }

void LabelJob::beginPage() { state_->page->clear(); }

void LabelJob::pageLine(int y, std::span<const std::uint8_t> pixels, bool blackIsZero) {
  const auto& l = state_->layout;
  // Page row y - offsetY; a row outside the page gives an empty span and the line is dropped.
  const auto row = state_->page->line(y - l.offsetY);
  if (row.empty()) return;
  // Page column x takes pixel x + offsetX. With offsetX -4, columns 0 to 3 stay clear; with
  // offsetX 8, 400 pixels and width 384, columns 0 to 383 take pixels 8 to 391.
  const int first = std::max(0, -l.offsetX);
  const int last = std::min(l.surfaceWidth, static_cast<int>(pixels.size()) - l.offsetX);
  for (int x = first; x < last; ++x) {
    const std::uint8_t v = pixels[static_cast<std::size_t>(x + l.offsetX)];
    // The page holds black as 0, so input with black as 255 is inverted.
    row[static_cast<std::size_t>(x)] = blackIsZero ? v : static_cast<std::uint8_t>(255 - v);
  }
}

bool LabelJob::endPage(const ByteSink& write, std::string* error) {
  auto& s = *state_;
  // Pages are numbered from 1. The count advances only after the page is fully rendered, so
  // pagesSent counts only pages the printer took.
  const int page = s.pages + 1;
  if (!s.path->sendPageStart(page, false, write)) return fail(error, "the printer did not take the page");
  switch (s.path->renderPage(s.page->view(), page, write)) {
    case job::PageResult::Ok: break;
    case job::PageResult::OutputFailed: return fail(error, "the printer did not take the page");
    default: return fail(error, "page " + std::to_string(page) + ": " + s.path->error());
  }
  s.pages = page;
  return true;
}

// With no pages sent, nothing is written and the call succeeds; otherwise the document end is
// sent.
bool LabelJob::end(const ByteSink& write) { return state_->pages == 0 || state_->path->sendDocumentEnd(false, write); }

}  // namespace tessel::printerapp

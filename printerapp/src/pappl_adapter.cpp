// Every call into PAPPL: the main loop and system, the drivers of both
// models, the raster callbacks, the device scheme of the system root's
// ports and the reload of the paper lists. The rest of the application
// knows nothing of PAPPL.
#include "pappl_adapter.h"

#include <pappl/pappl.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "job_options.h"
#include "label_core.h"
#include "media_catalogue.h"
#include "page_image/page_image.h"
#include "platform/environment.h"
#include "platform/system_root.h"
#include "printer_port.h"
#include "printer_settings.h"
#include "settings_pages.h"

namespace tessel::printerapp {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.0.0";
constexpr const char* kRawFormat = "application/vnd.tessel-commands";
constexpr const char* kSource = "main-roll";
constexpr int kResolution = 203;
constexpr int kMediaCheckSeconds = 2;
constexpr int kStatusAttempts = 3;
constexpr int kStatusRetryPauseMs = 1200;

// What every callback needs: the system root (port map and driver folder)
// and the paper lists of the models, reloaded when their table changes.
struct ModelMedia {
  PaperList papers;
  std::vector<Media> media;
  fs::file_time_type stamp{};
  bool loaded = false;
};

// A settings page of one printer: which page, and the printer's id (looked
// up on every request, so a deleted printer is never used; a printer made
// again under the same name takes the page over).
struct PageRoute {
  SettingsPage page;
  std::atomic<int> printerId{0};
};

struct Context {
  fs::path root;
  PrinterPort::Timeouts timeouts;
  int statusIntervalSeconds = 10;  // an idle printer's status poll
  std::mutex mutex;
  std::map<std::string, ModelMedia> models;  // by driver name
  std::set<std::string> names;               // media names handed to PAPPL; never freed
  fs::path spool;                            // PAPPL's spool folder: test pages are made there
  std::atomic<unsigned> testPages{0};
  std::unique_ptr<PrinterSettings> settings;  // the settings utility's sessions, when installed
  std::string settingsError;                  // why they are not
  std::mutex pagesMutex;
  std::map<std::string, PageRoute> routes;    // by page path; what each registered page serves
};

Context& context() {
  static Context c;
  return c;
}

fs::path driverFolder() { return platform::SystemRoot(context().root).driverSubdirectory(); }

fs::path tablePath(const Model& model) { return driverFolder() / model.tableName; }

fs::file_time_type tableStamp(const Model& model) {
  std::error_code ec;
  const auto t = fs::last_write_time(tablePath(model), ec);
  return ec ? fs::file_time_type{} : t;
}

// The model's media, read again when the table file changed. Caller holds
// the mutex.
ModelMedia* modelMedia(const Model& model, std::string* error = nullptr) {
  auto& entry = context().models[model.driverName];
  const auto stamp = tableStamp(model);
  if (!entry.loaded || stamp != entry.stamp) {
    auto papers = readPaperList(driverFolder(), model, error);
    if (!papers) return entry.loaded ? &entry : nullptr;
    entry.papers = std::move(*papers);
    entry.media = mediaList(entry.papers);
    entry.stamp = stamp;
    entry.loaded = true;
  }
  return &entry;
}

const char* keep(const std::string& text) { return context().names.insert(text).first->c_str(); }

void copyText(char* out, std::size_t size, const std::string& text) {
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

pappl_media_col_t mediaCol(const Media& m) {
  pappl_media_col_t col{};
  copyText(col.size_name, sizeof col.size_name, m.name);
  copyText(col.source, sizeof col.source, kSource);
  copyText(col.type, sizeof col.type, m.type);
  col.size_width = m.width;
  col.size_length = m.length;
  col.tracking = m.tracking == Tracking::Gap    ? PAPPL_MEDIA_TRACKING_GAP
                 : m.tracking == Tracking::Mark ? PAPPL_MEDIA_TRACKING_MARK
                                                : PAPPL_MEDIA_TRACKING_CONTINUOUS;
  return col;
}

// The media names of a model into the driver data; the ready and default
// media stay as they are when the paper is still there, else become the
// table's default paper.
void fillMedia(pappl_pr_driver_data_t* data, const ModelMedia& mm) {
  data->num_media = 0;
  for (const auto& m : mm.media) {
    if (data->num_media >= PAPPL_MAX_MEDIA) break;
    data->media[data->num_media++] = keep(m.name);
  }
  const Media* fallback = nullptr;
  for (const auto& m : mm.media)
    if (m.paperCode == mm.papers.defaultCode) fallback = &m;
  if (!fallback && !mm.media.empty()) fallback = &mm.media.front();
  auto listed = [&](const char* name) {
    for (const auto& m : mm.media)
      if (m.name == name) return true;
    return false;
  };
  if (fallback) {
    if (!listed(data->media_ready[0].size_name)) data->media_ready[0] = mediaCol(*fallback);
    if (!listed(data->media_default.size_name)) data->media_default = mediaCol(*fallback);
  }
}

// --- the port scheme ---

bool portList(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
  for (const auto& [name, path] : platform::SystemRoot(context().root).ports()) {
    const std::string info = "Tessel printer on " + name;
    if (cb(info.c_str(), portUri(name).c_str(), "", data)) return true;
  }
  return false;
}

// Serial device nodes named directly: USB serial adapters and bound
// Bluetooth serial channels.
bool serialList(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
  for (const auto& found : findSerialDevices()) {
    const std::string info = std::string(found.scheme == kBluetoothScheme ? "Tessel printer over Bluetooth on "
                                                                          : "Tessel printer on serial port ") +
                             found.device.string();
    if (cb(info.c_str(), serialUri(found.scheme, {found.device}).c_str(), "", data)) return true;
  }
  return false;
}

// The serial scheme's list already names the Bluetooth devices.
bool listedWithSerial(pappl_device_cb_t, void*, pappl_deverror_cb_t, void*) { return false; }

// The printer behind one of our device URIs; nothing for any other URI.
std::unique_ptr<PrinterPort> openPrinterPort(const std::string& uri, const PrinterPort::Timeouts& timeouts,
                                             std::string* error, bool* busy = nullptr) {
  if (const auto name = portNameOfUri(uri))
    return PrinterPort::open(platform::SystemRoot(context().root), *name, timeouts, error, busy);
  if (const auto serial = serialDeviceOfUri(uri, error)) return PrinterPort::open(*serial, timeouts, error, busy);
  return nullptr;
}

bool portOpen(pappl_device_t* device, const char* uri, const char*) {
  std::string error;
  auto port = openPrinterPort(uri ? uri : "", context().timeouts, &error);
  if (!port) {
    papplDeviceError(device, "%s", error.c_str());
    return false;
  }
  papplDeviceSetData(device, port.release());
  return true;
}

void portClose(pappl_device_t* device) { delete static_cast<PrinterPort*>(papplDeviceGetData(device)); }

ssize_t portRead(pappl_device_t* device, void* buffer, size_t bytes) {
  auto* port = static_cast<PrinterPort*>(papplDeviceGetData(device));
  return port ? port->read({static_cast<std::uint8_t*>(buffer), bytes}) : -1;
}

ssize_t portWrite(pappl_device_t* device, const void* buffer, size_t bytes) {
  auto* port = static_cast<PrinterPort*>(papplDeviceGetData(device));
  if (!port) return -1;
  const long n = port->write({static_cast<const std::uint8_t*>(buffer), bytes});
  if (n < 0) papplDeviceError(device, "the printer did not take %zu bytes in time", bytes);
  return n;
}

// Status is read at job start, not on every attribute query.
pappl_preason_t portStatus(pappl_device_t*) { return PAPPL_PREASON_NONE; }

char* portId(pappl_device_t* device, char* buffer, size_t size) {
  auto* port = static_cast<PrinterPort*>(papplDeviceGetData(device));
  if (!port || !buffer || size == 0) return nullptr;
  const auto status = port->status();
  if (!status) return nullptr;
  for (const auto& m : models()) {
    if (m.modelCode == status->modelCode) {
      std::snprintf(buffer, size, "MFG:Tessel;MDL:%s;CMD:%s;", m.makeModel.c_str(), kRawFormat);
      return buffer;
    }
  }
  return nullptr;
}

// --- jobs ---

struct JobState {
  const Model* model = nullptr;
  LabelSettings settings;
  std::unique_ptr<LabelJob> label;
  MediaChoice paper;         // what `label` prints on
  bool raster = false;       // PWG or Apple raster: pages come as the client made them
  bool blackIsZero = true;   // sGray lines, not device black
  bool skipping = false;     // a copy that PAPPL repeats for an image; the label job makes copies itself
  bool failed = false;
  unsigned pages = 0;
  PrinterPort* port = nullptr;
};

std::mutex jobsMutex;
std::map<pappl_printer_t*, std::unique_ptr<JobState>> jobs;

JobState* jobState(pappl_job_t* job) { return static_cast<JobState*>(papplJobGetData(job)); }

const Model* printerModel(pappl_printer_t* printer) {
  const char* name = papplPrinterGetDriverName(printer);
  return name ? findModel(name) : nullptr;
}

ByteSink deviceSink(pappl_device_t* device) {
  return [device](std::span<const std::uint8_t> bytes) {
    return bytes.empty() || papplDeviceWrite(device, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
}

bool isRasterFormat(const char* format) {
  return format && (!std::strcmp(format, "image/pwg-raster") || !std::strcmp(format, "image/urf"));
}

// The printer's state reasons from what its status block said (nothing: no
// answer); true when it is the model the queue is for.
bool applyStatus(pappl_printer_t* printer, const Model& model, const std::optional<PrinterStatus>& status) {
  if (!status) {
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_OTHER);
    return false;
  }
  if (status->modelCode != model.modelCode) {
    papplPrinterSetReasons(printer, PAPPL_PREASON_OTHER, PAPPL_PREASON_OFFLINE);
    return false;
  }
  papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OTHER | PAPPL_PREASON_OFFLINE);
  return true;
}

// The printer on our port answers as the model the queue is for.
bool checkPrinter(pappl_job_t* job, pappl_printer_t* printer, const Model& model, PrinterPort* port) {
  if (!port) return true;
  // A printer that has just recovered may still be reading the rest of an
  // earlier job; it drops an unfinished command after a pause, so ask again.
  auto status = port->status();
  for (int attempt = 1; !status && attempt < kStatusAttempts; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStatusRetryPauseMs));
    status = port->status();
  }
  if (applyStatus(printer, model, status)) return true;
  if (!status) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer does not answer the status request.");
  } else {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer reports model code 0x%02X, not the %s (0x%02X).",
                status->modelCode, model.makeModel.c_str(), model.modelCode);
  }
  return false;
}

// An idle printer's status, asked for every few seconds with short
// time-outs (never from an attribute query): a printer switched off, or
// another model plugged in, shows in printer-state-reasons before a job
// fails on it. A printer held by a tool or a job is left alone.
void pollPrinterStatus(pappl_printer_t* printer, void*) {
  const Model* model = printerModel(printer);
  const char* uri = papplPrinterGetDeviceURI(printer);
  if (!model || !uri || papplPrinterGetState(printer) != IPP_PSTATE_IDLE) return;
  if (!portNameOfUri(uri) && !serialDeviceOfUri(uri)) return;
  PrinterPort::Timeouts quick = context().timeouts;
  quick.lockWaitMs = 0;
  quick.writeMs = quick.statusMs;
  std::string error;
  bool busy = false;
  auto port = openPrinterPort(uri, quick, &error, &busy);
  if (!port) {
    // Busy: someone else talks to it now. Any other failure: it is gone.
    if (!busy) applyStatus(printer, *model, std::nullopt);
    return;
  }
  applyStatus(printer, *model, port->status());
}

bool statusTimer(pappl_system_t* system, void*) {
  papplSystemIteratePrinters(system, pollPrinterStatus, nullptr);
  return true;
}

bool startJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const Model* model = printerModel(printer);
  if (!model) return false;
  auto state = std::make_unique<JobState>();
  state->model = model;
  // The printer's defaults first: a job's value that is not valid keeps the
  // printer's default, not the built-in one.
  std::vector<std::pair<std::string, std::string>> values;
  if (ipp_t* driverAttrs = papplPrinterGetDriverAttributes(printer)) {
    for (const auto& o : jobOptions()) {
      char text[256];
      if (ipp_attribute_t* a = ippFindAttribute(driverAttrs, (std::string(o.name) + "-default").c_str(), IPP_TAG_ZERO))
        if (ippAttributeString(a, text, sizeof text) > 0) values.emplace_back(o.name, text);
    }
  }
  for (int i = 0; i < options->num_vendor; ++i) {
    if (!labelSettingAccepts(options->vendor[i].name, options->vendor[i].value))
      papplLogJob(job, PAPPL_LOGLEVEL_WARN, "Ignoring %s=%s: not a supported value; the printer's default applies.",
                  options->vendor[i].name, options->vendor[i].value);
    values.emplace_back(options->vendor[i].name, options->vendor[i].value);
  }
  state->settings = labelSettings(values);
  state->settings.copies = options->copies > 0 ? options->copies : 1;
  pappl_pr_driver_data_t data;
  const bool haveData = papplPrinterGetDriverData(printer, &data) != nullptr;
  std::optional<int> jobDarkness;
  if (ipp_attribute_t* d = papplJobGetAttribute(job, "print-darkness")) jobDarkness = ippGetInteger(d, 0);
  state->settings.energyRank = jobEnergyRank(jobDarkness, haveData ? data.darkness_default : 0,
                                             haveData ? data.darkness_configured : kNeutralDarknessConfigured);
  const char* uri = papplPrinterGetDeviceURI(printer);
  if (uri && !std::strncmp(uri, "usb:", 4)) state->settings.portName = "USB";
  if (const auto port = portNameOfUri(uri ? uri : "")) {
    state->settings.portName = *port;
    state->port = static_cast<PrinterPort*>(papplDeviceGetData(device));
  } else if (serialDeviceOfUri(uri ? uri : "")) {
    state->settings.portName = "COM";  // a serial line, as the driver knows one
    state->port = static_cast<PrinterPort*>(papplDeviceGetData(device));
  }
  state->raster = isRasterFormat(papplJobGetFormat(job));
  if (!checkPrinter(job, printer, *model, state->port)) return false;
  papplJobSetData(job, state.get());
  std::lock_guard lock(jobsMutex);
  jobs[printer] = std::move(state);  // frees what an aborted job before it left
  return true;
}

bool startPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  JobState* s = jobState(job);
  if (!s) return false;
  if (!s->raster && page == 1 && s->pages > 0) {
    s->skipping = true;
    return true;
  }
  const auto& h = options->header;
  if (h.HWResolution[0] != kResolution || h.HWResolution[1] != kResolution || h.cupsBitsPerPixel != 8 ||
      (h.cupsColorSpace != CUPS_CSPACE_SW && h.cupsColorSpace != CUPS_CSPACE_K && h.cupsColorSpace != CUPS_CSPACE_W)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Page %u is %ux%u dpi, %u bits, color space %d: not printable here.", page,
                h.HWResolution[0], h.HWResolution[1], h.cupsBitsPerPixel, static_cast<int>(h.cupsColorSpace));
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    return false;
  }
  s->blackIsZero = h.cupsColorSpace != CUPS_CSPACE_K;
  {
    // Every page's own size decides its paper (points to hundredths of a
    // mm); among papers of that size, the one the page or the job names. The
    // client's size is clamped before it is converted.
    auto points = [](float size, unsigned fallback) {
      return std::clamp(size > 0 ? static_cast<double>(size) : static_cast<double>(fallback), 0.0, 1.0e6);
    };
    const double w = points(h.cupsPageSize[0], h.PageSize[0]);
    const double l = points(h.cupsPageSize[1], h.PageSize[1]);
    const int width = static_cast<int>(w * 2540.0 / 72.0 + 0.5);
    const int length = static_cast<int>(l * 2540.0 / 72.0 + 0.5);
    std::optional<MediaChoice> choice;
    {
      std::lock_guard lock(context().mutex);
      if (auto* mm = modelMedia(*s->model)) {
        const std::string pageName(h.cupsPageSizeName, strnlen(h.cupsPageSizeName, sizeof h.cupsPageSizeName));
        int named = paperCodeOfMedia(mm->media, pageName);
        if (named == 0) named = paperCodeOfMedia(mm->media, options->media.size_name);
        choice = matchMedia(mm->papers, width, length, named);
      }
    }
    if (!choice) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No paper of the %s is %sx%s mm.", s->model->makeModel.c_str(),
                  millimetres(width).c_str(), millimetres(length).c_str());
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      return false;
    }
    if (s->label && choice->paperCode == s->paper.paperCode && choice->length == s->paper.length) {
      s->label->beginPage();
      return true;
    }
    // A page of another size than the one before it (another label, or
    // another length of tape) ends that part of the job and starts its own.
    if (s->label && !s->label->end(deviceSink(device))) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer did not take the end of page %u.", page - 1);
      s->failed = true;
      return false;
    }
    std::string error;
    s->paper = *choice;
    s->label = LabelJob::start(driverFolder(), *s->model, choice->paperCode, choice->length, s->settings, &error);
    if (!s->label) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", error.c_str());
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      return false;
    }
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printing page %u on paper %d (%sx%s mm page), %d copies.", page,
                choice->paperCode, millimetres(width).c_str(), millimetres(length).c_str(), s->label->copies());
  }
  s->label->beginPage();
  return true;
}

bool writeLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y, const unsigned char* line) {
  JobState* s = jobState(job);
  if (!s || !s->label) return false;
  if (s->skipping) return true;
  s->label->pageLine(static_cast<int>(y), {line, options->header.cupsBytesPerLine}, s->blackIsZero);
  return true;
}

bool endPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device, unsigned) {
  JobState* s = jobState(job);
  if (!s || !s->label) return false;
  ++s->pages;
  if (s->skipping) {
    s->skipping = false;
    return true;
  }
  std::string error;
  if (!s->label->endPage(deviceSink(device), &error)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", error.c_str());
    s->failed = true;
    papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
    return false;
  }
  papplDeviceFlush(device);
  return true;
}

bool endJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  JobState* s = jobState(job);
  papplJobSetData(job, nullptr);
  if (!s) return false;
  bool ok = !s->failed;
  if (ok && s->label) {
    if (papplJobIsCanceled(job)) {
      // Initialise: the printer drops the label it holds unfinished.
      const std::uint8_t reset[] = {0x1B, 0x40};
      deviceSink(device)(reset);
    } else {
      ok = s->label->end(deviceSink(device));
    }
    papplDeviceFlush(device);
  }
  std::lock_guard lock(jobsMutex);
  jobs.erase(papplJobGetPrinter(job));
  return ok;
}

// A document in the printer's own command language goes through as it is.
bool printRaw(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  FILE* in = std::fopen(papplJobGetFilename(job), "rb");
  if (!in) return false;
  std::vector<unsigned char> buffer(65536);
  bool ok = true;
  while (ok) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0) break;
    ok = papplDeviceWrite(device, buffer.data(), n) == static_cast<ssize_t>(n);
  }
  std::fclose(in);
  papplDeviceFlush(device);
  return ok;
}

// PNG documents are read with a reader that stops at damage (PAPPL's own
// PNG filter does not end on some damaged files), then placed on the page
// by PAPPL as any image.
bool filterPng(pappl_job_t* job, pappl_device_t* device, void*) {
  std::string error;
  const auto image = image::readGreyImage(papplJobGetFilename(job), &error);
  if (!image) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the PNG document: %s", error.c_str());
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (!options) return false;
  const bool ok =
      papplJobFilterImage(job, device, options, image->pixels.data(), image->width, image->height, 1, 0, false);
  papplJobDeletePrintOptions(options);
  return ok;
}

// The test page: eleven grey steps from white to black across the label, to
// choose a paper's darkness by eye. PAPPL moves the file it is given into
// the job, so every test page is a new file.
bool writeStepWedge(const fs::path& path) {
  constexpr int kWidth = 660, kHeight = 240, kSteps = 11;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int step = x * kSteps / kWidth;
      const bool frame = y < 4 || y >= kHeight - 4 || x < 4 || x >= kWidth - 4;
      pixels[static_cast<std::size_t>(y) * kWidth + x] =
          frame ? 0 : static_cast<std::uint8_t>(255 - step * 255 / (kSteps - 1));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

const char* testPage(pappl_printer_t* printer, char* buffer, size_t size) {
  if (context().spool.empty() || !buffer || size == 0) return nullptr;
  const fs::path path = context().spool / ("test-page-" + std::to_string(papplPrinterGetID(printer)) + "-" +
                                           std::to_string(++context().testPages) + ".png");
  if (!writeStepWedge(path)) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Unable to write the test page %s.", path.c_str());
    return nullptr;
  }
  copyText(buffer, size, path.string());
  return buffer;
}

// --- the printer's settings pages ---

// PAPPL's own authorization for its administration pages (its web password
// or the PAM service). With neither configured PAPPL lets everyone in; these
// pages change the printer, so then only clients on this machine may use
// them. False when the client was answered (login form, 401, 403).
bool authorizeSettings(pappl_client_t* client) {
  if (!papplClientHTMLAuthorize(client)) return false;
  pappl_system_t* system = papplClientGetSystem(client);
  char hash[256] = "";
  const bool loginConfigured =
      papplSystemGetAuthService(system) || (papplSystemGetPassword(system, hash, sizeof hash) && hash[0]);
  if (loginConfigured) return true;
  const http_status_t status = papplClientIsAuthorized(client);
  if (status == HTTP_STATUS_CONTINUE) return true;
  papplClientRespond(client, status, nullptr, nullptr, 0, 0);
  return false;
}

bool onThisMachine(pappl_client_t* client) {
  http_addr_t* address = httpGetAddress(papplClientGetHTTP(client));
  return address && (httpAddrFamily(address) == AF_LOCAL || httpAddrLocalhost(address));
}

// Runs `work` with the printer's device open, which holds the device lock
// as a job does; the device does not open while a job prints.
void withDevice(pappl_printer_t* printer, PageMessages& messages, const std::function<void(PrinterPort&)>& work) {
  const char* uri = papplPrinterGetDeviceURI(printer);
  if (!uri || (!portNameOfUri(uri) && !serialDeviceOfUri(uri))) {
    messages.add(Notice::Kind::Error, std::string("The printer's settings are reached through a ") + kPortScheme +
                                          ", " + kSerialScheme + " or " + kBluetoothScheme + " device; this printer is on " +
                                          (uri ? uri : "no device") + ".");
    return;
  }
  if (papplPrinterGetState(printer) == IPP_PSTATE_PROCESSING) {
    messages.add(Notice::Kind::Error, "The printer is busy printing a job; nothing was sent. Try again when it is idle.");
    return;
  }
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (!device) {
    messages.add(Notice::Kind::Error, papplPrinterGetState(printer) == IPP_PSTATE_PROCESSING
                                          ? "The printer is busy printing a job; nothing was sent. Try again when it is idle."
                                          : "The printer is busy or cannot be reached (another program may be using it, "
                                            "or it is switched off); nothing was sent. The log says more.");
    return;
  }
  if (auto* port = static_cast<PrinterPort*>(papplDeviceGetData(device))) work(*port);
  papplPrinterCloseDevice(printer);
}

FormValues readForm(pappl_client_t* client, bool* valid) {
  cups_option_t* options = nullptr;
  const int count = papplClientGetForm(client, &options);
  *valid = count > 0 && papplClientIsValidForm(client, count, options);
  FormValues form;
  for (int i = 0; i < count; ++i) form[options[i].name] = options[i].value;
  cupsFreeOptions(count, options);
  return form;
}

// What a read-back after a reset shows.
std::string readBackHtml(const std::vector<SettingRow>& rows, const BluetoothState& bt) {
  std::string out = "<h2 class=\"title\">Read back</h2>\n<table class=\"form\"><tbody>\n";
  for (const auto& row : rows) {
    const bool known = row.selection >= 0 && static_cast<std::size_t>(row.selection) < row.entries.size();
    out += "<tr><th>" + htmlEscape(row.label) + ":</th><td>" +
           htmlEscape(known ? row.entries[static_cast<std::size_t>(row.selection)] : "(not read)") + "</td></tr>\n";
  }
  out += "<tr><th>Bluetooth device name:</th><td>" + htmlEscape(bt.deviceName) + "</td></tr>\n";
  out += "<tr><th>Bluetooth device address:</th><td>" + htmlEscape(bt.address) + "</td></tr>\n";
  return out + "</tbody></table>\n";
}

std::string settingsContent(pappl_printer_t* printer, SettingsPage page, const PageContext& pc, const FormValues& form,
                            bool post, PageMessages& messages) {
  const PrinterSettings& settings = *context().settings;
  const Model* model = printerModel(printer);
  const std::string name = papplPrinterGetName(printer);
  const int modelCode = model ? model->modelCode : 0;
  auto action = [&]() -> std::string {
    const auto it = form.find("action");
    return it == form.end() ? std::string() : it->second;
  };
  switch (page) {
    case SettingsPage::Settings: {
      auto rows = settings.rows();
      withDevice(printer, messages, [&](PrinterPort& port) {
        const SettingsTarget target{port, name, modelCode};
        if (!post) {
          settings.readRows(target, rows, messages);
          return;
        }
        std::string error;
        if (const auto changes = rowChanges(form, rows, &error)) settings.applyRows(target, *changes, rows, messages);
        else messages.add(Notice::Kind::Error, error);
      });
      return settingsHtml(pc, rows);
    }
    case SettingsPage::Adjustment: {
      Adjustments shown;
      bool known = false;
      withDevice(printer, messages, [&](PrinterPort& port) {
        const SettingsTarget target{port, name, modelCode};
        if (!post) {
          known = settings.readAdjustments(target, shown, messages);
          return;
        }
        auto field = [&](const char* key) {
          const auto it = form.find(key);
          return it == form.end() ? std::string() : it->second;
        };
        known = settings.applyAdjustments(target, {field("width"), field("length"), field("tear"), {}}, shown, messages);
      });
      return adjustmentHtml(pc, shown, known);
    }
    case SettingsPage::Bluetooth: {
      BluetoothState state;
      withDevice(printer, messages, [&](PrinterPort& port) {
        const SettingsTarget target{port, name, modelCode};
        if (post) {
          const std::string what = action();
          if (what == "set-pin") {
            auto text = [&](const char* key) {
              const auto it = form.find(key);
              return it == form.end() ? std::string() : it->second;
            };
            const auto on = formIndex(form, "pin-mode");
            const int mode = !on || *on > 1 ? -1 : *on == 0 ? 0 : form.count("encryption") ? 2 : 1;
            settings.setPinMode(target, mode, text("pin"), text("pin-again"), messages);
          } else if (what == "set-name") {
            const auto it = form.find("device-name");
            settings.setDeviceName(target, it == form.end() ? std::string() : it->second, messages);
          } else if (what == "set-discovery") {
            const auto on = formIndex(form, "discovery");
            if (on && *on <= 1) settings.setDiscovery(target, *on == 1, messages);
            else messages.add(Notice::Kind::Error, "No such discovery value; nothing was changed.");
          } else {
            messages.add(Notice::Kind::Error, "Unknown action; nothing was changed.");
          }
        }
        settings.readBluetooth(target, state, messages);
      });
      return bluetoothHtml(pc, state, {settings.pinModeTexts(), settings.discoveryTexts()});
    }
    case SettingsPage::Maintenance: {
      std::string extra;
      if (post) {
        const std::string what = action();
        const bool confirmed = form.count("confirm") != 0;
        if (what == "reset" && !confirmed) {
          messages.add(Notice::Kind::Warning, "Nothing was sent: tick the box to confirm the reset.");
        } else if (what == "reset" || what == "maintenance-command") {
          withDevice(printer, messages, [&](PrinterPort& port) {
            const SettingsTarget target{port, name, modelCode};
            if (what == "maintenance-command") {
              settings.sendMaintenanceCommand(target, messages);
              return;
            }
            auto rows = settings.rows();
            BluetoothState bt;
            messages.setConfirmed(true);  // the form's confirmation box answers the question
            if (settings.reset(target, rows, bt, messages)) extra = readBackHtml(rows, bt);
          });
        } else {
          messages.add(Notice::Kind::Error, "Unknown action; nothing was changed.");
        }
      }
      return maintenanceHtml(pc, settings.resetQuestion()) + extra;
    }
  }
  return {};
}

bool settingsPage(pappl_client_t* client, void* data) {
  const auto* route = static_cast<const PageRoute*>(data);
  pappl_printer_t* printer = papplSystemFindPrinter(papplClientGetSystem(client), nullptr, route->printerId, nullptr);
  if (!printer) return false;  // PAPPL answers "not found"
  if (!authorizeSettings(client)) return true;
  // A page that takes a new PIN goes over an encrypted connection unless
  // the browser runs on this machine.
  if (route->page == SettingsPage::Bluetooth && !papplClientIsEncrypted(client) && !onThisMachine(client)) {
    papplClientRespond(client, HTTP_STATUS_UPGRADE_REQUIRED, nullptr, nullptr, 0, 0);
    return true;
  }
  PageMessages messages;
  bool post = papplClientGetMethod(client) == HTTP_STATE_POST;
  FormValues form;
  if (post) {
    bool valid = false;
    form = readForm(client, &valid);
    if (!valid) {
      messages.add(Notice::Kind::Error, "Invalid form submission; nothing was changed.");
      form.clear();
      post = false;
    }
  }
  char token[256] = "";
  PageContext pc;
  pc.csrfToken = papplClientGetCSRFToken(client, token, sizeof token) ? token : "";
  char path[1024] = "";
  pc.printerPath = papplPrinterGetPath(printer, nullptr, path, sizeof path) ? path : "";

  std::string content;
  if (!context().settings) messages.add(Notice::Kind::Error, context().settingsError);
  else content = settingsContent(printer, route->page, pc, form, post, messages);
  // A PIN typed into the form is not kept past the request.
  for (auto& [key, value] : form) value.assign(value.size(), '\0');

  const char* title = "Settings";
  for (const auto& p : settingsPages())
    if (p.page == route->page) title = p.title;
  papplClientHTMLPrinterHeader(client, printer, title, 0, nullptr, nullptr);  // answers 200 first
  const std::string body = pageLinksHtml(pc, route->page) + noticesHtml(messages.notices()) + content;
  papplClientHTMLPuts(client, body.c_str());
  papplClientHTMLPrinterFooter(client);
  return true;
}

// A new printer (created, or loaded from the saved state) gets its pages and
// the links to them on its own page.
void addSettingsPages(pappl_printer_t* printer, void*) {
  char path[1024] = "";
  if (!papplPrinterGetPath(printer, nullptr, path, sizeof path)) return;
  pappl_system_t* system = papplPrinterGetSystem(printer);
  for (const auto& p : settingsPages()) {
    const std::string page = std::string(path) + "/" + p.subpath;
    {
      std::lock_guard lock(context().pagesMutex);
      const auto [route, added] = context().routes.try_emplace(page);
      route->second.page = p.page;
      route->second.printerId = papplPrinterGetID(printer);
      if (added) papplSystemAddResourceCallback(system, page.c_str(), "text/html", settingsPage, &route->second);
    }
    // Status: the printer's section of the home page and of its own page.
    papplPrinterAddLink(printer, p.title, page.c_str(), PAPPL_LOPTIONS_STATUS);
  }
}

// --- drivers ---

ipp_t* vendorAttributes(pappl_pr_driver_data_t* data) {
  ipp_t* attrs = ippNew();
  data->num_vendor = 0;
  for (const auto& o : jobOptions()) {
    if (data->num_vendor >= PAPPL_MAX_VENDOR) break;
    data->vendor[data->num_vendor++] = o.name;
    const std::string supported = std::string(o.name) + "-supported";
    const std::string def = std::string(o.name) + "-default";
    if (o.isKeyword()) {
      ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(), static_cast<int>(o.keywords.size()),
                    nullptr, o.keywords.data());
      ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, def.c_str(), nullptr, o.defaultKeyword);
    } else {
      ippAddRange(attrs, IPP_TAG_PRINTER, supported.c_str(), o.low, o.high);
      ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, def.c_str(), o.defaultInteger);
    }
  }
  return attrs;
}

bool driverSetup(pappl_system_t* system, const char* driverName, const char*, const char*,
                 pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
  const Model* model = findModel(driverName ? driverName : "");
  if (!model) return false;
  std::string error;
  {
    std::lock_guard lock(context().mutex);
    ModelMedia* mm = modelMedia(*model, &error);
    if (!mm || mm->media.empty()) {
      papplLog(system, PAPPL_LOGLEVEL_ERROR, "No papers for the %s: %s", model->makeModel.c_str(), error.c_str());
      return false;
    }
    fillMedia(data, *mm);
  }
  data->rstartjob_cb = startJob;
  data->rstartpage_cb = startPage;
  data->rwriteline_cb = writeLine;
  data->rendpage_cb = endPage;
  data->rendjob_cb = endJob;
  data->printfile_cb = printRaw;
  data->testpage_cb = testPage;
  data->format = kRawFormat;
  copyText(data->make_and_model, sizeof data->make_and_model, "Tessel " + model->makeModel);
  data->ppm = 20;
  data->kind = PAPPL_KIND_LABEL | PAPPL_KIND_ROLL;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_BLACK_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = kResolution;
  data->x_default = data->y_default = kResolution;
  // Pages cover the whole paper; the driver places the printable part.
  data->left_right = 0;
  data->bottom_top = 0;
  data->borderless = false;
  data->num_source = 1;
  data->source[0] = kSource;
  data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS | PAPPL_MEDIA_TRACKING_GAP | PAPPL_MEDIA_TRACKING_MARK;
  data->num_type = 2;
  data->type[0] = "labels";
  data->type[1] = "continuous";
  data->darkness_supported = kDarknessLevels;
  data->darkness_default = 0;
  data->darkness_configured = 50;
  data->mode_supported = PAPPL_LABEL_MODE_TEAR_OFF;
  data->mode_configured = PAPPL_LABEL_MODE_TEAR_OFF;
  data->orient_default = IPP_ORIENT_NONE;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->content_default = PAPPL_CONTENT_AUTO;
  *attrs = vendorAttributes(data);
  return true;
}

const char* autoAdd(const char*, const char*, const char* deviceId, void*) {
  if (!deviceId) return nullptr;
  for (const auto& m : models()) {
    const std::string mdl = "MDL:" + m.makeModel + ";";
    if (std::strstr(deviceId, mdl.c_str())) return m.driverName.c_str();
  }
  return nullptr;
}

// A paper added with the paper size tool appears without a restart.
void refreshPrinter(pappl_printer_t* printer, void*) {
  const Model* model = printerModel(printer);
  if (!model) return;
  pappl_pr_driver_data_t data;
  if (!papplPrinterGetDriverData(printer, &data)) return;
  {
    std::lock_guard lock(context().mutex);
    ModelMedia* mm = modelMedia(*model);
    if (!mm) return;
    fillMedia(&data, *mm);
  }
  papplPrinterSetDriverData(printer, &data, nullptr);
}

// PAPPL 1.3 builds media-col-database from the size names alone, so the
// tracking and type of the paper live on the ready and default media: a
// paper loaded through the web page or Set-Printer-Attributes with another
// tracking or type gets the paper's own back.
void correctReadyMedia(pappl_printer_t* printer, void*) {
  const Model* model = printerModel(printer);
  if (!model) return;
  pappl_pr_driver_data_t data;
  if (!papplPrinterGetDriverData(printer, &data)) return;
  bool readyChanged = false, defaultChanged = false;
  {
    std::lock_guard lock(context().mutex);
    ModelMedia* mm = modelMedia(*model);
    if (!mm) return;
    auto correct = [&](pappl_media_col_t& col) {
      for (const auto& m : mm->media) {
        if (m.name != col.size_name) continue;
        const pappl_media_col_t own = mediaCol(m);
        if (col.tracking == own.tracking && m.type == col.type) return false;
        col.tracking = own.tracking;
        copyText(col.type, sizeof col.type, m.type);
        return true;
      }
      return false;
    };
    for (int i = 0; i < data.num_source && i < PAPPL_MAX_SOURCE; ++i) readyChanged |= correct(data.media_ready[i]);
    defaultChanged = correct(data.media_default);
  }
  if (readyChanged) papplPrinterSetReadyMedia(printer, data.num_source, data.media_ready);
  if (defaultChanged) papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
}

// PAPPL 1.3 keeps a tessel-* default from the web form or
// Set-Printer-Attributes without checking it against its -supported values;
// one that is not supported goes back to the built-in default.
void correctOptionDefaults(pappl_printer_t* printer, void*) {
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  if (!attrs) return;
  cups_option_t* fixes = nullptr;
  int count = 0;
  for (const auto& o : jobOptions()) {
    char text[256] = "";
    ipp_attribute_t* a = ippFindAttribute(attrs, (std::string(o.name) + "-default").c_str(), IPP_TAG_ZERO);
    if (a && ippAttributeString(a, text, sizeof text) > 0 && labelSettingAccepts(o.name, text)) continue;
    const std::string builtIn = o.isKeyword() ? o.defaultKeyword : std::to_string(o.defaultInteger);
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "%s-default \"%s\" is not supported; it is %s again.", o.name, text,
                    builtIn.c_str());
    count = cupsAddOption(o.name, builtIn.c_str(), count, &fixes);
  }
  pappl_pr_driver_data_t data;
  if (count > 0 && papplPrinterGetDriverData(printer, &data)) papplPrinterSetDriverDefaults(printer, &data, count, fixes);
  cupsFreeOptions(count, fixes);
}

bool mediaTimer(pappl_system_t* system, void*) {
  bool changed = false;
  {
    std::lock_guard lock(context().mutex);
    for (const auto& m : models()) {
      auto it = context().models.find(m.driverName);
      if (it != context().models.end() && it->second.loaded && tableStamp(m) != it->second.stamp) changed = true;
    }
  }
  if (changed) {
    papplLog(system, PAPPL_LOGLEVEL_INFO, "A paper table changed; reloading the media lists.");
    papplSystemIteratePrinters(system, refreshPrinter, nullptr);
  }
  // After the reload check: this reads the tables too.
  papplSystemIteratePrinters(system, correctReadyMedia, nullptr);
  papplSystemIteratePrinters(system, correctOptionDefaults, nullptr);
  return true;
}

std::vector<pappl_pr_driver_t>& driverList() {
  static std::vector<pappl_pr_driver_t> list = [] {
    std::vector<pappl_pr_driver_t> l;
    for (std::size_t i = 0; i < models().size(); ++i) {
      const auto& m = models()[i];
      l.push_back({m.driverName.c_str(), keep("Tessel " + m.makeModel),
                   keep("MFG:Tessel;MDL:" + m.makeModel + ";CMD:" + kRawFormat + ";"), nullptr});
    }
    return l;
  }();
  return list;
}

// The log level named by -o log-level; nothing for a name it does not know.
std::optional<pappl_loglevel_t> logLevel(const char* text) {
  if (!text) return PAPPL_LOGLEVEL_INFO;
  const std::string v = text;
  if (v == "debug") return PAPPL_LOGLEVEL_DEBUG;
  if (v == "info") return PAPPL_LOGLEVEL_INFO;
  if (v == "warn") return PAPPL_LOGLEVEL_WARN;
  if (v == "error") return PAPPL_LOGLEVEL_ERROR;
  if (v == "fatal") return PAPPL_LOGLEVEL_FATAL;
  return std::nullopt;
}

// The port of -o server-port: 0 to 65535 (0: a free one); nothing for any
// other text.
std::optional<int> serverPort(const char* text) {
  if (!text) return 0;
  const std::string v = text;
  if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int port = std::stoi(v);
  return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// The state folder: -o state-directory=DIR, else TESSEL_PRINTER_APP_STATE,
// else the installed default.
std::string stateFolder(int n, cups_option_t* options) {
  if (const char* v = cupsGetOption("state-directory", n, options)) return v;
  if (auto v = platform::environmentVariable("TESSEL_PRINTER_APP_STATE")) return *v;
  return TESSEL_PRINTER_APP_STATE_DIR;
}

pappl_system_t* systemSetup(int n, cups_option_t* options, void*) {
  const char* portText = cupsGetOption("server-port", n, options);
  const auto port = serverPort(portText);
  if (!port) {
    std::fprintf(stderr, "tessel-printer-app: not a port number: server-port=%s (0 to 65535)\n", portText);
    return nullptr;
  }
  const char* levelText = cupsGetOption("log-level", n, options);
  const auto level = logLevel(levelText);
  if (!level) {
    std::fprintf(stderr, "tessel-printer-app: not a log level: log-level=%s (debug, info, warn, error)\n", levelText);
    return nullptr;
  }
  const std::string state = stateFolder(n, options);
  std::error_code ec;
  fs::create_directories(fs::path(state) / "spool", ec);
  if (ec) {
    std::fprintf(stderr, "tessel-printer-app: cannot create the state folder %s: %s\n", state.c_str(),
                 ec.message().c_str());
    return nullptr;
  }
  const char* logFile = cupsGetOption("log-file", n, options);
  const std::string spool = (fs::path(state) / "spool").string();
  context().spool = spool;
  context().settings = PrinterSettings::load(platform::SystemRoot(context().root), &context().settingsError);
  if (!context().settings)
    context().settingsError = "The printer settings pages need the settings utility's files in " +
                              driverFolder().string() + ": " + context().settingsError;
  const pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG |
                                    PAPPL_SOPTIONS_WEB_NETWORK | PAPPL_SOPTIONS_WEB_SECURITY;
  pappl_system_t* system =
      papplSystemCreate(soptions, "Tessel label printers", *port, "_print,_universal", spool.c_str(),
                        logFile ? logFile : "-", *level,
                        cupsGetOption("auth-service", n, options), false);
  if (!system) return nullptr;
  papplSystemAddListeners(system, cupsGetOption("listen-hostname", n, options));
  if (const char* host = cupsGetOption("server-hostname", n, options)) papplSystemSetHostName(system, host);
  auto& drivers = driverList();
  papplSystemSetPrinterDrivers(system, static_cast<int>(drivers.size()), drivers.data(), autoAdd, addSettingsPages, driverSetup,
                               nullptr);
  papplSystemSetFooterHTML(system, "Tessel label printers");
  static std::string stateFile;
  stateFile = (fs::path(state) / "tessel-printer-app.state").string();
  papplSystemSetSaveCallback(system, reinterpret_cast<pappl_save_cb_t>(papplSystemSaveState),
                             const_cast<char*>(stateFile.c_str()));
  if (!papplSystemLoadState(system, stateFile.c_str())) papplSystemSetDNSSDName(system, "Tessel label printers");
  papplSystemAddTimerCallback(system, 0, kMediaCheckSeconds, mediaTimer, nullptr);
  papplSystemAddTimerCallback(system, 0, context().statusIntervalSeconds, statusTimer, nullptr);
  // Found before PAPPL's own PNG filter: PAPPL looks for one to the driver's format first.
  papplSystemAddMIMEFilter(system, "image/png", kRawFormat, filterPng, nullptr);
  return system;
}

void usage(void*) {
  std::puts(
      "Usage: tessel-printer-app SUB-COMMAND [OPTIONS] [FILES]\n"
      "The IPP Everywhere printer application for the Tessel-730 and Tessel-740.\n"
      "\n"
      "Sub-commands:\n"
      "  server      run the printer application\n"
      "  add PRINTER add a printer (-d NAME -v DEVICE-URI -m tessel_730|tessel_740)\n"
      "  autoadd     add every printer found\n"
      "  devices     list the devices (usb://..., tesselport:///PORT, tesselserial:///dev/ttyUSB0,\n"
      "              tesselbt:///dev/rfcomm0; ?baud=N after a serial device sets its speed)\n"
      "  drivers     list the drivers\n"
      "  printers    list the printers\n"
      "  submit      print files (-d PRINTER -o NAME=VALUE ...)\n"
      "  status, jobs, cancel, default, delete, modify, options, shutdown\n"
      "\n"
      "Options:\n"
      "  -d PRINTER   the printer to use\n"
      "  -o NAME=VALUE  an option; for the server: state-directory=DIR, listen-hostname=ADDR,\n"
      "               server-port=N, log-file=FILE, log-level=debug|info|warn|error, auth-service=PAM-SERVICE\n"
      "  --help       this text\n"
      "  --version    the version\n"
      "\n"
      "The system root (port map and paper tables) is TESSEL_ROOT.");
}

}  // namespace

int runPrinterApplication(int argc, char** argv) {
  auto& c = context();
  c.root = platform::environmentVariable("TESSEL_ROOT").value_or(TESSEL_PRINTER_APP_ROOT);
  if (auto v = platform::environmentVariable("TESSEL_PRINTER_WRITE_TIMEOUT_MS")) {
    const int ms = std::atoi(v->c_str());
    if (ms > 0) c.timeouts.writeMs = ms;
  }
  if (auto v = platform::environmentVariable("TESSEL_PRINTER_STATUS_INTERVAL_S")) {
    const long seconds = std::strtol(v->c_str(), nullptr, 10);
    if (seconds > 0) c.statusIntervalSeconds = static_cast<int>(std::min(seconds, 3600L));
  }
  papplDeviceAddScheme(kPortScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, portList, portOpen, portClose, portRead, portWrite,
                       portStatus, portId);
  papplDeviceAddScheme(kSerialScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, serialList, portOpen, portClose, portRead,
                       portWrite, portStatus, portId);
  papplDeviceAddScheme(kBluetoothScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, listedWithSerial, portOpen, portClose, portRead,
                       portWrite, portStatus, portId);
  auto& drivers = driverList();
  return papplMainloop(argc, argv, kVersion, nullptr, static_cast<int>(drivers.size()), drivers.data(), autoAdd,
                       driverSetup, nullptr, nullptr, systemSetup, usage, nullptr);
}

}  // namespace tessel::printerapp

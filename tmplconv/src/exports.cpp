// The exported functions of qmcn9265. Every export catches whatever the
// conversions throw: nothing but a result and a last-error code leaves the
// library.
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "bitmap_lx3.h"
#include "database_lx3.h"
#include "library_state.h"
#include "lx3_file.h"
#include "message_set_lx3.h"
#include "pkf_package.h"
#include "platform/export_guard.h"
#include "platform/file_kind.h"
#include "platform/files.h"
#include "template_lx3.h"
#include "tmplconv/qmcn9265.h"

using namespace tessel::tmplconv;

#define TMPLCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's own last error (TcGetLastError) and its numbers.
void setLibraryError(std::uint32_t error) { state().lastError = static_cast<int>(error); }
const tessel::platform::ExportErrors kLibraryErrors{&setLibraryError, static_cast<std::uint32_t>(kErrNoMemory),
                                                    static_cast<std::uint32_t>(kErrNoObjects)};

template <typename F>
int guarded(F f) {
  return tessel::platform::guardExport(0, kLibraryErrors, f);
}

// A document is read from a regular file and written to one (or a new
// name): a folder, a device or a link is refused. A missing input is left to
// the conversion, which reports it its own way. The output never replaces
// the input it is made from.
bool usablePaths(const char* in, const char* out) {
  return in && out && (!tessel::platform::fileExists(in) || !tessel::platform::inputFileProblem(in)) &&
         !tessel::platform::outputFileProblem(out) && !tessel::platform::sameFile(in, out);
}

void copyLabel(char* to, const char* label) {
  if (to) std::memcpy(to, label, std::strlen(label) + 1);
}

}  // namespace

TMPLCONV_EXPORT int Initialize(const char* hostString) {
  try {
    const unsigned cp = hostAnsiCodePage();
    initialiseState(state(), hostString ? hostString : "", driverDirectory(), enumerateInstalledFonts(cp));
  } catch (...) {
    // Initialisation always answers 1; what could not be loaded stays empty.
  }
  return 1;
}

TMPLCONV_EXPORT int TcGetLastError() { return state().lastError; }

TMPLCONV_EXPORT int GetKeyInfo(std::uint32_t keyIndex, std::uint16_t dataKind, char* label, std::uint32_t* keyCount) {
  const int kind = dataKind >> 8;
  const std::uint32_t count = kind == 9 ? 10 : 99;
  if (keyCount) *keyCount = count;
  if (!label) return kind == 9 ? 0 : 1;
  if ((dataKind != 0 && kind != 1 && kind != 8) || keyIndex > count) {
    copyLabel(label, "-");
    return 0;
  }
  if (keyIndex == 0) {
    copyLabel(label, "-");
  } else {
    const std::string n = std::to_string(keyIndex);
    copyLabel(label, n.c_str());
  }
  return 1;
}

TMPLCONV_EXPORT int QueryInfo(int item, int value, int /*reserved*/) {
  switch (item) {
    case 1: return (value == 0x0100 || value == 0x0200 || value == 0x0800 || value == 0x0A00) ? 1 : 0;
    case 2: return 10;
    case 3: return value == 1 ? 64 : (value == 0 || value == 2) ? 15 : 0;
    case 4: return value == 1 ? 1 : 0;
    case 5: return 1;
    case 6: {
      auto& s = state();
      try {
        s.codePage = static_cast<std::uint16_t>(hostAnsiCodePage());
      } catch (...) {
        s.codePage = 1252;
      }
      s.mode = value == '1' ? CharacterMode::Japanese : value == '2' ? CharacterMode::Single2 : CharacterMode::Single0;
      return 1;
    }
    default: return 0;
  }
}

TMPLCONV_EXPORT int GetTMFFlag() { return 0x0F00; }

TMPLCONV_EXPORT int CnvTmfToLx3(const char* templatePath, const char* lx3Path) {
  auto& s = state();
  s.lastError = 0;
  s.warning = false;
  return guarded([&] {
    if (!usablePaths(templatePath, lx3Path)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    auto result = convertTemplate(TemplateReader::open(templatePath), s);
    s.warning = result.warning;
    if (result.created && !writeLx3(lx3Path, result.bytes)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    s.lastError = result.error;
    if (s.lastError != 0) return 0;
    if (s.warning) {
      s.lastError = kErrObjectsLeftOut;
      return 0;
    }
    return 1;
  });
}

TMPLCONV_EXPORT int CnvBmpToLx3(const char* bitmapPath, const char* lx3Path) {
  auto& s = state();
  s.lastError = 0;
  return guarded([&] {
    if (!usablePaths(bitmapPath, lx3Path)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    auto result = convertBitmap(bitmapPath);
    if (!writeLx3(lx3Path, result.bytes)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    s.lastError = result.error;
    return s.lastError == 0 ? 1 : 0;
  });
}

TMPLCONV_EXPORT int CnvCsvToLx3(const char* databasePath, const char* lx3Path) {
  auto& s = state();
  s.lastError = 0;
  return guarded([&] {
    if (!usablePaths(databasePath, lx3Path)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    auto result = convertDatabaseInParts(databasePath, static_cast<std::uint16_t>(hostAnsiCodePage()));
    const std::span<const std::uint8_t> parts[] = {result.file.front(), result.file.rows()};
    if (result.created && !tessel::platform::writeFileAtomicParts(lx3Path, parts)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    s.lastError = result.error;
    return s.lastError == 0 ? 1 : 0;
  });
}

TMPLCONV_EXPORT int CnvMgtToLx3(const char* messagePath, const char* lx3Path) {
  auto& s = state();
  s.lastError = 0;
  return guarded([&] {
    if (!usablePaths(messagePath, lx3Path)) {
      s.lastError = kErrNoObjects;
      return 0;
    }
    const auto result = convertMessages(TemplateReader::open(messagePath), TextEncoding{s.mode, s.codePage});
    if (result.created && !writeLx3(lx3Path, result.bytes)) {
      s.lastError = kErrFinishFile;
      return 0;
    }
    s.lastError = result.error;
    return s.lastError == 0 ? 1 : 0;
  });
}

// Converts nothing: the printer's message sets are made from templates only.
TMPLCONV_EXPORT int CnvLx3ToMgt(const char*, const char*) {
  state().lastError = 0;
  return 1;
}

TMPLCONV_EXPORT int CnvTmfToPkf(const char* templatePath, const char* pkfPath) {
  if (!usablePaths(templatePath, pkfPath)) {
    state().lastError = kErrNoObjects;
    return 0;
  }
  const std::string pkf = pkfPath;
  const std::string intermediate = intermediateLx3Path(pkf).string();
  const int result = CnvTmfToLx3(templatePath, intermediate.c_str());
  if (result != 1) return result;
  return guarded([&] {
    if (!packageLx3File(intermediate, pkf, libraryMessageBoxes())) {
      state().lastError = kErrNoObjects;
      return 0;
    }
    tessel::platform::deleteFile(intermediate);  // a failed delete is ignored
    return 1;
  });
}

// Problems with the LX3 file are shown as messages and still answer 1; only a
// PKF file that cannot be written answers 0 (error 6).
TMPLCONV_EXPORT int CnvLx3ToPkf(const char* lx3Path, const char* pkfPath) {
  state().lastError = 0;
  return guarded([&] {
    if (!usablePaths(lx3Path, pkfPath) || !packageLx3File(lx3Path, pkfPath, libraryMessageBoxes())) {
      state().lastError = kErrNoObjects;
      return 0;
    }
    return 1;
  });
}

namespace {

// Messages through a host's function.
class HostMessageBoxes : public tessel::platform::MessageBoxes {
 public:
  TcMessageHandler handler = nullptr;
  void* context = nullptr;
  tessel::platform::MessageAnswer show(const tessel::platform::MessageBoxRequest& r) override {
    handler(r.text.c_str(), r.caption.c_str(), context);
    return tessel::platform::MessageAnswer::Ok;
  }
};

}  // namespace

TMPLCONV_EXPORT void TcSetMessageHandler(TcMessageHandler handler, void* context) {
  static HostMessageBoxes host;
  host.handler = handler;
  host.context = context;
  setLibraryMessageBoxes(handler ? &host : nullptr);
}

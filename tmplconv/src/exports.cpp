// The exported functions of qmcn9265. Every export catches whatever the
// conversions throw: nothing but a result and a last-error code leaves the
// library.
#include <cstring>
#include <exception>
#include <new>

#include "bitmap_lx3.h"
#include "library_state.h"
#include "lx3_file.h"
#include "template_lx3.h"
#include "tmplconv/qmcn9265.h"

using namespace tessel::tmplconv;

#define TMPLCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <typename F>
int guarded(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    state().lastError = kErrNoMemory;
  } catch (...) {
    state().lastError = kErrNoObjects;
  }
  return 0;
}

int notBuilt() {
  state().lastError = kErrNotBuilt;
  return 0;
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
    if (!templatePath || !lx3Path) {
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
    if (!bitmapPath || !lx3Path) {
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

TMPLCONV_EXPORT int CnvCsvToLx3(const char*, const char*) {
  state().lastError = 0;
  return notBuilt();
}

TMPLCONV_EXPORT int CnvMgtToLx3(const char*, const char*) {
  state().lastError = 0;
  return notBuilt();
}

TMPLCONV_EXPORT int CnvLx3ToMgt(const char*, const char*) {
  state().lastError = 0;
  return 1;
}

TMPLCONV_EXPORT int CnvTmfToPkf(const char*, const char*) {
  state().lastError = 0;
  return notBuilt();
}

TMPLCONV_EXPORT int CnvLx3ToPkf(const char*, const char*) {
  state().lastError = 0;
  return notBuilt();
}

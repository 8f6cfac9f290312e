/*
 * Builds transfer packages: a fixed prefix of prologue, model name with a terminating zero,
 * padding to an even length and the store command, followed by the LX3 bytes copied in pairs with
 * the four data-length bytes repeated after the LX3 header. packageLx3File reads the LX3 file,
 * reports failures on the given message boxes and writes either the whole package or the prefix
 * alone. intermediateLx3Path names the LX3 file made beside a package, and libraryMessageBoxes
 * gives a host's message sink or a standard-error one.
 */
#include "pkf_package.h"

#include <fstream>
#include <iostream>
#include <new>
#include <string_view>

#include "common/byte_writer.h"
#include "lx3_file.h"

namespace tessel::tmplconv {
namespace {

constexpr std::string_view kPrologue =
    "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x0A\x1B\x0D!12355F";
// The escape bytes count as single characters in this length.
static_assert(kPrologue.size() == 42);
constexpr std::uint8_t kStoreCommand[] = {0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44};

// The three messages of the packager, as the printer's tools show them.
std::string cannotOpen(const std::string& path) { return "ファイル " + path + " が開けません"; }
constexpr const char* kNoMemory = "必要なメモリが確保できません";
std::string cannotRead(const std::string& path) { return "ファイル " + path + "の読み込みーエラーです"; }

// Set by setLibraryMessageBoxes and not owned: the host keeps it alive until it installs nullptr.
platform::MessageBoxes* installedBoxes = nullptr;

void show(platform::MessageBoxes& boxes, std::string text) {
  platform::MessageBoxRequest request;
  request.text = std::move(text);
  request.caption = "qmcn9265";
  request.buttons = platform::MessageButtons::Ok;
  boxes.show(request);
}

}  // namespace

std::vector<std::uint8_t> pkfPrefix() {
  ByteWriter out;
  out.text(kPrologue);
  out.text(kPkfModelName);
  out.u8(0);
  // Keeps the store command at an even offset: 42 prologue bytes, a ten-character name and its
  // zero make 53, so one pad byte follows.
  if (out.size() % 2) out.u8(0);
  out.bytes(kStoreCommand);
  return out.take();
}

std::vector<std::uint8_t> pkfPackage(const std::vector<std::uint8_t>& lx3) {
  std::vector<std::uint8_t> out = pkfPrefix();
  out.reserve(out.size() + lx3.size() + 6);
  // Two bytes per step, so an odd-length file ends with an added zero byte; the length copy comes
  // just before the byte at kLx3HeaderSize, only when the file is longer than that.
  for (std::size_t i = 0; i < lx3.size(); i += 2) {
    if (i == kLx3HeaderSize) {
      const auto length = lx3.begin() + lx3::kDataLengthOffset;
      out.insert(out.end(), length, length + 4);
    }
    out.push_back(lx3[i]);
    out.push_back(i + 1 < lx3.size() ? lx3[i + 1] : 0);
  }
  return out;
}

bool packageLx3File(const std::filesystem::path& lx3, const std::filesystem::path& pkf,
                    platform::MessageBoxes& boxes) {
  std::vector<std::uint8_t> content;
  bool loaded = false;
  {
    std::ifstream in(lx3, std::ios::binary | std::ios::ate);
    // Opened at its end, so tellg gives the file size.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (!in || size <= 0) {
      show(boxes, cannotOpen(lx3.string()));
    } else {
      // A size too large to allocate shows the memory message instead of throwing out of the
      // function.
      try {
        content.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (in.read(reinterpret_cast<char*>(content.data()), size))
          loaded = true;
        else
          show(boxes, cannotRead(lx3.string()));
      } catch (const std::bad_alloc&) {
        show(boxes, kNoMemory);
      } catch (const std::length_error&) {
        show(boxes, kNoMemory);
      }
    }
  }
  // A failed read still writes a package holding the prefix only.
  const auto bytes = loaded ? pkfPackage(content) : pkfPrefix();
  return writeLx3(pkf, bytes);
}

std::filesystem::path intermediateLx3Path(const std::string& pkfPath) {
  // Only a dot of the file name starts its extension, never one of a folder.
  const std::size_t nameStart = pkfPath.find_last_of("/\\");
  std::size_t dot = pkfPath.rfind('.');
  // "dir.v2/pkg" has its only dot in a folder, so it becomes "dir.v2/pkg.LX3".
  if (nameStart != std::string::npos && dot != std::string::npos && dot < nameStart) dot = std::string::npos;
  const std::string beside = (dot == std::string::npos ? pkfPath : pkfPath.substr(0, dot)) + ".LX3";
  // A package that itself ends in ".LX3" would be its own intermediate file
  // and be deleted after packaging: it gets a name of its own.
  const auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  if (lower(beside) == lower(pkfPath)) return pkfPath + ".intermediate.LX3";
  return beside;
}

platform::MessageBoxes& libraryMessageBoxes() {
  // Built on first use; it answers No to questions.
  static platform::TerminalMessageBoxes standardError(std::cerr, std::cin,
                                                      platform::TerminalMessageBoxes::Policy::AnswerNo);
  return installedBoxes ? *installedBoxes : standardError;
}

void setLibraryMessageBoxes(platform::MessageBoxes* boxes) { installedBoxes = boxes; }

}  // namespace tessel::tmplconv

// Names and paths of the print log. Names come from the print job (printer
// and document names), so they are made safe before they become parts of a
// path: no name can add a folder level, leave its folder or hide a control
// character in a file name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_time.h"

namespace tessel::driver::printlog {

// The printer folder: the printer name with each of " * / : < > ? \ | and
// every control character replaced by '_'; a name of dots only ("", ".",
// "..") has its dots replaced as well.
std::u16string printerFolderName(std::u16string_view printerName);

// The first five characters of the document name (a surrogate pair counts as
// one), with the same characters replaced as in printerFolderName, so that it
// never changes the path of the image file it is part of.
std::u16string documentPrefix(std::u16string_view documentName);

// "YYYYMMDD" of a date.
std::string dayName(const platform::LocalTime& t);
// "YYYYMMDD_HHMMSS_IDnnnn_" of a submission, the common start of image names.
std::string imageNameStart(const platform::LocalTime& submitted, std::uint32_t jobId);

// LOG_ROOT/PRINTER/YYYYMMDD of a submission date (the folder names in UTF-8).
std::filesystem::path dayFolder(const std::filesystem::path& root, std::u16string_view printerName,
                                const platform::LocalTime& submitted);
std::filesystem::path csvPath(const std::filesystem::path& root, std::u16string_view printerName,
                              const platform::LocalTime& submitted);
// ..._pppp.bmp with one label per page, ..._pppp_Sk.bmp with several.
std::filesystem::path imagePath(const std::filesystem::path& root, std::u16string_view printerName,
                                const platform::LocalTime& submitted, std::uint32_t jobId,
                                std::u16string_view documentName, std::uint32_t page, std::uint32_t label,
                                std::uint32_t labelsPerPage);

// Missing folders up to `folder` are created only below a local absolute
// root; a network root ("//server/share", "\\server\share") or a relative one
// gets none.
bool mayCreateFolders(const std::filesystem::path& root);

}  // namespace tessel::driver::printlog

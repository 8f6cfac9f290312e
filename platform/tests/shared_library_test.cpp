/*
 * Tests SharedLibrary. A DLL name maps to a .so path with the same stem, and loading finds the
 * file whatever the case of the name given. Functions are looked up by symbol name, and a missing
 * library gives an error naming the .so path tried.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shared_library.h"

namespace tessel::platform {
namespace {

// The folder of the built plug-ins comes from TESSEL_BIN_DIR, or else the current directory.
std::filesystem::path binDir() {
  const char* dir = std::getenv("TESSEL_BIN_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(".");
}

TEST(SharedLibrary, LoadsBySystemNameWithoutRegardToCase) {
  // Only the extension changes; the folder and the case of the stem stay.
  EXPECT_EQ(sharedObjectPath("3/QMV73i6.DLL"), std::filesystem::path("3/QMV73i6.so"));
  std::string error;
  auto lib = SharedLibrary::load(binDir() / "testplug.dll", &error);
  ASSERT_TRUE(lib) << error;
  auto answer = lib->function<int (*)()>("TestPlugAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // An absent symbol gives a null pointer rather than an error.
  EXPECT_EQ(lib->symbol("Missing"), nullptr);
}

TEST(SharedLibrary, MissingLibraryIsAClearError) {
  std::string error;
  EXPECT_FALSE(SharedLibrary::load(binDir() / "NoSuchPlugIn.dll", &error));
  EXPECT_NE(error.find("NoSuchPlugIn.so"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessel::platform

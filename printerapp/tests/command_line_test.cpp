// The program's command line: --help answers, and a server option it cannot
// use ends the program at once with an error instead of serving on something
// the user did not ask for.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace tessel::printerapp::testing {
namespace {

TEST(CommandLine, HelpSucceeds) { EXPECT_TRUE(AppFixture::run({AppFixture::app(), "--help"})); }

TEST(CommandLine, ServerOptionsItCannotUseEndItAtOnce) {
  const fs::path dir = fs::temp_directory_path() / ("tessel-app-cli-" + std::to_string(std::random_device{}()));
  for (const char* option : {"server-port=abc", "server-port=8631x", "server-port=70000", "server-port=-1",
                             "log-level=loud"}) {
    SCOPED_TRACE(option);
    const fs::path state = dir / "state";
    std::string error;
    auto server = platform::BackgroundChild::start(
        {AppFixture::app(), "server", "-o", "state-directory=" + state.string(), "-o", "listen-hostname=127.0.0.1",
         "-o", option},
        true, &error);
    ASSERT_TRUE(server) << error;
    EXPECT_TRUE(waitFor([&] { return !server->running(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(fs::exists(state)) << "nothing is made before the options are checked";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tessel::printerapp::testing

// The printer's own settings on the web pages: what a page shows is what
// the printer holds, a change reaches the printer and is read back, a form
// without its token changes nothing, the PIN never comes back, nothing runs
// while a job prints, the reset reads back and the test page prints.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "label_core.h"
#include "media_catalogue.h"

namespace tessel::printerapp::testing {
namespace {

struct Reply {
  int status = 0;
  std::string body;
};

// A browser of one: GET and form POSTs over HTTP on loopback, one
// connection a request.
class Browser {
 public:
  // The port arrives as text; `atoi` turns anything non-numeric into 0. SetUp asserts only that
  // the text is not empty.
  explicit Browser(const std::string& port) : port_(std::atoi(port.c_str())) {}

  // A null body makes `request` send a GET; a body pointer makes it a form POST.
  Reply get(const std::string& path) { return request(path, nullptr); }
  Reply post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    // Builds an `application/x-www-form-urlencoded` body, with pairs in the order given, joined by
    // '&' and each side percent-encoded. For example, {{"apply-Density","on"},{"Density","8"}}
    // gives "apply-Density=on&Density=8".
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + encode(name) + "=" + encode(value);
    return request(path, &body);
  }

 private:
  // Keeps letters, digits, '-', '_' and '.', and turns every other byte into %XX with upper-case
  // hex. A space becomes %20, not '+'. "Lab<b>\"1" becomes "Lab%3Cb%3E%221", and each byte of a
  // multi-byte character is encoded separately.
  static std::string encode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        out.push_back(static_cast<char>(c));
      } else {
        // Four bytes hold '%', two hex digits and the terminating NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  }

  // Each call opens a fresh IPv4 connection to loopback without encryption, blocking, with a 30000
  // ms connect timeout. Any failure before the response returns the default Reply, with status 0
  // and an empty body, so callers see it as a failed search rather than an exception.
  Reply request(const std::string& path, const std::string* body) {
    Reply reply;
    // The `httpClose` deleter closes the connection on every return path below.
    std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr), httpClose);
    if (!http) return reply;
    httpSetTimeout(http.get(), 60.0, nullptr, nullptr);
    // Clears any header fields before this request's own are set.
    httpClearFields(http.get());
    if (body) {
      httpSetField(http.get(), HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
      httpSetLength(http.get(), body->size());
      if (httpPost(http.get(), path.c_str())) return reply;
      if (httpWrite2(http.get(), body->data(), body->size()) < 0) return reply;
    } else if (httpGet(http.get(), path.c_str())) {
      return reply;
    }
    http_status_t status;
    // Skips interim 100 Continue responses so `status` is the final HTTP status.
    while ((status = httpUpdate(http.get())) == HTTP_STATUS_CONTINUE) {
    }
    reply.status = status;
    char buffer[8192];
    ssize_t n;
    while ((n = httpRead2(http.get(), buffer, sizeof buffer)) > 0) reply.body.append(buffer, static_cast<std::size_t>(n));
    return reply;
  }

  int port_;
};

// The form token a page carries.
std::string formToken(const std::string& html) {
  // The token is the value of the first input named "session". The page is scanned as text, so the
  // attribute order must match exactly.
  const std::string key = "name=\"session\" value=\"";
  const auto at = html.find(key);
  // An empty token means the page carried no form token.
  if (at == std::string::npos) return {};
  return html.substr(at + key.size(), html.find('"', at + key.size()) - at - key.size());
}

// The value of the selected option of a select element.
std::string selectedValue(const std::string& html, const std::string& selectName) {
  // Returns "(none)" when the select is missing, or when no " selected>" falls before its closing
  // tag.
  const auto select = html.find("<select name=\"" + selectName + "\"");
  if (select == std::string::npos) return "(none)";
  const auto end = html.find("</select>", select);
  const auto selected = html.find(" selected>", select);
  if (selected == std::string::npos || selected > end) return "(none)";
  // Searches backwards from the selected marker, so the option's value attribute must come before
  // `selected`. For example, `<option value="5" selected>` gives "5".
  const auto value = html.rfind("value=\"", selected);
  return html.substr(value + 7, html.find('"', value + 7) - value - 7);
}

// Index of the density byte in the emulator's settings array.
constexpr std::size_t kDensity = 1;
// Density list entries are stored as 0x7B plus the index, so index 5 gives 0x7B + 5 = 0x80.
constexpr std::uint8_t kDensityFactory = 0x80;  // list index 5

class WebSettings : public ::testing::Test {
 protected:
  // Without a port there is nothing to browse; the app log is printed to show why.
  void SetUp() override { ASSERT_FALSE(app.port().empty()) << readText(app.log()); }
  std::string page(const char* name) const { return std::string("/") + AppFixture::kQueue + "/" + name; }
  // Takes the token from the maintenance page. The tests then post it to the settings, adjustment,
  // Bluetooth and home pages, so it is not tied to one page.
  std::string token() { return formToken(browser.get(page("tessel-maintenance")).body); }

  // `app` must be declared before `browser`: members are built in declaration order, and `browser`
  // reads `app.port()`.
  AppFixture app;
  Browser browser{app.port()};
};

TEST_F(WebSettings, PagesShowThePrintersValuesAndAnApplyReachesItOnlyWithTheFormToken) {
  const Reply home = browser.get(std::string("/") + AppFixture::kQueue + "/");
  EXPECT_NE(home.body.find("tessel-settings"), std::string::npos) << "the printer page links the settings\n" << home.body << readText(app.log());
  const Reply system = browser.get("/");
  for (const char* name : {"tessel-settings", "tessel-adjustment", "tessel-bluetooth", "tessel-maintenance"})
    EXPECT_NE(system.body.find("href=\"" + page(name) + "\""), std::string::npos)
        << "the home page's printer section links " << name << "\n" << system.body;

  const Reply shown = browser.get(page("tessel-settings"));
  ASSERT_EQ(shown.status, 200);
  // Density "5" is the list index of the factory byte 0x80.
  EXPECT_EQ(selectedValue(shown.body, "Density"), "5") << shown.body << readText(app.log());
  EXPECT_NE(shown.body.find("print-test-page"), std::string::npos);
  const std::string session = formToken(shown.body);
  ASSERT_FALSE(session.empty());

  // Without the token, or with a wrong one, nothing reaches the printer.
  for (const std::string& bad : {std::string(), std::string("0123456789abcdef")}) {
    // The empty case leaves out the session field entirely; the other sends a wrong value.
    std::vector<std::pair<std::string, std::string>> form{{"apply-Density", "on"}, {"Density", "8"}};
    if (!bad.empty()) form.emplace_back("session", bad);
    const Reply refused = browser.post(page("tessel-settings"), form);
    EXPECT_NE(refused.body.find("Invalid form submission"), std::string::npos) << refused.body;
    EXPECT_EQ(app.emulator().state().settings[kDensity], kDensityFactory);
  }

  const Reply applied =
      browser.post(page("tessel-settings"), {{"session", session}, {"apply-Density", "on"}, {"Density", "8"}});
  EXPECT_NE(applied.body.find("The settings have been sent to the printer."), std::string::npos) << applied.body;
  // Index 8 is stored as 0x7B + 8 = 0x83.
  EXPECT_EQ(app.emulator().state().settings[kDensity], 0x7B + 8);
  EXPECT_EQ(selectedValue(applied.body, "Density"), "8") << "the page shows what was read back";

  // The print position: a value the field takes is sent in dots and read
  // back; one it does not take changes nothing.
  const Reply adjusted =
      browser.post(page("tessel-adjustment"), {{"session", session}, {"width", "1.5"}, {"length", "0.0"}, {"tear", "0.0"}});
  EXPECT_NE(adjusted.body.find("The setting is done."), std::string::npos) << adjusted.body;
  // 1.5 arrives as 12 dots, eight dots per unit of the field.
  EXPECT_EQ(app.emulator().state().adjustWidth, 12);
  const Reply refused =
      browser.post(page("tessel-adjustment"), {{"session", session}, {"width", "1e3"}, {"length", "0"}, {"tear", "0"}});
  // "1e3" is refused and the earlier 12 is left in place.
  EXPECT_NE(refused.body.find("Not a value"), std::string::npos) << refused.body;
  EXPECT_EQ(app.emulator().state().adjustWidth, 12);
}

TEST_F(WebSettings, ThePinReachesThePrinterButNeverAPageOrTheLog) {
  const std::string session = token();
  struct Case {
    const char* pin;
    const char* again;
    const char* message;
    bool set;
  };
  // The valid case must stay last. It uses the same PIN as the first case, so once it is set, the
  // first case's "not set" check would fail.
  const Case cases[] = {
      {"Zq7Kx9Wm", "Zq7Kx9Wx", "The PIN codes entered differ.", false},
      {"Zq7-Kx9W", "Zq7-Kx9W", "may hold only digits and letters", false},
      {"Zq7Kx9Wm", "Zq7Kx9Wm", "The setting is done.", true},
  };
  for (const auto& c : cases) {
    const Reply reply = browser.post(page("tessel-bluetooth"), {{"session", session},
                                                                {"action", "set-pin"},
                                                                {"pin-mode", "1"},
                                                                {"pin", c.pin},
                                                                {"pin-again", c.again}});
    EXPECT_NE(reply.body.find(c.message), std::string::npos) << c.pin << "\n" << reply.body;
    // Neither the entered PIN nor its repeat may be echoed, even in an error reply.
    EXPECT_EQ(reply.body.find(c.pin), std::string::npos) << "the PIN is never shown";
    EXPECT_EQ(reply.body.find(c.again), std::string::npos);
    // The PIN is stored exactly when the case expects it to be set.
    EXPECT_EQ(app.emulator().state().bluetooth.pin == c.pin, c.set) << c.pin;
  }
  EXPECT_EQ(app.emulator().state().bluetooth.pinMode, 1);
  const Reply shown = browser.get(page("tessel-bluetooth"));
  EXPECT_NE(shown.body.find("02:54:73:73:07:30"), std::string::npos) << "the address is read";
  EXPECT_EQ(shown.body.find("Zq7Kx9Wm"), std::string::npos);
  EXPECT_EQ(readText(app.log()).find("Zq7Kx9Wm"), std::string::npos) << "nor logged";

  // What the printer reports goes on the page as text, never as markup.
  const Reply named = browser.post(page("tessel-bluetooth"),
                                   {{"session", session}, {"action", "set-name"}, {"device-name", "Lab<b>\"1"}});
  // The name reaches the printer unchanged. Only the page escapes it.
  EXPECT_EQ(app.emulator().state().bluetooth.deviceName, "Lab<b>\"1");
  EXPECT_NE(named.body.find("Lab&lt;b&gt;&quot;1"), std::string::npos) << named.body;
  EXPECT_EQ(named.body.find("Lab<b>"), std::string::npos);
}

TEST_F(WebSettings, NothingIsSentWhileAJobPrints) {
  const std::string session = token();
  const auto media = app.paper(363);
  ASSERT_TRUE(media);
  const fs::path png = app.dir() / "page.png";
  // Integer division rounds down; for example, 6200 * 203 / 2540 = 495.
  ASSERT_TRUE(writeGreyPng(png, testPage(media->width * 203 / 2540, media->length * 203 / 2540, 3)));
  emulator::Faults slow;
  // Slowing the emulator's line keeps the five copies in progress long enough for the posts below
  // to arrive mid-job.
  slow.slowLineBaud = 115200;  // five labels keep the job writing for seconds
  app.emulator().setFaults(slow);
  ASSERT_TRUE(app.ippPrint(png, "image/png", {"keyword media " + media->name, "integer copies 5"}));
  ASSERT_TRUE(waitFor(
      [&] {
        // Polls until the IPP printer-state is 4, processing, so the job is printing when the
        // settings are posted.
        return app.ipptool(
            "{\n OPERATION Get-Printer-Attributes\n GROUP operation-attributes-tag\n"
            " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
            " ATTR uri printer-uri $uri\n STATUS successful-ok\n EXPECT printer-state WITH-VALUE 4\n}\n");
      },
      std::chrono::seconds(20)));

  const Reply busy =
      browser.post(page("tessel-settings"), {{"session", session}, {"apply-Density", "on"}, {"Density", "0"}});
  EXPECT_NE(busy.body.find("busy"), std::string::npos) << busy.body;
  const Reply reset =
      browser.post(page("tessel-maintenance"), {{"session", session}, {"action", "reset"}, {"confirm", "on"}});
  EXPECT_NE(reset.body.find("busy"), std::string::npos) << reset.body;
  // Lifting the fault lets the job finish so the final state can be compared.
  app.emulator().setFaults({});
  ASSERT_TRUE(waitFor([&] { return app.labelCount() >= 5; }, std::chrono::seconds(60))) << readText(app.log());
  // Both refused actions left the printer as it was: factory density and no reset.
  EXPECT_EQ(app.emulator().state().settings[kDensity], kDensityFactory);
  EXPECT_EQ(app.emulator().state().resets, 0u);
}

TEST_F(WebSettings, TheResetNeedsItsConfirmationAndReadsBack) {
  const std::string session = token();
  // Moves density off the factory value first, so the reset's effect can be seen.
  browser.post(page("tessel-settings"), {{"session", session}, {"apply-Density", "on"}, {"Density", "2"}});
  ASSERT_EQ(app.emulator().state().settings[kDensity], 0x7B + 2);

  // The reset without `confirm` must not reach the printer.
  const Reply unconfirmed = browser.post(page("tessel-maintenance"), {{"session", session}, {"action", "reset"}});
  EXPECT_NE(unconfirmed.body.find("confirm the reset"), std::string::npos) << unconfirmed.body;
  EXPECT_EQ(app.emulator().state().resets, 0u);

  const Reply reset =
      browser.post(page("tessel-maintenance"), {{"session", session}, {"action", "reset"}, {"confirm", "on"}});
  EXPECT_NE(reset.body.find("Done."), std::string::npos) << reset.body;
  EXPECT_NE(reset.body.find("Read back"), std::string::npos) << reset.body;
  EXPECT_NE(reset.body.find("02:54:73:73:07:30"), std::string::npos) << "the address is read back";
  EXPECT_EQ(app.emulator().state().resets, 1u);
  // The reset brings density back to 0x80, and the page shows what was read back.
  EXPECT_EQ(app.emulator().state().settings[kDensity], kDensityFactory);
}

TEST_F(WebSettings, TheTestPageButtonPrintsEveryTime) {
  const std::string session = token();
  // Waiting for the label count to reach n before the next press shows that each press prints its
  // own label.
  for (int n = 1; n <= 2; ++n) {
    const Reply printed = browser.post(std::string("/") + AppFixture::kQueue + "/",
                                       {{"session", session}, {"action", "print-test-page"}});
    EXPECT_NE(printed.body.find("Test page printed."), std::string::npos) << printed.body;
    ASSERT_TRUE(waitFor([&] { return app.labelCount() >= n; }, std::chrono::seconds(30))) << readText(app.log());
  }
}

TEST_F(WebSettings, WithAnAdministratorPasswordThePagesAskForTheLoginAndChangeNothing) {
  // PAPPL keeps the password (its hash) in its state; any hash asks for the login.
  app.stopServer();
  // Appends a password hash line to the stopped server's state file, so the restarted server loads
  // it.
  std::ofstream(app.dir() / "state" / "tessel-printer-app.state", std::ios::app) << "Password 0123~4567\n";
  app.startServer();
  // The member `browser` keeps the port it was built with. A new one reads the port after the
  // restart.
  Browser fresh(app.port());
  const Reply login = fresh.get(page("tessel-settings"));
  EXPECT_NE(login.body.find("type=\"password\" name=\"password\""), std::string::npos) << login.body;
  EXPECT_EQ(login.body.find("apply-Density"), std::string::npos);
  const Reply refused = fresh.post(page("tessel-settings"),
                                   {{"session", formToken(login.body)}, {"apply-Density", "on"}, {"Density", "8"}});
  EXPECT_EQ(refused.body.find("apply-Density"), std::string::npos) << refused.body;
  EXPECT_EQ(app.emulator().state().settings[kDensity], kDensityFactory);
}

}  // namespace
}  // namespace tessel::printerapp::testing

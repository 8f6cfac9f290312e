// The application as CUPS drives it: a private cupsd (own configuration and
// spool in the test folder, a domain socket instead of a port) with an
// IPP Everywhere queue made by lpadmin on the application; a two-page PDF
// printed with two copies gives four labels of the paper's size.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "label_core.h"
#include "media_catalogue.h"
#include "page_image/page_image.h"

namespace tessel::printerapp::testing {
namespace {

// A PDF with one filled shape per page, on pages of the given size (points).
std::string twoPagePdf(double width, double height) {
  // In each content stream "0 g" sets the fill to black (0.5 g to mid grey) and "x y w h re f"
  // fills a rectangle in points, so every page has something dark to print.
  const std::vector<std::string> contents = {"0 g 10 10 60 50 re f", "0 g 80 20 80 40 re f 0.5 g 20 65 100 10 re f"};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"};
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %.2f %.2f]", width, height);
  // Each page pushes its page dictionary and then its content stream, so page i becomes object 3 +
  // 2i and its stream 4 + 2i (pages 3 and 5, streams 4 and 6), which is what the Kids array and
  // the /Contents reference expect.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R >>");
    // /Length counts only the content bytes, not the newlines around them.
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                      "\nendstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // Objects are numbered from 1 in push order; each offset is the byte position of its "N 0 obj"
  // line, which the cross-reference table needs.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The table starts at object 0, the free-list head, so its count is one more than the objects (7
  // for six).
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto o : offsets) {
    char line[24];
    // Every cross-reference entry must be exactly 20 bytes: a ten-digit offset, a space, "00000",
    // " n " and a newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  // startxref holds the byte offset of the "xref" keyword, taken before the table was appended.
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// cupsd in the foreground with everything below `dir`; filters run as an
// unprivileged user, so the folders they read are open to all.
class PrivateCupsd {
 public:
  explicit PrivateCupsd(const fs::path& dir) : dir_(dir) {
    for (const auto* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "ssl"}) fs::create_directories(dir / sub);
    // The filters run as an unprivileged user, so these folders and the test folder above them
    // stay readable and traversable by all but writable only by the owner.
    for (const auto& p : {dir, dir.parent_path(), dir / "ppd", dir / "cache", dir / "state", dir / "log"})
      fs::permissions(p, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    // The spool and temporary folders are open to all, with the sticky bit as on a shared
    // temporary folder.
    for (const auto& p : {dir / "spool", dir / "tmp"}) fs::permissions(p, fs::perms::all | fs::perms::sticky_bit);
    // cupsd listens only on the domain socket, with no TCP port and no web interface.
    std::ofstream(dir / "cupsd.conf") << "Listen " << socket().string()
                                      << "\nLogLevel info\nWebInterface No\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    std::ofstream(dir / "cups-files.conf")
        << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string() << "\nTempDir "
        << (dir / "tmp").string() << "\nCacheDir " << (dir / "cache").string() << "\nStateDir "
        << (dir / "state").string() << "\nAccessLog " << (dir / "log/access_log").string() << "\nErrorLog "
        << (dir / "log/error_log").string() << "\nPageLog " << (dir / "log/page_log").string()
        << "\nPrintcap " << (dir / "printcap").string()
        << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing Relaxed\n";
    std::string error;
    // -f keeps cupsd in the foreground so that the child can be stopped; -c and -s name the two
    // files written above.
    server_ = platform::BackgroundChild::start({"/usr/sbin/cupsd", "-f", "-c", (dir / "cupsd.conf").string(), "-s",
                                                (dir / "cups-files.conf").string()},
                                               true, &error);
    EXPECT_TRUE(server_) << error;
    // lpadmin and lp started later reach this cupsd through this variable.
    platform::setEnvironmentVariable("CUPS_SERVER", socket().string());
    // The socket file appearing is taken as cupsd being ready.
    EXPECT_TRUE(waitFor([&] { return fs::exists(socket()); }, std::chrono::seconds(10)));
  }
  ~PrivateCupsd() {
    if (server_) server_->stop();
  }
  fs::path socket() const { return dir_ / "cups.sock"; }
  std::string errorLog() const { return readText(dir_ / "log/error_log"); }

 private:
  fs::path dir_;
  std::unique_ptr<platform::BackgroundChild> server_;
};

TEST(CupsQueue, EverywhereQueuePrintsTwoCopiesOfATwoPagePdfAsFourLabels) {
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/filter/rastertopwg"))
    GTEST_SKIP() << "cupsd and the driverless filters are not installed";
  AppFixture app;
  ASSERT_FALSE(app.port().empty());
  PrivateCupsd cups(app.dir() / "cups");

  // -m everywhere makes cupsd build the queue from the application's own IPP attributes, so the
  // application must already be serving.
  ASSERT_TRUE(AppFixture::run({"/usr/sbin/lpadmin", "-p", "labels", "-E", "-v", app.printerUri(), "-m", "everywhere"}))
      << cups.errorLog();
  const auto media = app.paper(363);
  ASSERT_TRUE(media);
  const fs::path pdf = app.dir() / "two-pages.pdf";
  // The 72 / 2540 factor turns the paper's size into points, e.g. 5000 becomes 141.73 points.
  std::ofstream(pdf) << twoPagePdf(media->width * 72.0 / 2540.0, media->length * 72.0 / 2540.0);
  // Others must read the PDF because the filters run as another user.
  fs::permissions(pdf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(AppFixture::run({"/usr/bin/lp", "-d", "labels", "-n", "2", "-o", "media=" + media->name, pdf.string()}));

  EXPECT_TRUE(waitFor([&] { return app.labelCount() >= 4; }, std::chrono::seconds(60)))
      << app.labelCount() << " labels\n" << cups.errorLog();
  // The pause lets a fifth label arrive before the exact count.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(app.labelCount(), 4);
  // A job for paper 363 with no length and default settings gives the surface height every printed
  // label must have.
  const auto job = LabelJob::start(app.root().driverSubdirectory(), *findModel("tessel_730"), 363, 0, {});
  ASSERT_TRUE(job);
  for (int n = 1; n <= 4; ++n) {
    const auto label = image::readGreyImage(app.label(n));
    ASSERT_TRUE(label) << app.label(n);
    EXPECT_EQ(label->height, job->layout().surfaceHeight) << "label " << n;
    int dots = 0;
    // A pixel under 128 counts as a dot; a label without any dots came out blank.
    for (auto v : label->pixels) dots += v < 128;
    EXPECT_GT(dots, 0) << "label " << n;
  }
}

}  // namespace
}  // namespace tessel::printerapp::testing

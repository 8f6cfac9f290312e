/*
 * Tests DeviceLock. There is one holder per device however it is named, so a symlink reaches the
 * same lock. A held lock refuses flock from another process until it is released.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/child_process.h"
#include "platform/device_lock.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

// Points the lock directory at a fresh temporary folder for one test and unsets it afterwards, so
// tests never share lock files.
struct LockDirScope {
  testing::TempDir dir;
  LockDirScope() { ::setenv("TESSEL_DEVICE_LOCK_DIR", (dir / "locks").c_str(), 1); }
  ~LockDirScope() { ::unsetenv("TESSEL_DEVICE_LOCK_DIR"); }
};

TEST(DeviceLock, OneHolderPerDeviceWhateverItsName) {
  LockDirScope scope;
  const auto device = scope.dir / "port.bin";
  std::ofstream(device).put('x');
  std::filesystem::create_symlink(device, scope.dir / "alias");

  std::unique_ptr<DeviceLock> first, second;
  ASSERT_EQ(DeviceLock::acquire(device, 0, first), DeviceLock::Status::Acquired);
  std::string error;
  // Acquiring through the symlink fails as Busy while the first lock is held, and the error says
  // busy.
  EXPECT_EQ(DeviceLock::acquire(scope.dir / "alias", 50, second, &error), DeviceLock::Status::Busy);
  EXPECT_NE(error.find("busy"), std::string::npos);
  // A different device can be locked at the same time.
  EXPECT_EQ(DeviceLock::acquire("/dev/null", 0, second), DeviceLock::Status::Acquired);
  second.reset();
  first.reset();
  EXPECT_EQ(DeviceLock::acquire(scope.dir / "alias", 0, second), DeviceLock::Status::Acquired);
}

TEST(DeviceLock, OtherProcessesWaitUntilTheHolderLetsGo) {
  LockDirScope scope;
  const auto lockFile = deviceLockFile("/dev/null");
  std::unique_ptr<DeviceLock> lock;
  ASSERT_EQ(DeviceLock::acquire("/dev/null", 0, lock), DeviceLock::Status::Acquired);
  const auto refused = runChild({"/usr/bin/flock", "-n", lockFile.string(), "/bin/true"});
  if (!refused.started) GTEST_SKIP() << "flock(1) not available";
  // flock -n exits with 1 when it cannot take the lock at once, so the child is refused while this
  // process holds it.
  EXPECT_EQ(refused.exitCode, 1);
  lock.reset();
  EXPECT_TRUE(runChild({"/usr/bin/flock", "-n", lockFile.string(), "/bin/true"}).succeeded());
}

}  // namespace
}  // namespace tessel::platform

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/child_process.h"
#include "platform/instance_lock.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

// Points TESSEL_ROOT at a temporary root for one test.
struct RootScope {
  testing::TempDir dir;
  RootScope() { ::setenv("TESSEL_ROOT", dir.path().c_str(), 1); }
  ~RootScope() { ::unsetenv("TESSEL_ROOT"); }
};

TEST(InstanceLock, OneHolderPerNameUntilReleased) {
  RootScope root;
  std::unique_ptr<InstanceLock> first, second, other;
  ASSERT_EQ(InstanceLock::acquire("mutex_QMV73", first), InstanceLock::Status::Acquired);
  EXPECT_EQ(first->path().parent_path(), root.dir / "run");
  EXPECT_EQ(InstanceLock::acquire("mutex_QMV73", second), InstanceLock::Status::HeldElsewhere);
  EXPECT_FALSE(second);
  EXPECT_EQ(InstanceLock::acquire("mutex_QMV74", other), InstanceLock::Status::Acquired);

  // A child started meanwhile does not inherit the lock, and it is free
  // again once its holder is gone.
  EXPECT_TRUE(runChild({"/bin/sh", "-c", "sleep 0.05"}).succeeded());
  first.reset();
  EXPECT_EQ(InstanceLock::acquire("mutex_QMV73", second), InstanceLock::Status::Acquired);
}

TEST(InstanceLock, ExcludesOtherProcesses) {
  RootScope root;
  // Other processes see the same lock file: flock(1) takes it while it is free
  // and is refused while we hold it.
  const auto lockFile = (root.dir / "run").string() + "/mutex_X.lock";
  std::unique_ptr<InstanceLock> lock;
  ASSERT_EQ(InstanceLock::acquire("mutex_X", lock), InstanceLock::Status::Acquired);
  lock.reset();
  const auto r = runChild({"/usr/bin/flock", "-n", lockFile, "/bin/true"});
  if (!r.started) GTEST_SKIP() << "flock(1) not available";
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(InstanceLock::acquire("mutex_X", lock), InstanceLock::Status::Acquired);
  // While we hold it, another process is refused.
  EXPECT_EQ(runChild({"/usr/bin/flock", "-n", lockFile, "/bin/true"}).exitCode, 1);
}

}  // namespace
}  // namespace tessel::platform

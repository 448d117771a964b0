// The load steps that services of the folders above register: in a program
// without them (this one) the load makes only its own objects; a registered
// lock is initialised at its step and deleted at unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/process_objects.h"

namespace Qvpf {
namespace {

CCriticalSection2& TestLock() {
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

long Position(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<long>(it - names.begin());
}

TEST(LoadSteps, WithoutTheServicesAboveTheLoadMakesItsOwnObjects) {
  RunUnloadActions();
  ASSERT_TRUE(LoadProcessObjects());
  const std::vector<std::string> pending = PendingUnloadActions();
  for (const char* above : {"attribute-cache lock", "description lock", "forms lock"})
    EXPECT_EQ(Position(pending, above), -1) << above;
  EXPECT_EQ(Position(pending, "debug log strings"), 0);
  EXPECT_EQ(Position(pending, "resource lock"),
            Position(pending, "debug log file streams") + 1 + (Position(pending, "test lock") >= 0 ? 1 : 0));
  UnloadProcessObjects();
  EXPECT_TRUE(PendingUnloadActions().empty());
}

TEST(LoadSteps, ARegisteredLockIsMadeAtItsStepAndDeletedAtUnload) {
  RunUnloadActions();
  ASSERT_TRUE(RegisterLoadLock(LoadStep::kDescriptionLock, "test lock", &TestLock));
  ASSERT_TRUE(LoadProcessObjects());
  const std::vector<std::string> pending = PendingUnloadActions();
  // Step 7: after the log streams (steps 5 and 6), before the resource lock
  // (step 12), no other step between them being registered.
  const long at = Position(pending, "test lock");
  ASSERT_GE(at, 0);
  EXPECT_EQ(at, Position(pending, "debug log file streams") + 1);
  EXPECT_EQ(Position(pending, "resource lock"), at + 1);
  EXPECT_TRUE(IsLockInitialized(TestLock()));
  UnloadProcessObjects();
  EXPECT_FALSE(IsLockInitialized(TestLock()));
}

}  // namespace
}  // namespace Qvpf

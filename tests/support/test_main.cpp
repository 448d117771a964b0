// The main of every test binary: the platform layer is reset before each test,
// so that no test sees another's registry, printers, files or settings.
#include <gtest/gtest.h>

#include "platform/layer.h"

namespace {

class ResetListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { plat::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
  return RUN_ALL_TESTS();
}

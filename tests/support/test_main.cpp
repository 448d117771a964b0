// The main of every test binary: the services of the layers the binary links
// are installed once, as the plug-in modules install them when loaded, and
// the platform layer is reset before each test, so that no test sees
// another's registry, printers, files or settings.
#include <gtest/gtest.h>

#include "platform/layer.h"
#include "support/linked_layers.h"

namespace {

class ResetListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { plat::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qvtest::InstallLinkedLayers();
  testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
  return RUN_ALL_TESTS();
}

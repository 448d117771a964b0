// The integer option changes through the constraint engine keep the
// feature's "*MinValue:" and "*MaxValue:" on the sample printer: a number
// outside is refused and the setting keeps its value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "devmodel/dxd_loader.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"

namespace {

// Drives integer changes through a data manager wired to the sample printer's device model and to
// a constraint handler built from its description. The setup resets the description singleton
// first, then creates the printer, the handler and the links between them in the order in which
// each needs the one before. The test sends each number through both change routes and reads the
// setting back from the device model after each call.
class IntChangeRange : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    printer_ = qvtest::PrinterManager::Sample(false);
    Qvpf::CDeviceDescription_PlugIn* description =
        Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_->printer);
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which copes
    // because resetting an empty pointer does nothing.
    ASSERT_NE(description, nullptr);
    handler_ = Qvpf::CCstHandler::Create(description, printer_->manager.get());
    data_.SetDeviceModelMgr(printer_->manager.get());
    data_.SetConstraintHandler(handler_.get());
    plat::ClearMessageBoxes();
  }
  void TearDown() override {
    // The handler was created with the manager's raw pointer, so it goes before the printer that
    // owns the manager.
    handler_.reset();
    printer_.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  std::string Value(const char* feature) { return qvtest::OptionOf(*printer_->manager, feature); }

  std::unique_ptr<qvtest::PrinterManager> printer_;
  std::unique_ptr<Qvpf::CCstHandler> handler_;
  Qvpf::CDataMgr data_;
};

// The cases share one printer and build on each other: Copies 1000 is refused right after 999 was
// taken, so 999 has to remain.
TEST_F(IntChangeRange, ANumberOutsideTheFeaturesRangeIsRefused) {
  // Copies 1 to 999; the one-off size 980 to 2970 by 1480 to 4318 tenths
  // of a millimetre.
  struct Case {
    const char* feature;
    int value;
    bool taken;
  } cases[] = {
      {"Copies", 0, false},
      {"Copies", 1, true},
      {"Copies", 999, true},
      {"Copies", 1000, false},
      {"Copies", -12, false},
      {"CustomPageWidth", 3300, false},
      {"CustomPageWidth", 2970, true},
      {"CustomPageWidth", 979, false},
      {"CustomPageWidth", 980, true},
      {"CustomPageLength", 4600, false},
      {"CustomPageLength", 4319, false},
      {"CustomPageLength", 4318, true},
      {"CustomPageLength", 1479, false},
      {"CustomPageLength", 1480, true},
  };
  for (const auto& c : cases) {
    // Read before the first change, since a refused number is expected to leave exactly this
    // value.
    const std::string before = Value(c.feature);
    const std::string expected = c.taken ? std::to_string(c.value) : before;
    EXPECT_EQ(data_.ChangeOptionIntInteractive(c.feature, c.value, handler_.get(), nullptr), c.taken)
        << c.feature << " " << c.value;
    EXPECT_EQ(Value(c.feature), expected) << c.feature << " " << c.value;
    Qvpf::CCstMessageCreator creator(&data_, u"", nullptr);
    // For a number that was taken, the setting already holds it by now, so this route also has to
    // accept a change to the current value.
    EXPECT_EQ(data_.ChangeOptionIntWithConstraints(c.feature, c.value, handler_.get(), &creator), c.taken)
        << c.feature << " " << c.value;
    EXPECT_EQ(Value(c.feature), expected) << c.feature << " " << c.value;
  }
  EXPECT_TRUE(plat::MessageBoxes().empty()) << "the data manager refuses without a message";
}

}  // namespace

// Spooler forms as the render core reads them: by name or by 1-based index,
// in 0.1 mm.
#include "render/core/rm_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler.h"
#include "support/forms_printer_util.h"

namespace qvtest {
namespace {

TEST(RmSpoolerForms, FormsAreFoundByNameOrIndexInTenthsOfAMillimetre) {
  HANDLE printer = InstallSamplePrinter();
  RmSpoolerForm form{};
  // The name picks the form here and the index stays 0; the calls with a null name below pick by
  // index instead. ASSERT is used because the field checks mean nothing until the form has been
  // filled.
  ASSERT_EQ(RmGetSpoolerForm(printer, u"A4", 0, &form), kRmFormFound);
  EXPECT_EQ(form.width, 2100);
  EXPECT_EQ(form.height, 2970);
  EXPECT_EQ(form.left, 0);
  EXPECT_EQ(form.right, 2100);
  EXPECT_EQ(std::u16string(form.name), u"A4");
  EXPECT_NE(form.flags & FORM_BUILTIN, 0u);

  ASSERT_EQ(RmGetSpoolerForm(printer, nullptr, 1, &form), kRmFormFound);
  EXPECT_EQ(std::u16string(form.name), u"Letter");
  EXPECT_EQ(form.width, 2159);  // 215900 / 1000 mm, rounded
  EXPECT_EQ(form.height, 2794);

  // Each kind of failure has its own code: an index past the last form, a name the spooler does
  // not know, and bad arguments. Index 0 without a name is a bad argument, since indexes start at
  // 1.
  EXPECT_EQ(RmGetSpoolerForm(printer, nullptr, 100000, &form), kRmFormBeyondList);
  EXPECT_EQ(RmGetSpoolerForm(printer, u"No Such Form", 0, &form), kRmFormSpoolerFailed);
  EXPECT_EQ(RmGetSpoolerForm(printer, nullptr, 0, &form), kRmFormBadArgument);
  EXPECT_EQ(RmGetSpoolerForm(nullptr, u"A4", 0, &form), kRmFormBadArgument);
  ClosePrinter(printer);
}

}  // namespace
}  // namespace qvtest

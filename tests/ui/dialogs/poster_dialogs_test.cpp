// The poster and booklet dialog as the factory makes it under its four
// layout names: its open-dialog flag and its controls without tool tips.
#include "ui/dialogs/poster_dialogs.h"

#include <gtest/gtest.h>

#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

class PosterDialogsTest : public qvtest::DialogsTest {};

TEST_F(PosterDialogsTest, EveryLayoutNameMakesTheDialogWhoseFlagIsSetWhileItShows) {
  for (const char* name : {"DLG_D061_PosterBooklet", "DLG_D061_PosterBookletWithTrimmer",
                           "DLG_D061_PosterBooklet_Creep", "DLG_D061_PosterBookletWithTrimmer_Creep"}) {
    SCOPED_TRACE(name);
    Layout(name, {});
    data.settings.erase("IsOpenPosterBookletDialog");
    {
      auto dialog = Make(name);
      auto* poster = dynamic_cast<Qvpf::CDlgPosterBooklet*>(dialog.get());
      ASSERT_NE(poster, nullptr);
      EXPECT_EQ(poster->GetName(), name);
      EXPECT_TRUE(poster->IsToolTipDisabled());
      Run(*dialog, [&](HWND window) {
        EXPECT_EQ(data.settings["IsOpenPosterBookletDialog"], "True");
        plat::Click(GetDlgItem(window, IDOK));
      });
    }
    EXPECT_EQ(data.settings["IsOpenPosterBookletDialog"], "False");
  }
}

}  // namespace

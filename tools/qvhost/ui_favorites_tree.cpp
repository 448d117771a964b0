// qvhost ui favourites tree NAME: the favourites editor's tree for one
// favourite, built by the editor's own tree control (the control factory's
// class of "TV_D048_FavoriteTreeView") on a tree-view window: every line as
// the tree shows it, with "*" before a value that differs from its default
// and " [open]" after an expanded branch, and whether the settings are the
// same after the rebuild.

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/commctrl.h"
#include "platform/layer.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/ui_favorites.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_tree.h"
#include "ui/shell/display/msg_info.h"

namespace qvhost {

int RunFavoritesTree(Qvpf::IDataMgr* data, const std::string& name) {
  const std::string item = "TV_D048_FavoriteTreeView";
  const std::string dialog_name = "DLG_D048_EditSetting";
  Qvpf::CDlgEditSetting dialog(nullptr, data, dialog_name, true);
  Qvpf::CFavoriteDataCache& cache = *dialog.GetCache();
  std::size_t index = cache.Count();
  for (std::size_t i = 0; i < cache.Count(); ++i) {
    if (cache.At(i).name == plat::ToUtf16(name)) {
      index = i;
      break;
    }
  }
  if (index == cache.Count()) {
    std::fprintf(stderr, "qvhost ui favourites: no favourite \"%s\"\n", name.c_str());
    return 1;
  }
  cache.SetSelected(index);
  std::u16string libraries;
  DWORD id = 0;
  if (!data->GetLayoutResource(item, "Resource", libraries, id) || id == 0) {
    std::fprintf(stderr, "qvhost ui favourites: the editor has no tree\n");
    return 1;
  }
  HWND parent =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  HWND tree_window = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 380, 380,
                                     parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  const auto before = data->GetCurrentSettings();
  int status = 1;
  {
    const Qvpf::ControlRequest request{nullptr, data, item, parent, dialog_name, &cache};
    Qvpf::FactoryChoice choice;
    std::unique_ptr<Qvpf::IDisplayControl> control = Qvpf::CreateDialogControl(request, &choice);
    if (!control || !control->Initialize(nullptr)) {
      std::fprintf(stderr, "qvhost ui favourites: the tree control cannot be made\n");
    } else {
      Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, parent);
      control->OnInitDialog(init);
      std::printf("Tree of \"%s\" (%s):\n", name.c_str(), Qvpf::ControlClassName(*control).c_str());
      for (const std::u16string& line : Qvpf::FavoriteTreeLines(tree_window)) {
        std::printf("  %s\n", plat::ToUtf8(line).c_str());
      }
      if (!IsWindowVisible(tree_window)) std::printf("  (the tree is hidden)\n");
      const auto after = data->GetCurrentSettings();
      std::printf("Settings after the rebuild: %s\n", before && after && *before == *after ? "unchanged" : "changed");
      status = 0;
    }
  }
  DestroyWindow(parent);
  return status;
}

}  // namespace qvhost

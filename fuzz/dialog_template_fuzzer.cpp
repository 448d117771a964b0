// libFuzzer target of the dialog-template reader (both binary forms).
//
// What reads is written again in its own form; reading that must give the
// same template again.
#include <cstdint>
#include <cstdlib>

#include "platform/dlgtemplate.h"

namespace {

bool Same(const plat::TextOrOrdinal& a, const plat::TextOrOrdinal& b) {
  return a.is_ordinal == b.is_ordinal && (a.is_ordinal ? a.ordinal == b.ordinal : a.text == b.text);
}

bool Same(const plat::DialogTemplateData& a, const plat::DialogTemplateData& b) {
  if (a.extended != b.extended || a.style != b.style || a.ex_style != b.ex_style || a.help_id != b.help_id ||
      a.x != b.x || a.y != b.y || a.cx != b.cx || a.cy != b.cy || !Same(a.menu, b.menu) ||
      !Same(a.window_class, b.window_class) || a.title != b.title || a.items.size() != b.items.size())
    return false;
  if ((a.style & DS_SETFONT) && (a.point_size != b.point_size || a.face != b.face)) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    const auto& p = a.items[i];
    const auto& q = b.items[i];
    if (p.style != q.style || p.ex_style != q.ex_style || p.id != q.id || p.x != q.x || p.y != q.y || p.cx != q.cx ||
        p.cy != q.cy || !Same(p.window_class, q.window_class) || !Same(p.title, q.title) ||
        p.creation_data != q.creation_data)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto dialog = plat::ParseDialogTemplate(data, size);
  if (!dialog) return 0;
  // Texts with a NUL inside cannot come back (the binary form ends texts at a
  // NUL), nor can a classic item id above 0xFFFF: the reader never makes
  // those, so the round trip must hold.
  std::vector<BYTE> bytes = plat::BuildDialogTemplate(*dialog);
  auto again = plat::ParseDialogTemplate(bytes.data(), bytes.size());
  if (!again || !Same(*dialog, *again)) __builtin_trap();
  return 0;
}

// Dialog templates: Windows' binary forms (DLGTEMPLATE and DLGTEMPLATEEX with
// their items) and the layer's description of one, which resource files
// carry in JSON (library.h, "dialogs") and the dialog manager reads.
//
// Binary form, as Windows lays it out (little endian, UTF-16 texts):
// - DLGTEMPLATEEX: dlgVer 1, signature 0xFFFF, helpID, exStyle, style,
//   cDlgItems, x, y, cx, cy, then menu, class and title (each 0x0000 for
//   none, 0xFFFF and an ordinal, or a NUL-terminated text), then, when the
//   style has DS_SETFONT (DS_SHELLFONT includes it), pointsize, weight,
//   italic, charset and the typeface.  Each item starts on a DWORD boundary:
//   helpID, exStyle, style, x, y, cx, cy, id (DWORD), class, title (as
//   above; the classes 0x0080 to 0x0085 are "Button", "Edit", "Static",
//   "ListBox", "ScrollBar", "ComboBox"), extraCount and that many bytes.
// - DLGTEMPLATE (the classic form): style, dwExtendedStyle, cdit, x, y, cx,
//   cy, menu, class, title, and with DS_SETFONT pointsize and typeface; items
//   DWORD-aligned: style, dwExtendedStyle, x, y, cx, cy, id (WORD), class,
//   title, and a creation-data WORD (its size, the WORD included) with the
//   data.
// Positions and sizes are dialog units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;
using LPDLGTEMPLATEW = DLGTEMPLATE*;
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

namespace plat {

// A text or an ordinal (a resource id or a class atom).
struct TextOrOrdinal {
  std::u16string text;
  WORD ordinal = 0;
  bool is_ordinal = false;

  bool Empty() const { return !is_ordinal && text.empty(); }
  static TextOrOrdinal Ordinal(WORD value) { return TextOrOrdinal{{}, value, true}; }
  static TextOrOrdinal Text(std::u16string value) { return TextOrOrdinal{std::move(value), 0, false}; }
};

struct DialogItemTemplate {
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TextOrOrdinal window_class;  // a name, or 0x0080 to 0x0085
  TextOrOrdinal title;         // a text, or a resource id (an icon or bitmap of a static)
  std::vector<BYTE> creation_data;
};

struct DialogTemplateData {
  bool extended = true;  // DLGTEMPLATEEX
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TextOrOrdinal menu;
  TextOrOrdinal window_class;
  std::u16string title;
  // With DS_SETFONT
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<DialogItemTemplate> items;
};

// The binary form (DLGTEMPLATEEX, or DLGTEMPLATE when extended is false).
std::vector<BYTE> BuildDialogTemplate(const DialogTemplateData& dialog);
// Reads either binary form; nullopt (and a reason, when asked) for data that
// is cut short or otherwise not a template.
std::optional<DialogTemplateData> ParseDialogTemplate(const void* data, std::size_t size, std::string* error = nullptr);
// The class name of a predefined class atom (0x0080 "Button" ... 0x0085
// "ComboBox"); empty for others.
std::u16string PredefinedDialogClass(WORD atom);

}  // namespace plat

/*
 * Draws a fax cover page from top to bottom and writes the page's opening and closing code for
 * PostScript or PCL. DrawCoverSheet keeps one rectangle in screen pixels and moves its top down
 * past what was drawn, block by block; a failed text ends the page there. DrawCoverSheetText
 * scales the surface, records the text as a path in the memory context and fills that path in
 * black. The two wrapper classes share no state with the layout and append to a stream: Begin
 * belongs before the drawn content, End after it.
 */
#include "ui/docevent/fax_cover_sheet.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/window.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kTextFormat = DT_NOPREFIX;  // user texts keep their "&"

// The page of the PostScript wrapper in points.
std::int32_t MicrometresToPoints(std::int32_t value) {
  // Goes through millimetres and inches to points, with 0.5 added so that the cast rounds to the
  // nearest: 210000 gives 595.28 and so 595, 297000 gives 841.89 and so 842.
  return static_cast<std::int32_t>(static_cast<float>(value) / 1000.0f / 25.4f * 72 + 0.5f);
}

bool AppendLine(StreamBuffer** out, const char* text) {
  return AppendStreamBuffer(out, text, static_cast<uint32_t>(std::strlen(text))) && AppendStreamBuffer(out, "\r\n", 2);
}

// A string resource of the "String" library; empty when it cannot be had.
std::u16string ResourceString(IDataMgr* data, UINT id) {
  std::u16string text;
  if (!data) return text;
  std::u16string library;
  if (!data->GetResourceDllName(u"String", library) || !data->LoadResourceString(library, id, text)) text.clear();
  return text;
}

// The height DrawTextW gives for the text with DT_CALCRECT on the screen's
// context, with the font selected.
int MeasureOnScreen(const std::u16string& text, const LOGFONTW& font, const RECT& rect, UINT format) {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ old = made ? SelectObject(screen, made) : nullptr;
  // DT_CALCRECT writes the computed size into the rectangle it is given, so a copy goes in. It
  // draws nothing on the screen.
  RECT box = rect;
  const int height = DrawTextW(screen, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &box,
                               format | DT_CALCRECT);
  // The old font goes back first, because a font should not be deleted while it is selected into a
  // context.
  if (old) SelectObject(screen, old);
  if (made) DeleteObject(made);
  ReleaseDC(nullptr, screen);
  return height;
}

// The characters of the text that fit the rectangle in whole lines (a path
// is not clipped by DrawTextW's rectangle, so what lies outside is left out
// of the text instead).
std::size_t FittingLength(HDC dc, const std::u16string& text, const RECT& rect, UINT format) {
  const int room = rect.bottom - rect.top;
  auto height_of = [&](std::size_t n) {
    if (n == 0) return 0;
    RECT box = rect;
    return DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(n), &box, format | DT_CALCRECT);
  };
  if (height_of(text.size()) <= room) return text.size();
  std::size_t fits = 0;
  std::size_t too_long = text.size();
  // Binary search: fits moves up to lengths that fit, too_long moves down to lengths that do not,
  // until they are neighbours. It relies on the height not shrinking as characters are added.
  while (too_long - fits > 1) {
    const std::size_t mid = fits + (too_long - fits) / 2;
    if (height_of(mid) <= room)
      fits = mid;
    else
      too_long = mid;
  }
  // Back to the end of the last whole word.
  std::size_t cut = fits;
  while (cut > 0 && text[cut] != u' ' && text[cut] != u'\r' && text[cut] != u'\n') --cut;
  // The blank itself is left out: if 9 characters of "one two three" fit, cut stops at index 7 and
  // "one two" remains. Without a blank to go back to, the text is cut inside the word.
  return cut > 0 ? cut : fits;
}

LOGFONTW BaseFont(const GDIInfo& screen, LONG weight) {
  LOGFONTW font{};
  // A negative height asks for the character height rather than the cell height: 12 points at 96
  // dpi give -16.
  font.lfHeight = -MulDiv(12, screen.logPixelsX, 72);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"MS Shell Dlg";
  std::memcpy(font.lfFaceName, face, sizeof face);
  return font;
}

// One block's drawing state: the column and the fonts.
struct Layout {
  const CoverSheetCanvas& canvas;
  RECT rect;
  LOGFONTW base;
  LOGFONTW bold;
  int line;  // L: the height of one line

  // A title or text of one line's room; false when it failed.
  bool Title(UINT id) {
    // A title gets one line of room and is cut to it; the top then moves by the height really
    // drawn.
    rect.bottom = rect.top + line;
    int height = 0;
    if (!DrawCoverSheetText(canvas, rect, bold, ResourceString(canvas.data, id), kTextFormat, height) || height == 0)
      return false;
    rect.top += height;
    return true;
  }
  // A sender text: measured first; an empty one is skipped.
  bool Measured(const std::u16string& text) {
    if (text.empty()) return true;
    // Measured with the same word-break format as the drawing below, so that the box has room for
    // the wrapped lines.
    rect.bottom = rect.top + MeasureOnScreen(text, base, rect, kTextFormat | DT_WORDBREAK);
    int height = 0;
    if (!DrawCoverSheetText(canvas, rect, base, text, kTextFormat | DT_WORDBREAK, height) || height == 0) return false;
    rect.top += height;
    return true;
  }
  // A text in a box of `lines` lines (or up to `limit`); the height drawn.
  bool Boxed(const std::u16string& text, int bottom, UINT format, int& height) {
    // The top stays where it is; a caller that draws more below has to add the height itself.
    rect.bottom = bottom;
    return DrawCoverSheetText(canvas, rect, base, text, format, height) && height != 0;
  }
};

}  // namespace

bool HasSenderBlock(const CoverSheetCanvas& canvas) {
  // The canvas holds a pointer to a pointer, and a null at either level means there is no sender
  // block.
  const PcFaxCoverSheetInfo* info = canvas.info ? *canvas.info : nullptr;
  if (!info || !info->printSender) return false;
  for (const WCHAR* line :
       {info->senderLine1, info->senderLine2, info->senderLine3, info->senderLine4, info->senderLine5})
    if (line && line[0] != 0) return true;
  return false;
}

bool DrawCoverSheetText(const CoverSheetCanvas& canvas, RECT& rect, const LOGFONTW& font, const std::u16string& text,
                        UINT format, int& height) {
  height = 0;
  if (!canvas.graphics || !canvas.screen || canvas.screen->logPixelsX <= 0 || canvas.screen->logPixelsY <= 0)
    return false;
  CGraphics& graphics = *canvas.graphics;
  // Screen-pixel layout becomes device pixels.
  XFORM world = graphics.WorldTransform();
  // Back to a scale of 1 first, so that the factor of an earlier text does not multiply into this
  // one. The offsets of the transform are kept. On a 600 dpi surface and a 96 dpi screen the
  // factor set below is 6.25.
  world.eM11 = world.eM22 = 1;
  graphics.SetTransform(world);
  const int32_t* resolution = graphics.Resolution();
  const bool scaled = graphics.Scale(static_cast<float>(resolution[0]) / static_cast<float>(canvas.screen->logPixelsX),
                                     static_cast<float>(resolution[1]) / static_cast<float>(canvas.screen->logPixelsY));
  CFont mini_font(font);
  CPath path(canvas.memory);
  HFONT made = CreateFontIndirectW(&mini_font.font);
  HGDIOBJ old = made ? SelectObject(canvas.memory, made) : nullptr;
  // With an opaque background the character boxes would become part of the path and be filled as
  // well.
  SetBkMode(canvas.memory, TRANSPARENT);
  std::size_t length = text.size();
  // With DT_NOCLIP the whole text is drawn, even past the bottom of the rectangle.
  if (!(format & DT_NOCLIP)) length = FittingLength(canvas.memory, text, rect, format);
  bool read = true;
  // A text cut to nothing reports height 0; an empty text is one empty line.
  if (length > 0 || text.empty()) {
    // Inside this bracket DrawTextW records outlines instead of painting. The path can be read
    // back only after EndPath has closed it.
    BeginPath(canvas.memory);
    height = DrawTextW(canvas.memory, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(length), &rect, format);
    EndPath(canvas.memory);
    // A text without outlines (blanks only) leaves no path: nothing to fill.
    read = path.ReadFromDC() || GetPath(canvas.memory, nullptr, nullptr, 0) == 0;
  }
  if (old) SelectObject(canvas.memory, old);
  if (made) DeleteObject(made);
  bool rendered = true;
  if (!path.Points().empty()) {
    CSolidBrush black(RGB(0, 0, 0));
    rendered = graphics.RenderPath(black, path);
  }
  // The results are combined after the clean-up, so a failed step still has the old font restored
  // and the new one deleted.
  return scaled && read && rendered;
}

bool DrawCoverSheet(const CoverSheetCanvas& canvas) {
  const PcFaxCoverSheetInfo* info = canvas.info ? *canvas.info : nullptr;
  if (!info || !canvas.screen) return false;
  const GDIInfo& screen = *canvas.screen;
  Layout layout{canvas, {}, BaseFont(screen, FW_NORMAL), BaseFont(screen, FW_BOLD), 0};
  SetTextColor(canvas.memory, RGB(0, 0, 0));
  // One blank without word breaking gives the line height even in an empty rectangle. If it comes
  // back 0, a non-empty title has no room, is cut to nothing and fails.
  layout.line = MeasureOnScreen(u" ", layout.base, RECT{0, 0, 0, 0}, DT_NOPREFIX);
  const int line = layout.line;
  RECT& rect = layout.rect;
  // Half an inch from the left, 1.5 inches from the top and 7 inches wide: at 96 dpi left is 48,
  // top 144 and right 720. The bottom is set anew for each text.
  rect.left = static_cast<LONG>(screen.logPixelsX * 0.5);
  rect.top = static_cast<LONG>(screen.logPixelsY * 1.5);
  rect.right = rect.left + 7 * screen.logPixelsX;

  if (HasSenderBlock(canvas)) {
    if (!layout.Title(kCoverSheetSenderTitle)) return false;
    for (const WCHAR* text : {info->senderLine1, info->senderLine2, info->senderLine3})
      if (!layout.Measured(CoverSheetText(text))) return false;
    const std::u16string line4 = CoverSheetText(info->senderLine4);
    // The value is tested before the label is joined to it; otherwise a label without a value
    // would count as text and be drawn.
    if (!line4.empty() && !layout.Measured(ResourceString(canvas.data, kCoverSheetLine4Label) + line4)) return false;
    const std::u16string line5 = CoverSheetText(info->senderLine5);
    if (!line5.empty() && !layout.Measured(ResourceString(canvas.data, kCoverSheetLine5Label) + line5)) return false;
    rect.top += line / 2;
  }

  const std::u16string recipient = CoverSheetText(info->recipient);
  const std::vector<std::u16string> addresses = CoverSheetAddresses(info->addresses);
  const std::uint8_t mode = info->recipientMode;
  const bool with_text = mode == kCoverSheetRecipientText && !recipient.empty();
  const bool with_list = mode == kCoverSheetRecipientAddresses && !addresses.empty();
  // A mode outside the three known values still gets the title, with nothing under it. A text or
  // address mode with nothing to show gets no block at all.
  const bool title_alone =
      mode != kCoverSheetRecipientNone && mode != kCoverSheetRecipientText && mode != kCoverSheetRecipientAddresses;
  if (with_text || with_list || title_alone) {
    if (!layout.Title(kCoverSheetRecipientTitle)) return false;
    int height = 0;
    if (with_text) {
      // The box is one line high, but DT_NOCLIP lets a wrapped recipient run past it, and the
      // returned height covers the lines drawn.
      if (!layout.Boxed(recipient, rect.top + line, kTextFormat | DT_WORDBREAK | DT_NOCLIP, height)) return false;
    } else if (with_list) {
      // The blanks between the addresses are also the places where the list can wrap or be cut
      // when it needs more than 25 lines.
      std::u16string joined;
      for (const std::u16string& address : addresses) joined += (joined.empty() ? u"" : u" ") + address;
      if (!layout.Boxed(joined, rect.top + 25 * line, kTextFormat | DT_WORDBREAK, height)) return false;
    }
    // With the title alone, height is still 0 and just the half-line gap is added.
    rect.top += height + line / 2;
  }

  const std::u16string comment = CoverSheetText(info->comment);
  if (!comment.empty()) {
    if (!layout.Title(kCoverSheetCommentTitle)) return false;
    // The lowest point a comment may reach: at 96 dpi 1008 pixels for Letter and 1075 for other
    // paper. It wins over the 15 lines when the blocks above took much room; a comment that starts
    // below it is cut to nothing and the function returns false.
    const int limit = info->paperKind == kCoverSheetPaperLetter ? static_cast<int>(screen.logPixelsY * 10.5)
                                                                : static_cast<int>(screen.logPixelsY * 11.2);
    int height = 0;
    if (!layout.Boxed(comment, std::min<int>(rect.top + 15 * line, limit), kTextFormat | DT_WORDBREAK, height))
      return false;
  }
  return true;
}

// --- The page wrappers -----------------------------------------------------------

bool CPcFaxCoverSheetInjection_PS::BeginCoverSheet(const std::string& /*paper*/, const std::int32_t size[2],
                                                   const std::int32_t resolution[2], StreamBuffer** out) {
  if (!size || !resolution || !out) return false;
  const std::int32_t width = MicrometresToPoints(size[0]);
  const std::int32_t height = MicrometresToPoints(size[1]);
  char line[260];
  bool ok = AppendLine(out, "%%PcFax Cover Sheet") && AppendLine(out, "save");
  std::snprintf(line, sizeof line, "<</PageSize [%d %d]>>setpagedevice", width, height);
  ok = ok && AppendLine(out, line);
  // The order matters, since each operator works in the coordinates left by the one before: the
  // origin moves up by the page height, y is turned over, then the unit shrinks from a point to a
  // pixel (72 / 600 = 0.12 at 600 dpi).
  std::snprintf(line, sizeof line, "0 %d translate", height);
  ok = ok && AppendLine(out, line);
  std::snprintf(line, sizeof line, "%.2f %.2f scale", 1.0, -1.0);
  ok = ok && AppendLine(out, line);
  std::snprintf(line, sizeof line, "%.2f %.2f scale", 72.0 / resolution[0], 72.0 / resolution[1]);
  return ok && AppendLine(out, line);
}

bool CPcFaxCoverSheetInjection_PS::EndCoverSheet(StreamBuffer** out) {
  // The page has to be shown first, because restore brings back the state saved at the start, page
  // device included.
  return AppendLine(out, "showpage") && AppendLine(out, "restore");
}

bool CPcFaxCoverSheetInjection_PCL::BeginCoverSheet(const std::string& paper, const std::int32_t* /*size*/,
                                                    const std::int32_t* /*resolution*/, StreamBuffer** out) {
  const BYTE orientation[] = {0xC0, 0x00, 0xF8, 0x28};
  if (!AppendStreamBuffer(out, orientation, sizeof orientation)) return false;
  BYTE media = 0;
  // The names are compared exactly, case included. For another name the orientation is already
  // written and the call still succeeds.
  if (paper == "A4")
    media = 2;
  else if (paper == "Letter")
    media = 0;
  else
    return true;
  const BYTE page[] = {0xC0, media, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61};
  return AppendStreamBuffer(out, page, sizeof page);
}

bool CPcFaxCoverSheetInjection_PCL::EndCoverSheet(StreamBuffer** out) {
  const BYTE end[] = {0x60, 0x44};
  return AppendStreamBuffer(out, end, sizeof end);
}

}  // namespace Qvpf

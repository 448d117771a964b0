// Dialog templates in Windows' two binary forms.
#include <algorithm>
#include <cstring>

#include "platform/dlgtemplate.h"

namespace plat {
namespace {

// Converts dialog templates between DialogTemplateData and the two byte layouts, classic and
// extended. Building runs the structure through Writer, which grows a byte vector. Parsing pulls
// the same fields in the same order through Reader, which checks every read against the end of the
// input. The two directions mirror each other field by field, so a change to the order, the
// alignment or a size rule on one side needs the same change on the other. The style is handled
// before the font fields because its DS_SETFONT bit decides whether they are present.
class Writer {
 public:
  void Word(WORD v) {
    out_.push_back(static_cast<BYTE>(v & 0xFF));
    out_.push_back(static_cast<BYTE>(v >> 8));
  }
  void Dword(DWORD v) {
    Word(static_cast<WORD>(v & 0xFFFF));
    Word(static_cast<WORD>(v >> 16));
  }
  void Short(short v) { Word(static_cast<WORD>(v)); }
  void Byte(BYTE v) { out_.push_back(v); }
  // Ends the text with a zero word, so an empty text is that single word. Reader::Text stops at
  // the same word.
  void Text(const std::u16string& text) {
    for (char16_t c : text)
      if (c) Word(c);  // a NUL inside would end the text early
    Word(0);
  }
  // The word 0xFFFF announces an ordinal. An empty text becomes a lone zero word, which the reader
  // takes as "nothing given".
  void TextOrOrdinal(const plat::TextOrOrdinal& v) {
    if (v.is_ordinal) {
      Word(0xFFFF);
      Word(v.ordinal);
    } else {
      Text(v.text);
    }
  }
  // Pads relative to the start of the template: 26 bytes written become 28, and 28 stay 28.
  void AlignDword() {
    while (out_.size() % 4) out_.push_back(0);
  }
  void Bytes(const std::vector<BYTE>& data) { out_.insert(out_.end(), data.begin(), data.end()); }
  std::vector<BYTE> Take() { return std::move(out_); }

 private:
  std::vector<BYTE> out_;
};

// A cursor over bytes it does not own, so the input must outlive it. The position does not pass
// size_, because each method checks the remaining length before it moves.
class Reader {
 public:
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool Word(WORD* v) {
    if (pos_ + 2 > size_) return false;
    *v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  // Low word first. If the high word is missing, the low one has already been consumed, so a
  // caller has to give up after a failure instead of trying another read.
  bool Dword(DWORD* v) {
    WORD lo, hi;
    if (!Word(&lo) || !Word(&hi)) return false;
    *v = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
    return true;
  }
  bool Short(short* v) {
    WORD w;
    if (!Word(&w)) return false;
    *v = static_cast<short>(w);
    return true;
  }
  bool Byte(BYTE* v) {
    if (pos_ + 1 > size_) return false;
    *v = data_[pos_++];
    return true;
  }
  bool Text(std::u16string* text) {
    text->clear();
    for (;;) {
      WORD c;
      if (!Word(&c)) return false;
      if (c == 0) return true;
      text->push_back(static_cast<char16_t>(c));
    }
  }
  // The first word decides the form: 0xFFFF means an ordinal follows, 0 is an empty text, and
  // anything else is already the first character, so it is kept before the rest is read.
  bool TextOrOrdinal(plat::TextOrOrdinal* v) {
    *v = plat::TextOrOrdinal{};
    WORD first;
    if (!Word(&first)) return false;
    if (first == 0xFFFF) {
      v->is_ordinal = true;
      return Word(&v->ordinal);
    }
    if (first == 0) return true;
    v->text.push_back(static_cast<char16_t>(first));
    std::u16string rest;
    if (!Text(&rest)) return false;
    v->text += rest;
    return true;
  }
  bool Bytes(std::size_t count, std::vector<BYTE>* out) {
    // Comparing with the remaining length avoids the overflow that pos_ + count could have; the
    // subtraction cannot wrap because pos_ is at most size_.
    if (count > size_ - pos_) return false;
    out->assign(data_ + pos_, data_ + pos_ + count);
    pos_ += count;
    return true;
  }
  bool AlignDword() {
    std::size_t aligned = (pos_ + 3) & ~static_cast<std::size_t>(3);
    // Padding that would run past the end counts as a cut template.
    if (aligned > size_) return false;
    pos_ = aligned;
    return true;
  }
  bool AlignWord() {
    std::size_t aligned = (pos_ + 1) & ~static_cast<std::size_t>(1);
    if (aligned > size_) return false;
    pos_ = aligned;
    return true;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Returns false so that a caller can report and leave in one statement. The error pointer may be
// null.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Reads count items and appends them to d. A failure leaves the earlier items in d, which the
// caller then discards.
bool ParseItems(Reader& r, bool extended, WORD count, DialogTemplateData* d, std::string* error) {
  for (WORD i = 0; i < count; ++i) {
    DialogItemTemplate item;
    // Alignment comes before an item, not after it, so a template may end directly behind its last
    // item without padding.
    if (!r.AlignDword()) return Fail(error, "an item is cut short");
    bool ok = true;
    if (extended) {
      // The extended form puts the help id and the extended style ahead of the style and has a
      // 32-bit id. The classic form starts with the style and has a 16-bit id.
      ok = r.Dword(&item.help_id) && r.Dword(&item.ex_style) && r.Dword(&item.style) && r.Short(&item.x) &&
           r.Short(&item.y) && r.Short(&item.cx) && r.Short(&item.cy) && r.Dword(&item.id);
    } else {
      WORD id = 0;
      ok = r.Dword(&item.style) && r.Dword(&item.ex_style) && r.Short(&item.x) && r.Short(&item.y) &&
           r.Short(&item.cx) && r.Short(&item.cy) && r.Word(&id);
      item.id = id;
    }
    if (!ok || !r.TextOrOrdinal(&item.window_class) || !r.TextOrOrdinal(&item.title))
      return Fail(error, "an item is cut short");
    // For four bytes of data the extended form stores 4 and the classic form 6. A classic value of
    // 0 or 1 is taken as no data.
    WORD extra = 0;
    if (!r.Word(&extra)) return Fail(error, "an item's creation data is cut short");
    // The classic form counts the size word itself.
    std::size_t data_size = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (data_size && !r.Bytes(data_size, &item.creation_data)) return Fail(error, "an item's creation data is cut short");
    d->items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

// Maps the class ordinals of the predefined controls to their names; another atom gives an empty
// text.
std::u16string PredefinedDialogClass(WORD atom) {
  switch (atom) {
    case 0x0080:
      return u"Button";
    case 0x0081:
      return u"Edit";
    case 0x0082:
      return u"Static";
    case 0x0083:
      return u"ListBox";
    case 0x0084:
      return u"ScrollBar";
    case 0x0085:
      return u"ComboBox";
    default:
      return {};
  }
}

std::vector<BYTE> BuildDialogTemplate(const DialogTemplateData& d) {
  Writer w;
  bool font = (d.style & DS_SETFONT) != 0;
  // The count field is one word, so items after the first 65535 are left out and the loop below
  // stops at the same number.
  WORD count = static_cast<WORD>(d.items.size() > 0xFFFF ? 0xFFFF : d.items.size());
  if (d.extended) {
    // Version 1 followed by 0xFFFF is the mark by which ParseDialogTemplate recognises the
    // extended form.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(d.help_id);
    w.Dword(d.ex_style);
    w.Dword(d.style);
  } else {
    w.Dword(d.style);
    w.Dword(d.ex_style);
  }
  w.Word(count);
  w.Short(d.x);
  w.Short(d.y);
  w.Short(d.cx);
  w.Short(d.cy);
  w.TextOrOrdinal(d.menu);
  w.TextOrOrdinal(d.window_class);
  w.Text(d.title);
  // The font fields exist only when the style has DS_SETFONT. Writing them without the bit would
  // make a reader take them for the first item.
  if (font) {
    w.Word(d.point_size);
    if (d.extended) {
      w.Word(d.weight);
      w.Byte(d.italic);
      w.Byte(d.charset);
    }
    w.Text(d.face);
  }
  for (WORD i = 0; i < count; ++i) {
    const DialogItemTemplate& item = d.items[i];
    w.AlignDword();
    if (d.extended) {
      w.Dword(item.help_id);
      w.Dword(item.ex_style);
      w.Dword(item.style);
    } else {
      w.Dword(item.style);
      w.Dword(item.ex_style);
    }
    w.Short(item.x);
    w.Short(item.y);
    w.Short(item.cx);
    w.Short(item.cy);
    if (d.extended)
      w.Dword(item.id);
    else
      w.Word(static_cast<WORD>(item.id));
    w.TextOrOrdinal(item.window_class);
    w.TextOrOrdinal(item.title);
    // The size word counts the data (and, in the classic form, itself).
    std::size_t limit = d.extended ? 0xFFFF : 0xFFFD;
    // Longer data is cut so that the size word cannot overflow: in the classic form 0xFFFD bytes
    // plus the word's own 2 give 0xFFFF.
    std::size_t size = std::min(item.creation_data.size(), limit);
    std::vector<BYTE> data(item.creation_data.begin(), item.creation_data.begin() + static_cast<std::ptrdiff_t>(size));
    // Empty data is written as 0 in both forms, not as 2 in the classic one.
    if (d.extended)
      w.Word(static_cast<WORD>(size));
    else
      w.Word(static_cast<WORD>(size ? size + 2 : 0));
    w.Bytes(data);
  }
  return w.Take();
}

// Gives nullopt on a null pointer or a cut template, with the reason in error when that is not
// null. Bytes after the last item are ignored.
std::optional<DialogTemplateData> ParseDialogTemplate(const void* data, std::size_t size, std::string* error) {
  if (!data) {
    Fail(error, "no template");
    return std::nullopt;
  }
  Reader r(static_cast<const BYTE*>(data), size);
  DialogTemplateData d;
  WORD version = 0, signature = 0;
  if (!r.Word(&version) || !r.Word(&signature)) {
    Fail(error, "the header is cut short");
    return std::nullopt;
  }
  d.extended = version == 1 && signature == 0xFFFF;
  WORD count = 0;
  bool ok;
  if (d.extended) {
    ok = r.Dword(&d.help_id) && r.Dword(&d.ex_style) && r.Dword(&d.style);
  } else {
    // In the classic form the two words just read are the style, so reading starts over from the
    // first byte.
    Reader again(static_cast<const BYTE*>(data), size);
    r = again;
    ok = r.Dword(&d.style) && r.Dword(&d.ex_style);
  }
  // The chain stops at the first failed read, so no field is filled from a wrong position.
  ok = ok && r.Word(&count) && r.Short(&d.x) && r.Short(&d.y) && r.Short(&d.cx) && r.Short(&d.cy);
  if (!ok || !r.TextOrOrdinal(&d.menu) || !r.TextOrOrdinal(&d.window_class) || !r.Text(&d.title)) {
    Fail(error, "the header is cut short");
    return std::nullopt;
  }
  if (d.style & DS_SETFONT) {
    ok = r.Word(&d.point_size);
    if (ok && d.extended) ok = r.Word(&d.weight) && r.Byte(&d.italic) && r.Byte(&d.charset);
    if (!ok || !r.Text(&d.face)) {
      Fail(error, "the font is cut short");
      return std::nullopt;
    }
  }
  if (!ParseItems(r, d.extended, count, &d, error)) return std::nullopt;
  return d;
}

}  // namespace plat

/*
 * Lists TrueType and device fonts and keeps the table that says which device font replaces which
 * TrueType font. CreateFontSubstitute picks the PostScript or the Unidrv class and enumerates the
 * fonts before handing the object out. The PostScript class keeps its substitutions in the data
 * manager. The Unidrv class holds them in table_, and Load and Save move them from and to the
 * printer's data, where substitutes are stored by XFM name instead of display name. Load is left
 * to the caller.
 */
#include "ui/devcaps/font_substitute.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "common/code_page_conversion.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "platform/gdi.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kNoSubstitutionFeature[] = "DontSubstiture";
constexpr int kAdvancedGraphicsMode = 2;
constexpr DWORD kPsOpenTypeFlag = 0x00020000;

// The text may fill its field without a NUL, so size bounds the search.
std::u16string FixedText(const WCHAR* text, std::size_t size) {
  std::size_t length = 0;
  while (length < size && text[length] != 0) ++length;
  return std::u16string(text, length);
}

// The enumeration callbacks return 1 to go on, as 0 would end it. The data argument must be the
// object the callback casts to.
int CALLBACK AddTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (type & TRUETYPE_FONTTYPE) {
    reinterpret_cast<CFontSubstitute*>(data)->AddTrueTypeFont(FixedText(font->lfFaceName, LF_FACESIZE));
  }
  return 1;
}

int CALLBACK AddDeviceFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(font);
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(metrics);
  // Takes only fonts that reside in the device: TrueType and PostScript OpenType faces are left
  // out even when the device flag is set.
  if (!(type & TRUETYPE_FONTTYPE) && !(ntm->ntmFlags & kPsOpenTypeFlag) && (type & DEVICE_FONTTYPE)) {
    reinterpret_cast<CFontSubstitutePS*>(data)->AddDeviceFont(FixedText(elf->elfFullName, LF_FULLFACESIZE));
  }
  return 1;
}

int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (type & TRUETYPE_FONTTYPE) {
    const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(font);
    reinterpret_cast<CFontSubstitute*>(data)->AddTrueTypeFont(FixedText(elf->elfFullName, LF_FULLFACESIZE));
  }
  return 1;
}

int CALLBACK CollectTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (type & TRUETYPE_FONTTYPE) {
    reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(FixedText(font->lfFaceName, LF_FACESIZE));
  }
  return 1;
}

// A device-font attribute as text: UTF-16 for wide answers, else UTF-8.
bool DeviceFontText(IDataMgr* data, const std::string& font, const char* attribute, std::u16string& text) {
  DWORD type = 0, size = 0;
  const BYTE* bytes = nullptr;
  if (!data || data->GetDeviceFontAttribute(font.c_str(), attribute, &type, &bytes, &size) != S_OK || !bytes) {
    return false;
  }
  if (type == kADT_UNICODE) {
    // size counts bytes, so it is halved for wide text.
    text = FixedText(reinterpret_cast<const WCHAR*>(bytes), size / sizeof(WCHAR));
  } else {
    const char* narrow = reinterpret_cast<const char*>(bytes);
    text = Utf8ToWide(std::string(narrow, strnlen(narrow, size)));
  }
  return true;
}

// Writes each unit low byte first and ends with a zero unit: "A" becomes 41 00 00 00. ReadName is
// the inverse.
void AppendName(std::vector<BYTE>& out, const std::u16string& name) {
  for (char16_t unit : name) {
    out.push_back(static_cast<BYTE>(unit & 0xFF));
    out.push_back(static_cast<BYTE>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

// The name from `offset` up to its NUL; false when no NUL ends it within
// the bytes.
bool ReadName(const std::vector<BYTE>& bytes, std::size_t& offset, std::u16string& name) {
  name.clear();
  // Needs two bytes for a unit, so an odd last byte is never read. After a complete name offset
  // stands just past its NUL, ready for the next one.
  while (offset + 1 < bytes.size()) {
    const char16_t unit = static_cast<char16_t>(bytes[offset] | bytes[offset + 1] << 8);
    offset += 2;
    if (unit == 0) return true;
    name.push_back(unit);
  }
  return false;
}

}  // namespace

// --- Base --------------------------------------------------------------------------

CFontSubstitute::CFontSubstitute(IDataMgr* data, HANDLE printer)
    : data_(data), printer_(printer), screen_(GetDC(GetDesktopWindow())) {}

CFontSubstitute::~CFontSubstitute() {
  if (screen_) ReleaseDC(GetDesktopWindow(), screen_);
}

std::u16string CFontSubstitute::NoSubstitutionName() const {
  std::u16string name;
  if (data_) data_->GetFeatureDisplayNameW(kNoSubstitutionFeature, name);
  return name;
}

// std::unique drops only equal neighbours, so the sort has to come first. The order is by UTF-16
// unit, which puts "Z" before "a".
void CFontSubstitute::SortUnique(std::vector<std::u16string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Appends to out without clearing it, unlike GetSubstituteFontList. It fails until EnumerateFonts
// has found a TrueType font.
HRESULT CFontSubstitute::GetTrueTypeFontList(std::vector<std::u16string>& out) {
  if (truetype_fonts_.empty()) return E_FAIL;
  out.insert(out.end(), truetype_fonts_.begin(), truetype_fonts_.end());
  return S_OK;
}

// Keeps nothing of the table: the swap with an empty one leaves the caller's table empty. The
// Unidrv version relies on this after taking its copy.
void CFontSubstitute::SetTable(FontSubstitutionTable& table) { FontSubstitutionTable().swap(table); }

void CFontSubstitute::AddTrueTypeFont(const std::u16string& name) { truetype_fonts_.push_back(name); }

void CFontSubstitute::EnumerateFonts() { SortUnique(truetype_fonts_); }

// --- PostScript ----------------------------------------------------------------------

CFontSubstitutePS::CFontSubstitutePS(IDataMgr* data, HANDLE printer) : CFontSubstitute(data, printer) {}

CFontSubstitutePS::~CFontSubstitutePS() {
  // A context from CreateICW is deleted, while the base class releases its screen context, which
  // came from GetDC.
  if (information_) DeleteDC(information_);
}

// Has to run before EnumerateFonts, which lists device fonts only through this context. The
// printer's name belongs to info, so the context is created while info is still alive.
bool CFontSubstitutePS::OpenInformationContext() {
  PrinterInfoHolder info(printer_, 4);
  if (!info.Load() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return false;
  information_ = CreateICW(nullptr, info.As<PRINTER_INFO_4W>()->pPrinterName, nullptr, nullptr);
  if (information_) SetGraphicsMode(information_, kAdvancedGraphicsMode);
  return information_ != nullptr;
}

void CFontSubstitutePS::AddDeviceFont(const std::u16string& name) { device_fonts_.push_back(name); }

void CFontSubstitutePS::EnumerateFonts() {
  // This class lists TrueType fonts by family name, whereas the Unidrv class lists full face
  // names.
  if (screen_) EnumFontFamiliesW(screen_, nullptr, &AddTrueTypeFamily, reinterpret_cast<LPARAM>(this));
  SortUnique(truetype_fonts_);
  // Without an information context only the no-substitution name is offered.
  if (information_) EnumFontFamiliesW(information_, nullptr, &AddDeviceFace, reinterpret_cast<LPARAM>(this));
  SortUnique(device_fonts_);
}

HRESULT CFontSubstitutePS::GetSubstituteFontList(std::vector<std::u16string>& out) {
  out.clear();
  out.push_back(NoSubstitutionName());
  out.insert(out.end(), device_fonts_.begin(), device_fonts_.end());
  return S_OK;
}

// Passes on any result other than S_OK with out emptied. S_OK with an empty out means the data
// manager gave no substitute.
HRESULT CFontSubstitutePS::GetSubstitute(const std::u16string& truetype, std::u16string& out) {
  out.clear();
  if (!data_) return E_FAIL;
  const WCHAR* substitute = nullptr;
  const HRESULT hr = data_->GetFontSubstitution(truetype.c_str(), &substitute);
  if (hr != S_OK) return hr;
  if (substitute) out = substitute;
  return S_OK;
}

HRESULT CFontSubstitutePS::SetSubstitute(const std::u16string& truetype, const std::u16string& name) {
  if (!data_) return E_FAIL;
  // An empty name and the no-substitution name both remove the substitution, which the data
  // manager is told by a null pointer.
  const bool none = name.empty() || name == NoSubstitutionName();
  return data_->SetFontSubstitution(truetype.c_str(), none ? nullptr : name.c_str());
}

void CFontSubstitutePS::Save() {
  std::list<std::string> features;
  if (!data_ || FAILED(data_->GetFeatureNameList(features))) return;
  for (const std::string& feature : features) {
    std::vector<std::string> keywords;
    // Looks for the first feature of type 2 that has a "*PPDKeywordMap:" value. One is enough, so
    // the loop returns after it, and the option is set to its current value so that the choice
    // itself does not change.
    if (data_->GetFeatureTypeString(feature) != 2 ||
        FAILED(data_->GetFeatureAttribute(feature, "*PPDKeywordMap:", keywords)) || keywords.empty()) {
      continue;
    }
    // Setting a printer feature again makes the core store its settings,
    // the substitution table among them.
    std::string option;
    if (SUCCEEDED(data_->GetCurrentOption(feature, option))) data_->SetCurrentOption(feature, option);
    return;
  }
}

// --- Unidrv ----------------------------------------------------------------------------

void CFontSubstituteUni::EnumerateFonts() {
  std::vector<std::u16string> families;
  if (screen_) EnumFontFamiliesW(screen_, nullptr, &CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&families));
  // A null family above yields one entry per family; this second pass asks for each family by name
  // to get its faces, such as "Arial Bold". Without a screen context families is empty and the
  // loop does not run.
  for (const std::u16string& family : families) {
    EnumFontFamiliesW(screen_, family.c_str(), &AddTrueTypeFace, reinterpret_cast<LPARAM>(this));
  }
  SortUnique(truetype_fonts_);
}

HRESULT CFontSubstituteUni::GetSubstituteFontList(std::vector<std::u16string>& out) {
  out.clear();
  out.push_back(NoSubstitutionName());
  std::vector<std::string> fonts;
  if (!data_ || FAILED(data_->GetDeviceFonts(fonts))) return E_FAIL;
  for (const std::string& font : fonts) {
    std::u16string name;
    // One font without a display name fails the whole call, with the names before it already in
    // out.
    if (!DeviceFontText(data_, font, "DisplayName", name)) return E_FAIL;
    out.push_back(name);
  }
  return S_OK;
}

HRESULT CFontSubstituteUni::GetSubstitute(const std::u16string& truetype, std::u16string& out) {
  auto it = table_.find(truetype);
  if (it != table_.end()) {
    out = it->second;
    return S_OK;
  }
  std::u16string none;
  if (!data_ || !data_->GetFeatureDisplayNameW(kNoSubstitutionFeature, none)) return S_OK;
  out = none;
  // S_FALSE tells the caller that the font has no entry and the no-substitution name is only the
  // default.
  return S_FALSE;
}

HRESULT CFontSubstituteUni::SetSubstitute(const std::u16string& truetype, const std::u16string& name) {
  if (name == NoSubstitutionName()) {
    // No substitution is kept as a missing entry, which GetSubstitute then reports as the default.
    table_.erase(truetype);
  } else {
    table_[truetype] = name;
  }
  return S_OK;
}

// Direction 0 maps display name to XFM name for saving, other values map XFM name to display name
// for loading. A missing display name fails the call, a missing XFM name only skips the font. When
// two fonts share a key, the later one wins.
HRESULT CFontSubstituteUni::BuildNameMap(std::map<std::u16string, std::u16string>& out, int direction) {
  out.clear();
  std::vector<std::string> fonts;
  if (!data_ || FAILED(data_->GetDeviceFonts(fonts))) return E_FAIL;
  for (const std::string& font : fonts) {
    std::u16string display, xfm;
    if (!DeviceFontText(data_, font, "DisplayName", display)) return E_FAIL;
    if (!DeviceFontText(data_, font, "*XFMName:", xfm)) continue;
    if (direction == 0) {
      out[display] = xfm;
    } else {
      out[xfm] = display;
    }
  }
  return S_OK;
}

// Lays the table out as pairs of NUL-ended names with one more zero unit at the end. "Arial" with
// the XFM name "Helv" takes 12 + 10 + 2 = 24 bytes, and an empty table takes 2. A substitute
// without a known XFM name is written as an empty name to keep the pairs in step.
std::vector<BYTE> CFontSubstituteUni::StoredForm() {
  std::map<std::u16string, std::u16string> names;
  BuildNameMap(names, 0);
  std::vector<BYTE> bytes;
  for (const auto& [truetype, substitute] : table_) {
    AppendName(bytes, truetype);
    auto it = names.find(substitute);
    AppendName(bytes, it == names.end() ? std::u16string() : it->second);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

void CFontSubstituteUni::Save() {
  std::vector<BYTE> bytes = StoredForm();
  // Taken before the vector is moved away in the next call, after which its size can no longer be
  // relied on.
  const DWORD size = static_cast<DWORD>(bytes.size());
  SetPrinterDataBinaryVector(printer_, u"", kFontSubTableValue, std::move(bytes));
  SetPrinterDataDword(printer_, u"", kFontSubTableSizeValue, size);
}

void CFontSubstituteUni::LoadStoredForm(const std::vector<BYTE>& bytes) {
  std::map<std::u16string, std::u16string> names;
  BuildNameMap(names, 1);
  std::size_t offset = 0;
  std::u16string truetype, stored;
  // An empty TrueType name is the end mark. Data that breaks off inside a pair ends the loop too,
  // and the pairs read before it are kept.
  while (ReadName(bytes, offset, truetype) && !truetype.empty()) {
    if (!ReadName(bytes, offset, stored)) break;
    auto it = names.find(stored);
    // try_emplace leaves an entry that is already in table_ alone, so loading adds to the table
    // without overwriting it, and the first of two equal stored names wins.
    table_.try_emplace(truetype, it == names.end() ? std::u16string() : it->second);
  }
}

void CFontSubstituteUni::Load() {
  std::vector<BYTE> bytes;
  if (!GetPrinterDataBinary(printer_, u"", kFontSubTableValue, bytes)) return;
  LoadStoredForm(bytes);
}

// Rebuilds the table from the TrueType names each device font lists as its own. It relies on
// EnumerateFonts having filled the TrueType list, since only names found there get an entry.
void CFontSubstituteUni::ResetToDefault() {
  std::vector<std::u16string> truetype;
  GetTrueTypeFontList(truetype);
  std::vector<std::string> fonts;
  if (data_) data_->GetDeviceFonts(fonts);
  table_.clear();
  for (const std::string& font : fonts) {
    std::u16string display;
    if (!DeviceFontText(data_, font, "DisplayName", display)) continue;
    std::vector<std::u16string> listed;
    if (FAILED(data_->GetSubstFontNameId(font, listed))) continue;
    for (const std::u16string& name : listed) {
      // When several device fonts list the same TrueType name, the last one takes it.
      if (std::find(truetype.begin(), truetype.end(), name) != truetype.end()) table_[name] = display;
    }
  }
  if (!table_.empty()) Save();
}

void CFontSubstituteUni::GetTable(FontSubstitutionTable& out) {
  if (&out != &table_) out = table_;
}

void CFontSubstituteUni::SetTable(FontSubstitutionTable& table) {
  // The base call empties its argument, so without this test passing table_ itself would wipe the
  // object's own table.
  if (&table != &table_) {
    table_ = table;
    CFontSubstitute::SetTable(table);
  }
}

// --- Creation ----------------------------------------------------------------------------

std::unique_ptr<CFontSubstitute> CreateFontSubstitute(IDataMgr* data, HANDLE printer) {
  std::string plugin;
  std::unique_ptr<CFontSubstitute> fonts;
  // Everything but "PScript" gets the Unidrv class, including a null data manager and an option
  // that cannot be read.
  if (data && SUCCEEDED(data->GetCurrentOption("PluginType", plugin)) && plugin == "PScript") {
    auto ps = std::make_unique<CFontSubstitutePS>(data, printer);
    // The result is not needed: if the context could not be opened, EnumerateFonts skips the
    // device fonts.
    ps->OpenInformationContext();
    fonts = std::move(ps);
  } else {
    fonts = std::make_unique<CFontSubstituteUni>(data, printer);
  }
  // Called here and not in the base constructor, where the virtual call would not reach the
  // derived class.
  fonts->EnumerateFonts();
  return fonts;
}

}  // namespace Qvpf

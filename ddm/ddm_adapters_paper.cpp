/*
 * Translates numeric IDs of paper settings into named options of the print settings and back:
 * trays, custom forms, output paper, perfect binding and a few fixed values. A tray ID is first
 * swapped to suit the fitted feeder, then split into an attribute and a slot, and the slot gives
 * the tray feature to read or write. Options become numbers through their "*DdmMap:" attribute or,
 * for forms, through their position in one form list, so readers and writers must count that list
 * alike. The size, width and length of a tray depend on one another, because a size given by its
 * sides is built from the other two IDs.
 */
#include "ddm/ddm_adapters_paper.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "settings/paper_helpers.h"

namespace Qvpf {

namespace {

constexpr int kNoOutputSize = 267;  // no output size of its own
// Read for a tray that the tray composition rules out or whose option is no known size; writing it
// stores kUndefinedOption.
constexpr int kUndefinedSize = 273;
constexpr int kSizeBySides = 275;  // a size given by width and length
// Reported by the PS adapter when the output paper has no number under "PaperSize".
constexpr int kUnmappedSize = 256;
constexpr char kUndefinedOption[] = "*Undefined";
constexpr char kSizePrefix[] = "*Size:";
// Stands for "*Undefined" when written, and is the fallback when a tray's type is not in the
// "PaperType" list.
constexpr int kUndefinedPaperType = 28;

// The tray table: per attribute kind the IDs of slots 0 to 14 and 15 to 29.
struct TrayKind {
  WORD first;
  WORD second;
  // FeatureOf appends the tray number, 1 to 9, to this text.
  const char* prefix;
};
constexpr TrayKind kTrayKinds[] = {
    {6145, 6220, "PaperSize_Tray"},  {6160, 6235, "PaperDirection_Tray"}, {6175, 6250, "PaperType_Tray"},
    {6190, 6265, "PaperWidth_Tray"}, {6205, 6280, "PaperLength_Tray"},    {6295, 6310, "PaperColor_Tray"},
};
// Counted from 1 in the row order of kTrayKinds, which is indexed with kind - 1. A new attribute
// needs a row in the same place and a higher limit in Locate.
enum TrayAttribute { kSize = 1, kDirection, kType, kWidth, kLength, kColor };

// The slot pairs of the feeders, both ways, the first matching pair used.
struct SlotPair {
  int a;
  int b;
};
struct FeederRemap {
  const char* option;
  SlotPair pairs[2];
  // Keeps the loop in Remap off an unused second pair, which is {0, 0} and would otherwise match
  // slot 0.
  int count;
};
constexpr FeederRemap kFeederRemaps[] = {
    {"HCF2", {{16, 6}}, 1},
    {"HCF1A3", {{15, 6}}, 1},
    {"HCF2A3", {{17, 6}, {18, 10}}, 2},
};

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// The order is part of the numbering: a form's position decides its size code (262 for the first)
// and its custom paper IDs (5889, 5909 and 5929 for the first). Listing the spooler's forms first
// would change what existing numbers mean. Without a CForm instance the list is empty.
FormInfoList DdmFormList(IDeviceModelMgr* manager) {
  FormInfoList forms;
  if (CForm* all = CForm::GetInstance(manager)) {
    all->EnumForms(forms, 1, false);  // the local forms
    all->EnumForms(forms, 2, false);  // then the spooler's
  }
  return forms;
}

// The output paper reader takes a result of 0 to mean that the option has no code.
int PaperSizeCode(IDeviceModelMgr* manager, const std::string& option) {
  return static_cast<int>(StringToUInt(GetDdmMappedPaperSize(manager, option)));
}

// ---------------------------------------------------------------------------
// Trays
// ---------------------------------------------------------------------------

bool CDdmAdpt_PaperInDevice::Locate(WORD id, int* kind, int* slot) {
  for (int k = 0; k < 6; ++k) {
    const TrayKind& row = kTrayKinds[k];
    int s = -1;
    if (id >= row.first && id < row.first + 15) s = id - row.first;
    // The second range continues the slots at 15: ID 6222 is 2 above 6220 and so becomes slot 17
    // of the size attribute. The ranges do not overlap, so one row at most matches.
    if (id >= row.second && id < row.second + 15) s = 15 + id - row.second;
    if (s >= 0) {
      *kind = k + 1;
      *slot = s;
      return true;
    }
  }
  return false;
}

// The inverse of Locate: kind 3 with slot 18 gives 6250 + 3 = 6253. The kind must be 1 to 6, as it
// indexes the table unchecked.
WORD CDdmAdpt_PaperInDevice::IdOf(int kind, int slot) {
  const TrayKind& row = kTrayKinds[kind - 1];
  return static_cast<WORD>(slot < 15 ? row.first + slot : row.second + slot - 15);
}

// Only nine slots have a feature: 0 to 6 are trays 1 to 7, slot 10 is tray 8 and slot 20 is tray
// 9. For the other slots the text is empty, which GetInteger answers with 0 and SetInteger accepts
// without writing.
std::string CDdmAdpt_PaperInDevice::FeatureOf(int kind, int slot) {
  int tray = 0;
  if (slot >= 0 && slot <= 6) tray = slot + 1;
  if (slot == 10) tray = 8;
  if (slot == 20) tray = 9;
  if (tray == 0) return {};
  return kTrayKinds[kind - 1].prefix + std::to_string(tray);
}

void CDdmAdpt_PaperInDevice::GetIDList(std::vector<WORD>& ids) {
  // Width and length come before size, so a caller that writes the IDs in this order has set both
  // sides by the time WriteSize reads them for a size given by sides.
  static constexpr int kOrder[] = {kWidth, kLength, kSize, kDirection, kType, kColor};
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < 15; ++r)
      for (int kind : kOrder) ids.push_back(IdOf(kind, pass * 15 + r));
  }
}

// Judged by the options the model offers, not by the one selected: 0 without "HCFTray", 2 if it
// lists "HCF2" or "HCF2A3", otherwise 1.
int CDdmAdpt_PaperInDevice::FeederKind() {
  std::vector<std::string> options;
  if (!ListOptions("HCFTray", options) || options.empty()) return 0;
  return Contains(options, "HCF2") || Contains(options, "HCF2A3") ? 2 : 1;
}

// Exchanges the slots of a pair and keeps the attribute. With "HCF2A3" selected, ID 6185 (type,
// slot 10) becomes 6253 (slot 18) and 6253 becomes 6185. Applying it twice gives the first ID
// back, so an ID must pass through it once only. If the option cannot be read or has no row, the
// ID stays as it is.
WORD CDdmAdpt_PaperInDevice::Remap(DEVMODEW* devmode, DWORD size, WORD id, int feeder) {
  if (feeder == 0) return id;
  std::string feeder_option;
  int kind = 0;
  int slot = 0;
  if (FAILED(ReadOption(devmode, size, "HCFTray", feeder_option)) || !Locate(id, &kind, &slot)) return id;
  for (const FeederRemap& remap : kFeederRemaps) {
    if (feeder_option != remap.option) continue;
    for (int i = 0; i < remap.count; ++i) {
      if (slot == remap.pairs[i].a) return IdOf(kind, remap.pairs[i].b);
      if (slot == remap.pairs[i].b) return IdOf(kind, remap.pairs[i].a);
    }
  }
  return id;
}

// A feed direction that cannot be read counts as not swapped.
bool CDdmAdpt_PaperInDevice::FeedSwapped(DEVMODEW* devmode, DWORD size) {
  std::string direction;
  return SUCCEEDED(ReadOption(devmode, size, "pfsst_FeedDirection", direction)) &&
         (direction == "FB" || direction == "FB_BF_PATH");
}

HRESULT CDdmAdpt_PaperInDevice::ReadSize(DEVMODEW* devmode, DWORD size, WORD id, const std::string& feature, int feeder,
                                         bool hc, int* value) {
  // These are the size IDs of trays 3 and 4, ruled out under "4TrayHC", and of trays 5 and 6,
  // ruled out under any other composition. The default case of GetInteger applies the same rule to
  // the sides.
  if (((id == 6147 || id == 6148) && hc) || ((id == 6149 || id == 6150) && !hc)) {
    if (value) *value = kUndefinedSize;
    return S_OK;
  }
  std::string option;
  // A failed read still returns S_OK and leaves the value untouched, so the caller's initial value
  // stands.
  if (FAILED(ReadOption(devmode, size, feature.c_str(), option))) return S_OK;
  int read = 0;
  std::vector<std::string> outputs;
  if (ListOptions("OutputPaperSize", outputs) && Contains(outputs, option)) {
    if (!OptionDdmMap("OutputPaperSize", option.c_str(), &read)) {
      read = kSizeBySides;
      const FormInfoList forms = DdmFormList(Manager());
      for (std::size_t k = 0; k < forms.size(); ++k) {
        if (forms[k].Keyword != option || forms[k].FormType != kFormTypeLocal) continue;
        // Forms at positions 0 to 4 read as 262 to 266. As 267 already means no output size,
        // positions 5 to 19 go on at 287 to 301; position 5 gives 282 + 5 = 287. Later forms stay
        // at kSizeBySides. WriteSize reverses this, so change both together.
        if (k <= 4) read = 262 + static_cast<int>(k);
        if (k >= 5 && k <= 19) read = 282 + static_cast<int>(k);
        break;
      }
    }
  } else if (option.starts_with(kSizePrefix)) {
    read = kSizeBySides;
  } else if (feeder == 2) {
    // For an unlisted option, feeder kind 2 gives 273 for slots 0 to 6 and 10, and 0 for the rest.
    // Kind 1 leaves out slot 10, and without a feeder slot 6 is left out too. The ID is already
    // swapped here: under "HCF2" a request for 6221 arrives as 6151 and reads 273.
    read = id < 6152 || id == 6155 ? kUndefinedSize : 0;
  } else if (feeder == 1) {
    read = id < 6152 ? kUndefinedSize : 0;
  } else {
    read = id <= 6150 ? kUndefinedSize : 0;
  }
  if (value) *value = read;
  return S_OK;
}

// Gives the "*DdmMap:" number of the tray's option, provided the option is in the named list.
// Otherwise the fallback is stored and the result of the option read is returned, so a failed read
// reports its error and still fills the value.
HRESULT CDdmAdpt_PaperInDevice::ReadListed(DEVMODEW* devmode, DWORD size, const std::string& feature, const char* list,
                                           int fallback, int* value) {
  std::string option;
  const HRESULT read = ReadOption(devmode, size, feature.c_str(), option);
  std::vector<std::string> options;
  if (SUCCEEDED(read) && !option.empty() && ListOptions(list, options) && Contains(options, option)) {
    std::vector<std::string> values;
    const HRESULT hr = Manager()->GetOptionAttributeValues(list, option.c_str(), "*DdmMap:", values);
    if (SUCCEEDED(hr) && !values.empty() && value) *value = static_cast<int>(StringToUInt(values.front()));
    // A listed option without a number is a failure, and the value is then left unwritten.
    return SUCCEEDED(hr) && values.empty() ? E_FAIL : hr;
  }
  if (value) *value = fallback;
  return read;
}

// An ID outside the tray table fails, while an ID inside it whose slot has no feature reads 0 with
// S_OK.
HRESULT CDdmAdpt_PaperInDevice::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string composition;
  const bool hc = SUCCEEDED(ReadOption(devmode, size, "TrayComposition", composition)) && composition == "4TrayHC";
  const int feeder = FeederKind();
  const WORD remapped = Remap(devmode, size, id, feeder);
  int kind = 0;
  int slot = 0;
  if (!Locate(remapped, &kind, &slot)) return E_FAIL;
  const std::string feature = FeatureOf(kind, slot);
  if (feature.empty()) {
    if (value) *value = 0;
    return S_OK;
  }
  switch (kind) {
    case kSize:
      return ReadSize(devmode, size, remapped, feature, feeder, hc, value);
    case kDirection: {
      std::string option;
      if (HRESULT hr = ReadOption(devmode, size, feature.c_str(), option); FAILED(hr)) return hr;
      const bool swapped = FeedSwapped(devmode, size);
      int read = 0;
      // Swapped feeding exchanges the two codes: "SEF" is 2 normally and 1 when swapped. Other
      // options, "*Undefined" among them, read 0. SetInteger must mirror this.
      if (option == "SEF") read = swapped ? 1 : 2;
      if (option == "LEF") read = swapped ? 2 : 1;
      if (value) *value = read;
      return S_OK;
    }
    case kType:
      return ReadListed(devmode, size, feature, "PaperType", kUndefinedPaperType, value);
    case kColor:
      return ReadListed(devmode, size, feature, "PaperColor", 0, value);
    default: {
      if ((hc && (remapped == 6192 || remapped == 6193 || remapped == 6207 || remapped == 6208)) ||
          (!hc && (remapped == 6194 || remapped == 6195 || remapped == 6209 || remapped == 6210))) {
        if (value) *value = 0;
        return S_OK;
      }
      std::string option;
      const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
      // Sides are stored at a hundred times the value of the ID, so "21000" reads 210. Text that
      // does not start with a number gives 0.
      if (SUCCEEDED(hr) && value) *value = static_cast<int>(std::strtol(option.c_str(), nullptr, 10) / 100);
      return hr;
    }
  }
}

// Searches a list for the option with the given number; if several share it, the first in list
// order wins.
bool CDdmAdpt_PaperInDevice::FindMapped(const char* list, int value, std::string& option) {
  std::vector<std::string> options;
  if (!ListOptions(list, options)) return false;
  for (const std::string& candidate : options) {
    int map = 0;
    if (OptionDdmMap(list, candidate.c_str(), &map) && map == value) {
      option = candidate;
      return true;
    }
  }
  return false;
}

// Takes the ID as the caller gave it, but the feature of the swapped slot.
HRESULT CDdmAdpt_PaperInDevice::WriteSize(DEVMODEW* devmode, DWORD size, WORD original, const std::string& feature,
                                          int value) {
  // Zero is what slots without a usable size read, so writing it back changes nothing.
  if (value == 0) return S_OK;
  if (value == kUndefinedSize) return WriteOption(devmode, size, feature.c_str(), kUndefinedOption);
  if (value == kSizeBySides) {
    int width = 0;
    int length = 0;
    // The width ID lies 45 and the length ID 60 above the size ID in both ranges: 6145 leads to
    // 6190 and 6205, 6220 to 6265 and 6280. The ID is the unswapped one because GetInteger swaps
    // on its own; a swapped ID would be turned back to the wrong slot.
    if (ReadID(devmode, size, static_cast<WORD>(original + 45), &width) != S_OK) width = 0;
    if (ReadID(devmode, size, static_cast<WORD>(original + 60), &length) != S_OK) length = 0;
    // The difference is taken in 64 bits, so extreme side values cannot overflow it.
    const auto near = [](std::int64_t a, std::int64_t b) { return (a > b ? a - b : b - a) <= 10; };
    for (const FormInfo& form : DdmFormList(Manager())) {
      const int w = form.Width / 100;
      const int l = form.Length / 100;
      // A form matches if both sides are within 10, in either orientation, and the first match is
      // taken. For a form of 210 by 297, sides of 300 and 205 match.
      if ((near(w, width) && near(l, length)) || (near(w, length) && near(l, width))) {
        return WriteOption(devmode, size, feature.c_str(), form.Keyword);
      }
    }
    char text[64];
    // The shorter side goes first, so 210 by 297 and 297 by 210 both give "*Size:21000,29700".
    std::snprintf(text, sizeof text, "%s%ld,%ld", kSizePrefix, static_cast<long>(std::min(width, length)) * 100,
                  static_cast<long>(std::max(width, length)) * 100);
    return WriteOption(devmode, size, feature.c_str(), text);
  }
  int position = -1;
  if (value >= 262 && value <= 266) position = value - 262;
  if (value >= 287 && value <= 301) position = value - 282;
  if (position >= 0) {
    const FormInfoList forms = DdmFormList(Manager());
    // A code for a form that is not in the list is accepted but leaves the setting alone.
    if (static_cast<std::size_t>(position) >= forms.size()) return S_OK;
    return WriteOption(devmode, size, feature.c_str(), forms[static_cast<std::size_t>(position)].Keyword);
  }
  std::vector<std::string> outputs;
  if (ListOptions("OutputPaperSize", outputs)) {
    for (const std::string& output : outputs) {
      int map = 0;
      // "SameAsPaperSize" names no paper of its own and must not be picked for a tray.
      if (output != "SameAsPaperSize" && OptionDdmMap("OutputPaperSize", output.c_str(), &map) && map == value) {
        return WriteOption(devmode, size, feature.c_str(), output);
      }
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PaperInDevice::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  const WORD remapped = Remap(devmode, size, id, FeederKind());
  int kind = 0;
  int slot = 0;
  if (!Locate(remapped, &kind, &slot)) return E_FAIL;
  const std::string feature = FeatureOf(kind, slot);
  if (feature.empty()) return S_OK;
  switch (kind) {
    case kSize:
      return WriteSize(devmode, size, id, feature, value);
    case kDirection: {
      const bool swapped = FeedSwapped(devmode, size);
      // Directions other than 1 and 2 are stored as "*Undefined", which reads back as 0.
      const char* write = kUndefinedOption;
      if (value == 2) write = swapped ? "LEF" : "SEF";
      if (value == 1) write = swapped ? "SEF" : "LEF";
      return WriteOption(devmode, size, feature.c_str(), write);
    }
    case kType: {
      if (value == kUndefinedPaperType) return WriteOption(devmode, size, feature.c_str(), kUndefinedOption);
      std::string option;
      // The ordinary types are searched first; the bypass list only supplies numbers they lack.
      if (!FindMapped("PaperType", value, option) && !FindMapped("BypassPaperType", value, option)) return E_FAIL;
      return WriteOption(devmode, size, feature.c_str(), option);
    }
    case kColor: {
      std::string option;
      if (!FindMapped("PaperColor", value, option)) return E_FAIL;
      return WriteOption(devmode, size, feature.c_str(), option);
    }
    default: {
      // Multiplied in 64 bits, since a large value times 100 would not fit an int.
      const HRESULT hr = WriteOption(devmode, size, feature.c_str(), std::to_string(std::int64_t{value} * 100));
      // A size given by width and length is worked out again from the new sides.
      int kind_of_id = 0;
      int slot_of_id = 0;
      Locate(id, &kind_of_id, &slot_of_id);
      // Built from the caller's ID, not the swapped one, because the read and write below each go
      // through the swap again.
      const WORD size_id = IdOf(kSize, slot_of_id);
      int current = 0;
      if (ReadID(devmode, size, size_id, &current) == S_OK && current == kSizeBySides) {
        // Looks like writing back the same value, but it sends the size through WriteSize, which
        // picks a matching form or a new "*Size:" text. Its result is dropped; the caller gets the
        // result of writing the side.
        WriteID(devmode, size, size_id, kSizeBySides);
      }
      return hr;
    }
  }
}

// ---------------------------------------------------------------------------
// Forms
// ---------------------------------------------------------------------------

void CDdmAdpt_CustomPaperSize::GetIDList(std::vector<WORD>& ids) {
  for (WORD id = 5889; id <= 5928; ++id) ids.push_back(id);
}

HRESULT CDdmAdpt_CustomPaperSize::GetInteger(DEVMODEW*, DWORD, WORD id, int* value) {
  if (id < 5889 || id > 5928) return E_FAIL;
  // The first 20 IDs are widths and the next 20 lengths of the same forms: 5891 and 5911 are both
  // sides of the form at position 2.
  const bool width = id < 5909;
  const std::size_t k = static_cast<std::size_t>(id - (width ? 5889 : 5909));
  const FormInfoList forms = DdmFormList(Manager());
  // Positions past the end of the list read 0 with S_OK, as the number of IDs is fixed whatever
  // the number of forms.
  if (value) *value = k < forms.size() ? (width ? forms[k].Width : forms[k].Length) / 100 : 0;
  return S_OK;
}

void CDdmAdpt_CustomPaperName::GetIDList(std::vector<WORD>& ids) {
  for (WORD id = 5929; id <= 5948; ++id) ids.push_back(id);
}

HRESULT CDdmAdpt_CustomPaperName::GetWideString(DEVMODEW*, DWORD, WORD id, std::u16string& text) {
  if (id < 5929 || id > 5948) return E_FAIL;
  const std::size_t k = static_cast<std::size_t>(id - 5929);
  const FormInfoList forms = DdmFormList(Manager());
  text = k < forms.size() ? forms[k].FormName : std::u16string();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Tray modules and memory
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_OptionPosition::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  // The number is the position of the selected option in the model's list, so it depends on that
  // list's order. The value is cleared first and stays 0 if the lookup fails.
  if (value) *value = 0;
  std::string option;
  std::vector<std::string> options;
  if (FAILED(ReadOption(devmode, size, feature_, option)) || !ListOptions(feature_, options)) return E_FAIL;
  const auto found = std::find(options.begin(), options.end(), option);
  if (found == options.end()) return E_FAIL;
  if (value) *value = static_cast<int>(found - options.begin());
  return S_OK;
}

HRESULT CDdmAdpt_OptionPosition::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  std::vector<std::string> options;
  if (!ListOptions(feature_, options)) return E_FAIL;
  if (value < 0 || static_cast<std::size_t>(value) >= options.size()) return E_FAIL;
  return WriteOption(devmode, size, feature_, options[static_cast<std::size_t>(value)]);
}

bool CDdmAdpt_OptionPosition::GetOptionValues(WORD, std::vector<int>& values) {
  std::vector<std::string> options;
  if (!ListOptions(feature_, options)) return false;
  for (std::size_t i = 0; i < options.size(); ++i) values.push_back(static_cast<int>(i));
  return true;
}

namespace {

// For these two families the module always reads 1, and a written 2 is stored as 1.
bool AlwaysOneTrayModule(WORD family) { return family == 1984 || family == 2144; }

}  // namespace

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const WORD family = FamilyFromID(devmode, size);
  int read = 1;
  std::string composition;
  if (!AlwaysOneTrayModule(family) && SUCCEEDED(ReadOption(devmode, size, "TrayComposition", composition)) &&
      composition == "4TrayHC") {
    read = 2;
  }
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const bool hc = value == 2 && !AlwaysOneTrayModule(FamilyFromID(devmode, size));
  return WriteOption(devmode, size, "TrayComposition", hc ? "4TrayHC" : "4Tray");
}

bool CDdmAdpt_TrayModuleSelect_Kisyu::GetOptionValues(WORD, std::vector<int>& values) {
  values.push_back(1);
  // No print settings are passed in here, so the family comes from the model description instead.
  if (!AlwaysOneTrayModule(FamilyFromDescription())) values.push_back(2);
  return true;
}

// ---------------------------------------------------------------------------
// Output paper size
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_OutputPaperSize::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  // A booklet fitted to its own output paper is printed on that paper.
  std::string layout;
  std::string booklet_fit;
  std::string booklet_size;
  if (SUCCEEDED(ReadOption(devmode, size, "PageLayout", layout)) && layout == "Booklet" &&
      SUCCEEDED(ReadOption(devmode, size, "BookletFitToNewPage", booklet_fit)) && booklet_fit == "On" &&
      SUCCEEDED(ReadOption(devmode, size, "BookletOutputPaperSize", booklet_size)) &&
      booklet_size != "SameAsPaperSize") {
    // A booklet size without a code falls through to the ordinary output paper rules.
    if (const int code = PaperSizeCode(Manager(), booklet_size); code != 0) {
      if (value) *value = code;
      return S_OK;
    }
  }
  std::string pdl;
  std::string fit;
  // With "PLW" the "FitToNewPage" option is ignored and "OutputPaperSize" alone decides.
  // SetInteger therefore clears the output size in a different way for each case.
  if (SUCCEEDED(ReadOption(devmode, size, "PDLKind", pdl)) && pdl != "PLW" &&
      SUCCEEDED(ReadOption(devmode, size, "FitToNewPage", fit)) && fit == "Off") {
    if (value) *value = kNoOutputSize;
    return S_OK;
  }
  std::string output;
  if (FAILED(ReadOption(devmode, size, "OutputPaperSize", output))) return E_FAIL;
  if (value) *value = output == "SameAsPaperSize" ? kNoOutputSize : PaperSizeCode(Manager(), output);
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value == kNoOutputSize) {
    std::string pdl;
    if (HRESULT hr = ReadOption(devmode, size, "PDLKind", pdl); FAILED(hr)) return hr;
    if (pdl != "PLW") return WriteOption(devmode, size, "FitToNewPage", "Off");
    return WriteOption(devmode, size, "OutputPaperSize", "SameAsPaperSize");
  }
  std::vector<std::string> papers;
  if (HRESULT hr = Manager()->GetOptionNames("PaperSize", papers, 0); FAILED(hr)) return hr;
  HRESULT result = S_OK;
  for (const std::string& paper : papers) {
    if (PaperSizeCode(Manager(), paper) != value) continue;
    // The fit has to be switched on as well, or GetInteger would go on reporting kNoOutputSize
    // outside "PLW".
    WriteOption(devmode, size, "FitToNewPage", "On");
    result = WriteOption(devmode, size, "OutputPaperSize", paper);
    break;
  }
  // These two codes have fixed option names and are written whether or not the loop found a paper.
  // Other codes that match no paper return S_OK with nothing written.
  if (value == 311 || value == 312) {
    WriteOption(devmode, size, "FitToNewPage", "On");
    result = WriteOption(devmode, size, "OutputPaperSize", value == 311 ? "LONG_A" : "LONG_B");
  }
  return result;
}

void CDdmAdpt_OutputPaperSize::AppendOutputSizes(std::vector<int>& values) {
  std::vector<std::string> outputs;
  if (!ListOptions("OutputPaperSize", outputs)) return;
  for (const std::string& output : outputs) {
    int map = 0;
    // The names come from the output list but the numbers from "PaperSize"; a name without a
    // number there is left out.
    if (output != "SameAsPaperSize" && OptionDdmMap("PaperSize", output.c_str(), &map)) values.push_back(map);
  }
}

bool CDdmAdpt_OutputPaperSize::GetOptionValues(WORD, std::vector<int>& values) {
  values.push_back(kNoOutputSize);
  AppendOutputSizes(values);
  return true;
}

HRESULT CDdmAdpt_OutputPaperSize_PS::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int read = kNoOutputSize;
  std::string booklet_fit;
  std::string booklet_size;
  std::string fit;
  std::string output;
  int map = 0;
  // The booklet's paper wins if it is switched on and has a number. If not, the ordinary fit
  // decides, and with both off the answer is kNoOutputSize.
  if (SUCCEEDED(ReadOption(devmode, size, "BookletFitToNewPage", booklet_fit)) && booklet_fit == "On" &&
      SUCCEEDED(ReadOption(devmode, size, "BookletOutputPaperSize", booklet_size)) &&
      OptionDdmMap("BookletOutputPaperSize", booklet_size.c_str(), &map)) {
    read = map;
  } else if (SUCCEEDED(ReadOption(devmode, size, "FitToNewPage", fit)) && fit == "On" &&
             SUCCEEDED(ReadOption(devmode, size, "OutputPaperSize", output))) {
    read = OptionDdmMap("PaperSize", output.c_str(), &map) ? map : kUnmappedSize;
  }
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize_PS::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  std::string booklet_fit;
  if (HRESULT hr = ReadOption(devmode, size, "BookletFitToNewPage", booklet_fit); FAILED(hr)) return hr;
  // The booklet setting decides which pair of features is written, for clearing the size as well
  // as for choosing one.
  const bool booklet = booklet_fit != "Off";
  if (value == kNoOutputSize) {
    if (booklet) return WriteOption(devmode, size, "BookletFitToNewPage", "Off");
    return WriteOption(devmode, size, "FitToNewPage", "Off");
  }
  const char* list = booklet ? "BookletOutputPaperSize" : "OutputPaperSize";
  std::vector<std::string> options;
  HRESULT last = Manager()->GetOptionNames(list, options, 0);
  for (const std::string& option : options) {
    if (!booklet && option == "SameAsPaperSize") continue;
    std::vector<std::string> maps;
    last = Manager()->GetOptionAttributeValues(list, option.c_str(), "*DdmMap:", maps);
    if (FAILED(last) || maps.empty() || static_cast<int>(StringToUInt(maps.front())) != value) continue;
    if (booklet) return WriteOption(devmode, size, "BookletOutputPaperSize", option);
    WriteOption(devmode, size, "FitToNewPage", "On");
    return WriteOption(devmode, size, "OutputPaperSize", option);
  }
  // Reached when no option matched: returns the result of the last query, which may be a success
  // although nothing was written.
  return last;
}

bool CDdmAdpt_OutputPaperSize_PS::GetOptionValues(WORD, std::vector<int>& values) {
  AppendOutputSizes(values);
  return true;
}

// ---------------------------------------------------------------------------
// Perfect binding and fixed values
// ---------------------------------------------------------------------------

namespace {

const char* PerfectBindingFeature(WORD id) {
  switch (id) {
    case 29280:
      return "FinishingSize";
    case 29277:
      return "BodyPaperSize";
    case 29299:
      return "CoverPaperSize";
    default:
      return "";
  }
}

}  // namespace

HRESULT CDdmAdpt_PaperSize_PerfectBinding::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, PerfectBindingFeature(id), option))) return E_FAIL;
  if (value) *value = PaperSizeCode(Manager(), option);
  return S_OK;
}

HRESULT CDdmAdpt_PaperSize_PerfectBinding::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  const char* feature = PerfectBindingFeature(id);
  std::vector<std::string> options;
  if (HRESULT hr = Manager()->GetOptionNames(feature, options, 0); FAILED(hr)) return hr;
  for (const std::string& option : options)
    if (PaperSizeCode(Manager(), option) == value) return WriteOption(devmode, size, feature, option);
  // A code that no option has is ignored without an error.
  return S_OK;
}

bool CDdmAdpt_PaperSize_PerfectBinding::GetOptionValues(WORD id, std::vector<int>& values) {
  std::vector<std::string> options;
  if (!ListOptions(PerfectBindingFeature(id), options)) return true;
  for (const std::string& option : options) {
    int map = 0;
    if (OptionDdmMap("PaperSize", option.c_str(), &map)) values.push_back(map);
  }
  return true;
}

namespace {

struct Requisite {
  const char* feature;
  WORD id;
  int value;
};
// Feature, ID and the fixed number reported for it, such as 9 for ID 8.
constexpr Requisite kRequisites[] = {{"ImageQuality", 271, 1}, {"PrintAsGray", 1318, 0}, {"OutputColor", 270, 1},
                                     {"PaperSize", 8, 9},      {"Margins", 383, 0},      {"BarcodeMode", 1355, 0}};

const Requisite* RequisiteOf(WORD id) {
  for (const Requisite& row : kRequisites)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace

// Claims an ID only if its feature has no "*DdmMap:" value in the model, so the fixed numbers fill
// gaps and leave mapped features to others.
void CDdmAdpt_RequisiteFeatures::GetIDList(std::vector<WORD>& ids) {
  for (const Requisite& row : kRequisites) {
    std::vector<std::string> values;
    if (FAILED(Manager()->GetFeatureAttributeValues(row.feature, "*DdmMap:", values)) || values.empty()) {
      ids.push_back(row.id);
    }
  }
}

// Does not check again whether the feature is mapped. An ID outside the table returns S_OK and
// leaves the value untouched.
HRESULT CDdmAdpt_RequisiteFeatures::GetInteger(DEVMODEW*, DWORD, WORD id, int* value) {
  if (const Requisite* row = RequisiteOf(id); row && value) *value = row->value;
  return S_OK;
}

bool CDdmAdpt_RequisiteFeatures::GetOptionValues(WORD id, std::vector<int>& values) {
  if (const Requisite* row = RequisiteOf(id)) values.push_back(row->value);
  return true;
}

// With every feature mapped the list is empty and the adapter has nothing to serve.
bool CDdmAdpt_RequisiteFeatures::IsNeeded() {
  std::vector<WORD> ids;
  GetIDList(ids);
  return !ids.empty();
}

}  // namespace Qvpf

// ---------------------------------------------------------------------------
// The hidden-watermark handler's paper adapters
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_PaperSizeForHVB::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string option;
  std::vector<std::string> maps;
  if (FAILED(ReadOption(devmode, size, "PaperSize", option)) || option == "SpecifySize" ||
      FAILED(Manager()->GetOptionAttributeValues("PaperSize", option.c_str(), "*DdmMap:", maps)) || maps.empty()) {
    // A size given as "SpecifySize", one that cannot be read and one without a number all read 256
    // and count as success.
    if (value) *value = 256;
    return S_OK;
  }
  const std::string& text = maps.front();
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    DWORD number = 0;
    // Ten characters are "0x" and eight digits, the most a DWORD holds; "0x1F" gives 31. Longer or
    // malformed text fails with the value unwritten.
    if (text.size() > 10 || !Qvpf::ParseHexDigits(text.substr(2), &number)) return E_FAIL;
    if (value) *value = static_cast<int>(number);
    return S_OK;
  }
  LONG number = 0;
  if (!Qvpf::ParseSignedDecimal(text, &number)) return E_FAIL;
  if (value) *value = static_cast<int>(number);
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSizeForHVB::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  int read = 0;
  const HRESULT hr = CDdmAdpt_OutputPaperSize::GetInteger(devmode, size, id, &read);
  if (FAILED(hr)) return hr;
  // Codes above 9999 become 262, which the tray sizes use for the first form in the list: 10000
  // reads 262, while 9999 stays as it is.
  if (value) *value = read > 9999 ? 262 : read;
  return S_OK;
}

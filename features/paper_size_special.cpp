/*
 * Builds the option lists and answers the attribute questions of features that borrow their sizes
 * from "PaperSize". The lists start from one enumeration helper, are narrowed by macros, limits or
 * fixed exclusions, and are handed out as pointers into member storage, so an answer holds only
 * until the same object rebuilds it. Margin entries also translate between option keywords and
 * stored decimal numbers: writes pass through MarginsValueOf and reads through
 * OptionOfStoredValue, and the two must stay inverse to each other. The book features compute
 * sizes in tenths of a millimetre and answer in thousandths, keeping the size table and the limits
 * after a successful first read.
 */
#include "features/paper_size_special.h"

#include <algorithm>
#include <cstring>

#include "common/flag_scope.h"
#include "common/hash.h"
#include "common/number_text.h"
#include "constraints/constraint_macro.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_text.h"
#include "settings/paper_helpers.h"

namespace Qvpf {
namespace {

// A null text matches nothing, so callers may pass an option or name they have not checked. The
// wanted string must not be null.
bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// The options of "PaperSize" for the flags, copied.
bool PaperSizeOptions(IDeviceModelMgr* manager, DWORD flags, std::vector<std::string>& out) {
  const char* const* options = nullptr;
  DWORD count = 0;
  // Only S_OK counts as success; another success code such as S_FALSE is refused too. On failure
  // the caller's list is left as it was, and on success the options are appended without clearing
  // it first.
  if (!manager || manager->EnumOptions("PaperSize", &options, &count, flags) != S_OK) return false;
  for (DWORD i = 0; options && i < count; ++i) {
    // Building a std::string from a null pointer is undefined, so null entries are passed over.
    if (options[i]) out.emplace_back(options[i]);
  }
  return true;
}

// The manager is not checked here. Callers reach this only with options that PaperSizeOptions has
// returned, which proves the manager is there. Width and length count only when the result is
// true.
bool PaperDimensionOf(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& length) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  return SUCCEEDED(
             manager->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size, 0)) &&
         ReadSizeAnswer(data, size, width, length);
}

// The first "*DdmMap:" value of a fixed size; false when it has none.
bool DdmMapOf(IDeviceModelMgr* manager, const std::string& option, DWORD& value) {
  std::vector<std::string> values;
  // A first value that is present but empty counts as no value, so it is never turned into a
  // number.
  if (FAILED(manager->GetOptionAttributeValues("PaperSize", option.c_str(), "*DdmMap:", values)) || values.empty() ||
      values.front().empty()) {
    return false;
  }
  value = StringToUInt(values.front());
  return true;
}

// Hands out the address of the caller's array, not a copy, so the array must outlive the call;
// that is why the features pass member arrays. Each output may be null, and the size is 8 bytes
// for two 32-bit numbers.
void AnswerSize(std::int32_t* held, DWORD* type, const BYTE** data, DWORD* size) {
  if (type) *type = kADT_SIZE;
  if (data) *data = reinterpret_cast<const BYTE*>(held);
  if (size) *size = 2 * sizeof(std::int32_t);
}

// The answer points straight at the vector's storage. Adding to or clearing the vector afterwards
// invalidates what the caller was given, and both output pointers must be non-null.
void Answer(std::vector<const char*>& list, const char* const** options, DWORD* count) {
  *options = list.data();
  *count = static_cast<DWORD>(list.size());
}

}  // namespace

std::uint16_t UserFormNumberOfName(const std::u16string& display_name) {
  // The last "(" decides, so earlier brackets stay part of the name. The space before it stays as
  // well: "A4 (x)" becomes "A4 " with the space, then the NUL, which makes 4 units and 8 bytes for
  // the checksum.
  const std::size_t open = display_name.rfind(u'(');
  if (open == std::u16string::npos || open == 0) return 0;
  std::u16string text = display_name.substr(0, open);
  // The terminator is part of the checksummed data. Leaving it out would change the numbers, and
  // margin entries already stored would no longer find their form.
  text.push_back(u'\0');
  // The UTF-16 units as little-endian bytes.
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() * 2);
  // Splitting each unit by hand fixes the byte order, so the checksum does not depend on the
  // machine.
  for (char16_t c : text) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  std::uint16_t number = ComputeCrc16(bytes.data(), bytes.size());
  // Keeps form numbers at 20000 or more, the range that OptionOfStoredValue looks up among the
  // forms. A checksum of 5 becomes 20005 and 19999 becomes 39999, so the sum always fits in 16
  // bits.
  if (number < 20000) number = static_cast<std::uint16_t>(number + 20000);
  return number;
}

// The number follows the display name, so a form whose display name changes gets another number
// and a value stored under the old name no longer matches it.
std::uint16_t UserFormNumber(IDeviceModelMgr* manager, const std::string& option) {
  std::u16string name;
  if (!manager || !manager->GetOptionDisplayNameW("PaperSize", option, name, 0)) return 0;
  return UserFormNumberOfName(name);
}

// ---------------------------------------------------------------------------
// Margins entries
// ---------------------------------------------------------------------------

bool CFeature_MarginsPaperSize::ListSizes(std::vector<std::string>& fixed, std::vector<std::string>& forms) {
  IDeviceModelMgr* manager = Manager();
  std::vector<std::string> sizes;
  // The enumeration passes kPaperNoMacroFilter because the filter is applied below under this
  // entry's own keyword.
  if (!PaperSizeOptions(manager, kPaperFixedSizes | kPaperNoMacroFilter, sizes)) return false;
  // These pointers borrow from the strings in sizes, which must stay unchanged until the surviving
  // ones have been copied into fixed.
  std::vector<const char*> pointers;
  for (const std::string& size : sizes) pointers.push_back(size.c_str());
  FilterOptionsByMacro(GetKeyword(), pointers);
  for (const char* size : pointers) fixed.emplace_back(size);

  std::vector<std::string> driver_forms;
  // From here on a failure returns false with fixed already filled. GetOptions still lists those
  // sizes and reports the failure through its result.
  if (!PaperSizeOptions(manager, kPaperDriverForms, driver_forms)) return false;
  CustomSizeLimits limits;
  if (!GetCustomSizeLimits(manager, limits)) return false;
  for (const std::string& form : driver_forms) {
    LONG width = 0;
    LONG length = 0;
    // A form is listed only when its dimensions can be read and lie within the custom size limits;
    // one without dimensions is dropped silently.
    if (PaperDimensionOf(manager, form, width, length) && limits.Contains(width, length)) forms.push_back(form);
  }
  return true;
}

HRESULT CFeature_MarginsPaperSize::GetOptions(const char* const** options, DWORD* count, DWORD) {
  if (!options || !count) return E_INVALIDARG;
  // A call that arrives while the list is being built gets what is there so far instead of
  // starting a second build, which would clear the list under the first one and could recurse
  // without end.
  if (building_options_) {
    // The nested caller gets its own copy because the outer call goes on adding to option_list_,
    // which may move its storage.
    reentry_list_ = option_list_;
    Answer(reentry_list_, options, count);
    return S_OK;
  }
  FlagScope building(building_options_);
  option_list_.clear();
  std::vector<std::string> fixed;
  std::vector<std::string> forms;
  const bool listed = ListSizes(fixed, forms);
  // "NotDefined" goes in before the sizes and even when listing failed, so the caller always
  // receives at least one option.
  option_list_.push_back(KeepKeyword(kNotDefined));
  // The local strings die on return, so their own pointers could not be handed out; KeepKeyword
  // supplies the ones that go into the list.
  for (const std::string& size : fixed) option_list_.push_back(KeepKeyword(size));
  for (const std::string& form : forms) option_list_.push_back(KeepKeyword(form));
  Answer(option_list_, options, count);
  return listed ? S_OK : E_FAIL;
}

HRESULT CFeature_MarginsPaperSize::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (Is(name, "DefaultOption") && !Is(GetKeyword(), "MarginsEntry1_PaperSize")) {
    return AnswerAscii(kNotDefined, type, data, size);
  }
  return CFeature_PaperSize_Common::ReadFeatureAttribute(name, type, data, size);
}

// Turns an option into its stored text in three cases: "NotDefined" becomes "0", a fixed size its
// "*DdmMap:" number, and whatever is left the form number made from its display name.
bool CFeature_MarginsPaperSize::MarginsValueOf(const std::string& option, std::string& value) {
  if (option == kNotDefined) {
    value = "0";
    return true;
  }
  std::vector<std::string> fixed;
  std::vector<std::string> forms;
  ListSizes(fixed, forms);
  if (std::find(fixed.begin(), fixed.end(), option) != fixed.end()) {
    DWORD number = 0;
    // Refusing the write here keeps the entry's earlier value, since both writers return before
    // they touch any storage.
    if (!DdmMapOf(Manager(), option, number)) return false;
    value = std::to_string(number);
    return true;
  }
  // An option that is not among the fixed sizes is taken for a form. UserFormNumber gives 0 when
  // the display name yields no number, and "0" reads back as "NotDefined".
  value = std::to_string(UserFormNumber(Manager(), option));
  return true;
}

HRESULT CFeature_MarginsPaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                                DWORD* result) {
  // Only the first pair is used; further pairs are ignored.
  if (!pairs || count == 0 || !pairs[0].pszOption) return E_FAIL;
  std::string value;
  if (!MarginsValueOf(pairs[0].pszOption, value)) return E_FAIL;
  // Without a devmode the number goes to the plug-in feature's own single write, the same path
  // that WriteOption takes.
  if (!devmode) return CFeature_PlugIn::WriteOption(value.c_str(), result);
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  // The feature name is passed on as given and only the option is replaced by its number. The pair
  // borrows the text of value, which therefore has to live until SetOptions returns.
  const PRINT_FEATURE_OPTION pair{pairs[0].pszFeature, value.c_str()};
  return plugin->SetOptions(devmode, size, resolve_conflicts, &pair, 1, pairs_written, result);
}

HRESULT CFeature_MarginsPaperSize::WriteOption(const char* option, DWORD* result) {
  if (!option) return E_FAIL;
  std::string value;
  if (!MarginsValueOf(option, value)) return E_FAIL;
  return CFeature_PlugIn::WriteOption(value.c_str(), result);
}

// Translates a stored number back to a keyword for both read methods. The answer is set to
// "NotDefined" before anything can fail, so the caller has a usable keyword even when an error
// code is returned.
HRESULT CFeature_MarginsPaperSize::OptionOfStoredValue(HRESULT read, const char* stored, const char** option) {
  *option = KeepKeyword(kNotDefined);
  if (read < 0) return read;
  DWORD number = 0;
  // A missing text or one that is not an unsigned decimal counts as 0, which means "NotDefined".
  if (!stored || !ParseUnsignedDecimal(stored, &number)) number = 0;
  // Returns the code of the read itself, so a success code other than S_OK still reaches the
  // caller.
  if (number == 0) return read;
  IDeviceModelMgr* manager = Manager();
  // The number alone tells the two kinds apart: below 20000 it is looked up as a "*DdmMap:" value,
  // from 20000 on as a form number. A stored "9" is compared with the fixed sizes, a stored
  // "20005" with the forms.
  if (number < 20000) {
    std::vector<std::string> sizes;
    // This search uses the list before the entry's macro filter, so a stored size is still named
    // while the macro leaves it out of the options.
    PaperSizeOptions(manager, kPaperFixedSizes | kPaperNoMacroFilter, sizes);
    for (const std::string& size : sizes) {
      DWORD map = 0;
      // Sizes without a "*DdmMap:" are passed over, and the first one with the same number wins.
      if (DdmMapOf(manager, size, map) && map == number) {
        *option = KeepKeyword(size);
        break;
      }
    }
  } else {
    std::vector<std::string> fixed;
    std::vector<std::string> forms;
    // Forms come from ListSizes, so one outside the custom size limits is not found and the answer
    // stays "NotDefined".
    ListSizes(fixed, forms);
    for (const std::string& form : forms) {
      if (UserFormNumber(manager, form) == number) {
        *option = KeepKeyword(form);
        break;
      }
    }
  }
  // A number that matches nothing is not an error: the result is S_OK with "NotDefined".
  return S_OK;
}

HRESULT CFeature_MarginsPaperSize::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  const char* stored = nullptr;
  // The plug-in level returns the stored number as text, so its answer must be translated before
  // it leaves this class.
  const HRESULT hr = CFeature_PlugIn::ReadOption(&stored);
  return OptionOfStoredValue(hr, stored, option);
}

HRESULT CFeature_MarginsPaperSize::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (!option) return E_INVALIDARG;
  const char* stored = nullptr;
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, &stored);
  return OptionOfStoredValue(hr, stored, option);
}

HRESULT CFeature_MarginsPaperSize::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                                      const BYTE** data, DWORD* size, WORD language) {
  if (!option || !name) return E_FAIL;
  if (Is(option, kNotDefined) && Is(name, "DisplayName")) {
    // Loaded on the first question and kept. While the text is still empty, each question loads it
    // again.
    if (not_defined_name_.empty()) not_defined_name_ = DescriptionString(Manager(), kNotDefinedNameId);
    return AnswerWide(not_defined_name_, type, data, size);
  }
  // The sizes belong to "PaperSize", so the question goes there under that keyword and not under
  // this entry's own.
  return Manager()->GetOptionAttribute("PaperSize", option, Is(name, "DisplayName") ? "DisplayNameBase" : name, type,
                                       data, size, language);
}

// ---------------------------------------------------------------------------
// Watermark preview
// ---------------------------------------------------------------------------

HRESULT CFeature_wmPreviewPaperSize::GetOptions(const char* const** options, DWORD* count, DWORD) {
  if (!options || !count) return E_INVALIDARG;
  // Cleared before the enumeration, so that a failure answers an empty list and not the previous
  // one.
  option_list_.clear();
  std::vector<std::string> sizes;
  if (!PaperSizeOptions(Manager(), kPaperFixedSizes | kPaperCustomSize | kPaperDriverForms | kPaperLocalForms, sizes)) {
    Answer(option_list_, options, count);
    return E_FAIL;
  }
  std::vector<std::string> long_sizes;
  // The macro yields the sizes to leave out. If it yields none, nothing is removed here.
  EvaluateConstraintMacro(Manager()->GetDescription(), Manager(), "@CM_PaperSize_LONGX", std::string(), long_sizes);
  std::erase_if(sizes, [&](const std::string& size) {
    return std::find(long_sizes.begin(), long_sizes.end(), size) != long_sizes.end();
  });
  // The custom size was enumerated with the others and is taken out by name, separately from the
  // macro's sizes.
  if (auto custom = std::find(sizes.begin(), sizes.end(), kSpecifySize); custom != sizes.end()) sizes.erase(custom);
  for (const std::string& size : sizes) option_list_.push_back(KeepKeyword(size));
  Answer(option_list_, options, count);
  return S_OK;
}

HRESULT CFeature_wmPreviewPaperSize::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                                        const BYTE** data, DWORD* size, WORD language) {
  if (!option || !name) return E_FAIL;
  return Manager()->GetOptionAttribute("PaperSize", option, Is(name, "DisplayName") ? "DisplayNameBase" : name, type,
                                       data, size, language);
}

// ---------------------------------------------------------------------------
// Special pages
// ---------------------------------------------------------------------------

HRESULT CFeature_PaperSize_SPPaperSize::GetSpecialPageOptionAttribute(const char* option, const char* name, DWORD* type,
                                                                      const BYTE** data, DWORD* size) {
  if (Is(option, kSpecifySize) && Is(name, "PaperDimension")) {
    int width = 0;
    int length = 0;
    // A setting that cannot be read counts as 0; the question still succeeds. The setting names
    // come from virtual methods, so the second special page reuses this code with its own
    // settings.
    if (FAILED(Manager()->GetOptionInt(CustomWidthSetting(), width))) width = 0;
    if (FAILED(Manager()->GetOptionInt(CustomLengthSetting(), length))) length = 0;
    // The settings are in tenths of a millimetre and the answer is in thousandths: 2100 becomes
    // 210000. The result sits in a member, and the next such question overwrites it.
    custom_size_[0] = ScaleTenths(width);
    custom_size_[1] = ScaleTenths(length);
    AnswerSize(custom_size_, type, data, size);
    return S_OK;
  }
  return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, 0);
}

// ---------------------------------------------------------------------------
// Perfect binding
// ---------------------------------------------------------------------------

CFeature_PaperSize_PerfectBinding::CFeature_PaperSize_PerfectBinding(IDeviceModelMgr* manager,
                                                                     CDeviceModelContainer* container,
                                                                     const char* keyword, const NodeHandle& node)
    : CFeature_PaperSize_Common(manager, container, keyword, node, 1) {}

HRESULT CFeature_PaperSize_PerfectBinding::GetOptions(const char* const** options, DWORD* count, DWORD) {
  if (!options || !count) return E_INVALIDARG;
  if (building_options_) {
    // A copy, because the outer call goes on to filter option_list_ in place while the nested
    // caller may still be reading.
    reentry_list_ = option_list_;
    Answer(reentry_list_, options, count);
    return S_OK;
  }
  FlagScope building(building_options_);
  option_list_.clear();
  std::vector<std::string> sizes;
  if (!PaperSizeOptions(Manager(), kPaperFixedSizes | kPaperCustomSize | kPaperDriverForms | kPaperLocalForms, sizes)) {
    Answer(option_list_, options, count);
    return E_FAIL;
  }
  for (const std::string& size : sizes) option_list_.push_back(KeepKeyword(size));
  // Filtering comes last and works on the member list itself, so a nested call made during it sees
  // the sizes before the filter has finished.
  FilterOptionsByMacro(GetKeyword(), option_list_);
  Answer(option_list_, options, count);
  return S_OK;
}

// Built on the first question and then kept, so later changes to the description's sizes are not
// picked up by this object.
const std::map<std::string, std::pair<std::int32_t, std::int32_t>>&
CFeature_PaperSize_PerfectBinding::DimensionTable() {
  // An empty table means not built yet. If no size had usable dimensions, the next question tries
  // again.
  if (!dimensions_.empty()) return dimensions_;
  std::vector<std::string> sizes;
  PaperSizeOptions(Manager(), kPaperFixedSizes, sizes);
  for (const std::string& size : sizes) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD length = 0;
    LONG w = 0;
    LONG l = 0;
    // A size without a readable pair is left out of the table, and GetOptionAttribute then falls
    // back to the answer of "PaperSize" for it.
    if (FAILED(Manager()->GetOptionAttribute("PaperSize", size.c_str(), "*MMDimensions:", &type, &data, &length, 0)) ||
        !data || !ParsePair(AnswerTextOf(type, data, length), w, l)) {
      continue;
    }
    // For example, 2100 by 2970 tenths is kept as 210000 by 297000 thousandths.
    dimensions_[size] = {ScaleTenths(w), ScaleTenths(l)};
  }
  return dimensions_;
}

HRESULT CFeature_PaperSize_PerfectBinding::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                                              const BYTE** data, DWORD* size, WORD language) {
  if (!option || !name) return E_FAIL;
  if (Is(name, "PaperDimension")) {
    const auto& table = DimensionTable();
    if (auto it = table.find(option); it != table.end()) {
      answer_size_[0] = it->second.first;
      answer_size_[1] = it->second.second;
      AnswerSize(answer_size_, type, data, size);
      return S_OK;
    }
  }
  return Manager()->GetOptionAttribute("PaperSize", option, name, type, data, size, language);
}

std::string CFeature_PaperSize_PerfectBinding_CoverPaperSize::GetRegionDefaultPaperSize() {
  return IsLetterPaperRegion() ? "Tabloid" : "A3";
}

const CFeature_PaperSize_PerfectBinding_FinishingSize::Limits&
CFeature_PaperSize_PerfectBinding_FinishingSize::GetLimits() {
  // Read on first need rather than at construction: the limit features may
  // come after this one in the description, and exist only once the manager
  // has made every feature.
  if (limits_read_) return limits_;
  std::string values[4];
  // The order of these rows is fixed by the assignments after the loop, which pick the values by
  // index: row 0 is the largest length, row 3 the smallest width.
  const char* const keys[4][2] = {{"FinishingSizeLength", "*MaxValue:"},
                                  {"FinishingSizeLength", "*MinValue:"},
                                  {"FinishingSizeWidth", "*MaxValue:"},
                                  {"FinishingSizeWidth", "*MinValue:"}};
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> read;
    // All four limits are needed. If one is missing, the limits stay 0 and unread, so the next
    // call tries again; until then the bound in ComputeFinishingSize yields 0.
    if (FAILED(Manager()->GetFeatureAttributeValues(keys[i][0], keys[i][1], read)) || read.empty()) return limits_;
    values[i] = read.front();
  }
  limits_.max_length = ReadDecimal(values[0]);
  limits_.min_length = ReadDecimal(values[1]);
  limits_.max_width = ReadDecimal(values[2]);
  limits_.min_width = ReadDecimal(values[3]);
  limits_read_ = true;
  return limits_;
}

// Works in tenths of a millimetre and scales once at the end. A cut method that is unreadable or
// not handled below gives 0 by 0, and the result is true in each case.
bool CFeature_PaperSize_PerfectBinding_FinishingSize::ComputeFinishingSize(LONG& width, LONG& length) {
  IDeviceModelMgr* manager = Manager();
  std::string method;
  width = 0;
  length = 0;
  if (FAILED(manager->GetOptionString("CutMethod", method))) method.clear();
  if (method == "CutMinForeEdge" || method == "CutMinThreeEdges") {
    const auto first = [&](const char* attribute) {
      std::vector<std::string> values;
      if (FAILED(manager->GetOptionAttributeValues("CutMethod", method.c_str(), attribute, values)) || values.empty()) {
        return 0;
      }
      // Dividing by 100 brings the value to the tenths used by the other terms: 3000 becomes 30,
      // and so does 3050, as the fraction is dropped. A missing attribute gives 0 and trims
      // nothing.
      return static_cast<int>(ReadDecimal(values.front()) / 100);
    };
    // Despite their names, these two attributes are not bounds here: "*MinLength:" is taken off
    // the width and "*MaxLength:" off the length.
    const int trim_width = first("*MinLength:");
    const int trim_length = first("*MaxLength:");
    std::int32_t body_width = 0;
    std::int32_t body_length = 0;
    GetPaperDimensions(manager, "BodyPaperSize", body_width, body_length);
    const Limits& limits = GetLimits();
    // The minimum is applied last, so it wins if the two limits contradict each other.
    const auto bound = [](LONG value, LONG minimum, LONG maximum) {
      if (value > maximum) value = maximum;
      if (value < minimum) value = minimum;
      return value;
    };
    // With a body width of 2100, a trim of 30 and limits of 1000 to 3000, the width is 2070, and
    // the scaling below makes it 207000.
    width = bound(body_width - trim_width, limits.min_width, limits.max_width);
    length = bound(body_length - trim_length, limits.min_length, limits.max_length);
  } else if (method == "Auto") {
    // "Auto" takes the finishing size settings as they stand, without applying the limits.
    int w = 0;
    int l = 0;
    manager->GetOptionInt("FinishingSizeWidth", w);
    manager->GetOptionInt("FinishingSizeLength", l);
    width = w;
    length = l;
  }
  width = ScaleTenths(width);
  length = ScaleTenths(length);
  return true;
}

HRESULT CFeature_PaperSize_PerfectBinding_FinishingSize::GetOptionAttribute(const char* option, const char* name,
                                                                            DWORD* type, const BYTE** data, DWORD* size,
                                                                            WORD language) {
  // Computed again on every question, because the result depends on the current cut method and
  // body paper. Null arguments fall through to the base method, which refuses them.
  if (Is(option, kSpecifySize) && Is(name, "PaperDimension")) {
    LONG width = 0;
    LONG length = 0;
    ComputeFinishingSize(width, length);
    finishing_size_[0] = width;
    finishing_size_[1] = length;
    AnswerSize(finishing_size_, type, data, size);
    return S_OK;
  }
  if (Is(option, kSpecifySize) && Is(name, "DisplayName")) {
    // Loaded on every question; an unchanged text keeps its storage.
    std::u16string loaded = DescriptionString(Manager(), kCustomFinishingSizeNameId);
    // Assigning only on a change keeps pointers from earlier answers valid as long as the text
    // stays the same.
    if (loaded != custom_name_) custom_name_ = std::move(loaded);
    if (type) *type = kADT_UNICODE;
    if (data) *data = reinterpret_cast<const BYTE*>(custom_name_.c_str());
    // The size is in bytes and includes the terminator: a text of 4 units gives 10.
    if (size) *size = static_cast<DWORD>(2 * custom_name_.size() + 2);
    return S_OK;
  }
  return CFeature_PaperSize_PerfectBinding::GetOptionAttribute(option, name, type, data, size, language);
}

}  // namespace Qvpf

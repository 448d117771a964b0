/*
 * Gives access by keyword to settings that live in different places: the feature block of the
 * private devmode, the printer data, the public DEVMODE and the print core. Initialize sorts the
 * description's features into lists, from cached blocks when they are current and otherwise from
 * the description itself; the list that holds a keyword then decides where GetValue reads. On a
 * customised driver a lock comes first: reads answer the fixed option and writes of anything else
 * are turned away. What the public DEVMODE does not take is translated through the description's
 * keyword maps and handed to the core.
 */
#include "devmodel/dm_lite_access.h"

#include <cstring>
#include <optional>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/printer_data.h"
#include "devmodel/device_model_public.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"
#include "features/feature_on_devmode.h"
#include "settings/customize_info.h"

namespace Qvpf {
namespace {

// A null text equals nothing, so the result of ChildValue can be passed in unchecked.
bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// Value of the node's child with this key, or null if there is no such child. The description is
// used without a check, so callers must have made sure of it, directly or through a lookup that
// fails without one.
const char* ChildValue(CDeviceDescription_PlugIn* description, const NodeHandle& parent, const char* key) {
  NodeHandle child;
  if (description->FindByKey(&parent, &child, key, 0) != S_OK) return nullptr;
  return description->GetNodeValue(&child);
}

// The core's mapping key, by the process-wide core type.
const char* MappingKey() { return GetPostScriptFlag() ? "*PPDKeywordMap:" : "*GPDKeywordMap:"; }

constexpr char16_t kDriverSettingsKey[] = u"DriverSettings";

}  // namespace

CDMLiteAccess::CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                             BYTE* private_devmode, IPrintCoreHelper* core)
    : description_(description), printer_(printer), devmode_(devmode), private_devmode_(private_devmode), core_(core) {}

CDMLiteAccess::~CDMLiteAccess() = default;

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
bool CDMLiteAccess::LoadFeatureDataCache(const char16_t* name, std::vector<FeatureDataCacheItem>& items) {
  if (!description_) return false;
  CFeatureDataCache cache;
  DWORD size = 0;
  std::unique_ptr<BYTE[]> block =
      cache.GetFeatureDataCacheIfCurrent(printer_, name, &size, static_cast<DWORD>(description_->GetSourceHash()));
  if (!block) return false;
  // Printer data can be changed by other programs: every entry is checked
  // against the description before it is used.
  std::vector<FeatureDataCacheEntry> entries;
  if (!ReadFeatureDataCacheEntries(block.get(), size, description_, std::nullopt, entries)) return false;
  for (const FeatureDataCacheEntry& entry : entries) {
    FeatureDataCacheItem item;
    item.entry = entry;
    items.push_back(std::move(item));
  }
  return true;
}

void CDMLiteAccess::AppendEntries(const std::vector<FeatureDataCacheItem>& items,
                                  std::vector<LiteFeatureEntry>& list) const {
  for (const FeatureDataCacheItem& item : items) {
    LiteFeatureEntry entry;
    entry.node.node = item.entry.node;
    // The blocks name a feature by its node only; the keyword that Find compares comes from the
    // description.
    const char* keyword = description_->GetNodeValue(&entry.node);
    entry.keyword = keyword ? keyword : "";
    entry.dm_order = item.dm_order;
    // The width is the size of the whole value in bytes: 1 element of 4 bytes gives 4, 3 elements
    // of 2 bytes give 6. Only widths 1, 2 and 4 are later treated as numbers.
    entry.width = static_cast<std::int32_t>(DWORD{item.entry.count} * item.entry.element_size);
    entry.offset = item.entry.offset;
    list.push_back(std::move(entry));
  }
}

// Must run before the values are read, since without the lists a keyword can only be looked for in
// the public DEVMODE and the core. It can be called again, as it starts by emptying the lists.
// Every path returns true: without a description the lists are simply empty.
bool CDMLiteAccess::Initialize(bool with_user_device) {
  devmode_list_.clear();
  printer_data_list_.clear();
  public_list_.clear();
  if (!description_) return true;

  std::vector<FeatureDataCacheItem> devmode_items;
  std::vector<FeatureDataCacheItem> printer_data_items;
  // The cached blocks count only as a set. If one of them cannot be used, loaded turns false and
  // the printer data features are gathered from the description further down.
  bool loaded = LoadFeatureDataCache(kFeatureDataCacheDevmode, devmode_items) &&
                LoadFeatureDataCache(kFeatureDataCachePrinterData, printer_data_items);
  if (loaded && with_user_device) {
    // The two user device blocks join the same vector as the printer data, because their values
    // are read in the same way.
    loaded = LoadFeatureDataCache(kFeatureDataCacheUserDeviceOptions, printer_data_items) &&
             LoadFeatureDataCache(kFeatureDataCacheUserDeviceCommunication, printer_data_items);
  }
  // Block entries keep their block order (they carry no order text); the
  // offsets are recomputed by the layout function all the same.
  if (loaded && !LayoutFeatureDataCacheEntries(devmode_items, true, nullptr)) loaded = false;
  if (!loaded) {
    // Nothing of a partly read set of blocks stays: the description decides,
    // by the devmode store's own rules.
    printer_data_items.clear();
    if (!BuildDevmodeFeatureLayout(description_, MappingKey(), devmode_items, nullptr)) devmode_items.clear();
  }
  AppendEntries(devmode_items, devmode_list_);
  if (loaded) AppendEntries(printer_data_items, printer_data_list_);

  std::vector<NodeHandle> features;
  if (description_->FindChild(nullptr, "*Feature:", features) != S_OK) return true;
  for (const NodeHandle& feature : features) {
    const char* data_type = ChildValue(description_, feature, "*OEMDataType:");
    if (!data_type) continue;
    // Features kept as printer data are taken from the description only when the cache failed;
    // otherwise they are listed already and would appear twice. Public fields are in none of the
    // blocks read above, so they are gathered here in both cases.
    const bool printer_data =
        !loaded && (Is(data_type, "PRINTERDATA") || (with_user_device && Is(data_type, "EXTERNAL_PRINTERDATA")));
    const bool public_field = Is(data_type, "PUBDM");
    if (!printer_data && !public_field) continue;
    LiteFeatureEntry entry;
    const char* keyword = description_->GetNodeValue(&feature);
    entry.keyword = keyword ? keyword : "";
    entry.node = feature;
    (printer_data ? printer_data_list_ : public_list_).push_back(std::move(entry));
  }
  return true;
}

// The first entry with this keyword wins. The pointer leads into the list and is good only until
// Initialize fills it anew.
const LiteFeatureEntry* CDMLiteAccess::Find(const std::vector<LiteFeatureEntry>& list,
                                            const std::string& keyword) const {
  for (const LiteFeatureEntry& entry : list) {
    if (entry.keyword == keyword) return &entry;
  }
  return nullptr;
}

bool CDMLiteAccess::FindFeatureNode(const std::string& keyword, NodeHandle* node) const {
  return description_ && description_->FindByKeyValue(nullptr, node, "*Feature:", keyword.c_str()) == S_OK;
}

HRESULT CDMLiteAccess::ListOptionsOfNode(const NodeHandle& node, std::vector<std::string>& names) const {
  const char* const* options = nullptr;
  DWORD count = 0;
  // The names are cleared only after this lookup succeeds, so a failed call leaves the caller's
  // vector as it was.
  if (!description_ || description_->FindCached(&node, &options, &count, "*Option:", false) != S_OK) return E_FAIL;
  names.clear();
  for (DWORD i = 0; options && i < count; ++i) {
    if (options[i]) names.emplace_back(options[i]);
  }
  return S_OK;
}

// The size of the public part plus the driver's private part behind it: 220 + 1000 gives 1220. The
// core calls pass this total along with the DEVMODE.
DWORD CDMLiteAccess::DevmodeSize() const { return devmode_ ? DWORD{devmode_->dmSize} + devmode_->dmDriverExtra : 0; }

// ---------------------------------------------------------------------------
// Customisation
// ---------------------------------------------------------------------------
bool CDMLiteAccess::IsCustomizedDriver() {
  // The answer is worked out once and kept for the life of this object, as nearly every read and
  // write asks for it.
  if (!customized_known_) {
    CDriverCustomizeInfo info(nullptr, description_, printer_);
    customized_ = info.IsCustomized();
    customized_known_ = true;
  }
  return customized_;
}

// Two answers in one: locked says whether the feature is fixed, the result whether its option is
// known. E_FAIL alone is ambiguous, because it also stands for a feature that is not locked, so
// callers have to look at locked first.
HRESULT CDMLiteAccess::GetCustomizedLock(const std::string& keyword, bool* locked, std::string& option) {
  CCustomizeInfo info(this);
  *locked = info.IsLocked(keyword);
  if (!*locked) return E_FAIL;
  return info.GetCustomizedDefault(keyword, option) ? S_OK : E_FAIL;
}

bool CDMLiteAccess::CanSetValue(const std::string& keyword, const std::string& option) {
  if (!IsCustomizedDriver()) return true;
  bool locked = false;
  std::string allowed;
  const HRESULT hr = GetCustomizedLock(keyword, &locked, allowed);
  if (!locked) return true;
  // Brings the fixed option into the form that callers set. If the locked bin's "*DdmMap:" is 15,
  // only the text "15" is accepted and not the option's name.
  if (hr == S_OK) allowed = AsPublicNumber(keyword, allowed);
  return option == allowed;
}

std::string CDMLiteAccess::AsPublicNumber(const std::string& keyword, const std::string& option) {
  // Other features keep their option keyword as the value. A bin without a readable map also comes
  // back unchanged.
  if (keyword != "InputBin") return option;
  // The light access keeps the bin as the public DEVMODE's number, which the
  // option's "*DdmMap:" gives.
  std::vector<std::string> map;
  DWORD number = 0;
  if (GetOptionAttribute(keyword, option, "*DdmMap:", map) == S_OK && !map.empty() &&
      ParseUnsigned(map.front(), &number)) {
    return std::to_string(number);
  }
  return option;
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------
HRESULT CDMLiteAccess::ReadDevmodeValue(const LiteFeatureEntry& entry, std::string& option) {
  std::span<const BYTE> block = FeatureBlockOfSection(static_cast<const BYTE*>(private_devmode_));
  // Offset and width come from a list and not from the block itself, so both are checked before
  // use. The sum is formed as size_t, where it cannot wrap: offset 10 with width 4 needs a block
  // of at least 14 bytes.
  if (!block.data() || entry.offset < 0 || entry.width < 0 ||
      static_cast<std::size_t>(entry.offset) + static_cast<std::size_t>(entry.width) > block.size()) {
    return E_FAIL;
  }
  const BYTE* value = block.data() + entry.offset;
  LONG number = 0;
  // Put together byte by byte, lowest first, so the value needs no alignment: 0x2C 0x01 gives 300.
  // Widths 1 and 2 are read unsigned, so 0xFFFF is 65535, while four bytes of 0xFF give -1.
  switch (entry.width) {
    case 1:
      number = value[0];
      break;
    case 2:
      number = value[0] | value[1] << 8;
      break;
    case 4:
      number =
          static_cast<LONG>(DWORD{value[0]} | DWORD{value[1]} << 8 | DWORD{value[2]} << 16 | DWORD{value[3]} << 24);
      break;
    default:
      number = 0;
      break;
  }
  std::vector<std::string> names;
  if (ListOptionsOfNode(entry.node, names) != S_OK) return E_FAIL;
  const NodeHandle feature = entry.node;
  // Turns the number back into a keyword by comparing it with the "*Value:" of each option in
  // turn. The first equal one is the answer. An option met before that without a readable
  // "*Value:" ends the search with E_FAIL.
  for (const std::string& name : names) {
    NodeHandle node;
    if (description_->FindByKeyValue(&feature, &node, "*Option:", name.c_str()) != S_OK) return E_FAIL;
    const char* text = ChildValue(description_, node, "*Value:");
    if (!text) return E_FAIL;
    LONG option_value = 0;
    if (!ParseSignedDecimal(text, &option_value)) return E_FAIL;
    if (option_value == number) {
      const char* keyword = description_->GetNodeValue(&node);
      option = keyword ? keyword : name;
      return S_OK;
    }
  }
  return E_FAIL;
}

// A value stored in the printer data comes first; it is returned as it stands, without a look at
// the feature's options. Only when nothing is stored does the description's "*DefaultOption:"
// answer.
HRESULT CDMLiteAccess::ReadPrinterDataValue(const LiteFeatureEntry& entry, std::string& option) {
  std::u16string text;
  if (GetPrinterDataString(printer_, kDriverSettingsKey, Utf8ToWide(entry.keyword), text)) {
    option = WideToUtf8(text);
    return S_OK;
  }
  NodeHandle feature;
  if (!FindFeatureNode(entry.keyword, &feature)) return E_FAIL;
  if (const char* fallback = ChildValue(description_, feature, "*DefaultOption:")) {
    option = fallback;
    return S_OK;
  }
  return E_FAIL;
}

// Works in three steps: the feature keyword is mapped to the core's, the core is asked for its
// option, and that option is mapped back. For the last step each option of the feature is mapped
// forward until one equals the core's answer; if several map to the same core option, the first is
// returned.
HRESULT CDMLiteAccess::GetValueFromCore(const std::string& keyword, std::string& option) {
  if (!core_ || !devmode_) return E_FAIL;
  std::string core_keyword;
  if (!GetFeatureKeywordMap(keyword, core_keyword)) return E_FAIL;
  PCSTR core_option = nullptr;
  const HRESULT hr = plat::GuardCoreCall(
      [&] { return core_->GetOption(devmode_, DevmodeSize(), core_keyword.c_str(), &core_option); });
  // Both checks are needed: the call can fail, and it can succeed without having set the pointer.
  if (FAILED(hr)) return hr;
  if (!core_option) return E_FAIL;
  // The mapping is the description's, and so are the options: a feature the
  // core keeps is on no list.
  std::vector<std::string> names;
  NodeHandle feature;
  if (!FindFeatureNode(keyword, &feature) || ListOptionsOfNode(feature, names) != S_OK) return E_FAIL;
  for (const std::string& name : names) {
    std::string mapped;
    if (GetOptionKeywordMap(keyword, name, mapped) && mapped == core_option) {
      option = name;
      return S_OK;
    }
  }
  // A core option that no option of the feature maps is no answer.
  return E_FAIL;
}

// The order matters. A lock overrides everything, then come the private devmode, the printer data,
// the public DEVMODE and last the core. A keyword found in one of the two lists is settled there:
// if that read fails, the failure is returned and no later place is tried.
HRESULT CDMLiteAccess::GetValue(const std::string& keyword, std::string& option) {
  if (IsCustomizedDriver()) {
    bool locked = false;
    std::string fixed;
    const HRESULT hr = GetCustomizedLock(keyword, &locked, fixed);
    // A locked feature whose option cannot be read returns the failure and does not fall back to
    // the stored value, which might differ from the fixed one.
    if (locked) {
      if (hr == S_OK) option = fixed;
      return hr;
    }
  }
  if (const LiteFeatureEntry* entry = Find(devmode_list_, keyword)) return ReadDevmodeValue(*entry, option);
  if (const LiteFeatureEntry* entry = Find(printer_data_list_, keyword)) return ReadPrinterDataValue(*entry, option);
  {
    CDeviceModel_public model(devmode_);
    const char* text = nullptr;
    if (model.GetOptionFromDevmode(nullptr, 0, keyword.c_str(), &text) == S_OK && text) {
      // Copied at once, because the text may belong to the model and would go with it at the end
      // of this block.
      option = text;
      return S_OK;
    }
  }
  return GetValueFromCore(keyword, option);
}

// Reads only the public DEVMODE, besides a lock; values in the private block or the printer data
// are not looked up. Fields that answer with a keyword fail as well: "Copies" stored as 3 gives 3,
// but "ColorMode" gives "Color", which is no number. The value is left alone on failure.
HRESULT CDMLiteAccess::GetIntValue(const std::string& keyword, int& value) {
  if (IsCustomizedDriver()) {
    bool locked = false;
    std::string fixed;
    const HRESULT hr = GetCustomizedLock(keyword, &locked, fixed);
    if (locked) {
      if (hr == S_OK) {
        LONG number = 0;
        // A locked bin is known by its option keyword, so it has to be mapped to its number before
        // it can be parsed.
        if (!ParseSignedDecimal(AsPublicNumber(keyword, fixed), &number)) return E_FAIL;
        value = static_cast<int>(number);
      }
      return hr;
    }
  }
  CDeviceModel_public model(devmode_);
  const char* text = nullptr;
  if (model.GetOptionFromDevmode(nullptr, 0, keyword.c_str(), &text) != S_OK || !text) return E_FAIL;
  LONG number = 0;
  if (!ParseSignedDecimal(text, &number)) return E_FAIL;
  value = static_cast<int>(number);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Writes
// ---------------------------------------------------------------------------
HRESULT CDMLiteAccess::SetValueThroughCore(const std::string& keyword, const std::string& option) {
  if (!core_) return E_FAIL;
  std::string core_keyword;
  std::string core_option;
  if (!GetFeatureKeywordMap(keyword, core_keyword) || !GetOptionKeywordMap(keyword, option, core_option)) {
    return E_FAIL;
  }
  if (!devmode_) return E_FAIL;
  // The pair only points into the two strings, so they must stay alive and unchanged until the
  // call has returned.
  const PRINT_FEATURE_OPTION pair{core_keyword.c_str(), core_option.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  return plat::GuardCoreCall(
      [&] { return core_->SetOptions(devmode_, DevmodeSize(), FALSE, &pair, 1, &written, &result); });
}

HRESULT CDMLiteAccess::SetValue(const std::string& keyword, const std::string& option) {
  // S_FALSE tells a refusal by a lock from a failed write. It counts as success for SUCCEEDED, so
  // callers who need to know that the value was stored must compare with S_OK.
  if (!CanSetValue(keyword, option)) return S_FALSE;
  {
    CDeviceModel_public model(devmode_);
    const PRINT_FEATURE_OPTION pair{keyword.c_str(), option.c_str()};
    DWORD result = 0;
    const HRESULT hr = model.SetOptionInDevmode(nullptr, 0, &pair, &result);
    // Any failure of the public model leads on to the core, be it an unknown keyword, a field the
    // DEVMODE lacks or an option the row does not list.
    if (hr >= 0) return hr;
  }
  return SetValueThroughCore(keyword, option);
}

// Tries the public DEVMODE and the core first, through SetValue, and writes to the private block
// only if that did not give S_OK and the feature is on the devmode list. The lock is checked here
// as well, because otherwise a refusal by SetValue would lead on to the write below.
HRESULT CDMLiteAccess::SetIntValue(const std::string& keyword, int value) {
  const std::string text = std::to_string(value);
  if (!CanSetValue(keyword, text)) return S_FALSE;
  const HRESULT hr = SetValue(keyword, text);
  if (hr == S_OK) return hr;
  const LiteFeatureEntry* entry = Find(devmode_list_, keyword);
  // Without an entry or a block there is nothing further to try, so the result of SetValue is
  // handed back.
  if (!entry) return hr;
  std::span<BYTE> block = FeatureBlockOfSection(private_devmode_);
  if (!block.data()) return hr;
  if (entry->offset < 0 || entry->width < 0 ||
      static_cast<std::size_t>(entry->offset) + static_cast<std::size_t>(entry->width) > block.size()) {
    return E_FAIL;
  }
  BYTE* place = block.data() + entry->offset;
  const auto number = static_cast<DWORD>(value);
  switch (entry->width) {
    case 1:
    case 2:
    case 4:
      // Lowest byte first, the order in which ReadDevmodeValue puts the number together: 300 in
      // two bytes becomes 0x2C 0x01. Bits above the width are dropped, so one byte would keep only
      // 0x2C, which is 44.
      for (int i = 0; i < entry->width; ++i) place[i] = static_cast<BYTE>(number >> (8 * i));
      return S_OK;
    default:
      // A value of another width holds no plain number.
      return E_FAIL;
  }
}

// ---------------------------------------------------------------------------
// Options and attributes
// ---------------------------------------------------------------------------
HRESULT CDMLiteAccess::GetOptionNames(const std::string& keyword, std::vector<std::string>& names) {
  // This keyword is looked up by what a feature maps to and not by the feature's own name. The
  // first feature whose "*GPDKeywordMap:" is "PaperSize" supplies the options, whichever core type
  // is in use.
  if (keyword == "PaperSize") {
    std::vector<NodeHandle> features;
    if (!description_ || description_->FindChild(nullptr, "*Feature:", features) != S_OK) return E_FAIL;
    for (const NodeHandle& feature : features) {
      if (Is(ChildValue(description_, feature, "*GPDKeywordMap:"), "PaperSize")) {
        return ListOptionsOfNode(feature, names);
      }
    }
    return E_FAIL;
  }
  // The lists give the options the description names. The public model is asked only for keywords
  // on none of them, and it knows options just for its enumerated fields, such as "Duplex".
  for (const auto* list : {&devmode_list_, &printer_data_list_, &public_list_}) {
    if (const LiteFeatureEntry* entry = Find(*list, keyword)) return ListOptionsOfNode(entry->node, names);
  }
  CDeviceModel_public model(devmode_);
  const char* const* options = nullptr;
  DWORD count = 0;
  if (model.EnumOptions(keyword.c_str(), &options, &count) != S_OK) return E_FAIL;
  names.clear();
  for (DWORD i = 0; options && i < count; ++i) {
    if (options[i]) names.emplace_back(options[i]);
  }
  return S_OK;
}

// A null node stands for the root of the description, which is how GetGlobalAttribute uses it. The
// value is assigned only on success.
HRESULT CDMLiteAccess::GetNodeAttribute(const NodeHandle* node, const std::string& key, std::string& value) const {
  if (key.empty()) return E_INVALIDARG;
  if (!description_) return E_FAIL;
  NodeHandle child;
  if (description_->FindByKey(node, &child, key.c_str(), 0) != S_OK) return E_FAIL;
  const char* text = nullptr;
  DWORD length = 0;
  if (description_->GetValue(&child, &text, &length) != S_OK || !text) return E_FAIL;
  value = text;
  return S_OK;
}

HRESULT CDMLiteAccess::GetFeatureAttribute(const std::string& keyword, const std::string& key,
                                           std::vector<std::string>& values) {
  if (IsCustomizedDriver() && key == "*DefaultOption:") {
    // A customised default takes the place of the ordinary one. If the feature has none, this
    // attempt has appended nothing, so the plain lookup below starts with the vector unchanged.
    if (GetFeatureAttributeRaw(keyword, "*CustomizedDefault:", values) == S_OK) return S_OK;
  }
  return GetFeatureAttributeRaw(keyword, key, values);
}

HRESULT CDMLiteAccess::GetFeatureAttributeRaw(const std::string& keyword, const std::string& key,
                                              std::vector<std::string>& values) {
  const bool customize_flag = key == "*CustomizeFlag:";
  // Without customisation the answer does not depend on the feature, so the description is not
  // searched.
  if (customize_flag && !IsCustomizedDriver()) {
    values.emplace_back("None");
    return S_OK;
  }
  // Only these keys are served. Another one fails even if the description has it for the feature.
  if (key != "*DefaultOption:" && !customize_flag && key != "*GPDKeywordMap:" && key != "*PPDKeywordMap:" &&
      key != "*CustomizedDefault:") {
    return E_FAIL;
  }
  HRESULT hr = E_FAIL;
  NodeHandle feature;
  if (FindFeatureNode(keyword, &feature)) {
    std::string value;
    hr = GetNodeAttribute(&feature, key, value);
    // A feature that states no default is answered with an option of its own, found through its
    // "*Option:" child.
    if (hr != S_OK && key == "*DefaultOption:") hr = GetNodeAttribute(&feature, "*Option:", value);
    if (hr == S_OK) values.push_back(std::move(value));
  }
  // For this key a missing entry means that nothing is customised and is no error. The same answer
  // is given for a keyword the description does not know.
  if (hr != S_OK && customize_flag) {
    values.emplace_back("None");
    return S_OK;
  }
  return hr;
}

// Narrower than the feature lookup: just the two core mappings and the number map that
// AsPublicNumber uses. The option is searched below its feature, since the same option keyword can
// occur under several features. Values are appended, so callers start with an empty vector.
HRESULT CDMLiteAccess::GetOptionAttribute(const std::string& keyword, const std::string& option, const std::string& key,
                                          std::vector<std::string>& values) {
  if (key != "*GPDKeywordMap:" && key != "*DdmMap:" && key != "*PPDKeywordMap:") return E_FAIL;
  NodeHandle feature;
  if (!FindFeatureNode(keyword, &feature)) return E_FAIL;
  NodeHandle node;
  if (description_->FindByKeyValue(&feature, &node, "*Option:", option.c_str()) != S_OK) return E_FAIL;
  std::string value;
  if (const HRESULT hr = GetNodeAttribute(&node, key, value); hr != S_OK) return hr;
  values.push_back(std::move(value));
  return S_OK;
}

HRESULT CDMLiteAccess::GetGlobalAttribute(const std::string& key, std::string& value) {
  return GetNodeAttribute(nullptr, key, value);
}

// Which of the two mapping keys is read depends on the core type, so one description can name a
// feature differently for each kind of core. False means that the core cannot be asked about this
// feature.
bool CDMLiteAccess::GetFeatureKeywordMap(const std::string& keyword, std::string& core_keyword) {
  std::vector<std::string> values;
  if (GetFeatureAttribute(keyword, MappingKey(), values) != S_OK || values.empty()) return false;
  core_keyword = values.front();
  return true;
}

// Maps in one direction only, from the description's option to the core's. GetValueFromCore gets
// the reverse by trying this on each option.
bool CDMLiteAccess::GetOptionKeywordMap(const std::string& keyword, const std::string& option,
                                        std::string& core_option) {
  std::vector<std::string> values;
  if (GetOptionAttribute(keyword, option, MappingKey(), values) != S_OK || values.empty()) return false;
  core_option = values.front();
  return true;
}

}  // namespace Qvpf

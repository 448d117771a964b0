// The PostScript core's stand-in: a PPD file read and evaluated by libcups'
// PPD API (options, defaults, page sizes, custom sizes, constraints and their
// resolution), with the attribute answers of the PostScript core.
//
// libcups marks its PPD API deprecated in favour of the IPP destination API;
// the PPD files themselves are what this core reads, so the warnings are off
// for this file.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include <sys/mman.h>
#include <unistd.h>

#include "core_engine.h"
#include "platform/late_library.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace plat {
namespace printcore {
namespace {

// libcups is loaded on the first PPD file, not with the platform layer:
// it brings some thirty libraries (TLS, Kerberos, D-Bus) whose loading and
// start-up would otherwise be paid by every process, most of which never read
// a PPD file.
struct CupsCalls {
  // decltype takes each signature from the cups headers without using the function itself, so the
  // types are checked by the compiler while nothing here has to be linked against libcups.
  decltype(&::cupsFreeOptions) cupsFreeOptions;
  decltype(&::cupsGetConflicts) cupsGetConflicts;
  decltype(&::cupsResolveConflicts) cupsResolveConflicts;
  decltype(&::ppdClose) ppdClose;
  decltype(&::ppdConflicts) ppdConflicts;
  decltype(&::ppdErrorString) ppdErrorString;
  decltype(&::ppdFindAttr) ppdFindAttr;
  decltype(&::ppdFindCustomOption) ppdFindCustomOption;
  decltype(&::ppdFindCustomParam) ppdFindCustomParam;
  decltype(&::ppdLastError) ppdLastError;
  decltype(&::ppdMarkDefaults) ppdMarkDefaults;
  decltype(&::ppdMarkOption) ppdMarkOption;
  decltype(&::ppdOpenFd) ppdOpenFd;
  decltype(&::ppdOpenFile) ppdOpenFile;
  decltype(&::ppdPageSize) ppdPageSize;
};

const CupsCalls* LoadCups() {
  LateLibrary library(QV_CUPS_LIBRARY);
  // Static, because the returned pointer is kept and used after this function has returned.
  static CupsCalls calls;
  library.Bind(calls.cupsFreeOptions, "cupsFreeOptions");
  library.Bind(calls.cupsGetConflicts, "cupsGetConflicts");
  library.Bind(calls.cupsResolveConflicts, "cupsResolveConflicts");
  library.Bind(calls.ppdClose, "ppdClose");
  library.Bind(calls.ppdConflicts, "ppdConflicts");
  library.Bind(calls.ppdErrorString, "ppdErrorString");
  library.Bind(calls.ppdFindAttr, "ppdFindAttr");
  library.Bind(calls.ppdFindCustomOption, "ppdFindCustomOption");
  library.Bind(calls.ppdFindCustomParam, "ppdFindCustomParam");
  library.Bind(calls.ppdLastError, "ppdLastError");
  library.Bind(calls.ppdMarkDefaults, "ppdMarkDefaults");
  library.Bind(calls.ppdMarkOption, "ppdMarkOption");
  library.Bind(calls.ppdOpenFd, "ppdOpenFd");
  library.Bind(calls.ppdOpenFile, "ppdOpenFile");
  library.Bind(calls.ppdPageSize, "ppdPageSize");
  return library.Complete() ? &calls : nullptr;
}

// Null when libcups cannot be loaded.  Never unloaded: the process keeps
// libcups once it has read a PPD file.
const CupsCalls* CupsOrNull() {
  // Initialised once, even with several threads arriving together. A failed load is remembered as
  // well: later calls get the same null and do not try again.
  static const CupsCalls* calls = LoadCups();
  return calls;
}

// Only reached once CupsLoaded() has said yes (a PPD file is open).
const CupsCalls& Cups() { return *CupsOrNull(); }

// PostScript block: signature "QVPC", count at 6, table id at 8, custom size
// from 12, block size at 114, option indices from 120.
constexpr BlockLayout kPsLayout = {0x43505651, 120, 114, 6, 8};

constexpr const char* kCustomSizeFeature = "%CustomPageSize";
// The name callers see for the custom page size. libcups calls the same choice "Custom", so a
// feature keeps both spellings, in options and in native.
constexpr const char* kCustomOption = "CustomPageSize";
// The position in this table is the feed number, 0 to 3, held in CustomSize::feed.
constexpr const char* kFeeds[] = {"ShortEdge", "LongEdge", "ShortEdgeFlip", "LongEdgeFlip"};
// A custom size within this many points of a limit is taken as the limit
// (callers round millimetres to whole points).
constexpr double kLimitSlack = 1.0;

// Points are 1/72 inch and an inch is 25400 microns: 612 points give 215900.
LONG Microns(double points) { return static_cast<LONG>(std::llround(points * 25400.0 / 72.0)); }
// For sizes held as thousandths of a point: 612000 gives 215900, the same as Microns(612).
LONG ThousandthsToMicrons(LONG thousandths) {
  return static_cast<LONG>(std::llround(static_cast<double>(thousandths) * 25.4 / 72.0));
}

// An attribute value on its way to the caller: the type tag and the exact bytes. The helpers below
// build it and PpdEngine::Hand passes it on.
struct Answer {
  DWORD type = kADT_UNKNOWN;
  std::string bytes;
};

Answer Ascii(std::string_view text) {
  // The terminator counts as part of the value, so "PS" is handed over as 3 bytes.
  Answer a{kADT_ASCII, std::string(text)};
  a.bytes.push_back('\0');
  return a;
}
Answer Unicode(std::u16string text) {
  text.push_back(u'\0');
  return {kADT_UNICODE, std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t))};
}
// Copies the value's memory as it stands, so T must be a plain type without pointers or owned
// data.
template <class T>
Answer Raw(DWORD type, const T& value) {
  return {type, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}
Answer Dword(DWORD value) { return Raw(kADT_DWORD, value); }
Answer Long(LONG value) { return Raw(kADT_LONG, value); }
// One byte, not the four of a Win32 BOOL.
Answer Bool(bool value) { return {kADT_BOOL, std::string(1, value ? '\1' : '\0')}; }
Answer Size(LONG cx, LONG cy) { return Raw(kADT_SIZE, SIZE{cx, cy}); }
Answer Rect(LONG l, LONG t, LONG r, LONG b) { return Raw(kADT_RECT, RECT{l, t, r, b}); }

const char* UiType(ppd_ui_t ui) {
  switch (ui) {
    case PPD_UI_BOOLEAN:
      return "Boolean";
    case PPD_UI_PICKMANY:
      return "PickMany";
    default:
      return "PickOne";
  }
}

const char* Section(ppd_section_t section) {
  switch (section) {
    case PPD_ORDER_DOCUMENT:
      return "DocumentSetup";
    case PPD_ORDER_EXIT:
      return "ExitServer";
    case PPD_ORDER_JCL:
      return "JCLSetup";
    case PPD_ORDER_PAGE:
      return "PageSetup";
    case PPD_ORDER_PROLOG:
      return "Prolog";
    default:
      return "AnySetup";
  }
}

// Evaluates one open PPD. A feature index is used alike for features(), options_ and groups_, so
// the three must grow together. Questions about conflicts go through the marks inside ppd_, which
// are shared state and are set again from the selection before each such question. The public
// attribute methods take mutex_; the protected overrides take no lock of their own.
class PpdEngine final : public CoreEngine {
 public:
  PpdEngine() : CoreEngine(kPsLayout) {}
  ~PpdEngine() override {
    // ppd_ is null if Load never ran. The close also frees the options that options_ points to.
    if (ppd_) Cups().ppdClose(ppd_);
  }

  bool IsPostScript() const override { return true; }

  // Takes the opened PPD (owned from here on).
  bool Load(ppd_file_t* ppd, std::string* error) {
    // Stored before anything can fail, so the destructor closes the file even when Load returns
    // false.
    ppd_ = ppd;
    std::vector<Feature> features;
    for (int g = 0; g < ppd_->num_groups; ++g) AddGroup(ppd_->groups[g], ppd_->groups[g].name, features);
    // The 2 stands for the features added below. 65533 from the PPD still fit, since 65535 is the
    // largest count allowed; 65534 do not.
    if (features.size() + 2 > 0xFFFF) {
      if (error) *error = "too many features";
      return false;
    }
    // The core's own features, kept beside the PPD's.
    features.push_back(OwnFeature("%PageOrder", {"FrontToBack", "BackToFront"}));
    // The null option marks a feature libcups does not know, and the empty group keeps groups_ in
    // step. Code that reads options_ must expect this null.
    options_.push_back(nullptr);
    groups_.emplace_back();
    features.push_back(OwnFeature("%MetafileSpooling", {"True", "False"}));
    options_.push_back(nullptr);
    groups_.emplace_back();

    // Must come before LoadCustomLimits, which asks libcups for the marked page size to find the
    // default custom size.
    Cups().ppdMarkDefaults(ppd_);
    LoadCustomLimits();
    std::vector<std::u16string> fonts;
    for (int i = 0; i < ppd_->num_fonts; ++i) fonts.push_back(DecodeText(ppd_->fonts[i]));
    std::vector<std::pair<std::u16string, std::u16string>> substitutions;
    // A substitution is offered only if the PPD lists the device font. Without Helvetica among its
    // fonts, Arial gets no entry.
    for (auto [truetype, device] : {std::pair{u"Arial", u"Helvetica"}, std::pair{u"Times New Roman", u"Times-Roman"},
                                    std::pair{u"Courier New", u"Courier"}, std::pair{u"Symbol", u"Symbol"}})
      if (std::find(fonts.begin(), fonts.end(), device) != fonts.end()) substitutions.emplace_back(truetype, device);
    SetDeviceFonts(std::move(fonts));
    SetFontSubstitutions(std::move(substitutions));

    // The nickname stands in for a missing model name, and a PPD with neither gets an empty one.
    std::string model = ppd_->modelname ? ppd_->modelname : (ppd_->nickname ? ppd_->nickname : "");
    // Runs last, when options_, the limits and the default custom size are complete.
    Build(std::move(model), std::move(features));
    return true;
  }

  HRESULT GetGlobalAttribute(PCSTR name, PDWORD type, PBYTE* data, PDWORD size) {
    std::lock_guard lock(mutex_);
    Call call(*this, "GetGlobalAttribute", {Text(name)});
    if (!type || !data || !size) return call.Done(E_POINTER);
    // A null name is not an error here: it asks for the list of attribute names.
    auto answer = name ? Global(name) : NameList();
    if (!answer) return call.Done(E_INVALIDARG);
    return call.Done(Hand(*answer, type, data, size));
  }

  HRESULT GetFeatureAttribute(PCSTR feature, PCSTR name, PDWORD type, PBYTE* data, PDWORD size) {
    std::lock_guard lock(mutex_);
    Call call(*this, "GetFeatureAttribute", {Text(feature), Text(name)});
    // Names are checked before the output pointers, so a call lacking both gets E_INVALIDARG, not
    // E_POINTER.
    if (!feature || !name) return call.Done(E_INVALIDARG);
    if (!type || !data || !size) return call.Done(E_POINTER);
    auto f = FindFeature(feature);
    if (!f) return call.Done(E_INVALIDARG);
    auto answer = FeatureAnswer(*f, name);
    if (!answer) return call.Done(E_INVALIDARG);
    return call.Done(Hand(*answer, type, data, size));
  }

  HRESULT GetOptionAttribute(PCSTR feature, PCSTR option, PCSTR name, PDWORD type, PBYTE* data, PDWORD size) {
    std::lock_guard lock(mutex_);
    Call call(*this, "GetOptionAttribute", {Text(feature), Text(option), Text(name)});
    if (!feature || !option || !name) return call.Done(E_INVALIDARG);
    if (!type || !data || !size) return call.Done(E_POINTER);
    auto f = FindFeature(feature);
    // An unknown feature, an unknown option and an unknown attribute all give E_INVALIDARG; only
    // the log's arguments tell them apart.
    if (!f) return call.Done(E_INVALIDARG);
    auto o = FindOption(*f, option);
    if (!o) return call.Done(E_INVALIDARG);
    auto answer = OptionAnswer(*f, *o, name);
    if (!answer) return call.Done(E_INVALIDARG);
    return call.Done(Hand(*answer, type, data, size));
  }

 protected:
  std::vector<FeatureOption> Constraining(const Selection& selection, std::size_t feature,
                                          std::size_t option) override {
    std::vector<FeatureOption> out;
    // The core's own features mean nothing to libcups, so nothing in the PPD can constrain them.
    if (!options_[feature]) return out;
    // cupsGetConflicts tests the given choice against the marked ones, so the marks have to show
    // this selection first.
    Mark(selection);
    cups_option_t* conflicts = nullptr;
    int n =
        Cups().cupsGetConflicts(ppd_, features()[feature].keyword.c_str(), Native(feature, option).c_str(), &conflicts);
    for (int i = 0; i < n; ++i) {
      // Pairs that match no feature kept here are dropped. So are choices of the asked feature
      // itself and repeats, which leaves each constraining pair once.
      auto found = FromCups(conflicts[i].name, conflicts[i].value);
      if (found && found->first != feature && std::find(out.begin(), out.end(), *found) == out.end())
        out.push_back(*found);
    }
    // FromCups has turned the names into indices, so nothing in out refers to the freed list.
    Cups().cupsFreeOptions(n, conflicts);
    return out;
  }

  bool HasConflicts(const Selection& selection) override {
    // ppdConflicts looks at the marks and not at the selection, so without this it would judge
    // whatever was marked last.
    Mark(selection);
    return Cups().ppdConflicts(ppd_) > 0;
  }

  // libcups resolves around the most recent pair: it changes neither that
  // option, nor the page size, nor installable options.
  bool Resolve(Selection& selection, const std::vector<std::size_t>& changed) override {
    std::size_t last = features().size();
    // Searches changed from its end for the latest feature that comes from the PPD. If the last
    // change was %PageOrder, the one before it is tried. The feature count serves as "none found".
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
      if (options_[*it]) {
        last = *it;
        break;
      }
    // With no PPD feature among the changes, libcups has no pair to resolve around, and the
    // selection stays as it was.
    if (last == features().size()) return false;
    Mark(selection);
    cups_option_t* changes = nullptr;
    int n = 0;
    int ok = Cups().cupsResolveConflicts(ppd_, features()[last].keyword.c_str(),
                                         Native(last, selection.option[last]).c_str(), &n, &changes);
    // The selection is altered only on success. Changes that cannot be mapped back to a feature
    // and option are skipped.
    if (ok) {
      for (int i = 0; i < n; ++i)
        if (auto found = FromCups(changes[i].name, changes[i].value))
          selection.option[found->first] = static_cast<std::uint16_t>(found->second);
    }
    Cups().cupsFreeOptions(n, changes);
    return ok != 0;
  }

  bool IsTextFeature(std::string_view feature) const override { return custom_ && feature == kCustomSizeFeature; }

  std::optional<std::string> GetText(const Selection& selection, std::string_view feature) const override {
    if (!IsTextFeature(feature)) return std::nullopt;
    const CustomSize& c = selection.custom;
    // Writes width, height, the two offsets and the feed name, the same five words in the same
    // order that SetText reads. The mask keeps the table index within 0 to 3.
    return FormatThousandths(c.width) + " " + FormatThousandths(c.height) + " " + FormatThousandths(c.width_offset) +
           " " + FormatThousandths(c.height_offset) + " " + kFeeds[c.feed & 3];
  }

  std::optional<HRESULT> SetText(Selection& selection, std::string_view feature,
                                 std::string_view value) const override {
    // An empty result means the feature is not a text feature here; an HRESULT means it was
    // handled, well or badly.
    if (!custom_ || feature != kCustomSizeFeature) return std::nullopt;
    std::istringstream in{std::string(value)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() != 5) return E_INVALIDARG;
    LONG numbers[4];
    for (int i = 0; i < 4; ++i) {
      char* end = nullptr;
      double v = std::strtod(words[i].c_str(), &end);
      // Refuses a word with no number, one with trailing characters such as "612pt", and the "inf"
      // and "nan" that strtod accepts.
      if (end == words[i].c_str() || *end || !std::isfinite(v)) return E_INVALIDARG;
      const Range& r = ranges_[i];
      // With a maximum of 1191 points, 1192 is accepted and clamped to 1191, while 1192.5 is
      // refused.
      if (v < r.min - kLimitSlack || v > r.max + kLimitSlack) return E_INVALIDARG;
      v = std::clamp(v, r.min, r.max);
      // Kept as whole thousandths of a point: 595.276 becomes 595276.
      numbers[i] = static_cast<LONG>(std::llround(v * 1000.0));
    }
    std::optional<DWORD> feed;
    // The feed may be given by name or by number: "LongEdge" and "1" both give 1.
    for (DWORD i = 0; i < 4; ++i)
      if (words[4] == kFeeds[i] || words[4] == std::to_string(i)) feed = i;
    const Range& orientation = ranges_[CUSTOMPARAM_ORIENTATION];
    if (!feed || *feed < orientation.min || *feed > orientation.max) return E_INVALIDARG;
    // The only write to the selection, reached after all five words have passed, so a refused text
    // leaves the old size in place.
    selection.custom = {numbers[0], numbers[1], numbers[2], numbers[3], *feed};
    return S_OK;
  }

  void DefaultExtra(Selection& selection) const override { selection.custom = default_custom_; }

  void ReadExtra(const BYTE* block, Selection& selection) const override {
    if (!custom_) return;
    // Read into a local first, so a block that fails the checks below changes nothing in the
    // selection. memcpy is used because the block is plain bytes with no promised alignment.
    CustomSize c;
    std::memcpy(&c.width, block + 12, 4);
    std::memcpy(&c.height, block + 16, 4);
    std::memcpy(&c.width_offset, block + 20, 4);
    std::memcpy(&c.height_offset, block + 24, 4);
    std::memcpy(&c.feed, block + 28, 4);
    // A damaged size reads as the default one.
    auto inside = [](LONG v, const Range& r) {
      // No slack here, unlike in SetText, which has already clamped its values. Limits are rounded
      // to thousandths in the same way, so a size that SetText stored at the limit still passes.
      return v >= std::llround(r.min * 1000) && v <= std::llround(r.max * 1000);
    };
    if (inside(c.width, ranges_[0]) && inside(c.height, ranges_[1]) && inside(c.width_offset, ranges_[2]) &&
        inside(c.height_offset, ranges_[3]) && c.feed < 4)
      selection.custom = c;
  }

  void WriteExtra(BYTE* block, const Selection& selection) const override {
    // The offsets must match ReadExtra: five 4-byte fields filling bytes 12 to 31. They are
    // written even when the PPD has no custom sizes.
    const CustomSize& c = selection.custom;
    std::memcpy(block + 12, &c.width, 4);
    std::memcpy(block + 16, &c.height, 4);
    std::memcpy(block + 20, &c.width_offset, 4);
    std::memcpy(block + 24, &c.height_offset, 4);
    std::memcpy(block + 28, &c.feed, 4);
  }

 private:
  // The limits of one custom size parameter, and its place in the PPD's parameter order.
  struct Range {
    double min = 0;
    double max = 0;
    LONG order = 0;
  };

  static Feature OwnFeature(std::string keyword, std::vector<std::string> options) {
    Feature f;
    f.keyword = std::move(keyword);
    f.options = std::move(options);
    f.native = f.options;
    return f;
  }

  // Adds a group's own options, then those of its subgroups. The name in top is passed down
  // unchanged, so an option in a subgroup is still filed under the top-level group.
  void AddGroup(const ppd_group_t& group, const char* top, std::vector<Feature>& features) {
    for (int i = 0; i < group.num_options; ++i) {
      ppd_option_t* option = &group.options[i];
      // PageRegion offers the same sizes as PageSize and would show up as a second page size
      // feature. Options without choices have nothing to select.
      if (!std::strcmp(option->keyword, "PageRegion") || option->num_choices == 0) continue;
      bool page_size = !std::strcmp(option->keyword, "PageSize");
      Feature f;
      f.keyword = option->keyword;
      bool has_custom = false;
      for (int c = 0; c < option->num_choices; ++c) {
        std::string choice = option->choices[c].choice;
        if (choice == "Custom") {
          // Custom values of other options are not supported.
          has_custom = page_size && ppd_->variable_sizes;
          continue;
        }
        f.options.push_back(choice);
        f.native.push_back(choice);
      }
      // The custom size goes to the end of the list wherever the PPD had it. Both lists grow
      // together, so one index serves the visible name and the libcups name.
      if (has_custom) {
        f.options.push_back(kCustomOption);
        f.native.push_back("Custom");
      }
      // Option indices are kept in 16 bits. Skipping here, before any of the three lists has
      // grown, keeps them in step.
      if (f.options.empty() || f.options.size() > 0xFFFF) continue;
      // Compares the native names, since defchoice uses the PPD's spelling. If nothing matches,
      // default_index keeps its initial value.
      for (std::size_t c = 0; c < f.native.size(); ++c)
        if (f.native[c] == option->defchoice) f.default_index = static_cast<std::uint16_t>(c);
      features.push_back(std::move(f));
      options_.push_back(option);
      groups_.push_back(top);
    }
    for (int s = 0; s < group.num_subgroups; ++s) AddGroup(group.subgroups[s], top, features);
  }

  void LoadCustomLimits() {
    custom_ = ppd_->variable_sizes != 0;
    if (!custom_) return;
    // Starting limits from the PPD's general custom size fields: zero offsets, any of the four
    // feeds, and orders 1 to 5. Parameters that the PPD describes itself replace them below.
    ranges_[0] = {ppd_->custom_min[0], ppd_->custom_max[0], 1};
    ranges_[1] = {ppd_->custom_min[1], ppd_->custom_max[1], 2};
    ranges_[2] = {0, 0, 3};
    ranges_[3] = {0, 0, 4};
    ranges_[4] = {0, 3, 5};
    if (ppd_coption_t* coption = Cups().ppdFindCustomOption(ppd_, "PageSize")) {
      const char* names[] = {"Width", "Height", "WidthOffset", "HeightOffset", "Orientation"};
      for (int i = 0; i < CUSTOMPARAM_MAX; ++i) {
        ppd_cparam_t* p = Cups().ppdFindCustomParam(coption, names[i]);
        if (!p) continue;
        // The limits are a union in libcups, and the parameter's type tells which member holds the
        // value.
        if (p->type == PPD_CUSTOM_INT)
          ranges_[i] = {static_cast<double>(p->minimum.custom_int), static_cast<double>(p->maximum.custom_int),
                        p->order};
        else
          ranges_[i] = {p->minimum.custom_points, p->maximum.custom_points, p->order};
      }
    }
    // std::clamp requires min not to exceed max, so limits given the wrong way round are swapped
    // before any clamping.
    for (auto& r : ranges_)
      if (r.max < r.min) std::swap(r.min, r.max);
    // Feed numbers index kFeeds, so the range may not reach beyond its four entries.
    ranges_[4].min = std::clamp(ranges_[4].min, 0.0, 3.0);
    ranges_[4].max = std::clamp(ranges_[4].max, 0.0, 3.0);

    // The default custom size: the default paper size, kept within the limits.
    double w = ranges_[0].min, h = ranges_[1].min;
    // A null name asks for the marked size, which is the default one after ppdMarkDefaults.
    // Without a usable size the lower limits stand.
    if (ppd_size_t* size = Cups().ppdPageSize(ppd_, nullptr); size && size->width > 0 && size->length > 0) {
      w = size->width;
      h = size->length;
    }
    auto thousandths = [](double v) { return static_cast<LONG>(std::llround(v * 1000.0)); };
    // For a default paper of 612 by 792 points and a largest width of 600, the result is 600000 by
    // 792000 thousandths.
    default_custom_ = {thousandths(std::clamp(w, ranges_[0].min, ranges_[0].max)),
                       thousandths(std::clamp(h, ranges_[1].min, ranges_[1].max)), thousandths(ranges_[2].min),
                       thousandths(ranges_[3].min), static_cast<DWORD>(ranges_[CUSTOMPARAM_ORIENTATION].min)};
  }

  const std::string& Native(std::size_t feature, std::size_t option) const {
    return features()[feature].native[option];
  }

  // The way back from libcups names to indices. It finds nothing for options that AddGroup left
  // out, such as PageRegion, or for the core's own features.
  std::optional<FeatureOption> FromCups(const char* name, const char* value) const {
    auto f = FindFeature(name);
    if (!f || !options_[*f]) return std::nullopt;
    const auto& native = features()[*f].native;
    for (std::size_t i = 0; i < native.size(); ++i)
      if (native[i] == value) return FeatureOption{*f, i};
    return std::nullopt;
  }

  // Marks a selection in the PPD, defaults first.
  void Mark(const Selection& selection) {
    // Clears what an earlier selection marked; the marks stay in ppd_ between calls.
    Cups().ppdMarkDefaults(ppd_);
    // A custom page size is marked by its name alone. Its dimensions are not passed on, so they
    // have no part in the conflict checks.
    for (std::size_t f = 0; f < features().size(); ++f)
      if (options_[f])
        Cups().ppdMarkOption(ppd_, features()[f].keyword.c_str(), Native(f, selection.option[f]).c_str());
  }

  // The answers are locals of the calling methods, so the pointer handed out comes from InternData
  // and not from answer.bytes.
  HRESULT Hand(const Answer& answer, PDWORD type, PBYTE* data, PDWORD size) {
    *type = answer.type;
    *data = InternData(answer.bytes.data(), answer.bytes.size());
    *size = static_cast<DWORD>(answer.bytes.size());
    return S_OK;
  }

  // Finds the first attribute with this name, whatever its option keyword, or null.
  ppd_attr_t* Attr(const char* name) const { return Cups().ppdFindAttr(ppd_, name, nullptr); }

  // A few names get typed values from parsed PPD fields; any other name is looked up as a PPD
  // attribute and returned as text. An empty result becomes E_INVALIDARG in the caller.
  std::optional<Answer> Global(std::string_view name) const {
    std::string n(name);
    if (n == "LanguageLevel") return Dword(static_cast<DWORD>(ppd_->language_level));
    if (n == "ColorDevice") return Bool(ppd_->color_device != 0);
    if (n == "FreeVM") {
      ppd_attr_t* a = Attr("FreeVM");
      if (!a || !a->value) return std::nullopt;
      return Dword(static_cast<DWORD>(std::strtoul(a->value, nullptr, 10)));
    }
    if (n == "MaxMediaWidth" || n == "MaxMediaHeight") {
      // The largest media size comes from the custom size limits, which exist only in a PPD with
      // variable sizes. A width limit of 1191 points gives 420158 microns.
      if (!custom_) return std::nullopt;
      return Dword(static_cast<DWORD>(Microns(n == "MaxMediaWidth" ? ranges_[0].max : ranges_[1].max)));
    }
    if (n == "HWMargins") {
      // The margin fields exist in libcups even without the keyword, so the attribute itself
      // decides whether there is an answer.
      if (!Attr("HWMargins")) return std::nullopt;
      const float* m = ppd_->custom_margins;  // left, bottom, right, top
      // Reordered to left, top, right, bottom. Margins of 18, 36, 18 and 9 points in PPD order
      // give 6350, 3175, 6350 and 12700.
      return Rect(Microns(m[0]), Microns(m[3]), Microns(m[2]), Microns(m[1]));
    }
    if (n == "NickName") {
      if (!ppd_->nickname) return std::nullopt;
      return Unicode(DecodeText(ppd_->nickname));
    }
    ppd_attr_t* a = Attr(n.c_str());
    if (!a) return std::nullopt;
    return Ascii(a->value ? a->value : "");
  }

  std::optional<Answer> NameList() const {
    std::vector<std::string> names{"LanguageLevel", "ColorDevice", "NickName"};
    // The conditional names follow the same tests as Global, so a new condition there belongs here
    // too.
    if (Attr("FreeVM")) names.push_back("FreeVM");
    if (custom_) {
      names.push_back("MaxMediaWidth");
      names.push_back("MaxMediaHeight");
    }
    if (Attr("HWMargins")) names.push_back("HWMargins");
    // Starts with the names already listed. A PPD may repeat an attribute name many times, and
    // each name is listed once, in order of first appearance.
    std::set<std::string> seen(names.begin(), names.end());
    for (int i = 0; i < ppd_->num_attrs; ++i)
      if (seen.insert(ppd_->attrs[i]->name).second) names.push_back(ppd_->attrs[i]->name);
    Answer a{kADT_ASCII, {}};
    for (const auto& n : names) {
      a.bytes += n;
      a.bytes.push_back('\0');
    }
    // Closes the multi-string: the names "A" and "B" alone would make 5 bytes.
    a.bytes.push_back('\0');
    return a;
  }

  std::optional<Answer> FeatureAnswer(std::size_t f, std::string_view name) const {
    const Feature& feature = features()[f];
    ppd_option_t* option = options_[f];
    if (name == "DisplayName")
      return Unicode(option && option->text[0] ? DecodeText(option->text) : ToUtf16(feature.keyword));
    if (name == "DefaultOption") return Ascii(feature.options[feature.default_index]);
    if (name == "OpenUIType") return Ascii(option ? UiType(option->ui) : "PickOne");
    // The core's own features have a display name, a default and a type, but no group, order or
    // section, as those come from the PPD.
    if (!option) return std::nullopt;
    if (name == "OpenGroupType") return Ascii(groups_[f]);
    // libcups holds the order as a float, so 10.5 is reported as 11.
    if (name == "OrderDependencyValue") return Long(static_cast<LONG>(std::lround(option->order)));
    if (name == "OrderDependencySection") return Ascii(Section(option->section));
    return std::nullopt;
  }

  // Searches by native name because indices can differ: AddGroup moves "Custom" to the end, which
  // shifts the choices after it. Null for the core's own features.
  ppd_choice_t* Choice(std::size_t f, std::size_t o) const {
    ppd_option_t* option = options_[f];
    if (!option) return nullptr;
    const std::string& native = Native(f, o);
    for (int c = 0; c < option->num_choices; ++c)
      if (native == option->choices[c].choice) return &option->choices[c];
    return nullptr;
  }

  std::optional<Answer> OptionAnswer(std::size_t f, std::size_t o, std::string_view name) const {
    const Feature& feature = features()[f];
    ppd_choice_t* choice = Choice(f, o);
    if (name == "DisplayName")
      return Unicode(choice && choice->text[0] ? DecodeText(choice->text) : ToUtf16(feature.options[o]));
    if (name == "Invocation") {
      if (!choice) return std::nullopt;
      // Binary, so no terminator is added and the size is the length of the code. A choice without
      // code gives zero bytes, which is still an answer.
      return Answer{kADT_BINARY, choice->code ? std::string(choice->code) : std::string()};
    }
    if (feature.keyword != "PageSize") return std::nullopt;
    bool custom = custom_ && feature.options[o] == kCustomOption;
    if (custom) {
      // The custom page has no fixed size, so its dimensions come from the engine's own current
      // settings, and the answers change with them.
      const CustomSize& c = own().custom;
      LONG w = ThousandthsToMicrons(c.width), h = ThousandthsToMicrons(c.height);
      if (name == "PaperDimension") return Size(w, h);
      if (name == "ImageableArea") {
        const float* m = ppd_->custom_margins;  // left, bottom, right, top
        // The origin is the lower-left corner, so top is larger than bottom. A page of 612 by 792
        // points with margins of 18 gives left 6350, top 273050, right 209550 and bottom 6350.
        return Rect(Microns(m[0]), h - Microns(m[3]), w - Microns(m[2]), Microns(m[1]));
      }
      if (name == "ParamCustomPageSize") {
        CUSTOMSIZEPARAM params[CUSTOMPARAM_MAX];
        for (int i = 0; i < CUSTOMPARAM_MAX; ++i) {
          const Range& r = ranges_[i];
          // The first four parameters are lengths and are converted to microns; the orientation
          // limits are plain feed numbers and stay as they are.
          bool length = i < CUSTOMPARAM_ORIENTATION;
          params[i] = {r.order, length ? Microns(r.min) : static_cast<LONG>(r.min),
                       length ? Microns(r.max) : static_cast<LONG>(r.max)};
        }
        return Answer{kADT_CUSTOMSIZEPARAMS, std::string(reinterpret_cast<const char*>(params), sizeof params)};
      }
      return std::nullopt;
    }
    ppd_size_t* size = Cups().ppdPageSize(ppd_, Native(f, o).c_str());
    if (!size) return std::nullopt;
    if (name == "PaperDimension") return Size(Microns(size->width), Microns(size->length));
    // The PPD's own rectangle, origin at the lower-left corner.
    if (name == "ImageableArea")
      return Rect(Microns(size->left), Microns(size->top), Microns(size->right), Microns(size->bottom));
    return std::nullopt;
  }

  ppd_file_t* ppd_ = nullptr;
  std::vector<ppd_option_t*> options_;  // per feature; null for the core's own
  std::vector<std::string> groups_;     // per feature: its top-level PPD group
  // Set from the PPD's variable_sizes. While false, the custom size text feature does not exist
  // and ReadExtra ignores the block's size.
  bool custom_ = false;
  Range ranges_[CUSTOMPARAM_MAX];  // points; orientation 0-3
  // Thousandths of a point, unlike ranges_, plus the feed number.
  CustomSize default_custom_;
};

using PsObject = CoreHelperObject<IPrintCoreHelperPS, PpdEngine, IID_IPrintCoreHelperPS>;

// Adds the PostScript attribute calls to the shared helper object. Locking, logging and argument
// checks happen in the engine, so these only forward.
class PsCoreHelper final : public PsObject {
 public:
  using PsObject::PsObject;

  HRESULT GetGlobalAttribute(PCSTR name, PDWORD type, PBYTE* data, PDWORD size) override {
    return engine().GetGlobalAttribute(name, type, data, size);
  }
  HRESULT GetFeatureAttribute(PCSTR feature, PCSTR name, PDWORD type, PBYTE* data, PDWORD size) override {
    return engine().GetFeatureAttribute(feature, name, type, data, size);
  }
  HRESULT GetOptionAttribute(PCSTR feature, PCSTR option, PCSTR name, PDWORD type, PBYTE* data, PDWORD size) override {
    return engine().GetOptionAttribute(feature, option, name, type, data, size);
  }
};

// Must succeed before any call to Cups(), which dereferences the table without a test.
bool CupsLoaded(std::string* error) {
  if (CupsOrNull()) return true;
  if (error) *error = "cannot load " QV_CUPS_LIBRARY;
  return false;
}

IPrintCoreHelperPS* FromPpd(ppd_file_t* ppd, const std::string& source, std::string* error) {
  if (!ppd) {
    int line = 0;
    // Asked for right after the failed open, since libcups keeps only the status and line of its
    // latest one.
    ppd_status_t status = Cups().ppdLastError(&line);
    if (error) *error = source + ": " + Cups().ppdErrorString(status) + " (line " + std::to_string(line) + ")";
    return nullptr;
  }
  auto engine = std::make_unique<PpdEngine>();
  // If Load fails, the engine goes out of scope here and its destructor closes the PPD.
  if (!engine->Load(ppd, error)) return nullptr;
  return new PsCoreHelper(std::move(engine));
}

}  // namespace
}  // namespace printcore

IPrintCoreHelperPS* CreatePsCoreHelper(std::u16string_view ppd_path, std::string* error) {
  // Comes first because the open call below already needs the libcups table.
  if (!printcore::CupsLoaded(error)) return nullptr;
  std::string path = MapPath(ppd_path);
  if (path.empty()) {
    if (error) *error = "cannot map " + ToUtf8(ppd_path);
    return nullptr;
  }
  return printcore::FromPpd(printcore::Cups().ppdOpenFile(path.c_str()), ToUtf8(ppd_path), error);
}

IPrintCoreHelperPS* CreatePsCoreHelperFromText(std::string_view ppd_text, std::string* error) {
  if (!printcore::CupsLoaded(error)) return nullptr;
  // libcups reads from a file descriptor; an anonymous memory file holds the text.
  int fd = memfd_create("ppd", MFD_CLOEXEC);
  bool ok = fd >= 0;
  // write may take only part of the text. If 4096 of 10000 bytes go first, the next round starts
  // at 4096. A result of zero or less ends the loop as a failure, and an empty text skips it.
  for (std::size_t done = 0; ok && done < ppd_text.size();) {
    ssize_t n = write(fd, ppd_text.data() + done, ppd_text.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // Writing leaves the file position at the end, so without the rewind libcups would find nothing
  // to read.
  if (!ok || lseek(fd, 0, SEEK_SET) != 0) {
    // The descriptor has not been passed to libcups yet, so it must be closed on this path.
    if (fd >= 0) close(fd);
    if (error) *error = "cannot hold the PPD text";
    return nullptr;
  }
  ppd_file_t* ppd = printcore::Cups().ppdOpenFd(fd);  // takes the descriptor and closes it
  return printcore::FromPpd(ppd, "PPD text", error);
}

}  // namespace plat

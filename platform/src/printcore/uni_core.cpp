// The Unidrv core's stand-in: a table of features and options (the layer's
// JSON format, or built in memory) with pairs of options that exclude each
// other.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core_engine.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace plat {
namespace printcore {
namespace {

// Unidrv block: signature "QVUC", size at 8, count at 10, table id at 12,
// option indices from 20.
constexpr BlockLayout kUniLayout = {0x43555651, 20, 8, 10, 12};

// Adds the pairs of excluding options to the feature table that CoreEngine keeps. Load has to
// succeed first, since the pairs are held as feature and option indices and mean something only
// against the table given to Build. Constraining, HasConflicts and Resolve read the same pair list
// and treat a pair as working in both directions.
class UniEngine final : public CoreEngine {
 public:
  UniEngine() : CoreEngine(kUniLayout) {}

  bool IsPostScript() const override { return false; }

  // Snapshots are streams of the configuration in the GDL's XML form; no part
  // of this system reads them, and the layer has no stream objects.
  HRESULT Snapshot(const char* method, const void* devmode, DWORD size, IStream** stream) {
    std::lock_guard lock(mutex_);
    Call call(*this, method, {}, devmode, size);
    // A null stream pointer is refused before anything is written through it. With a valid one the
    // caller gets a null stream along with E_NOTIMPL, so there is nothing for it to release.
    if (!stream) return call.Done(E_POINTER);
    *stream = nullptr;
    return call.Done(E_NOTIMPL);
  }

  // Checks and takes the table; false with the reason otherwise.
  bool Load(const UniCoreTable& table, std::string* error) {
    // Lets a check end in one statement: it stores the reason if the caller gave a place for it,
    // and yields false.
    auto fail = [error](std::string why) {
      if (error) *error = std::move(why);
      return false;
    };
    if (table.features.empty()) return fail("the table has no features");
    if (table.features.size() > 0xFFFF) return fail("too many features");
    std::vector<Feature> features;
    std::set<std::string> keywords;
    for (const auto& f : table.features) {
      if (f.keyword.empty()) return fail("a feature without keyword");
      // insert reports false in `second` for a keyword already in the set. The comparison is
      // exact, so keywords that differ only in case count as two features.
      if (!keywords.insert(f.keyword).second) return fail("feature " + f.keyword + " is listed twice");
      if (f.options.empty()) return fail("feature " + f.keyword + " has no options");
      if (f.options.size() > 0xFFFF) return fail("feature " + f.keyword + " has too many options");
      Feature feature;
      feature.keyword = f.keyword;
      std::set<std::string> seen;
      for (const auto& o : f.options) {
        if (o.empty()) return fail("feature " + f.keyword + " has an option without keyword");
        if (!seen.insert(o).second) return fail("option " + o + " of " + f.keyword + " is listed twice");
        feature.options.push_back(o);
      }
      // Without a default the feature keeps the default_index that Feature starts with.
      if (!f.default_option.empty()) {
        auto it = std::find(f.options.begin(), f.options.end(), f.default_option);
        if (it == f.options.end())
          return fail("the default " + f.default_option + " of " + f.keyword + " is no option");
        // The cast loses nothing: at most 0xFFFF options got past the check above, so the largest
        // index is 0xFFFE.
        feature.default_index = static_cast<std::uint16_t>(it - f.options.begin());
      }
      features.push_back(std::move(feature));
    }
    // Build comes before the constraints because FindFeature and FindOption turn their keywords
    // into indices of the built table. A failure below leaves the engine with the new features and
    // only part of the constraints; CreateUniCoreHelper drops such an engine.
    Build(table.model, std::move(features));

    constraints_.clear();
    for (const auto& c : table.constraints) {
      auto f1 = FindFeature(c.feature1);
      auto f2 = FindFeature(c.feature2);
      if (!f1 || !f2) return fail("a constraint names an unknown feature");
      // A selection holds one option per feature, so two different options of the same feature
      // can't be selected together anyway.
      if (*f1 == *f2) return fail("a constraint between options of one feature (" + c.feature1 + ")");
      auto o1 = FindOption(*f1, c.option1);
      auto o2 = FindOption(*f2, c.option2);
      if (!o1 || !o2) return fail("a constraint names an unknown option");
      constraints_.push_back({{*f1, *o1}, {*f2, *o2}});
    }
    // An empty font list leaves the engine's device fonts as they are, while the substitutions are
    // handed over even when there are none.
    if (!table.device_fonts.empty()) SetDeviceFonts(table.device_fonts);
    SetFontSubstitutions(table.font_substitutions);
    return true;
  }

 protected:
  // Lists the selected options of other features that exclude the given option, whether or not
  // that option is selected itself. Resolve relies on this to try out a candidate before writing
  // it into the selection. A partner named by several equal constraints is listed once.
  std::vector<FeatureOption> Constraining(const Selection& selection, std::size_t feature,
                                          std::size_t option) override {
    std::vector<FeatureOption> out;
    auto add = [&](FeatureOption other) {
      if (other.first != feature && selection.option[other.first] == other.second &&
          std::find(out.begin(), out.end(), other) == out.end())
        out.push_back(other);
    };
    for (const auto& [a, b] : constraints_) {
      // The option may stand on either side of a pair; the opposite side is the one that may
      // exclude it.
      if (a == FeatureOption{feature, option}) add(b);
      if (b == FeatureOption{feature, option}) add(a);
    }
    return out;
  }

  bool HasConflicts(const Selection& selection) override {
    for (const auto& [a, b] : constraints_)
      if (selection.option[a.first] == a.second && selection.option[b.first] == b.second) return true;
    return false;
  }

  // Changes the features the caller did not set: each conflicting one goes to
  // its default, else to its first option that conflicts with nothing.
  bool Resolve(Selection& selection, const std::vector<std::size_t>& changed) override {
    auto is_changed = [&](std::size_t f) { return std::find(changed.begin(), changed.end(), f) != changed.end(); };
    // A feature is moved at most once, so two features can't push each other back and forth.
    std::set<std::size_t> moved;
    // A round that doesn't return adds one feature to `moved`. With 3 features, rounds 0 to 3 run:
    // at most three moves and one more round to see the result.
    for (std::size_t round = 0; round <= features().size(); ++round) {
      std::optional<std::size_t> target;
      for (const auto& [a, b] : constraints_) {
        if (selection.option[a.first] != a.second || selection.option[b.first] != b.second) continue;
        // The second side of the pair gives way first. For the pair {0,2},{3,1} feature 3 is
        // moved, unless the caller set it or it has moved already; then feature 0 is.
        for (std::size_t f : {b.first, a.first})
          if (!target && !is_changed(f) && !moved.count(f)) target = f;
        if (!target) return false;  // both sides were asked for, or already moved
        break;
      }
      if (!target) return true;
      const Feature& feature = features()[*target];
      // Puts the default first and the rest in table order: with four options and default 2 the
      // order is 2, 0, 1, 3.
      std::vector<std::size_t> candidates{feature.default_index};
      for (std::size_t o = 0; o < feature.options.size(); ++o)
        if (o != feature.default_index) candidates.push_back(o);
      bool fixed = false;
      for (std::size_t o : candidates) {
        if (o == selection.option[*target]) continue;
        // An empty list means that no selected option excludes the candidate, so the move settles
        // this feature's conflicts and brings no new one.
        if (Constraining(selection, *target, o).empty()) {
          selection.option[*target] = static_cast<std::uint16_t>(o);
          fixed = true;
          break;
        }
      }
      // No option of the target fits the rest of the selection. The other side of the pair is not
      // tried.
      if (!fixed) return false;
      moved.insert(*target);
    }
    return !HasConflicts(selection);
  }

 private:
  // Filled by Load, which makes sure that the two sides of a pair belong to different features.
  std::vector<std::pair<FeatureOption, FeatureOption>> constraints_;
};

using UniObject = CoreHelperObject<IPrintCoreHelperUni, UniEngine, IID_IPrintCoreHelperUni>;

class UniCoreHelper final : public UniObject {
 public:
  using UniObject::UniObject;

  HRESULT CreateGDLSnapshot(PDEVMODEW devmode, DWORD size, DWORD, IStream** stream) override {
    return engine().Snapshot("CreateGDLSnapshot", devmode, size, stream);
  }
  // There is no devmode to check in the default case, hence the null and the size 0.
  HRESULT CreateDefaultGDLSnapshot(DWORD, IStream** stream) override {
    return engine().Snapshot("CreateDefaultGDLSnapshot", nullptr, 0, stream);
  }
};

// Throws for anything but a JSON string, with `what` in the message; CreateUniCoreHelperFromJson
// turns that message into the caller's error text.
std::string Str(const nlohmann::json& j, const char* what) {
  if (!j.is_string()) throw std::invalid_argument(std::string(what) + " is not a text");
  return j.get<std::string>();
}

// Checks only the shape of the JSON: types, required arrays and the length of a constraint.
// Duplicates, empty keywords and names that lead nowhere are left to Load. Failures come as
// exceptions, including those of the JSON library, so it has to be called inside a try block.
UniCoreTable ParseTable(std::string_view text) {
  auto root = nlohmann::json::parse(text.begin(), text.end());
  if (!root.is_object()) throw std::invalid_argument("the table is not an object");
  // A missing format gives the empty text and fails the comparison; one that is not a string makes
  // value() throw.
  if (root.value("format", std::string()) != "qv-unidrv-core")
    throw std::invalid_argument("not a qv-unidrv-core table");
  if (root.contains("version") && root["version"] != 1) throw std::invalid_argument("unknown version");
  UniCoreTable table;
  if (root.contains("model")) table.model = Str(root["model"], "model");
  if (!root.contains("features") || !root["features"].is_array()) throw std::invalid_argument("no features array");
  for (const auto& f : root["features"]) {
    if (!f.is_object()) throw std::invalid_argument("a feature is not an object");
    UniCoreFeature feature;
    // A missing keyword becomes a JSON null here, which Str refuses.
    feature.keyword = Str(f.value("keyword", nlohmann::json()), "a feature keyword");
    if (f.contains("default")) feature.default_option = Str(f["default"], "a default");
    if (!f.contains("options") || !f["options"].is_array())
      throw std::invalid_argument("feature " + feature.keyword + " has no options array");
    for (const auto& o : f["options"]) feature.options.push_back(Str(o, "an option"));
    table.features.push_back(std::move(feature));
  }
  if (root.contains("constraints")) {
    if (!root["constraints"].is_array()) throw std::invalid_argument("constraints is not an array");
    for (const auto& c : root["constraints"]) {
      if (!c.is_array() || c.size() != 4) throw std::invalid_argument("a constraint is not four texts");
      table.constraints.push_back(
          {Str(c[0], "a constraint"), Str(c[1], "a constraint"), Str(c[2], "a constraint"), Str(c[3], "a constraint")});
    }
  }
  if (root.contains("deviceFonts")) {
    if (!root["deviceFonts"].is_array()) throw std::invalid_argument("deviceFonts is not an array");
    for (const auto& f : root["deviceFonts"]) table.device_fonts.push_back(ToUtf16(Str(f, "a device font")));
  }
  if (root.contains("fontSubstitution")) {
    if (!root["fontSubstitution"].is_object()) throw std::invalid_argument("fontSubstitution is not an object");
    for (const auto& [font, substitute] : root["fontSubstitution"].items())
      table.font_substitutions.emplace_back(ToUtf16(font), ToUtf16(Str(substitute, "a substitute")));
  }
  return table;
}

}  // namespace
}  // namespace printcore

// The engine reaches a helper only after Load has taken the table; on failure the unique_ptr frees
// it and the reason is already in `error`.
IPrintCoreHelperUni* CreateUniCoreHelper(const UniCoreTable& table, std::string* error) {
  auto engine = std::make_unique<printcore::UniEngine>();
  if (!engine->Load(table, error)) return nullptr;
  return new printcore::UniCoreHelper(std::move(engine));
}

IPrintCoreHelperUni* CreateUniCoreHelperFromJson(std::string_view json_text, std::string* error) {
  try {
    return CreateUniCoreHelper(printcore::ParseTable(json_text), error);
  } catch (const std::exception& e) {
    // Reached for exceptions only. When Load returns false, it has set the text itself.
    if (error) *error = e.what();
    return nullptr;
  }
}

IPrintCoreHelperUni* CreateUniCoreHelper(std::u16string_view table_path, std::string* error) {
  std::string path = MapPath(table_path);
  std::ifstream in(path, std::ios::binary);
  // An empty mapped path is reported like a file that can't be opened, with the path as the caller
  // gave it.
  if (path.empty() || !in) {
    if (error) *error = "cannot open " + ToUtf8(table_path);
    return nullptr;
  }
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return CreateUniCoreHelperFromJson(text, error);
}

}  // namespace plat

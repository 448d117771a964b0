// The common part of the two stand-in cores: features and options, the
// devmode block that carries a devmode's options, the call log, the fault
// switch, the font substitution table and the pools that keep every answer
// alive for the object's lifetime.  The kinds add their constraint engines
// (libcups for the PostScript core, the table's pairs for the Unidrv core) and
// the PostScript attributes.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/printcore.h"

namespace plat::printcore {

// One feature of a core.  `native` holds the name each option has in the
// printer file when it differs (libcups' "Custom" for "CustomPageSize").
struct Feature {
  std::string keyword;
  std::vector<std::string> options;
  std::vector<std::string> native;
  std::uint16_t default_index = 0;
  std::vector<PCSTR> option_list;  // EnumOptions' answer, built once
};

// A PostScript custom size, thousandths of a point (feed 0-3).
struct CustomSize {
  LONG width = 0;
  LONG height = 0;
  LONG width_offset = 0;
  LONG height_offset = 0;
  DWORD feed = 0;
};

// The options of one devmode (or of the core's own settings).
struct Selection {
  std::vector<std::uint16_t> option;
  CustomSize custom;
};

// Where the block's fields sit.
struct BlockLayout {
  DWORD signature;
  WORD header;        // bytes before the option indices
  WORD size_offset;   // WORD block size
  WORD count_offset;  // WORD feature count
  WORD id_offset;     // DWORD table id
};

using FeatureOption = std::pair<std::size_t, std::size_t>;  // feature index, option index

class CoreEngine : public CoreHelperControl {
 public:
  CoreEngine(const CoreEngine&) = delete;
  CoreEngine& operator=(const CoreEngine&) = delete;
  virtual ~CoreEngine();

  // IPrintCoreHelper
  HRESULT GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option);
  HRESULT SetOptions(PDEVMODEW devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     PDWORD written, PDWORD result);
  HRESULT EnumConstrainedOptions(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR** list, PDWORD count);
  HRESULT WhyConstrained(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR option,
                         const PRINT_FEATURE_OPTION** pairs, PDWORD count);
  HRESULT EnumFeatures(PCSTR** list, PDWORD count);
  HRESULT EnumOptions(PCSTR feature, PCSTR** list, PDWORD count);
  HRESULT GetFontSubstitution(PCWSTR truetype, PCWSTR* device);
  HRESULT SetFontSubstitution(PCWSTR truetype, PCWSTR device);
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);

  // CoreHelperControl
  std::string ModelName() const override;
  std::vector<CoreCall> Calls() const override;
  std::size_t CountCalls(std::string_view method) const override;
  void ClearCalls() override;
  void SetFault(const CoreFault& fault) override;
  void ClearFault() override;
  std::vector<std::string> Features() const override;
  std::vector<std::string> Options(std::string_view feature) const override;
  std::optional<std::string> DefaultOption(std::string_view feature) const override;
  WORD PrivateSize() const override;
  std::vector<BYTE> MakeDevmode(WORD oem_extra) const override;
  bool InitDevmode(DEVMODEW* devmode, DWORD size) const override;
  std::optional<std::string> CurrentOption(const DEVMODEW* devmode, DWORD size,
                                           std::string_view feature) const override;
  bool SetCurrentOption(DEVMODEW* devmode, DWORD size, std::string_view feature, std::string_view option) override;
  std::vector<std::pair<std::u16string, std::u16string>> FontSubstitutions() const override;
  void SetFontSubstitutions(std::vector<std::pair<std::u16string, std::u16string>> table) override;

 protected:
  explicit CoreEngine(BlockLayout layout);

  // Set up by the kind before the object is handed out.
  void Build(std::string model, std::vector<Feature> features);
  void SetDeviceFonts(std::vector<std::u16string> fonts);

  // The kind's constraint engine.  The selection holds every feature.
  // Options that rule out (feature, option) when it is set in `selection`.
  virtual std::vector<FeatureOption> Constraining(const Selection& selection, std::size_t feature,
                                                  std::size_t option) = 0;
  virtual bool HasConflicts(const Selection& selection) = 0;
  // Changes features other than `changed` until no conflict is left; false
  // when that cannot be done (the selection may then be partly changed).
  virtual bool Resolve(Selection& selection, const std::vector<std::size_t>& changed) = 0;

  // Text features (the PostScript "%CustomPageSize"): nullopt when `feature`
  // is none.
  virtual std::optional<std::string> GetText(const Selection&, std::string_view) const { return std::nullopt; }
  // The features GetText answers for.
  virtual bool IsTextFeature(std::string_view) const { return false; }
  // E_INVALIDARG for a bad value; nullopt when `feature` is none.
  virtual std::optional<HRESULT> SetText(Selection&, std::string_view, std::string_view) const { return std::nullopt; }
  virtual void DefaultExtra(Selection&) const {}
  virtual void ReadExtra(const BYTE*, Selection&) const {}
  virtual void WriteExtra(BYTE*, const Selection&) const {}

  // The log and the fault switch, for the kinds' own methods.  Begin faults
  // (logs and throws) when the switch says so.
  class Call {
   public:
    Call(CoreEngine& engine, std::string method, std::vector<std::string> args, const void* devmode = nullptr,
         DWORD devmode_size = 0);
    HRESULT Done(HRESULT result);

   private:
    CoreEngine& engine_;
    CoreCall call_;
  };
  friend class Call;

  // Finds a feature by exact keyword.
  std::optional<std::size_t> FindFeature(std::string_view keyword) const;
  std::optional<std::size_t> FindOption(std::size_t feature, std::string_view option) const;

  // Keeps a text / data block alive for the object's lifetime and answers a
  // stable pointer (equal contents share one copy).
  PCSTR Intern(std::string_view text);
  BYTE* InternData(const void* data, std::size_t size);

  const std::vector<Feature>& features() const { return features_; }
  const Selection& own() const { return own_; }
  Selection DefaultSelection() const;

  static std::string Text(PCSTR text) { return text ? std::string(text) : std::string("(null)"); }

  mutable std::recursive_mutex mutex_;

 private:
  enum class DevmodeKind { kOwn, kBlock, kForeign, kInvalid };
  DevmodeKind Classify(const DEVMODEW* devmode, DWORD size) const;
  // Reads the options of a devmode (the defaults for a foreign one).
  std::optional<Selection> Read(const DEVMODEW* devmode, DWORD size) const;
  // The option of feature number `feature` as Read gives it, the devmode's
  // other features unread.
  std::optional<std::uint16_t> ReadOption(const DEVMODEW* devmode, DWORD size, std::size_t feature) const;
  bool Write(DEVMODEW* devmode, DWORD size, const Selection& selection);
  void WriteBlock(BYTE* block, const Selection& selection) const;
  WORD BlockSize() const;

  // Applies one pair to a selection: S_OK, or E_INVALIDARG for an unknown
  // feature, option or bad text value.
  HRESULT Apply(Selection& selection, std::string_view feature, std::string_view option,
                std::vector<std::size_t>& changed) const;
  std::optional<std::string> OptionText(const Selection& selection, std::string_view feature) const;

  void Log(CoreCall call);
  bool ShouldFault(const std::string& method);

  BlockLayout layout_;
  std::string model_;
  std::vector<Feature> features_;
  // The features by keyword (the keys view the features' own keywords).
  std::unordered_map<std::string_view, std::size_t> feature_index_;
  std::vector<PCSTR> feature_list_;
  DWORD table_id_ = 0;
  Selection own_;

  std::deque<CoreCall> calls_;
  std::optional<CoreFault> fault_;

  std::vector<std::pair<std::u16string, std::u16string>> substitutions_;
  std::vector<std::u16string> device_fonts_;
  bool check_device_fonts_ = false;

  std::set<std::string, std::less<>> texts_;
  std::set<std::u16string> wide_texts_;
  std::map<std::string, std::unique_ptr<std::uint64_t[]>> data_;
  std::set<std::vector<PCSTR>> lists_;
  std::map<std::vector<PCSTR>, std::vector<PRINT_FEATURE_OPTION>> pair_lists_;

  static std::atomic<int> live_;
  friend int plat::LiveCoreHelpers();
};

// Private interface that finds the control of a stand-in through QueryInterface.
// {5B0C6C43-7D58-4B4E-9E56-3C1E2F7A9D11}
inline constexpr IID kIidCoreHelperControl = {
    0x5B0C6C43, 0x7D58, 0x4B4E, {0x9E, 0x56, 0x3C, 0x1E, 0x2F, 0x7A, 0x9D, 0x11}};

// The COM object over an engine: IUnknown, IPrintCoreHelper and the core's
// own interface (`own_iid`), the engine's control by kIidCoreHelperControl,
// and the IPrintCoreHelper methods, forwarded.
template <class Interface, class Engine, const IID& own_iid>
class CoreHelperObject : public ComObject<Interface, IID_IPrintCoreHelper, own_iid> {
 public:
  explicit CoreHelperObject(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

  HRESULT GetOption(const DEVMODEW* dm, DWORD size, PCSTR feature, PCSTR* option) override {
    return engine_->GetOption(dm, size, feature, option);
  }
  HRESULT SetOptions(PDEVMODEW dm, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     PDWORD written, PDWORD result) override {
    return engine_->SetOptions(dm, size, resolve, pairs, count, written, result);
  }
  HRESULT EnumConstrainedOptions(const DEVMODEW* dm, DWORD size, PCSTR feature, PCSTR** list, PDWORD count) override {
    return engine_->EnumConstrainedOptions(dm, size, feature, list, count);
  }
  HRESULT WhyConstrained(const DEVMODEW* dm, DWORD size, PCSTR feature, PCSTR option,
                         const PRINT_FEATURE_OPTION** pairs, PDWORD count) override {
    return engine_->WhyConstrained(dm, size, feature, option, pairs, count);
  }
  HRESULT EnumFeatures(PCSTR** list, PDWORD count) override { return engine_->EnumFeatures(list, count); }
  HRESULT EnumOptions(PCSTR feature, PCSTR** list, PDWORD count) override {
    return engine_->EnumOptions(feature, list, count);
  }
  HRESULT GetFontSubstitution(PCWSTR truetype, PCWSTR* device) override {
    return engine_->GetFontSubstitution(truetype, device);
  }
  HRESULT SetFontSubstitution(PCWSTR truetype, PCWSTR device) override {
    return engine_->SetFontSubstitution(truetype, device);
  }
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                      LPVOID* object) override {
    return engine_->CreateInstanceOfMSXMLObject(clsid, outer, context, riid, object);
  }

 protected:
  void* QueryOther(REFIID riid) override {
    return riid == kIidCoreHelperControl ? static_cast<CoreHelperControl*>(engine_.get()) : nullptr;
  }
  Engine& engine() { return *engine_; }

 private:
  std::unique_ptr<Engine> engine_;
};

// Conversions shared by the kinds.
std::u16string DecodeText(std::string_view text);  // UTF-8, else Latin-1
std::string FormatThousandths(LONG value);         // 595000 -> "595", 277795 -> "277.795"

}  // namespace plat::printcore

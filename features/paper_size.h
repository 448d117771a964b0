// The paper-size features.
//
// CFeature_PaperSize_Common is the base of every feature that chooses a paper
// size ("PaperSize", "OutputPaperSize", the booklet, margins, preview,
// special-page and perfect-binding sizes); of its own it only answers the
// default option by region: "Letter" in a letter-paper country, else "A4".
//
// CFeature_PaperSize is "PaperSize" itself.  Its option list merges four
// sources, each entry kept as a FormInfo record:
//   - the device sizes: the description's options, each matched to a spooler
//     form (by "*dmPaperSize:", else by its display name) and recorded once
//     per display language; a size that matches no spooler form is not
//     offered;
//   - the custom size "SpecifySize", sized by "CustomPageWidth" and
//     "CustomPageLength";
//   - the user forms: the driver's spooler forms and the per-user forms of
//     the forms store (features/form.h);
//   - the other spooler forms, while devmode emulation is in force.
// The choice is recorded in "SelectedFormName" and "SelectedFormType", and is
// found again by them or by the paper fields of a DEVMODE.  Writing a choice
// sets the DEVMODE's paper number, length, width and field bits as the kind of
// entry needs.  The two concrete classes (features/paper_size_variants.h)
// supply what depends on the core driver.
//
// Lengths are thousandths of a millimetre; the DEVMODE's paper length and
// width and the custom-size settings are tenths of a millimetre (x 100 when
// read, / 100 truncating when written).
//
// Keyword and text pointers that these features answer stay valid as long as
// the feature object lives.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/feature_plugin.h"
#include "features/form_info.h"
#include "platform/spooler.h"

namespace Qvpf {

// The keyword of the custom size.
inline constexpr char kSpecifySize[] = "SpecifySize";

// GetOptions flags of "PaperSize" (0 means all of the first five).
inline constexpr DWORD kPaperFixedSizes = 0x01;
inline constexpr DWORD kPaperCustomSize = 0x02;
inline constexpr DWORD kPaperDriverForms = 0x04;
inline constexpr DWORD kPaperLocalForms = 0x08;
inline constexpr DWORD kPaperOtherForms = 0x10;
inline constexpr DWORD kPaperNoMacroFilter = 0x20;
inline constexpr DWORD kPaperAllOptions = 0x1F;

// The limits of the custom size, thousandths of a millimetre.
struct CustomSizeLimits {
  LONG min_width = 0;
  LONG max_width = 0;
  LONG min_length = 0;
  LONG max_length = 0;

  bool Contains(LONG width, LONG length) const {
    return min_width <= width && width <= max_width && min_length <= length && length <= max_length;
  }
};

// The first "*MaxValue:" and "*MinValue:" of "CustomPageLength", then of
// "CustomPageWidth", each x 100; false at the first that cannot be read.
bool GetCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits);

// Reads an attribute answer of type SIZE (two int32: width, length).
bool ReadSizeAnswer(const BYTE* data, DWORD size, LONG& width, LONG& length);

class CFeature_PaperSize_Common : public CFeature_PlugIn {
 public:
  CFeature_PaperSize_Common(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                            const NodeHandle& node, int need_option_update);

  // "DefaultOption" is GetRegionDefaultPaperSize (ASCII); everything else as
  // the plug-in feature answers it.
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

  virtual std::string GetRegionDefaultPaperSize();

 protected:
  // Answers a text kept by the feature as ASCII (size = length + 1).
  HRESULT AnswerAscii(const std::string& text, DWORD* type, const BYTE** data, DWORD* size);
  // Answers a wide text kept by the feature as Unicode, 2 x characters.
  HRESULT AnswerWide(const std::u16string& text, DWORD* type, const BYTE** data, DWORD* size);
  // A keyword kept for the feature's lifetime.
  const char* KeepKeyword(const std::string& keyword);

 private:
  std::set<std::string> kept_texts_;
  std::set<std::u16string> kept_wide_;
};

class CFeature_PaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                     const NodeHandle& node, int need_option_update);
  ~CFeature_PaperSize() override;

  // --- Overrides of the feature base ------------------------------------------
  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
  bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) override;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // --- What the two core variants supply --------------------------------------
  virtual HRESULT SetCustomPaperSize(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD* result) = 0;
  virtual HRESULT GetPaperDimension(const char* option, LONG& width, LONG& length) = 0;
  virtual bool GetLocalizedDisplayName(const char* option, std::u16string& name, WORD language) = 0;
  // "*dmPaperSize:" of the option as a decimal number; 0 when absent.
  virtual int GetDmPaperSizeNumber(const char* option);
  // The spooler form of a device size: "*dmPaperSize:" - 1, else the first
  // form named like one of the size's display names (forms from 118 on
  // first); `count` when none.
  virtual DWORD FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count);
  virtual const FormInfo* FindSelectedForm(const DEVMODEW* devmode, DWORD size);
  virtual std::u16string GetSelectedFormName(const DEVMODEW* devmode, DWORD size);
  virtual bool IsSelectedFormLocal();
  virtual HRESULT ReadPlainOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  // A spooler rectangle (left, top, right, bottom) in the record's order.
  virtual FormArea ReorderSpoolerImageableArea(const RECTL& rectangle);
  // "DisplayOversizedPaper" reads "Off".
  virtual bool HidesOversizedPaper();
  virtual int GetDevmodePaperSize(const DEVMODEW* devmode, DWORD size);
  virtual HRESULT GetDevmodePaperLength(const DEVMODEW* devmode, DWORD size, int& length);
  virtual HRESULT GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD size, int& width);
  virtual HRESULT GetDevmodeFormName(std::u16string& name);
  // ReadCustomSize, then ComputeCustomImageableArea.
  virtual bool PrepareCustomSize();
  // The settings' custom size in the user-interface plug-in, the devmode's
  // elsewhere.
  virtual bool ReadCustomSize();
  virtual bool ComputeCustomImageableArea() = 0;
  virtual bool ComputeFormImageableArea(FormInfo& form);
  virtual bool ReadImageableArea(FormInfo& form);
  virtual bool ApplyNoMargins(FormInfo& form);
  virtual bool ApplySpecifiedMargins(FormInfo& form);
  virtual bool GetDevmodeCustomSize(LONG& width, LONG& length);
  virtual bool GetSettingsCustomSize(LONG& width, LONG& length);
  // dmPaperSize 256 with the size in tenths of a millimetre; the paper-size,
  // length and width bits set, the form-name bit cleared.
  virtual HRESULT SetUserPaperSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length);
  virtual int GetUserPaperNumber() { return kFormIdUserDefined; }
  virtual int GetCustomPaperNumber() = 0;
  // After a device size was written: what the core driver needs besides.
  virtual void FixedSizeWritten(DEVMODEW* devmode, DWORD size, const FormInfo& form);

  // Lengths in points (1/72 inch) and back; `units` per millimetre.
  static int ToPoints(LONG length, LONG units = 1000, bool round = true);
  static int FromPoints(LONG points, LONG units = 1000, bool round = true);

  // --- Lookups ------------------------------------------------------------------
  // The device record of the keyword in the language (0: the user's), else
  // the first user form of the keyword that no device size shadows.
  const FormInfo* FindByKeyword(const std::string& keyword, WORD language);
  const FormInfo* FindByName(const std::u16string& name, bool local);
  // The record whose paper number (and, for user numbers, size) the devmode's
  // fields give.
  const FormInfo* MatchDevmodePaper(const DEVMODEW* devmode, DWORD size);
  // ORs in (set) or clears the bits of the devmode's "DMFields".
  HRESULT UpdateDmFields(DEVMODEW* devmode, DWORD size, DWORD bits, bool set);

  const FormInfoList& DeviceSizes();
  const FormInfoList& UserForms();
  bool IsSelectionMade() const { return selection_made_; }
  const FormArea& GetCustomImageableArea() const { return custom_area_; }
  LONG GetCustomWidth() const { return custom_width_; }
  LONG GetCustomLength() const { return custom_length_; }

 protected:
  void BuildDeviceSizes();
  // The device records of one option keyword, one per language that names
  // it, in the order of `languages` (BuildDeviceSizes' records of it).
  void MakeDeviceRecords(const char* keyword, const FORM_INFO_1W* forms, DWORD count,
                         const std::vector<WORD>& languages, FormInfoList& out);
  // Before the whole list is built: the device record of the keyword in the
  // language, made alone and kept; null when the list would hold none.
  const FormInfo* FindOneDeviceRecord(const std::string& keyword, WORD language);
  void BuildUserForms(bool force);
  // Appends the user forms of `form_type` whose membership in the other
  // spooler forms is `among_others`.
  void AddUserForms(int form_type, bool among_others, std::vector<const char*>& out);
  // The display languages: the user's, then the supported ones but it.
  static std::vector<WORD> DisplayLanguages();

  LONG custom_width_ = 0;
  LONG custom_length_ = 0;
  FormArea custom_area_;

 private:
  // The size of the personal form last chosen ("SelectedLocalFormWidth" and
  // "SelectedLocalFormLength" of the devmode, thousandths of a millimetre);
  // false when it was never stored.
  bool ReadLocalFormSize(const DEVMODEW* devmode, DWORD size, LONG& width, LONG& length);

  bool selection_made_ = false;
  FormInfoList user_forms_;
  FormInfoList device_sizes_;
  // Records made alone by FindOneDeviceRecord, by keyword and language.
  std::map<std::pair<std::string, WORD>, FormInfo> single_sizes_;
  // A lookup wanted the whole list (which FindPaperSizeByName then reads),
  // and the list was made at least once.
  bool device_sizes_wanted_ = false;
  bool device_sizes_tried_ = false;
  bool building_options_ = false;
  std::vector<const char*> option_list_;
  std::vector<const char*> reentry_list_;
  // Answers kept until the next query of their kind.
  std::int32_t answer_size_[2] = {};
  std::int32_t answer_area_[4] = {};
  std::int32_t answer_number_ = 0;
  std::int32_t answer_paper_type_ = 0;
};

}  // namespace Qvpf

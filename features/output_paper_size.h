// The output paper size and the custom-size limits.
//
// "OutputPaperSize" (CFeature_OutputPaperSize) is the paper a job is printed
// on: "SameAsPaperSize" (the document's own size), then the fixed sizes of
// "PaperSize" that the printer can output and the user forms within the
// custom-size limits.  Every question about one of those sizes is answered by
// "PaperSize".  The feature keeps a checksum of the chosen form's name
// ("SelectedOutputFormCRC"): a chosen form whose name has changed since falls
// back to the factory default.  A chosen per-user form reaches the rendering
// side as the custom size, sized by "SelectedLocalFormWidth" and
// "SelectedLocalFormLength".
//
// "CustomPageWidth" and "CustomPageLength" (CFeature_CustomSize) answer their
// limits "*MinValue:" and "*MaxValue:" (tenths of a millimetre) from the
// description, or from the PostScript core's custom page size parameters
// when the description is older than 1.2.
#pragma once

#include <string>
#include <vector>

#include "features/paper_size.h"

namespace Qvpf {

inline constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
// String ids of the description's string library.
inline constexpr UINT kSameAsPaperSizeNameId = 23052;

class CFeature_OutputPaperSize : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
  HRESULT ReadOption(const char** option) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // The feature named by "*InheritFrom:" hands its value over and becomes
  // "INITIAL".
  void InheritOutputPaperSize();
  // True when the stored checksum no longer matches the option's form name
  // (the option was then set to the factory default).
  bool CheckOutputFormCrc(const std::string& keyword);
  // Stores the checksum of the option's form name (0 when it names none).
  bool StoreOutputFormCrc(const std::string& keyword);
  // Stores the size of a per-user form.
  bool StoreLocalFormSize(const std::string& keyword);
  // Outside the user-interface plug-in, with a per-user form chosen: reads
  // its stored size.
  bool ReadLocalFormSize();
  // ComputeCrc16 of the option's "FormName" (UTF-16 bytes, no terminator);
  // false when it cannot be read.
  bool FormNameChecksum(const std::string& keyword, std::uint16_t& checksum);

 private:
  void AfterWrite(const char* option);

  std::u16string same_as_name_;
  std::int32_t local_size_[2] = {};
  std::vector<const char*> option_list_;
  std::vector<const char*> reentry_list_;
  bool building_options_ = false;
  bool reading_ = false;
};

class CFeature_CustomSize : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;

  // "*MinValue:" and "*MaxValue:" (ASCII, size without the terminator).
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

  const std::string& GetMinimumText() const { return min_text_; }
  const std::string& GetMaximumText() const { return max_text_; }

 private:
  bool LimitsFromDescription();
  HRESULT FillFromDescription();
  HRESULT FillFromPostScriptCore();

  std::string min_text_;
  std::string max_text_;
};

}  // namespace Qvpf

// Paper sizes chosen for a purpose of their own, all answered through
// "PaperSize" for the sizes they share with it:
//
//   "MarginsEntry1_PaperSize" ... "MarginsEntry6_PaperSize"  CFeature_MarginsPaperSize
//       the paper a margin entry applies to.  Its stored value is a number:
//       0 for "NotDefined", the first "*DdmMap:" of a fixed size, or the
//       number of a driver spooler form made from its name (UserFormNumber).
//   "wmPreviewPaperSize"          CFeature_wmPreviewPaperSize
//       the paper of the watermark preview (no custom size, no "long" sizes).
//   "SPPaperSize", "SPPaperSize2nd"  CFeature_PaperSize_SPPaperSize(2nd)
//       the sizes of special pages, whose custom size has its own settings.
//   "BodyPaperSize"               CFeature_PaperSize_PerfectBinding
//   "CoverPaperSize"              CFeature_PaperSize_PerfectBinding_CoverPaperSize
//   "FinishingSize"               CFeature_PaperSize_PerfectBinding_FinishingSize
//       the papers of a perfect-bound book and its trimmed size.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "features/paper_size.h"

namespace Qvpf {

inline constexpr char kNotDefined[] = "NotDefined";
// String ids of the description's string library.
inline constexpr UINT kNotDefinedNameId = 35409;
inline constexpr UINT kCustomFinishingSizeNameId = 28710;

// The number a driver spooler form is stored under in a margin entry: the
// checksum of its name (the display name before its last "(", with one NUL),
// raised by 20000 when below it; 0 when the display name has no "(" after
// its first character or cannot be read.
std::uint16_t UserFormNumber(IDeviceModelMgr* manager, const std::string& option);
// The same from a display name.
std::uint16_t UserFormNumberOfName(const std::u16string& display_name);

class CFeature_MarginsPaperSize : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
  // "NotDefined", but the first entry takes the regional default.
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // The stored text of an option; false for a fixed size without "*DdmMap:"
  // (nothing could be stored that reads back as it).
  bool MarginsValueOf(const std::string& option, std::string& value);

 private:
  // The fixed sizes after the entry's macro filter, and the driver spooler
  // forms within the custom-size limits; false when either cannot be had.
  bool ListSizes(std::vector<std::string>& fixed, std::vector<std::string>& forms);
  // The option a stored value names ("NotDefined" when none).
  HRESULT OptionOfStoredValue(HRESULT read, const char* stored, const char** option);

  std::u16string not_defined_name_;
  std::vector<const char*> option_list_;
  std::vector<const char*> reentry_list_;
  bool building_options_ = false;
};

class CFeature_wmPreviewPaperSize : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;

 private:
  std::vector<const char*> option_list_;
};

class CFeature_PaperSize_SPPaperSize : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  // "PaperDimension" of "SpecifySize": the special pages' own custom size;
  // anything else as the plug-in feature answers it.
  virtual HRESULT GetSpecialPageOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                                                DWORD* size);

 protected:
  virtual const char* CustomWidthSetting() const { return "SPCustomPageWidth"; }
  virtual const char* CustomLengthSetting() const { return "SPCustomPageLength"; }

 private:
  std::int32_t custom_size_[2] = {};
};

class CFeature_PaperSize_SPPaperSize2nd : public CFeature_PaperSize_SPPaperSize {
 public:
  using CFeature_PaperSize_SPPaperSize::CFeature_PaperSize_SPPaperSize;

 protected:
  const char* CustomWidthSetting() const override { return "SPCustomPageWidth2nd"; }
  const char* CustomLengthSetting() const override { return "SPCustomPageLength2nd"; }
};

class CFeature_PaperSize_PerfectBinding : public CFeature_PaperSize_Common {
 public:
  // Sets its own need-option-update flag (1).
  CFeature_PaperSize_PerfectBinding(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                    const NodeHandle& node);

  HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags) override;
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;

  // The fixed sizes' "*MMDimensions:" (tenths of a millimetre) as thousandths.
  const std::map<std::string, std::pair<std::int32_t, std::int32_t>>& DimensionTable();

 private:
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> dimensions_;
  std::int32_t answer_size_[2] = {};
  std::vector<const char*> option_list_;
  std::vector<const char*> reentry_list_;
  bool building_options_ = false;
};

class CFeature_PaperSize_PerfectBinding_CoverPaperSize : public CFeature_PaperSize_PerfectBinding {
 public:
  using CFeature_PaperSize_PerfectBinding::CFeature_PaperSize_PerfectBinding;

  // "Tabloid" in a letter-paper country, else "A3".
  std::string GetRegionDefaultPaperSize() override;
};

class CFeature_PaperSize_PerfectBinding_FinishingSize : public CFeature_PaperSize_PerfectBinding {
 public:
  using CFeature_PaperSize_PerfectBinding::CFeature_PaperSize_PerfectBinding;

  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;

  // The trimmed size of "SpecifySize" by "CutMethod", thousandths.
  bool ComputeFinishingSize(LONG& width, LONG& length);

  // Limits in tenths of a millimetre: min length, max length, min width, max width.
  struct Limits {
    LONG min_length = 0;
    LONG max_length = 0;
    LONG min_width = 0;
    LONG max_width = 0;
  };
  const Limits& GetLimits();

 private:
  std::int32_t finishing_size_[2] = {};
  std::u16string custom_name_;
  Limits limits_;
  bool limits_read_ = false;
};

}  // namespace Qvpf

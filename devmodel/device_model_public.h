// The public-devmode model (kind 2): eighteen fields of the public DEVMODE
// presented as features with options, so that they are read and set by
// keyword like the description's features.
//
// Fields are read and written only when they lie wholly within the DEVMODE's
// dmSize (and within the size the caller gives, when it gives one): a field
// an older or shorter DEVMODE lacks answers E_FAIL and is never touched.
// Texts handed out (option texts, display names) stay valid while the model
// lives.
#pragma once

#include <array>
#include <set>
#include <string>

#include "devmodel/device_model.h"

// One option of an enumerated field: the value the DEVMODE holds for it (its
// low 2 or 4 bytes).  A list of them ends with a record without keyword.
struct PublicDevmodeOption {
  const char* keyword;
  DWORD value;
};

// How a field's value reads as an option text.
enum PublicDevmodeValueKind : DWORD {
  kPublicValueShort = 0,   // signed 16-bit number, as decimal text
  kPublicValueLong = 1,    // 32-bit number, as decimal text
  kPublicValueText = 2,    // wide text of `width` characters with its NUL
  kPublicValueOption = 3,  // one of `options`, compared over `width` bytes
};

// One row of the table.
struct PublicDevmodeFeature {
  const char* keyword;
  const char* const* option_keywords;  // null-terminated; null for kinds 0 to 2
  const char* default_option;
  DWORD kind;
  DWORD offset;                        // of the field in DEVMODEW
  DWORD width;                         // kind 2: characters; kind 3: bytes (2 or 4)
  const PublicDevmodeOption* options;  // kind 3 only
};

inline constexpr std::size_t kPublicDevmodeFeatureCount = 18;

// The eighteen keywords in row order, and the table (process-wide, constant).
extern const char* const PublicDevmodeKeywords[kPublicDevmodeFeatureCount + 1];
extern const std::array<PublicDevmodeFeature, kPublicDevmodeFeatureCount> PublicDevmodeFeatureTable;

// The row of the keyword (exact comparison), or null.
const PublicDevmodeFeature* FindPublicDevmodeFeature(const char* keyword);

class CDeviceModel_public : public Qvpf::CDeviceModel {
 public:
  explicit CDeviceModel_public(DEVMODEW* devmode) : devmode_(devmode) {}
  ~CDeviceModel_public() override;

  // The eighteen keywords, count 18.
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count) override;
  HRESULT GetOption(const char* feature, const char** option) override;
  // A null devmode reads the stored one (none either: E_INVALIDARG); an
  // unknown keyword, a field beyond the DEVMODE or a value that matches no
  // option answers E_FAIL.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // Numbers are read as the C library's atoi does; a text longer than the
  // field is cut to its 31 characters; an option the row does not list
  // answers E_INVALIDARG and writes nothing.
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // With resolve-conflicts and a count other than 1: E_FAIL.  Otherwise only
  // the first pair is set.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override;
  // "DisplayName" (the keyword as wide text), "DefaultOption", "OpenGroupType"
  // (empty); other attributes E_FAIL; an unknown keyword E_INVALIDARG.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // "DisplayName" of a listed option (the option keyword as wide text); all
  // else E_INVALIDARG.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void SetPublicDevmode(DEVMODEW* devmode) override { devmode_ = devmode; }
  void SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD reserved) override;
  void LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD reserved) override;

  DEVMODEW* GetPublicDevmode() const { return devmode_; }

 private:
  const char* InternValue(const std::string& text);
  const std::u16string& InternWide(const std::u16string& text);

  DEVMODEW* devmode_;
  std::set<std::string> value_texts_;    // option texts answered
  std::set<std::u16string> made_texts_;  // display names made
};

namespace Qvpf {
using ::CDeviceModel_public;
}  // namespace Qvpf

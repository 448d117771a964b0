// The TrueType font substitution table: for each TrueType font of the
// computer, the printer-resident font the printer uses instead, or none.
// CFontSubstitute lists the candidate fonts and reads, changes, stores and
// resets the table.  Two variants, by the core driver:
// - CFontSubstitutePS: the PostScript core keeps the table; it is reached
//   through the data manager's font-substitution calls.
// - CFontSubstituteUni: the plug-in keeps the table (TrueType name to the
//   display name of a device font) and stores it in printer data as
//   "FontSubTable" (pairs of UTF-16LE names with their NULs, the substitute
//   by its "*XFMName:", then one more NUL) with its byte length in
//   "FontSubTableSize", the form in which the rendering side reads it.
// The entry for no substitution in the lists is the display name of the
// pseudo-feature "DontSubstiture" (the no-substitution name).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

// TrueType name to substitute name, ordered by UTF-16 code units.
using FontSubstitutionTable = std::map<std::u16string, std::u16string>;

inline constexpr char16_t kFontSubTableValue[] = u"FontSubTable";
inline constexpr char16_t kFontSubTableSizeValue[] = u"FontSubTableSize";

class CFontSubstitute {
 public:
  CFontSubstitute(IDataMgr* data, HANDLE printer);
  CFontSubstitute(const CFontSubstitute&) = delete;
  CFontSubstitute& operator=(const CFontSubstitute&) = delete;
  virtual ~CFontSubstitute();

  // The no-substitution name first, then the device fonts.
  virtual HRESULT GetSubstituteFontList(std::vector<std::u16string>& /*out*/) { return S_OK; }
  // Appends the TrueType fonts; E_FAIL when there are none.
  virtual HRESULT GetTrueTypeFontList(std::vector<std::u16string>& out);
  // 0 and the substitute; the variants give their own codes.
  virtual HRESULT GetSubstitute(const std::u16string& /*truetype*/, std::u16string& /*out*/) { return S_OK; }
  virtual HRESULT SetSubstitute(const std::u16string& /*truetype*/, const std::u16string& /*name*/) { return S_OK; }
  virtual void Save() {}
  virtual void Load() {}
  virtual void ResetToDefault() {}
  virtual void GetTable(FontSubstitutionTable& /*out*/) {}
  // Takes the table and releases the given map's storage.
  virtual void SetTable(FontSubstitutionTable& table);
  virtual void AddTrueTypeFont(const std::u16string& name);
  // Fills the font lists (once, at creation).
  virtual void EnumerateFonts();

  // The no-substitution name; empty when it cannot be read.
  std::u16string NoSubstitutionName() const;

 protected:
  // Sorts the list by code units and drops duplicates.
  static void SortUnique(std::vector<std::u16string>& list);

  IDataMgr* data_;
  HANDLE printer_;
  HDC screen_ = nullptr;
  std::vector<std::u16string> truetype_fonts_;
};

class CFontSubstitutePS : public CFontSubstitute {
 public:
  CFontSubstitutePS(IDataMgr* data, HANDLE printer);
  ~CFontSubstitutePS() override;

  // Opens the information context on the printer's name; false when the
  // name cannot be read (the device-font list then stays empty).
  bool OpenInformationContext();
  HRESULT GetSubstituteFontList(std::vector<std::u16string>& out) override;
  HRESULT GetSubstitute(const std::u16string& truetype, std::u16string& out) override;
  HRESULT SetSubstitute(const std::u16string& truetype, const std::u16string& name) override;
  void Save() override;
  void EnumerateFonts() override;
  virtual void AddDeviceFont(const std::u16string& name);

 private:
  HDC information_ = nullptr;
  std::vector<std::u16string> device_fonts_;
};

class CFontSubstituteUni : public CFontSubstitute {
 public:
  using CFontSubstitute::CFontSubstitute;

  HRESULT GetSubstituteFontList(std::vector<std::u16string>& out) override;
  HRESULT GetSubstitute(const std::u16string& truetype, std::u16string& out) override;
  HRESULT SetSubstitute(const std::u16string& truetype, const std::u16string& name) override;
  void Save() override;
  void Load() override;
  void ResetToDefault() override;
  void GetTable(FontSubstitutionTable& out) override;
  void SetTable(FontSubstitutionTable& table) override;
  void EnumerateFonts() override;

  // Display name to "*XFMName:" (direction 0) or back (direction 1); E_FAIL
  // when the device fonts or a display name cannot be read.
  HRESULT BuildNameMap(std::map<std::u16string, std::u16string>& out, int direction);
  // The stored form of the table (each substitute by its mapped name).
  std::vector<BYTE> StoredForm();
  // Adds the pairs of a stored form (within its bytes), keeping existing
  // entries.
  void LoadStoredForm(const std::vector<BYTE>& bytes);

 private:
  FontSubstitutionTable table_;
};

// The object for the printer: the PostScript variant when the setting
// "PluginType" is "PScript", else the Unidrv variant; its fonts are listed.
std::unique_ptr<CFontSubstitute> CreateFontSubstitute(IDataMgr* data, HANDLE printer);

}  // namespace Qvpf

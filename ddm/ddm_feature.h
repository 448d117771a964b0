// The catalogue of the features that the device description maps to
// function IDs ("*DdmMap:" in a "*Feature:" entry), and the adapter that
// serves every catalogued ID.
//
// The catalogue is filled from the description on its first query and
// remembers that it was, also when no feature is mapped.  Of two features
// with one ID the first in description order keeps it; under "PDLKind" "PS"
// ID 8210 is never catalogued.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ddm/ddm_adapter.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

class CDdmFeature {
 public:
  // Reads the current "PDLKind" of the manager.
  explicit CDdmFeature(IDeviceModelMgr* manager);
  CDdmFeature(const CDdmFeature&) = delete;
  CDdmFeature& operator=(const CDdmFeature&) = delete;
  virtual ~CDdmFeature();

  // Appends, ascending, the IDs of that input type (every ID for type 4).
  virtual void GetIDList(std::vector<WORD>& ids, int input_type);
  // Clears the list.  PickOne: the numbers of the feature's options;
  // Integer: {"*MinValue:", "*MaxValue:"}; others false.
  virtual bool GetOptionValues(WORD id, std::vector<int>& values);
  virtual bool GetFeatureInfo(WORD id, std::string& feature, int* input_type, int* byte_size);
  // The first option whose number is the value.
  virtual bool GetOptionForValue(WORD id, int value, std::string& option);
  // The number of a PickOne option.
  virtual bool GetValueForOption(WORD id, const char* option, int* value);

  bool IsFilled() const { return filled_; }

 private:
  struct Entry {
    std::string feature;
    int input_type = 0;
    unsigned byte_size = 0;
  };

  void EnsureFilled();
  // The catalogue as the description's features give it (the ID 8210 left
  // out under PostScript).
  static std::map<WORD, Entry> ReadCatalogue(CDeviceDescription_PlugIn* description, bool postscript);
  const Entry* Find(WORD id);
  // The number of an option: "FormID" for "PaperSize", else "*DdmMap:".
  bool OptionNumber(const std::string& feature, const std::string& option, int* value);

  std::map<WORD, Entry> entries_;
  IDeviceModelMgr* manager_;
  std::string pdl_kind_;
  bool filled_ = false;
};

// Serves every catalogued ID from its feature's option.
class CDdmAdapter_SimpleMap : public CDdmAdapter {
 public:
  CDdmAdapter_SimpleMap(IDeviceModelMgr* manager, CDdmFeature* catalogue)
      : CDdmAdapter(manager, kDdmTypeNone, 0), catalogue_(catalogue) {}

  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetLogFontW(WORD id, LOGFONTW font) override;
  HRESULT SetLogFont(WORD id, LOGFONTA font) override;
  HRESULT GetLogFontW(WORD id, LOGFONTW* font) override;
  HRESULT GetLogFont(WORD id, LOGFONTA* font) override;
  void GetIDList(std::vector<WORD>& ids) override;
  unsigned GetDataType(WORD id, int* kind) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
  bool GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) override;

 private:
  CDdmFeature* catalogue_;
};

// LOGFONT conversions: the face name through the ANSI code page, cut at a
// character boundary to fit its 32-byte field.
LOGFONTW LogFontToWide(const LOGFONTA& font);
LOGFONTA LogFontToAnsi(const LOGFONTW& font);

}  // namespace Qvpf

// What the render core asks of the rendering plug-in's PDEV object: the
// device keywords, feature attributes and string-module path of the
// description, and the device-model manager that serves settings by
// function ID.  The plug-in's PDEV object implements it; a PDEV without one
// makes every keyword and manager read fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/wintypes.h"

class IRmPluginPdev {
 public:
  virtual ~IRmPluginPdev() = default;

  // A global keyword's value copied with its terminator into `out` of `size`
  // bytes; false when it is missing or does not fit.
  virtual bool GetDeviceKeyword(const char* keyword, WORD size, char* out) = 0;
  // The first value of a feature's attribute, copied likewise.
  virtual bool GetFeatureAttribute(const char* feature, const char* attribute, WORD size, char* out) = 0;
  // The string module's file name into 260 UTF-16 characters.
  virtual bool GetResourceStringDllPath(WCHAR* out) = 0;
  // The manager with function-ID access, or null.
  virtual Qvpf::IDeviceModelMgr* GetDeviceModelMgr() = 0;

  // Paper facts of the description (lengths in 1/1000 mm).  A plug-in PDEV
  // that has no description answers none of them.
  // The current "PaperSize" keyword into 32 bytes.
  virtual bool GetPaperSizeName(char* /*out*/) { return false; }
  // The default paper's id (9 when it cannot be read) and its keyword.
  virtual WORD GetDefaultPaperSizeId(char* /*keyword*/, DWORD /*size*/) { return 9; }
  // The margins asked for by the settings: dmPaperSize, paper id, left,
  // right, top, bottom (0.1 mm).
  virtual bool GetSpecifiedMargins(SHORT* /*record*/) { return false; }
  // The form name of a paper keyword into 32 UTF-16 characters.
  virtual bool GetFormName(const char* /*keyword*/, WCHAR* /*out*/) { return false; }
  virtual bool GetPaperDimension(const char* /*keyword*/, LONG* /*width*/, LONG* /*height*/) { return false; }
  // The imageable area in the order the description's values are spread:
  // left, bottom, right, top.
  virtual bool GetImageableArea(const char* /*keyword*/, LONG* /*a*/, LONG* /*b*/, LONG* /*c*/, LONG* /*d*/) {
    return false;
  }
  // Whether the pre-configuration enforces an "OutputColor" option.
  virtual bool IsOutputColorPreConfigured(HANDLE /*printer*/) { return false; }

  // What the job frame and the job attributes ask of the running document.
  // The current option keyword of a named setting into `out` of `size`
  // bytes; by default the manager's answer.
  virtual bool GetSettingValue(const char* setting, WORD size, char* out) {
    Qvpf::IDeviceModelMgr* manager = GetDeviceModelMgr();
    std::string value;
    if (!manager || !setting || !out || manager->GetOptionString(setting, value) != S_OK) return false;
    if (value.size() + 1 > size) return false;
    value.copy(out, value.size());
    out[value.size()] = 0;
    return true;
  }
  // The job-owner block's job type keyword into 256 bytes (empty without).
  virtual void GetJobOwnerText(char* out) {
    if (out) out[0] = 0;
  }
  // The *MaxLength: of an option of the feature "PJLInfo"; false when the
  // option or its length is missing.
  virtual bool GetPjlMaxLength(const char* /*option*/, DWORD* /*value*/) { return false; }
  // The password in the framework's encoded form into `out` (17 bytes);
  // false when no encoder is at hand (nothing is then stored).
  virtual bool EncodePassword(const char* /*password*/, char* /*out*/) { return false; }
  // Whether the job's hidden-watermark information has arrived.
  virtual bool HasHiddenWatermarkInfo() { return false; }
  // The paper class of the document information's page item (2 A4,
  // 0 Letter), or -1 when the document carries no page item.
  virtual int GetPageItemPaperClass() { return -1; }
  // The job header (`header` 1) or trailer (0) built by the job header
  // writer as a malloc block of `*size` bytes; false when none was made.
  virtual bool BuildJobHeader(int /*header*/, std::int32_t* /*booklet_count*/, BYTE** /*block*/, DWORD* /*size*/) {
    return false;
  }
  // The extra page-stream block that the session opening writes once; the
  // document forgets it when taken.
  virtual bool TakeSessionBlock(std::vector<BYTE>* /*block*/) { return false; }
  // The fax destination table of the running document (a direct-fax job);
  // false when the document carries none.
  virtual bool GetFaxDestinationTable(std::vector<BYTE>* /*table*/) { return false; }
  // The row of a device-font name table (`records` rows of 96 UTF-16
  // characters) whose key (at character 64) is the font record's name.
  virtual const WCHAR* FindDeviceFont(const WCHAR* /*table*/, DWORD /*records*/, const char* /*name*/) {
    return nullptr;
  }
  // The output paper's "OutputPaperSize" keyword into 32 bytes and its
  // dimension (1/1000 mm).
  virtual bool GetOutputPaperSizeName(char* /*out*/) { return false; }
  virtual bool GetOutputPaperDimension(const char* /*keyword*/, LONG* /*width*/, LONG* /*height*/) { return false; }
  // The paper-size ids of the current and the output paper (256: custom
  // size; 0 when unknown) and the id of a paper of that dimension.
  virtual WORD GetPaperSizeId() { return 0; }
  virtual WORD GetOutputPaperSizeId() { return 0; }
  virtual WORD FindPaperSizeIdByDimension(LONG /*width*/, LONG /*height*/) { return 0; }
  // Whether the "BypassPaperType" option keyword is among the paper types
  // that the description allows with duplex printing (false without a model).
  virtual bool PaperTypeAllowsDuplex(const char* /*keyword*/) { return false; }
};

// The current watermark as one record.
//
// A document's watermark is the group of settings whose keywords begin with
// "wm" (wmName, wmID, wmType, wmText, ...).  CWatermarkInfo reads them into a
// WatermarkRecord, taking a predefined watermark's values from its entry of
// the description feature "WaterMarkDefaultList", and writes a record back as
// settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

enum WatermarkType : int32_t { kWatermarkText = 0, kWatermarkBitmap = 1, kWatermarkTimeStamp = 2 };
enum WatermarkBorder : int32_t { kWatermarkBorderOff = 0, kWatermarkBorderCircle = 1, kWatermarkBorderSquare = 2 };

inline constexpr std::size_t kWatermarkTextLength = 64;
inline constexpr std::size_t kWatermarkPathLength = 260;

struct WatermarkRecord {
  int32_t type;
  int32_t timeFormat;
  WCHAR text[kWatermarkTextLength + 1];
  WCHAR bitmapPath[kWatermarkPathLength + 1];
  LOGFONTW font;
  uint32_t color;  // 0x00BBGGRR
  int16_t angle;
  int16_t scale;
  int16_t density;
  int32_t position;
  int32_t horizontal;  // 0.1 mm
  int32_t vertical;    // 0.1 mm
  int32_t border;
  uint8_t repeatOnWholePage;
  uint8_t byDisplayName;
};
static_assert(sizeof(WatermarkRecord) == 784);
static_assert(offsetof(WatermarkRecord, byDisplayName) == 781);
static_assert(sizeof(LOGFONTW) == 92);

// The names of the enumerations, by value; null outside the range.
const char* WatermarkTypeName(int32_t type);
const char* WatermarkTimeFormatName(int32_t format);
const char* WatermarkPositionName(int32_t position);
const char* WatermarkBorderName(int32_t border);
// The strftime format of a time format, null outside 0 to 7.
const char* WatermarkTimeFormatPattern(int32_t format);
// The entry keyword of a built-in watermark identifier (1 to 6), else null.
const char* BuiltInWatermarkEntry(int id);

// A LOGFONT constant name ("FW_BOLD") or a decimal number; 0 when neither.
LONG ParseFontConstant(const std::string& text);
// Constants joined by "|", ORed; empty pieces skipped, pieces not trimmed.
LONG ParseFontFlags(const std::string& text);

// The description key to watermark setting rows ("*Name:" wmName, ...): the
// setting whose "DefaultOption" stands in for a key an entry lacks.
const std::map<std::string, std::string>& WatermarkKeyMap();
// Keys of an entry of "WaterMarkDefaultList": the first value of the key,
// else the mapped setting's "DefaultOption", else empty (0, false).
std::string GetWatermarkEntryString(IDeviceModelMgr* manager, const std::string& entry, const std::string& key);
std::u16string GetWatermarkEntryWString(IDeviceModelMgr* manager, const std::string& entry, const std::string& key);
int GetWatermarkEntryInt(IDeviceModelMgr* manager, const std::string& entry, const std::string& key);
// The fourteen font keys of the entry (a missing one gives 0 or empty).
void ReadWatermarkEntryFont(IDeviceModelMgr* manager, const std::string& entry, LOGFONTW& font);

class CWatermarkInfo {
 public:
  explicit CWatermarkInfo(IDeviceModelMgr* manager);
  virtual ~CWatermarkInfo();
  CWatermarkInfo(const CWatermarkInfo&) = delete;
  CWatermarkInfo& operator=(const CWatermarkInfo&) = delete;

  // The current watermark; false (and `out` untouched) when a setting cannot
  // be read or maps to nothing, or the time stamp cannot be formed.
  bool GetRecord(WatermarkRecord& out);
  // Writes `record` as settings; true when at least one value was stored.
  bool WriteValues();

  WatermarkRecord record{};

 private:
  bool ReadValues();
  std::string ResolveBuiltInEntry();
  bool ReadMappedName(const char* setting, const std::string& entry, const char* key, bool from_entry,
                      std::string& text);
  bool ReadType(bool from_entry, const std::string& entry);
  bool ReadTimeFormat(bool from_entry, const std::string& entry);
  bool ReadText(const char* setting, const std::string& entry, const char* key, bool from_entry, WCHAR* out,
                std::size_t length);
  bool ReadNumber(const char* setting, const std::string& entry, const char* key, bool from_entry, int& value);
  bool ReadShort(const char* setting, const std::string& entry, const char* key, bool from_entry, int16_t& value);
  bool ReadPosition(bool from_entry, const std::string& entry);
  bool ReadBorder(bool from_entry, const std::string& entry);
  bool ReadRepeat(bool from_entry, const std::string& entry);
  void ReadEntryFont(const std::string& entry);
  bool FormatTimeStamp();
  std::string GetEntryString(const std::string& entry, const std::string& key);
  std::u16string GetEntryWString(const std::string& entry, const std::string& key);
  int GetEntryInt(const std::string& entry, const std::string& key);
  bool GetEntryBool(const std::string& entry, const std::string& key);
  bool WriteTextValue(const char* setting, const char* text);
  bool WritePosition();

  IDeviceModelMgr* manager_;
  std::map<std::string, std::string> key_map_;
};

}  // namespace Qvpf

namespace Qvpf {
// Hands the settings escape this plug-in's watermark services (done once at
// load).
void InstallWatermarkServices();
}  // namespace Qvpf

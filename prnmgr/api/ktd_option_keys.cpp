// The option keys: each key of each value type, answered from the values of
// the last refresh.  Keys compare whole and with their case.
#include <cstring>

#include "prnmgr/api/ktd_internal.h"
#include "prnmgr/api/ktd_option.h"

namespace {

// The comparison needs a non-null key, so each get_option overload refuses null before it calls
// this.
bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

// The per-tray index rule: 0 <= index < count.
bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

// The checks run in a fixed order: null arguments first, then the key, and the index only for
// per-tray keys. "SysName" therefore ignores its index, and an unknown key gives KTD_E_UNSUPPORTED
// whatever the index is. On success the caller gets a pointer into the object, not a copy, and on
// failure *value is left untouched.
int32_t CKTDDevCommOption::get_option(const char* key, const char** value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  if (Is(key, "PrinterRomVersion")) {
    *value = m_rom_version;
    return KTD_OK;
  }
  if (Is(key, "SysName")) {
    *value = m_sys_name;
    return KTD_OK;
  }
  if (Is(key, "NetWareSAPUnitName")) {
    *value = m_netware_sap_unit_name;
    return KTD_OK;
  }
  bool input_name = Is(key, "InputTrayName");
  bool input_description = Is(key, "InputTrayDescription");
  bool input_media = Is(key, "InputTrayMediaType");
  // The three input tray texts share one range check, so a new text key for input trays has to
  // join this condition as well as the selection below.
  if (input_name || input_description || input_media) {
    if (!InRange(index, m_input_tray_count)) return KTD_E_INDEX;
    const KTDOptionInputTray& t = m_input_trays[index];
    *value = input_name ? t.name : input_description ? t.description : t.media_type;
    return KTD_OK;
  }
  if (Is(key, "OutputTrayName")) {
    if (!InRange(index, m_output_tray_count)) return KTD_E_INDEX;
    *value = m_output_trays[index].name;
    return KTD_OK;
  }
  return KTD_E_UNSUPPORTED;
}

// Overload resolution brings a caller with an unsigned variable here, so even a known number key
// such as "MemorySizeInKByte" is refused. Numbers have to be asked for through an int32_t pointer.
int32_t CKTDDevCommOption::get_option(const char* key, uint32_t* value, int32_t) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  return KTD_E_UNSUPPORTED;
}

// Keys with one value per printer are tried first and ignore the index. Keys with one value per
// tray come second and use it.
int32_t CKTDDevCommOption::get_option(const char* key, int32_t* value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  struct Scalar {
    const char* key;
    int32_t number;
  };
  int32_t sip_status = 0;
  // The status is set back to 0 when device 141 is not listed, so an absent device and a listed
  // one with status 0 give the same answer.
  if (!has_device_index(141, &sip_status)) sip_status = 0;
  // Device 175 wins over 181: with both listed the type is 9, with only 181 it is 11, with neither
  // it is 0.
  int32_t finisher_type = has_device_index(175, nullptr) ? 9 : has_device_index(181, nullptr) ? 11 : 0;
  // The table is rebuilt on each call, so it holds the members' current values. The megabyte
  // figure is an integer division that drops the remainder: 524288 KB gives 512, and 1535 KB gives
  // 1.
  const Scalar scalars[] = {
      {"MemorySizeInKByte", m_memory_size_kb},
      {"MemorySizeInMByte", m_memory_size_kb / 1024},
      {"FAXMaxSpeedDial", m_fax_max_speed_dials},
      {"FAXType", m_fax_type},
      {"NumberOfInputTray", m_input_tray_count},
      {"NumberOfOutputTray", m_output_tray_count},
      {"PrinterRomVersionMajor", m_rom_major},
      {"PrinterRomVersionMinor", m_rom_minor},
      {"PrinterRomVersionRevision", m_rom_revision},
      {"PaperSizeGroupSetting", m_paper_size_group},
      {"PaperSize8KSetting", m_paper_8k_setting},
      {"FinisherBookletImpression", m_booklet_max_impressions},
      {"SpeedModeSetting", m_speed_mode},
      {"FinisherType", finisher_type},
      {"PrintLimitedColorSetting", m_limited_color_printing},
      {"UserPromptSetting", m_user_prompt},
      {"UseEnvelopeAsPaperType", m_envelope_as_paper_type},
      {"MinPasswordLength", m_min_password_length},
      {"MonochromeFreemodeSetting", m_monochrome_free_mode},
      {"FAXSIPStatus", sip_status},
  };
  for (const Scalar& s : scalars) {
    if (Is(key, s.key)) {
      *value = s.number;
      return KTD_OK;
    }
  }
  // Pairs a key with a pointer to a tray member, so one loop with one range check serves every
  // per-tray number.
  struct PerTray {
    const char* key;
    int32_t KTDOptionInputTray::*field;
  };
  const PerTray per_tray[] = {
      {"InputTrayIndex", &KTDOptionInputTray::index},
      {"InputTrayType", &KTDOptionInputTray::type},
      {"InputTrayMaxCapacityInSheets", &KTDOptionInputTray::max_capacity},
      {"InputTrayCurrentLevelInPercent", &KTDOptionInputTray::level_percent},
      {"InputTrayMediaSize", &KTDOptionInputTray::media_size},
      {"InputTrayMediaDirection", &KTDOptionInputTray::media_direction},
      {"InputTrayMediaDimFeedDirChosen", &KTDOptionInputTray::dim_feed},
      {"InputTrayMediaDimXFeedDirChosen", &KTDOptionInputTray::dim_xfeed},
  };
  for (const PerTray& p : per_tray) {
    if (Is(key, p.key)) {
      if (!InRange(index, m_input_tray_count)) return KTD_E_INDEX;
      *value = m_input_trays[index].*p.field;
      return KTD_OK;
    }
  }
  return KTD_E_UNSUPPORTED;
}

int32_t CKTDDevCommOption::get_option(const char* key, bool* value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  // Just the stored value 3 answers true; any other number answers false without an error.
  if (Is(key, "OutputOffsetStacking")) {
    if (!InRange(index, m_output_tray_count)) return KTD_E_INDEX;
    *value = m_output_trays[index].offset_stacking == 3;
    return KTD_OK;
  }
  auto device = [this](int32_t n) { return has_device_index(n, nullptr); };
  // Units are numbered from 1, so unit(19) reads the last element, [18]. Nothing checks n, which
  // must stay within 1 to 19.
  auto unit = [this](int n) { return m_finisher_units[n - 1]; };
  struct Flag {
    const char* key;
    bool set;
  };
  // Every flag is worked out before the key is compared. "Finisher" tests the same devices, 175
  // and 181, that give "FinisherType" its nonzero values, so the two must change together.
  // "TrimmerSquareFold" needs both of its units.
  const Flag flags[] = {
      {"Scanner", device(102)},
      {"Copier", device(103)},
      {"FAXUnit", device(104)},
      {"HardDisk", device(11)},
      {"DuplexModule", m_duplex_module},
      {"OffsetCatch", m_offset_catch},
      {"InTrayMSI", m_multi_sheet_inserter},
      {"OutTraySide", device(113)},
      {"InTrayExistHCF", m_hcf},
      {"InTrayExistHCFPF31", m_hcf_pf31},
      {"InTrayExistHCFPF32", m_hcf_pf32},
      {"OutTrayOffsetCatch", device(171)},
      {"Finisher", device(175) || device(181)},
      {"FinisherStacker", unit(1)},
      {"FinisherStaple", unit(2)},
      {"FinisherPunchHole2", unit(3)},
      {"FinisherPunchHole2_3", unit(4)},
      {"FinisherPunchHole2_4", unit(5)},
      {"FinisherPunchHole4", unit(6)},
      {"FinisherBookletStapler", unit(7)},
      {"FinisherBooklet", unit(8)},
      {"FinisherFolder", unit(9)},
      {"FinisherInterposer", unit(10)},
      {"OutTrayHCS", unit(11)},
      {"FinisherPunchHole3", unit(12)},
      {"TrimmerSquareFold", unit(13) && unit(14)},
      {"OutTrayICP", unit(15)},
      {"OutTrayHCS2", unit(16)},
      {"GBCSpartaPunch", unit(17)},
      {"FinSheetTrimmer", unit(18)},
      {"FinCreaser", unit(19)},
      {"FinisherPunch", unit(3) || unit(12) || unit(6)},
      {"FAXISDNG4Kit", m_fax_isdn_g4_kit},
      {"FAXLineSwitchKit", m_fax_line_switch_kit},
  };
  for (const Flag& f : flags) {
    if (Is(key, f.key)) {
      *value = f.set;
      return KTD_OK;
    }
  }
  return KTD_E_UNSUPPORTED;
}

// Declaring get_option in this class hides all the base overloads; the using declaration in the
// header is what keeps the unsigned one callable on this type.
int32_t CKTDTavixKHNOption::get_option(const char* key, const char** value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  return CKTDDevCommOption::get_option(key, value, index);
}

int32_t CKTDTavixKHNOption::get_option(const char* key, int32_t* value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  return CKTDDevCommOption::get_option(key, value, index);
}

// The index is handed on as it came, and the base applies the range rule where the key needs one.
int32_t CKTDTavixKHNOption::get_option(const char* key, bool* value, int32_t index) const {
  if (key == nullptr || value == nullptr) return KTD_E_ARGUMENT;
  return CKTDDevCommOption::get_option(key, value, index);
}

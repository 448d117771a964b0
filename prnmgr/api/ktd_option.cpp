// The option classes: values, the refresh that reads them, and the model
// check.  The key lookup is in ktd_option_keys.cpp.
#include "prnmgr/api/ktd_option.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "prnmgr/api/ktd_internal.h"

namespace {

using ktd::Request;
using ktd::RowInt;
using ktd::Rows;

// Reads a printer's installed options and settings over SNMP into plain member values, and checks
// that the printer is a supported model. Init stores the connection, and in the derived class also
// fetches sysObjectID and looks it up in the model table. After that refresh_options clears the
// old values and runs the readers in a fixed order, stopping at the first failure. The readers
// share the connection, the community and the members; some depend on the device list or the
// finisher flags that an earlier reader filled.
constexpr const char* kFinisherColumn = "1.3.6.1.2.1.43.30.1.1.9";

// One paper size with its code; short_edge must not exceed long_edge, because the lookup sorts the
// measured edges the same way before comparing.
struct MediaSize {
  std::int32_t code;
  std::int32_t short_edge;
  std::int32_t long_edge;
};

// Searched in this order; edges in micrometres.
// clang-format off
constexpr MediaSize kMediaSizes[] = {
    {1, 215900, 279400},     {2, 215900, 355600},     {3, 254000, 330200},    {4, 228600, 304800},
    {5, 104775, 241300},     {6, 177800, 228600},     {7, 228600, 279400},    {8, 254000, 355600},
    {10, 152400, 228600},    {11, 254000, 381000},    {15, 431800, 558800},   {16, 558800, 863600},
    {17, 863600, 1117600},   {21, 841000, 1189000},   {22, 594000, 841000},   {23, 420000, 594000},
    {24, 297000, 420000},    {25, 210000, 297000},    {26, 148000, 210000},   {27, 105000, 148000},
    {28, 74000, 105000},     {29, 52000, 74000},      {30, 37000, 52000},     {31, 26000, 37000},
    {41, 1000000, 1414000},  {42, 707000, 1000000},   {43, 500000, 707000},   {44, 353000, 500000},
    {45, 250000, 353000},    {46, 176000, 250000},    {47, 125000, 176000},   {48, 88000, 125000},
    {49, 62000, 88000},      {50, 44000, 62000},      {51, 31000, 44000},     {61, 917000, 1297000},
    {62, 648000, 917000},    {63, 458000, 648000},    {64, 324000, 458000},   {65, 229000, 324000},
    {66, 162000, 229000},    {67, 114000, 162000},    {68, 81000, 114000},    {69, 57000, 81000},
    {70, 110000, 220000},    {81, 1030000, 1456000},  {82, 728000, 1030000},  {83, 515000, 728000},
    {84, 364000, 515000},    {85, 257000, 364000},    {86, 182000, 257000},   {87, 128000, 182000},
    {88, 91000, 128000},     {89, 64000, 91000},      {90, 45000, 64000},     {91, 32000, 45000},
    {10001, 279400, 431800}, {10002, 215900, 330200}, {10003, 100000, 148000}, {10005, 267000, 388000},
    {10006, 194000, 267000}, {10007, 140000, 215900}, {10008, 203200, 254000}, {10009, 304800, 457200},
    {10010, 304800, 482600}, {10011, 320000, 457200}, {10012, 320000, 450000}, {10013, 120000, 235000},
};
// clang-format on

bool Near(std::int32_t a, std::int32_t b) {
  // Widened to 64 bits so that the difference of two distant values cannot overflow. Both limits
  // are inclusive: 215900 accepts 213900 to 217900.
  std::int64_t d = static_cast<std::int64_t>(a) - b;
  return d >= -2000 && d <= 2000;
}

// Adds the columns "table.c" in order and walks the first.
int WalkColumns(Request* request, const char* table, std::initializer_list<int> columns, Rows* rows) {
  // The order of the columns fixes the cell positions in each row: with {1, 3, 5}, column 5 is
  // read as cell 2. A reader's RowInt and RowText indexes must change together with its list.
  for (int c : columns) {
    std::string oid = std::string(table) + "." + std::to_string(c);
    int code = request->Add(oid.c_str(), false);
    if (code != KTD_OK) return code;
  }
  // The walk follows the first column, so the list must not be empty.
  std::string first = std::string(table) + "." + std::to_string(*columns.begin());
  return request->Walk(first.c_str(), rows);
}

}  // namespace

// ---------------------------------------------------------------------------
// CKTDDevCommOption
// ---------------------------------------------------------------------------
CKTDDevCommOption::CKTDDevCommOption() {
  ktd::ClearConnection(&m_connection);
  ktd::CopyText(m_community, nullptr);
  m_community_set = false;
  initialize_data();
}

// The copy carries the connection and the community with it, so each copy holds its own secrets
// and wipes them in its own destructor.
CKTDDevCommOption::CKTDDevCommOption(const CKTDDevCommOption& other) = default;
CKTDDevCommOption& CKTDDevCommOption::operator=(const CKTDDevCommOption& other) = default;

CKTDDevCommOption::~CKTDDevCommOption() {
  ktd::Wipe(&m_connection, sizeof m_connection);
  ktd::Wipe(m_community, sizeof m_community);
}

// Only for objects made with new; the pointer must not be used afterwards.
void CKTDDevCommOption::destroy() { delete this; }

// The flag is set even for a null text, which is stored as an empty one. ReadCommunity takes the
// flag to decide between this community and the configured default.
void CKTDDevCommOption::SetCommunityStr(const char* community) {
  ktd::CopyText(m_community, community);
  m_community_set = true;
}

int32_t CKTDDevCommOption::Init(int32_t protocol, const char* address, IKTDPluginUSM* settings, uint32_t timeout,
                                uint32_t retries, uint32_t max_size) {
  return ktd::InitConnection(&m_connection, protocol, address, settings, timeout, retries, max_size);
}

// Resets only what the readers fill in. The connection and the community are left alone, so
// refresh_options can call this and still reach the printer.
void CKTDDevCommOption::initialize_data() {
  ktd::CopyText(m_rom_version, nullptr);
  ktd::CopyText(m_sys_name, nullptr);
  ktd::CopyText(m_netware_sap_unit_name, nullptr);
  m_duplex_module = m_multi_sheet_inserter = m_hcf = m_hcf_pf31 = m_hcf_pf32 = false;
  m_offset_catch = m_fax_isdn_g4_kit = m_fax_line_switch_kit = false;
  m_memory_size_kb = m_fax_max_speed_dials = m_fax_type = 0;
  m_rom_major = m_rom_minor = m_rom_revision = 0;
  m_paper_size_group = m_paper_8k_setting = m_booklet_max_impressions = m_speed_mode = 0;
  m_limited_color_printing = m_min_password_length = m_user_prompt = m_envelope_as_paper_type = 0;
  // The one setting whose default is not 0; it stays 2 when the printer gives a negative value or
  // the read is not reached.
  m_monochrome_free_mode = 2;
  std::memset(m_finisher_units, 0, sizeof m_finisher_units);
  m_device_count = 0;
  std::memset(m_devices, 0, sizeof m_devices);
  m_input_tray_count = 0;
  std::memset(m_input_trays, 0, sizeof m_input_trays);
  m_output_tray_count = 0;
  std::memset(m_output_trays, 0, sizeof m_output_trays);
}

// Tells whether the printer listed a device with this index. It searches m_devices, so it finds
// nothing until refresh_hrdevice_table has run. The status may be null when only presence matters.
bool CKTDDevCommOption::has_device_index(int32_t index, int32_t* status) const {
  for (int32_t i = 0; i < m_device_count; ++i) {
    if (m_devices[i].index == index) {
      if (status != nullptr) *status = m_devices[i].status;
      return true;
    }
  }
  return false;
}

int32_t CKTDDevCommOption::parse_version_value() {
  int major = 0, minor = 0, revision = 0;
  // Expects a text such as "Printer Controller v2.10.3 - Processor", which gives 2, 10 and 3.
  // Local variables receive the numbers, so a partial match changes no member. The text after the
  // third number does not affect the count.
  if (std::sscanf(m_rom_version, "Printer Controller v%d.%d.%d - Processor", &major, &minor, &revision) == 3) {
    m_rom_major = major;
    m_rom_minor = minor;
    m_rom_revision = revision;
    return KTD_OK;
  }
  KTD_LOG_STEP("invalid PrinterROMVersion format");
  return KTD_E_FORMAT;
}

// Turns two measured edges into a size code and a feed direction. For feed 297000 and cross-feed
// 210000 the sorted pair is 210000 by 297000, which gives code 25 and direction 3; with the two
// swapped the code is the same and the direction is 2. Without a match the outputs keep the
// caller's values.
void CKTDDevCommOption::MediaDimensionToMediumSize(int32_t unit, int32_t feed, int32_t xfeed, int32_t* size,
                                                   int32_t* direction) const {
  // Negative edges are not measurements, and units other than 4 cannot be compared with the
  // micrometre table.
  if (unit != 4 || feed < 0 || xfeed < 0) return;
  int32_t s = feed < xfeed ? feed : xfeed;
  int32_t l = feed < xfeed ? xfeed : feed;
  // The first match wins, and the tolerance makes some small sizes overlap: 32000 by 45000 gives
  // code 51, which stands before 91. Reordering the table can therefore change results.
  for (const MediaSize& m : kMediaSizes) {
    if (Near(m.short_edge, s) && Near(m.long_edge, l)) {
      if (size != nullptr) *size = m.code;
      if (direction != nullptr) *direction = feed >= xfeed ? 3 : 2;
      return;
    }
  }
}

void CKTDDevCommOption::ConvertMediumLevel(int32_t unit, int32_t max_capacity, int32_t level, int32_t* capacity,
                                           int32_t* percent) const {
  // Any other unit leaves both outputs untouched, so the caller must preset them.
  if (unit != 8) return;
  if (capacity != nullptr) *capacity = max_capacity;
  if (percent != nullptr) {
    // A negative level is no amount, and a capacity of 0 or less cannot be divided by; both report
    // -1 for unknown.
    if (level < 0 || max_capacity <= 0)
      *percent = -1;
    else
      *percent = static_cast<int32_t>((static_cast<std::int64_t>(level) * 100 + 50) / max_capacity);
  }
}

// Clears all values and then runs the readers one after another. On a failure the values read so
// far stay, and those of the later readers keep their defaults.
int32_t CKTDDevCommOption::refresh_options() {
  initialize_data();
  // The order matters. The fax and detail readers ask for device 104, so the device table must
  // come before them, and the booklet reader needs the finisher flags from
  // refresh_fin_device_status.
  int32_t (CKTDDevCommOption::*const readers[])() = {
      &CKTDDevCommOption::refresh_system_attributes,
      &CKTDDevCommOption::refresh_hrdevice_table,
      &CKTDDevCommOption::refresh_input_tray_table,
      &CKTDDevCommOption::refresh_output_tray_table,
      &CKTDDevCommOption::refresh_memory_size,
      &CKTDDevCommOption::refresh_prt_media_table,
      &CKTDDevCommOption::refresh_netware_attributes,
      &CKTDDevCommOption::refresh_fax_attributes,
      &CKTDDevCommOption::refresh_kbt_hrdev_detail_setting,
      &CKTDDevCommOption::refresh_fin_device_status,
      &CKTDDevCommOption::refresh_finisher_booklet_info,
      &CKTDDevCommOption::refresh_qvPropHrDevice_table,
      &CKTDDevCommOption::refresh_kbt_svc_mon_service_detail_setting,
  };
  for (auto reader : readers) {
    int32_t code = (this->*reader)();
    if (code != KTD_OK) return code;
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_system_attributes() {
  char text[256] = {};
  int code = ktd::ReadText(m_connection, ktd::ReadCommunity(m_community, m_community_set).text(), "1.3.6.1.2.1.1.5",
                           true, text, sizeof text, false);
  if (code == KTD_OK) ktd::CopyText(m_sys_name, text);
  return code;
}

// Stores the device rows and takes the controller's version from the description of device 10.
// Without such a row the version stays 0 and the call still succeeds.
int32_t CKTDDevCommOption::refresh_hrdevice_table() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.2.1.25.3.2.1", {1, 3, 5}, &rows);
  if (code != KTD_OK) return code;
  int32_t result = KTD_OK;
  for (IPmsPdu* row : rows.All()) {
    int32_t index = RowInt(row, 0);
    char description[64];
    ktd::RowText(row, 1, description);
    // Only the storing is limited to 50 devices; the version check below still sees the later
    // rows.
    if (m_device_count < 50) {
      KTDOptionDevice& d = m_devices[m_device_count++];
      d.index = index;
      d.status = RowInt(row, 2);
      ktd::CopyText(d.description, description);
    }
    if (index == 10) {
      ktd::CopyText(m_rom_version, description);
      // A bad version text does not end the loop, so the remaining devices are still recorded
      // before the error is returned.
      result = parse_version_value();
    }
  }
  return result;
}

int32_t CKTDDevCommOption::refresh_input_tray_table() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.2.1.43.8.2.1", {2, 3, 6, 7, 8, 9, 10, 13, 18, 21}, &rows);
  if (code != KTD_OK) return code;
  int32_t number = 0;
  for (IPmsPdu* row : rows.All()) {
    // Trays are numbered by their place in the walk, starting at 1, and not by the table's own
    // index.
    ++number;
    if (m_input_tray_count >= 20) continue;
    KTDOptionInputTray& t = m_input_trays[m_input_tray_count++];
    t.index = number;
    t.type = RowInt(row, 0);
    int32_t unit = RowInt(row, 1);
    t.dim_feed = RowInt(row, 2);
    t.dim_xfeed = RowInt(row, 3);
    int32_t capacity_unit = RowInt(row, 4);
    int32_t max_capacity = RowInt(row, 5);
    int32_t level = RowInt(row, 6);
    ktd::RowText(row, 7, t.name);
    ktd::RowText(row, 8, t.description);
    ktd::RowText(row, 9, t.media_type);
    // Presets for a size that is not recognised: 10000 does not occur in the size table, and
    // direction 1 is never set by the lookup.
    t.media_size = 10000;
    t.media_direction = 1;
    MediaDimensionToMediumSize(unit, t.dim_feed, t.dim_xfeed, &t.media_size, &t.media_direction);
    // Presets that remain when the capacity unit is not 8.
    t.max_capacity = -1;
    t.level_percent = -1;
    ConvertMediumLevel(capacity_unit, max_capacity, level, &t.max_capacity, &t.level_percent);
    if (t.type == 5) m_multi_sheet_inserter = true;
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_output_tray_table() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.2.1.43.9.2.1", {2, 7, 24}, &rows);
  if (code != KTD_OK) return code;
  int32_t number = 0;
  for (IPmsPdu* row : rows.All()) {
    ++number;
    int32_t offset = RowInt(row, 2);
    // Tested before the limit of 20 trays, so a tray that is not stored can still set the flag.
    if (offset == 3) m_offset_catch = true;
    if (m_output_tray_count >= 20) continue;
    KTDOptionOutputTray& t = m_output_trays[m_output_tray_count++];
    t.index = number;
    t.type = RowInt(row, 0);
    t.offset_stacking = offset;
    ktd::RowText(row, 1, t.name);
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_memory_size() {
  int32_t value = 0;
  int code = ktd::ReadInteger(m_connection, ktd::ReadCommunity(m_community, m_community_set).text(),
                              "1.3.6.1.2.1.25.2.2", true, &value, true);
  if (code == KTD_OK) m_memory_size_kb = value;
  return code;
}

// Finds a duplex path by its type alone: one row of type 3 or 4 is enough, and the other rows do
// not clear the flag.
int32_t CKTDDevCommOption::refresh_prt_media_table() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.2.1.43.13.4.1", {9}, &rows);
  if (code != KTD_OK) return code;
  for (IPmsPdu* row : rows.All()) {
    int32_t type = RowInt(row, 0);
    if (type == 3 || type == 4) m_duplex_module = true;
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_netware_attributes() {
  char text[256] = {};
  int code = ktd::ReadText(m_connection, ktd::ReadCommunity(m_community, m_community_set).text(),
                           "1.3.6.1.4.1.32473.8.64.4.2.1.7.10.19159104", false, text, sizeof text, true);
  if (code == KTD_OK) ktd::CopyText(m_netware_sap_unit_name, text);
  return code;
}

int32_t CKTDDevCommOption::refresh_fax_attributes() {
  // Without device 104 there is nothing to ask for; the fax members keep the 0 and false set by
  // initialize_data.
  if (!has_device_index(104, nullptr)) return KTD_OK;
  Request request;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  for (const char* oid : {"1.3.6.1.4.1.32473.8.64.4.2.1.5.10.13124141", "1.3.6.1.4.1.32473.8.64.4.2.1.5.10.13124142",
                          "1.3.6.1.4.1.32473.8.64.4.2.1.5.10.13124143"})
    if (code == KTD_OK) code = request.Add(oid, false);
  int32_t values[3] = {};
  if (code == KTD_OK) code = request.Integers(values, 3);
  if (code != KTD_OK) return code;
  m_fax_isdn_g4_kit = values[0] == 1;
  m_fax_line_switch_kit = values[1] == 1;
  m_fax_max_speed_dials = values[2];
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_kbt_hrdev_detail_setting() {
  Request request;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  // Matched by position with the identifiers added below: 1 to 6 and 12 fill the first seven
  // targets, so 12 goes to m_envelope_as_paper_type. A new identifier needs its target at the same
  // place and room in values.
  int32_t* targets[] = {
      &m_paper_size_group, &m_paper_8k_setting,       &m_speed_mode, &m_limited_color_printing, &m_min_password_length,
      &m_user_prompt,      &m_envelope_as_paper_type, &m_fax_type};
  int32_t count = 0;
  for (int n : {1, 2, 3, 4, 5, 6, 12}) {
    std::string oid = "1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1." + std::to_string(n);
    if (code == KTD_OK) code = request.Add(oid.c_str(), false);
    ++count;
  }
  // The fax type is asked for only when device 104 exists, which makes the count 8 instead of 7.
  // It has to stay last, so that leaving it out does not shift the others.
  if (has_device_index(104, nullptr)) {
    if (code == KTD_OK) code = request.Add("1.3.6.1.4.1.32473.8.53.13.2.1.6.104.1.1", false);
    ++count;
  }
  int32_t values[8] = {};
  if (code == KTD_OK) code = request.Integers(values, count);
  if (code != KTD_OK) return code;
  for (int32_t i = 0; i < count; ++i)
    if (values[i] >= 0) *targets[i] = values[i];
  return KTD_OK;
}

// Learns which finisher units exist from the row names alone; the cell values are not read. The
// name 1.3.6.1.2.1.43.30.1.1.9.1.8 has 13 arcs, and its last, at position 12, is 8, so
// m_finisher_units[7] becomes true.
int32_t CKTDDevCommOption::refresh_fin_device_status() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.2.1.43.30.1.1", {9}, &rows);
  if (code != KTD_OK) return code;
  for (IPmsPdu* row : rows.All()) {
    // The row index after the column: hrDeviceIndex and the finisher
    // device's own index, which names the unit.
    const IPmsOid* name = ktd::RowOid(row, 0);
    if (name == nullptr || name->compare_text(kFinisherColumn, nullptr) != PMS_OID_EXTENDS_OTHER) continue;
    std::size_t column_arcs = 11;  // 1.3.6.1.2.1.43.30.1.1.9
    // Exactly two index arcs are expected; with another length the arc read below would not be the
    // unit.
    if (name->size() != column_arcs + 2) continue;
    int err = PMS_OK;
    std::uint32_t unit = name->get_element(column_arcs + 1, &err);
    // The range check keeps the index inside the flags, which run from 0 to 18 for units 1 to 19.
    if (err == PMS_OK && unit >= 1 && unit <= 19) m_finisher_units[unit - 1] = true;
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_finisher_booklet_info() {
  // Asks only when unit 8 was found, which is flag 7 because the flags count from 0.
  if (!m_finisher_units[7]) return KTD_OK;
  char text[256] = {};
  int code = ktd::ReadText(m_connection, ktd::ReadCommunity(m_community, m_community_set).text(),
                           "1.3.6.1.4.1.32473.8.53.13.2.1.8.124.6.1", false, text, sizeof text, true);
  if (code != KTD_OK) return code;
  int impressions = 0;
  // A text such as "Max Impression = 15" gives 15. Another form leaves the value at 0 and is not
  // treated as an error.
  if (std::sscanf(text, "Max Impression = %d", &impressions) == 1) m_booklet_max_impressions = impressions;
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_qvPropHrDevice_table() {
  Request request;
  Rows rows;
  int code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = WalkColumns(&request, "1.3.6.1.4.1.32473.2.9999.25.3.2.1", {1}, &rows);
  if (code != KTD_OK) return code;
  for (IPmsPdu* row : rows.All()) {
    // Each known code sets its own flag, so several can be true at once; other device types are
    // ignored.
    switch (RowInt(row, 0)) {
      case 107:
        m_hcf = true;
        break;
      case 169:
        m_hcf_pf31 = true;
        break;
      case 163:
        m_hcf_pf32 = true;
        break;
      default:
        break;
    }
  }
  return KTD_OK;
}

int32_t CKTDDevCommOption::refresh_kbt_svc_mon_service_detail_setting() {
  int32_t value = 0;
  int code = ktd::ReadInteger(m_connection, ktd::ReadCommunity(m_community, m_community_set).text(),
                              "1.3.6.1.4.1.32473.8.74.6.2.1.7.2.101.143.48", false, &value, false);
  // A negative answer keeps the default of 2, while a failed read is passed on and becomes the
  // result of the whole refresh.
  if (code == KTD_OK && value >= 0) m_monochrome_free_mode = value;
  return code;
}

// ---------------------------------------------------------------------------
// CKTDTavixKHNOption
// ---------------------------------------------------------------------------
CKTDTavixKHNOption::CKTDTavixKHNOption() { ktd::CopyText(m_supported_sys_object_id, nullptr); }
CKTDTavixKHNOption::CKTDTavixKHNOption(const CKTDTavixKHNOption& other) = default;
CKTDTavixKHNOption& CKTDTavixKHNOption::operator=(const CKTDTavixKHNOption& other) = default;
CKTDTavixKHNOption::~CKTDTavixKHNOption() = default;

// Succeeds only when the printer answers and its model is supported, so unlike the base version it
// needs the network. The connection is stored first because the check sends its request through
// it.
int32_t CKTDTavixKHNOption::Init(int32_t protocol, const char* address, IKTDPluginUSM* settings, uint32_t timeout,
                                 uint32_t retries, uint32_t max_size) {
  int32_t code = CKTDDevCommOption::Init(protocol, address, settings, timeout, retries, max_size);
  if (code != KTD_OK) return code;
  return is_supported_device();
}

int32_t CKTDTavixKHNOption::is_supported_device() {
  Request request;
  // The request object is made before it is opened because the address check needs it; Open then
  // reuses the same object.
  int code = request.Create();
  if (code != KTD_OK) return code;
  std::int32_t kind = 0;
  code = request.get()->get_address_protocol(m_connection.address, &kind);
  if (code != PMS_OK) return code;
  // An address of another family than the chosen protocol is refused before anything is sent.
  if (kind != m_connection.protocol) return KTD_E_ARGUMENT;
  char text[256] = {};
  code = request.Open(m_connection, ktd::ReadCommunity(m_community, m_community_set).text());
  if (code == KTD_OK) code = request.Add("1.3.6.1.2.1.1.2", true);
  if (code == KTD_OK) code = request.Text(text, sizeof text, false);
  if (code != KTD_OK) return code;
  // Stored before the model lookup, so is_supported_OID compares with the printer's own identifier
  // even when the model is not in the table.
  ktd::CopyText(m_supported_sys_object_id, text);
  return ktd::FindModel(text) != nullptr ? KTD_OK : KTD_E_ARGUMENT;
}

// True when the printer's identifier begins with the given text. Null counts as no restriction,
// and an empty text matches as well because zero characters are compared.
bool CKTDTavixKHNOption::is_supported_OID(const char* oid) {
  if (oid == nullptr) return true;
  return std::strncmp(m_supported_sys_object_id, oid, std::strlen(oid)) == 0;
}

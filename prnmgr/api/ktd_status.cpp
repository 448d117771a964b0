/*
 * Reads a printer's status tables over SNMP and sends job cancel requests. Init and the community
 * setters fill the connection state that the later calls share. A typical read opens its own
 * request, walks the table's first listed column, turns each returned row into a record by column
 * position, keeps the records in a member vector and reports their number. Reading jobs also
 * depends on a character set number kept in the object, which is fetched first when it is still 0.
 * Cancelling is the one operation that writes to the printer, and it uses the separate write
 * community.
 */
#include "prnmgr/api/ktd_status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "prnmgr/api/ktd_internal.h"

namespace {

using ktd::Request;
using ktd::RowInt;
using ktd::Rows;
using ktd::RowText;

constexpr const char* kStorageTypes = "1.3.6.1.2.1.25.2.1";
constexpr const char* kDeviceTypes = "1.3.6.1.2.1.25.3.1";
constexpr const char* kMakerDeviceTypes = "1.3.6.1.4.1.32473.8.52.2";
constexpr const char* kMakerInputColumn = "1.3.6.1.4.1.32473.2.9999.43.8.2.1.2";
constexpr const char* kJobTypes = "1.3.6.1.4.1.32473.8.58.2";
constexpr const char* kJobPrefix = "1.3.6.1.4.1.32473.8.59.";
constexpr const char* kTextTable = "1.3.6.1.4.1.32473.8.51.5.1.1.4";
constexpr const char* kCancelColumn = "1.3.6.1.4.1.32473.8.76.3.2.1.1";
constexpr std::int32_t kCancelValue = 1414;
// The longest job identifier a cancel request carries: the request's name
// must stay within the 128 sub-identifiers of an SNMP name.
constexpr std::size_t kMaxCancelIdLength = 100;

// Adds the columns "table.c" in order.
int AddColumns(Request* request, const char* table, std::initializer_list<int> columns) {
  // Columns are added in list order and the first failure stops the loop. That order fixes the
  // positions by which rows are read later: with {2, 4, 5, 3}, position 3 is column 3 and position
  // 1 is column 4.
  for (int c : columns) {
    std::string oid = std::string(table) + "." + std::to_string(c);
    int code = request->Add(oid.c_str(), false);
    if (code != KTD_OK) return code;
  }
  return KTD_OK;
}

// Opens the request, adds the columns and walks the first.
int WalkTable(const KTDConnection& c, const char* community, const char* table, std::initializer_list<int> columns,
              Request* request, Rows* rows) {
  // The list must not be empty, because its first entry names the column that drives the walk.
  // Request and rows belong to the caller, so both outlive this call while the rows are being
  // read.
  int code = request->Open(c, community);
  if (code == KTD_OK) code = AddColumns(request, table, columns);
  if (code != KTD_OK) return code;
  std::string first = std::string(table) + "." + std::to_string(*columns.begin());
  return request->Walk(first.c_str(), rows);
}

std::int32_t StorageType(const IPmsValue* value) { return ktd::OidCode(value, kStorageTypes, 1, 8); }

// Tries the standard device types first, then the maker's own. The standard codes 7, 8 and 9 are
// not accepted although they lie inside the range asked for, and the maker's range has gaps too,
// such as 110 to 150. A type that fits neither set gives 0.
std::int32_t DeviceType(const IPmsValue* value) {
  std::int32_t n = ktd::OidCode(value, kDeviceTypes, 1, 21);
  if (n >= 1 && n <= 6) return n;
  if (n >= 10 && n <= 21) return n;
  n = ktd::OidCode(value, kMakerDeviceTypes, 101, 207);
  if ((n >= 101 && n <= 109) || (n >= 151 && n <= 154) || (n >= 201 && n <= 207)) return n;
  return 0;
}

// Fills in only the fields for which the string has octets and leaves the rest 0, so an absent,
// unreadable or short value is not an error. The year is two octets, high one first: 7 and 230
// give 7 * 256 + 230 = 2022. Octets after the seventh are ignored.
void DecodeDateTime(const IPmsValue* value, KTDDateTime* out) {
  *out = KTDDateTime{};
  if (value == nullptr) return;
  std::size_t n = 0;
  int err = PMS_OK;
  const std::uint8_t* o = value->get_octets(&n, &err);
  if (o == nullptr || err != PMS_OK) return;
  if (n >= 2) out->year = static_cast<std::int16_t>(o[0] * 256 + o[1]);
  if (n >= 3) out->month = o[2];
  if (n >= 4) out->day = o[3];
  if (n >= 5) out->hour = o[4];
  if (n >= 6) out->minutes = o[5];
  if (n >= 7) out->seconds = o[6];
}

// The binding name's sub-identifiers after the column (its row index), as a
// new OID; null when the name does not lie inside the column.
IPmsOid* IndexOf(const IPmsOid* name, const char* column, int* code) {
  *code = KTD_E_ARGUMENT;
  // The code is preset to an argument error, so a null name already reports a reason. After
  // success the caller owns the returned OID and has to release it.
  if (name == nullptr) return nullptr;
  IPmsOid* index = name->clone(code);
  if (index == nullptr) return nullptr;
  // The name must be longer than the column, not just equal to it, so a returned index has at
  // least one element and callers may read element 0. The prefix is stripped from the clone, which
  // leaves the row's own name intact.
  if (index->compare_text(column, nullptr) != PMS_OID_EXTENDS_OTHER || index->strip_prefix_text(column) != PMS_OK) {
    index->release();
    *code = KTD_E_ARGUMENT;
    return nullptr;
  }
  *code = KTD_OK;
  return index;
}

}  // namespace

// The write community starts with a default, while the read community starts empty and relies on
// community_set_ to tell whether a caller has given one.
CKTDStatusTables::CKTDStatusTables() {
  ktd::ClearConnection(&connection_);
  ktd::CopyText(community_, nullptr);
  ktd::DefaultWriteCommunity(write_community_);
}

CKTDStatusTables::~CKTDStatusTables() {
  // The connection holds copies of the SNMPv3 pass phrases, and the communities act as passwords
  // too, so all three are wiped before the memory is given back.
  ktd::Wipe(&connection_, sizeof connection_);
  ktd::Wipe(community_, sizeof community_);
  ktd::Wipe(write_community_, sizeof write_community_);
}

int CKTDStatusTables::Init(std::int32_t protocol, const char* address, IKTDPluginUSM* settings, std::uint32_t timeout,
                           std::uint32_t retries, std::uint32_t max_size) {
  return ktd::InitConnection(&connection_, protocol, address, settings, timeout, retries, max_size);
}

// The flag is raised whatever text is given, so a community set to an empty text can still be told
// from one that was never set. ReadCommunity receives both the text and the flag.
void CKTDStatusTables::SetCommunity(const char* community) {
  ktd::CopyText(community_, community);
  community_set_ = true;
}

void CKTDStatusTables::SetWriteCommunity(const char* community) { ktd::CopyText(write_community_, community); }

// The old list is dropped before anything is sent, so a failed read leaves it empty rather than
// stale. The count is written only on success and must not be null. The other list readers below
// handle their count the same way.
int CKTDStatusTables::ReadStorage(std::int32_t* count) {
  storage_.clear();
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.25.2.3.1",
                       {2, 4, 5, 3}, &request, &rows);
  if (code != KTD_OK) return code;
  // Positions follow the column list {2, 4, 5, 3}: the type is at 0 and the description, column 3,
  // comes last at 3.
  for (IPmsPdu* row : rows.All()) {
    KTDStorageInfo r{};
    r.type = StorageType(ktd::RowValue(row, 0));
    r.allocation_units = RowInt(row, 1);
    r.size = RowInt(row, 2);
    RowText(row, 3, r.description);
    code = ktd::Append(&storage_, r);
    // A failed append drops the records gathered so far, so that no partial list remains behind an
    // error code.
    if (code != KTD_OK) {
      storage_.clear();
      return code;
    }
  }
  *count = static_cast<std::int32_t>(storage_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadDevices(std::int32_t* count) {
  devices_.clear();
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.25.3.2.1",
                       {2, 5, 3}, &request, &rows);
  if (code != KTD_OK) return code;
  // The column list is {2, 5, 3}, so position 1 is the device status (column 5) and position 2 the
  // description (column 3).
  for (IPmsPdu* row : rows.All()) {
    KTDDeviceInfo r{};
    r.type = DeviceType(ktd::RowValue(row, 0));
    r.status = RowInt(row, 1);
    RowText(row, 2, r.description);
    code = ktd::Append(&devices_, r);
    if (code != KTD_OK) {
      devices_.clear();
      return code;
    }
  }
  *count = static_cast<std::int32_t>(devices_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadPrinter(KTDPrinterInfo* info) {
  // The kept status and error bits are cleared first, so they do not survive from an earlier read
  // when this one fails.
  printer_status_ = 0;
  std::memset(printer_error_state_, 0, sizeof printer_error_state_);
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.25.3.5.1",
                       {1, 2}, &request, &rows);
  if (code != KTD_OK) return code;
  // Each row overwrites the one before, so with several printer rows the last one counts. The
  // error bits are cleared again for every row, as a row with a short or missing value would
  // otherwise keep bits of the previous one.
  for (IPmsPdu* row : rows.All()) {
    printer_status_ = RowInt(row, 0);
    std::memset(printer_error_state_, 0, sizeof printer_error_state_);
    const IPmsValue* state = ktd::RowValue(row, 1);
    std::size_t n = 0;
    int err = PMS_OK;
    const std::uint8_t* octets = state == nullptr ? nullptr : state->get_octets(&n, &err);
    // At most 4 octets are copied. A one-octet value fills the first byte and leaves the others 0.
    if (octets != nullptr && err == PMS_OK) std::memcpy(printer_error_state_, octets, n < 4 ? n : 4);
  }
  KTDPrinterInfo out{};
  out.status = printer_status_;
  std::memcpy(out.error_state, printer_error_state_, sizeof out.error_state);
  *info = out;
  return KTD_OK;
}

// The request comes from the caller so that ReadInputTraysEx can open the same object again for a
// second query. Records are appended without clearing the vector first, so callers pass an empty
// one.
int CKTDStatusTables::ReadInputTable(Request* request, std::vector<KTDInputTrayInfo>* out) {
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.43.8.2.1",
                       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 21, 22}, request, &rows);
  if (code != KTD_OK) return code;
  // Fifteen columns give positions 0 to 14. Up to column 13 the position is the column number less
  // 2, so column 9, the maximum capacity, is at 7. Columns 18, 21 and 22 follow at 12, 13 and 14.
  for (IPmsPdu* row : rows.All()) {
    KTDInputTrayInfo r{};
    r.type = RowInt(row, 0);
    r.dim_unit = RowInt(row, 1);
    r.dim_feed_declared = RowInt(row, 2);
    r.dim_xfeed_declared = RowInt(row, 3);
    r.dim_feed_chosen = RowInt(row, 4);
    r.dim_xfeed_chosen = RowInt(row, 5);
    r.capacity_unit = RowInt(row, 6);
    r.max_capacity = RowInt(row, 7);
    r.current_level = RowInt(row, 8);
    r.status = RowInt(row, 9);
    RowText(row, 10, r.media_name);
    RowText(row, 11, r.name);
    RowText(row, 12, r.description);
    RowText(row, 13, r.media_type);
    RowText(row, 14, r.media_color);
    code = ktd::Append(out, r);
    if (code != KTD_OK) {
      out->clear();
      return code;
    }
  }
  return KTD_OK;
}

int CKTDStatusTables::ReadInputTrays(std::int32_t* count) {
  input_trays_.clear();
  Request request;
  int code = ReadInputTable(&request, &input_trays_);
  if (code != KTD_OK) return code;
  *count = static_cast<std::int32_t>(input_trays_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadInputTraysEx(std::int32_t* count) {
  input_trays_ex_.clear();
  // The standard table is read into a local vector, so the list kept by ReadInputTrays is not
  // changed by this call.
  std::vector<KTDInputTrayInfo> plain;
  Request request;
  int code = ReadInputTable(&request, &plain);
  if (code != KTD_OK) return code;
  for (const KTDInputTrayInfo& tray : plain) {
    KTDInputTrayInfoEx r{};
    r.tray = tray;
    r.maker_value = 0;
    code = ktd::Append(&input_trays_ex_, r);
    if (code != KTD_OK) {
      input_trays_ex_.clear();
      return code;
    }
  }
  // The maker's column on the same request object, matched to the trays by
  // position.
  code = request.Open(connection_, ktd::ReadCommunity(community_, community_set_).text());
  if (code == KTD_OK) code = request.Add(kMakerInputColumn, false);
  if (code != KTD_OK) return code;
  Rows rows;
  code = rows.Create();
  if (code != KTD_OK) return code;
  std::vector<IPmsPdu*> values;
  // A failure here is not passed on: the values stay empty and every tray gets -1. With 4 trays
  // and 3 values, the first three are paired in order and the fourth gets -1.
  if (request.get()->get_data(rows.list(), kMakerInputColumn) == PMS_OK) values = rows.All();
  for (std::size_t i = 0; i < input_trays_ex_.size(); ++i)
    input_trays_ex_[i].maker_value = i < values.size() ? RowInt(values[i], 0) : -1;
  // Having no trays at all is reported as an error here, whereas ReadInputTrays returns KTD_OK
  // with a count of 0 for an empty list.
  if (input_trays_ex_.empty()) return KTD_E_FORMAT;
  *count = static_cast<std::int32_t>(input_trays_ex_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadOutputTrays(std::int32_t* count) {
  output_trays_.clear();
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.43.9.2.1",
                       {2, 6, 7, 12}, &request, &rows);
  if (code != KTD_OK) return code;
  // Columns 2, 6, 7 and 12 arrive at positions 0 to 3, so inserting a column anywhere but at the
  // end shifts the numbers used here.
  for (IPmsPdu* row : rows.All()) {
    KTDOutputTrayInfo r{};
    r.type = RowInt(row, 0);
    r.status = RowInt(row, 1);
    RowText(row, 2, r.name);
    RowText(row, 3, r.description);
    code = ktd::Append(&output_trays_, r);
    if (code != KTD_OK) {
      output_trays_.clear();
      return code;
    }
  }
  *count = static_cast<std::int32_t>(output_trays_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadToners(std::int32_t* count) {
  toners_.clear();
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.43.11.1.1",
                       {5, 7, 8, 9, 6}, &request, &rows);
  if (code != KTD_OK) return code;
  for (IPmsPdu* row : rows.All()) {
    // Column 5, the supply type, is listed first so that it can be tested at position 0. Skipped
    // supplies are not counted, so a toner's place in the list need not match its row in the
    // printer's table.
    if (RowInt(row, 0) != 3) continue;  // toner only
    KTDTonerInfo r{};
    r.supply_unit = RowInt(row, 1);
    r.max_capacity = RowInt(row, 2);
    r.level = RowInt(row, 3);
    RowText(row, 4, r.description);
    code = ktd::Append(&toners_, r);
    if (code != KTD_OK) {
      toners_.clear();
      return code;
    }
  }
  *count = static_cast<std::int32_t>(toners_.size());
  return KTD_OK;
}

int CKTDStatusTables::ReadAlerts(std::int32_t* count) {
  alerts_.clear();
  Request request;
  Rows rows;
  int code = WalkTable(connection_, ktd::ReadCommunity(community_, community_set_).text(), "1.3.6.1.2.1.43.18.1.1",
                       {2, 4, 5, 6, 7, 8}, &request, &rows);
  if (code != KTD_OK) return code;
  // Column 2 is at position 0 and columns 4 to 8 follow at 1 to 5, since column 3 is not
  // requested.
  for (IPmsPdu* row : rows.All()) {
    KTDAlertInfo r{};
    r.severity_level = RowInt(row, 0);
    r.group = RowInt(row, 1);
    r.group_index = RowInt(row, 2);
    r.location = RowInt(row, 3);
    r.code = RowInt(row, 4);
    RowText(row, 5, r.description);
    code = ktd::Append(&alerts_, r);
    if (code != KTD_OK) {
      alerts_.clear();
      return code;
    }
  }
  *count = static_cast<std::int32_t>(alerts_.size());
  return KTD_OK;
}

// ---------------------------------------------------------------------------
// Jobs, job cancel and character sets
// ---------------------------------------------------------------------------
int CKTDStatusTables::ReadCharSet(std::uint32_t selector, std::int32_t* value) {
  // The selector also indexes char_sets_, so this check guards the array as well as the choice of
  // columns.
  if (selector > 1) return KTD_E_ARGUMENT;
  const char* column = selector == 0 ? "1.3.6.1.2.1.43.5.1.1.2" : "1.3.6.1.4.1.32473.8.51.3.1.1.1";
  const char* table = selector == 0 ? "1.3.6.1.2.1.43.7.1.1.4" : "1.3.6.1.4.1.32473.8.51.4.1.1.7";
  Request request;
  Rows rows;
  int code = request.Open(connection_, ktd::ReadCommunity(community_, community_set_).text());
  if (code == KTD_OK) code = request.Add(column, false);
  if (code == KTD_OK) code = request.Walk(column, &rows);
  if (code != KTD_OK) return code;
  // Each row takes two steps: its index and value form the name of a second object, which holds
  // the character set. A row with index 1 and value 2 asks for the table name followed by ".1.2".
  // When several rows qualify, the last one read is kept.
  for (IPmsPdu* row : rows.All()) {
    std::int32_t v = RowInt(row, 0);
    int err = KTD_OK;
    IPmsOid* index = IndexOf(ktd::RowOid(row, 0), column, &err);
    // A row whose name does not lie inside the column has no usable index, so it is passed over
    // and the earlier character set stays.
    if (index == nullptr) continue;
    std::uint32_t d = index->get_element(0, nullptr);
    index->release();
    std::string oid = std::string(table) + "." + std::to_string(d) + "." + std::to_string(v);
    std::int32_t set = 0;
    code = ktd::ReadInteger(connection_, ktd::ReadCommunity(community_, community_set_).text(), oid.c_str(), false,
                            &set, false);
    if (code != KTD_OK) return code;
    char_sets_[selector] = set;
  }
  // Without any usable row this is the number from before the call. The caller may pass null, as
  // ReadJobs does, when only the stored number is wanted.
  if (value != nullptr) *value = char_sets_[selector];
  return KTD_OK;
}

int CKTDStatusTables::LookUpText(std::uint32_t x, std::int32_t t, char* field, std::size_t capacity) {
  // The name ends in the text's group, its number and the character set: x = 5, t = 12 and set 3
  // ask for ".5.12.3" under the text table. ReadCharSet(1) must therefore have run before. The
  // field is written only on success.
  std::string oid =
      std::string(kTextTable) + "." + std::to_string(x) + "." + std::to_string(t) + "." + std::to_string(char_sets_[1]);
  char text[256] = {};
  int code = ktd::ReadText(connection_, ktd::ReadCommunity(community_, community_set_).text(), oid.c_str(), false, text,
                           sizeof text, false);
  if (code == KTD_OK) ktd::CopyText(field, capacity, text);
  return code;
}

int CKTDStatusTables::ReadJobs(std::uint32_t kind, std::int32_t* count) {
  if (kind > 2) return KTD_E_ARGUMENT;
  int code = KTD_OK;
  // Text lookups need this number. Once it is nonzero it is reused by later calls; while it is
  // still 0, every call tries to read it again.
  if (char_sets_[1] == 0) {
    code = ReadCharSet(1, nullptr);
    if (code != KTD_OK) return code;
  }
  jobs_.clear();
  // The order here is the position order used for the rows below. The first entry drives the walk,
  // and entries 5 to 7 are the three columns whose values are text numbers.
  static const char* const kColumns[] = {"6.1.1.4", "6.1.1.9",  "6.1.1.10", "16.1.1.5",  "16.1.1.6", "6.1.1.5",
                                         "6.1.1.6", "10.1.1.7", "6.1.1.3",  "10.1.1.10", "16.1.1.4", "16.1.1.7"};
  std::string names[12];
  for (int i = 0; i < 12; ++i) names[i] = std::string(kJobPrefix) + kColumns[i];
  Request request;
  Rows rows;
  code = request.Open(connection_, ktd::ReadCommunity(community_, community_set_).text());
  for (int i = 0; i < 12 && code == KTD_OK; ++i) code = request.Add(names[i].c_str(), false);
  if (code == KTD_OK) code = request.Walk(names[0].c_str(), &rows);
  if (code != KTD_OK) return code;
  for (IPmsPdu* row : rows.All()) {
    KTDJobInfo r{};
    r.type = ktd::OidCode(ktd::RowValue(row, 0), kJobTypes, 1, 12);
    r.value_9 = RowInt(row, 1);
    r.value_10 = RowInt(row, 2);
    r.value_16_5 = ktd::RowUInt(row, 3);
    r.value_16_6 = ktd::RowUInt(row, 4);
    char* texts[3] = {r.text_6_5, r.text_6_6, r.text_10_7};
    for (int i = 0; i < 3; ++i) {
      // A column the printer lacks has no text number: its text (and the job
      // identifier) stay empty.
      if (ktd::RowAbsent(row, 5 + i)) continue;
      // The index is a clone owned by this pass of the loop, so every way out after this line has
      // to release it.
      IPmsOid* index = IndexOf(ktd::RowOid(row, 5 + i), names[5 + i].c_str(), &code);
      if (index == nullptr) return code;
      std::uint32_t x = index->get_element(0, nullptr);
      code = LookUpText(x, RowInt(row, 5 + i), texts[i], 256);
      if (code != KTD_OK) {
        index->release();
        return code;
      }
      if (i == 2) {
        // The job identifier: the index without its first two
        // sub-identifiers (a shorter index leaves none), at most 8 of the
        // rest as one character each.
        IPmsValue* id = nullptr;
        // An index of 5.101.74.79.66 loses 5 and 101, and the remaining 74, 79 and 66 become the
        // identifier "JOB". Only the third text column supplies it. The first element was already
        // read as x above, so erasing it here does no harm.
        code = index->erase(0, index->size() < 2 ? index->size() : 2);
        if (code == PMS_OK && index->size() != 0)
          id = index->take_index_value(PMS_TAG_OCTET_STRING, &code, true,
                                       index->size() < 8 ? static_cast<std::uint32_t>(index->size()) : 8u);
        if (code == PMS_OK && id != nullptr) {
          std::size_t n = 0;
          const std::uint8_t* octets = id->get_octets(&n, nullptr);
          ktd::CopyBytes(r.job_id, sizeof r.job_id, reinterpret_cast<const char*>(octets), n);
        }
        if (id != nullptr) id->release();
        if (code != PMS_OK) {
          index->release();
          return code;
        }
      }
      index->release();
    }
    RowText(row, 8, r.text_6_3);
    DecodeDateTime(ktd::RowValue(row, 9), &r.time_10_10);
    DecodeDateTime(ktd::RowValue(row, 10), &r.time_16_4);
    DecodeDateTime(ktd::RowValue(row, 11), &r.time_16_7);
    // Kind 0 keeps all jobs, kind 2 those whose value_9 is 17, and kind 1 all the others. The test
    // comes after the text lookups, so a job that is left out still costs its requests, and a
    // failed lookup for it still ends the read.
    bool keep = kind == 0 || (kind == 1 && r.value_9 != 17) || (kind == 2 && r.value_9 == 17);
    if (keep) {
      code = ktd::Append(&jobs_, r);
      if (code != KTD_OK) return code;
    }
  }
  *count = static_cast<std::int32_t>(jobs_.size());
  return KTD_OK;
}

int CKTDStatusTables::CancelJob(const char* job_id) {
  if (job_id == nullptr) return KTD_E_ARGUMENT;
  // Looks at no more than 101 characters, so a result of 101 means the identifier is too long,
  // however far the text goes on.
  std::size_t length = strnlen(job_id, kMaxCancelIdLength + 1);
  if (length > kMaxCancelIdLength) return KTD_E_ARGUMENT;
  // The row index is 101, the length, then one number per character: "JOB" becomes
  // "101.3.74.79.66". With the column's 13 numbers, the longest identifier gives 13 + 2 + 100 =
  // 115, which is below the limit of 128. The cast to unsigned char keeps characters above 127
  // from turning into negative numbers.
  std::string index = "101." + std::to_string(length);
  for (std::size_t i = 0; i < length; ++i)
    index += "." + std::to_string(static_cast<unsigned>(static_cast<unsigned char>(job_id[i])));
  Request request;
  int code = request.Open(connection_, write_community_);
  if (code == KTD_OK) code = request.AddSet(kCancelColumn, index.c_str(), kCancelValue);
  if (code == KTD_OK) code = request.Set();
  return code;
}

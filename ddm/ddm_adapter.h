// Function-ID adapters: the objects that read and write one or more settings
// by their 16-bit function ID.  An adapter converts between the value an ID
// carries (a 32-bit integer, a string or a LOGFONT) and the options of the
// features behind it.  The function-ID manager (device_model_mgr_ddm.h) makes
// and owns them; the base here gives the string operations with their buffer
// rules, and CDdmAdpt_MultiIDs the adapters described by a static table of
// option keywords and the values they mean for up to three IDs.
//
// Results are S_OK or E_FAIL.  DEVMODE arguments are passed on unchanged to
// the manager's GetOptionFromDevmode and SetOptionInDevmode; callers without
// a DEVMODE of their own pass null and 0.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Data types of an adapter or of a catalogued feature.
inline constexpr int kDdmTypePickOne = 0;
inline constexpr int kDdmTypeInteger = 1;
inline constexpr int kDdmTypeText = 2;
inline constexpr int kDdmTypeLogfont = 3;
inline constexpr int kDdmTypeNone = 4;  // the adapter answers per ID

// Value kinds as callers exchange them.
inline constexpr int kDdmKindInteger = 0;
inline constexpr int kDdmKindString = 1;
inline constexpr int kDdmKindLogfont = 2;

// Appends the values of a fixed list (GetOptionValues).
inline void AppendValues(std::vector<int>& values, std::initializer_list<int> more) {
  values.insert(values.end(), more);
}

// The size GetDataType reports for a LOGFONT (a LOGFONTA).
inline constexpr unsigned kDdmLogfontSize = 60;

class CDdmAdapter {
 public:
  // `byte_size` matters for data type 2 only: the string holds byte_size / 2
  // characters.
  CDdmAdapter(IDeviceModelMgr* manager, int data_type, unsigned byte_size);
  CDdmAdapter(const CDdmAdapter&) = delete;
  CDdmAdapter& operator=(const CDdmAdapter&) = delete;
  virtual ~CDdmAdapter();

  // Whether GetIDList yields the ID; the list is asked once and kept as a set.
  virtual bool HandlesID(WORD id);
  virtual HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value);
  virtual HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value);
  // An ANSI text of at most byte size / 2 bytes (`length`); the whole text is
  // converted and handed to SetWideString.
  virtual HRESULT SetString(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length);
  // GetWideString's text, kept in the adapter's pool until it is destroyed.
  virtual HRESULT GetString(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text);
  // GetWideString's text in the ANSI code page, cut to the buffer.  A length
  // below the capacity is set to the capacity and answers E_FAIL.
  virtual HRESULT GetStringBuffer(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length);
  virtual HRESULT SetLogFontW(WORD id, LOGFONTW font);
  virtual HRESULT SetLogFont(WORD id, LOGFONTA font);
  virtual HRESULT GetLogFontW(WORD id, LOGFONTW* font);
  virtual HRESULT GetLogFont(WORD id, LOGFONTA* font);
  // Appends the adapter's IDs.
  virtual void GetIDList(std::vector<WORD>& ids) = 0;
  // The size field (4 for an integer, the characters of a string, 60 for a
  // LOGFONT); the value kind into `kind` when it is not null.
  virtual unsigned GetDataType(WORD id, int* kind);
  virtual bool GetOptionValues(WORD id, std::vector<int>& values);
  virtual HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text);
  virtual HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text);
  // The feature, data type and byte size behind an ID (the byte size of a
  // string is twice its characters).
  virtual bool GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size);
  // Whether the option is one of the feature's options.
  virtual bool IsOptionAvailable(const char* feature, const char* option);

  IDeviceModelMgr* Manager() const { return manager_; }
  int DataType() const { return data_type_; }

 protected:
  // Helpers of the adapters.
  // The option of the feature in the DEVMODE (or the current one); a null
  // option answers E_FAIL.
  HRESULT ReadOption(DEVMODEW* devmode, DWORD size, const char* feature, std::string& option);
  HRESULT WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const char* option);
  HRESULT WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const std::string& option) {
    return WriteOption(devmode, size, feature, option.c_str());
  }
  // The current option of the device model, independent of the DEVMODE.
  bool CurrentOption(const char* feature, std::string& option);
  // Another ID through the manager.
  HRESULT ReadID(DEVMODEW* devmode, DWORD size, WORD id, int* value);
  HRESULT WriteID(DEVMODEW* devmode, DWORD size, WORD id, int value);
  // The first value of a feature or option attribute.
  bool FeatureAttribute(const char* feature, const char* attribute, std::string& value);
  bool OptionAttribute(const char* feature, const char* option, const char* attribute, std::string& value);
  // The first "*DdmMap:" value of an option, read as a number.
  bool OptionDdmMap(const char* feature, const char* option, int* value);
  bool ListOptions(const char* feature, std::vector<std::string>& options);
  // The DEVMODE of the call, else the manager's current public DEVMODE,
  // when it holds the public fields before byte `end`: a DEVMODE given must
  // have `size` bytes that reach `end` and its dmSize; the manager's own is
  // whole, and its dmSize must reach `end`.  Null otherwise.
  DEVMODEW* PublicDevmodeUpTo(DEVMODEW* devmode, DWORD size, std::size_t end);
  // The model family: "*ModelID:" masked with 0xFFF0, from ID 5137 (0 when
  // it cannot be read).
  WORD FamilyFromID(DEVMODEW* devmode, DWORD size);
  // The same from the description's global attribute.
  WORD FamilyFromDescription();

 private:
  IDeviceModelMgr* manager_;
  std::set<std::u16string> string_pool_;
  std::unordered_set<WORD> id_set_;
  bool id_set_built_ = false;
  int data_type_;
  unsigned size_;
  int kind_;
};

// One row of a table adapter: what an option means for each of its IDs.
struct DdmOptionRow {
  const char* option;
  int value1;
  int value2;
  int value3;
};

// The feature and the IDs of a table adapter (0: no ID).
struct DdmIdRecord {
  const char* feature;
  WORD id1;
  WORD id2;
  WORD id3;
};

class CDdmAdpt_MultiIDs : public CDdmAdapter {
 public:
  CDdmAdpt_MultiIDs(IDeviceModelMgr* manager, int data_type, unsigned byte_size, const DdmIdRecord* record,
                    const DdmOptionRow* rows, std::size_t row_count)
      : CDdmAdapter(manager, data_type, byte_size), record_(record), rows_(rows), row_count_(row_count) {}

  // The first row whose option is the stored one, in the ID's column.
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  // Writes the first row whose column for the ID holds the value.
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  // id1, then id2 and id3 where they are not 0.
  void GetIDList(std::vector<WORD>& ids) override;
  // The ID's column, each value once, appended in row order.
  bool GetOptionValues(WORD id, std::vector<int>& values) override;

 protected:
  const DdmIdRecord* Record() const { return record_; }
  // The column (1 to 3) of the ID, 0 when it is none of the three.
  int ColumnOf(WORD id) const;
  static int ValueIn(const DdmOptionRow& row, int column);
  const DdmOptionRow* Rows() const { return rows_; }
  std::size_t RowCount() const { return row_count_; }

 private:
  const DdmIdRecord* record_;
  const DdmOptionRow* rows_;
  std::size_t row_count_;
};

// An adapter set: the adapters in registration order and the map of IDs to
// them.  Registering keeps the adapter and maps each of its IDs that is not
// 0 and not mapped yet (the first registration wins).
using DdmAdapterList = std::vector<std::unique_ptr<CDdmAdapter>>;
using DdmAdapterMap = std::unordered_map<WORD, CDdmAdapter*>;
void RegisterDdmAdapter(DdmAdapterList& adapters, DdmAdapterMap& map, std::unique_ptr<CDdmAdapter> adapter);
// The adapter an ID is mapped to, or null.
CDdmAdapter* FindDdmAdapter(const DdmAdapterMap& map, WORD id);

}  // namespace Qvpf

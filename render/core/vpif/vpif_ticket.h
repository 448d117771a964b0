// The VPIF job ticket: a small XML document put in front of the PJL job
// header that tells the printer which sheets of the job are special pages
// (covers, inserted sheets and page ranges with their own paper or sides).
// The special pages come from the "SpecialPagesSummary" block; the ticket's
// syntax and value texts come from the device description ("*VPIFSyntax:",
// "*VPIFValue:" of the options), looked up by the options' "*Value:"
// numbers.  Values from the description are XML-escaped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"
#include "jobheader/pjl_maker.h"
#include "records/sp_summary.h"

namespace Qvpf {

struct VPIFValue {
  std::string syntax;
  std::string value;
};

struct VPIFValueMap {
  IDeviceModelMgr* manager = nullptr;
  std::map<std::uint16_t, VPIFValue> entries;
};

struct VPIFNameMap {
  IDeviceModelMgr* manager = nullptr;
  std::map<std::uint16_t, std::string> entries;
};

// The XML writers; each appends and answers true.  An indent is a carriage
// return and a line feed followed by one tab per level.
bool VPIFOpenElement(std::string& out, const std::string& element, const std::string& indent);
bool VPIFOpenElementWithSyntax(std::string& out, const std::string& name, const std::string& syntax,
                               const std::string& indent);
bool VPIFCloseElement(std::string& out, const std::string& name, const std::string& indent);
bool VPIFWriteElement(std::string& out, const std::string& name, const std::string& syntax, const std::string& value,
                      const std::string& indent);
// The text with "&", "<", ">" and '"' as character entities.
std::string VPIFEscape(const std::string& text);

// The ticket model: the entries of the summary and the lookup maps.
class CVPIFSpecialPages {
 public:
  explicit CVPIFSpecialPages(IDeviceModelMgr* manager);

  SPSummaryEntryList& list() { return list_; }
  std::uint32_t entry_count() const { return entry_count_; }
  void set_entry_count(std::uint32_t count) { entry_count_ = count; }
  bool booklet() const { return booklet_; }
  void set_booklet(bool booklet) { booklet_ = booklet; }

  void BuildMaps();
  std::uint32_t LoadValueMap(VPIFValueMap& map, const char* list_feature, const char* key_feature);
  std::uint32_t LoadNameMap(VPIFNameMap& map, const char* feature);
  static bool FindValue(const VPIFValueMap& map, std::uint16_t number, VPIFValue& out);
  static bool FindName(const VPIFNameMap& map, std::uint16_t number, std::string& out);

  bool WriteEntries(std::string& out, const std::string& indent);
  bool WriteCover(std::string& out, const std::string& indent);
  bool WriteInsert(std::string& out, const std::string& indent);
  bool WritePageOverride(std::string& out, const std::string& indent);
  bool WriteMediaCol(std::string& out, const SPSummaryPaper& paper, const std::string& indent);
  bool WriteMediaSize(std::string& out, const SPSummaryPaper& paper, const std::string& indent);
  static std::string FormatInteger(std::uint32_t number);

  // The maps, for the tests.
  const VPIFValueMap& paper_type_map() const { return paper_type_; }
  const VPIFNameMap& insert_position_map() const { return insert_position_; }

 private:
  bool OpenGroup(std::string& out, std::uint8_t kind, const std::string& indent, bool* is_set);
  bool CloseGroup(std::string& out, std::uint8_t kind, const std::string& indent);
  bool AtEnd() const;

  IDeviceModelMgr* manager_;
  SPSummaryEntryList list_;
  std::uint32_t entry_count_ = 0;
  VPIFValueMap paper_type_, paper_color_, sides_, cover_printing_;
  VPIFNameMap paper_size_, inserter_, insert_position_;
  bool booklet_ = false;
};

// The booklet record of a ticket: {kind, booklet}.
struct VPIFBookletRecord {
  std::int32_t kind;
  std::int32_t booklet;
};

class CVPIFTicket {
 public:
  explicit CVPIFTicket(IDeviceModelMgr* manager) : pages_(manager) {}
  bool Load(const BYTE* bytes, std::uint32_t size, const VPIFBookletRecord& booklet);
  bool GetText(std::string& out);
  bool WriteDocument(std::string& out);
  bool WriteJobTemplateAttributes(std::string& out, const std::string& indent);
  bool built() const { return built_; }
  void set_built(bool built) { built_ = built; }
  std::string& text() { return text_; }
  CVPIFSpecialPages& pages() { return pages_; }

 private:
  bool built_ = false;
  CVPIFSpecialPages pages_;
  std::string text_;
};

class CVPIFTicketBuilder {
 public:
  explicit CVPIFTicketBuilder(IDeviceModelMgr* manager) : manager_(manager) {}
  bool Build(std::string& out, std::uint32_t size, const BYTE* bytes);

 private:
  std::unique_ptr<CVPIFTicket> ticket_;
  IDeviceModelMgr* manager_;
};

class CVPIFMaker : public CJclMakerBase {
 public:
  CVPIFMaker(IDeviceModelMgr* manager, CJobOwnerInfo* job_owner) : manager_(manager), job_owner_(job_owner) {}
  ~CVPIFMaker() override = default;
  bool IsSpecialPagesOn();
  // Appends the special-pages ticket to the header text; always true.
  bool MakeHeader(std::string& out) override;

 private:
  IDeviceModelMgr* manager_;
  CJobOwnerInfo* job_owner_;
};

}  // namespace Qvpf

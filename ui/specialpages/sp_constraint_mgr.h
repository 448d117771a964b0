// The special-pages constraint manager: on request it collects the options
// of the special-page features that the device description's rules grey out
// (DIMOUT) or hide (HIDE) while the Add dialogs are open, and then tells for
// each special page whether it uses one of them.  One per process.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CSPElement;
class IDataMgr;

class CSPConstraintMgr {
 public:
  // The process-wide manager, made on the first call with empty lists.
  static CSPConstraintMgr* GetInstance();

  virtual bool IsElementRestricted(IDataMgr& data, const CSPElement& element) const;
  virtual ~CSPConstraintMgr();
  virtual void CollectCoverValues(IDataMgr& data);
  virtual void CollectInsertValues(IDataMgr& data);
  virtual void CollectExceptionValues(IDataMgr& data);
  virtual void CollectPaperValues(IDataMgr& data);
  virtual void CollectConstraintTargets(IDataMgr& data, const std::string& feature, std::vector<std::string>& list);

  // Rebuilds the five lists with the three dialog-open settings "True", and
  // puts those settings back as they were.
  void Update(IDataMgr& data);

  const std::vector<std::string>& CoverOptions() const { return cover_options_; }
  const std::vector<std::string>& PrintingOptions() const { return printing_options_; }
  const std::vector<std::string>& ExceptionDuplex() const { return exception_duplex_; }
  const std::vector<std::string>& PaperSizes() const { return paper_sizes_; }
  const std::vector<std::string>& PaperTypes() const { return paper_types_; }

  // Empties the five lists (the tests' reset).
  void Clear();

  CSPConstraintMgr() = default;
  CSPConstraintMgr(const CSPConstraintMgr&) = delete;
  CSPConstraintMgr& operator=(const CSPConstraintMgr&) = delete;

 private:
  std::vector<std::string> cover_options_;
  std::vector<std::string> printing_options_;
  std::vector<std::string> exception_duplex_;
  std::vector<std::string> paper_sizes_;
  std::vector<std::string> paper_types_;
};

}  // namespace Qvpf

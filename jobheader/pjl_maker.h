// The PJL job header and trailer of a job, built from the command objects in
// their fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"

namespace Qvpf {

// The base of the job-ticket makers.
class CJclMakerBase {
 public:
  CJclMakerBase() = default;
  CJclMakerBase(const CJclMakerBase&) = delete;
  CJclMakerBase& operator=(const CJclMakerBase&) = delete;
  virtual ~CJclMakerBase() = default;
  virtual bool MakeHeader(std::string& out);
  virtual bool MakeTrailer(std::string& out);
};

class CPJLMaker : public CJclMakerBase {
 public:
  // `booklet_count` is the render core's (null in the user-interface plug-in).
  CPJLMaker(IDeviceModelMgr* manager, CJobOwnerInfo* job_info, std::int32_t* booklet_count = nullptr);
  ~CPJLMaker() override = default;

  void ReadPDLKind();
  bool MakeHeader(std::string& out) override;
  bool MakeTrailer(std::string& out) override;

  int dialect() const { return dialect_; }
  void set_dialect(int dialect) { dialect_ = dialect; }
  int pdl_kind() const { return pdl_kind_; }

  // The names of the commands the header runs for a PDL kind, in order.
  static std::vector<std::string> HeaderCommandNames(int pdl_kind);

 private:
  IDeviceModelMgr* manager_;
  CJobOwnerInfo* job_info_;
  int dialect_ = 3;
  int pdl_kind_ = 0;  // PostScript until "PDLKind" says otherwise
  std::int32_t* booklet_count_;
};

}  // namespace Qvpf

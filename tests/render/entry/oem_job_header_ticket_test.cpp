// The job header block: the special-pages ticket ahead of the PJL, and the
// job-owner texts an application gives the job through the private escapes
// (the render core's job-owner block) in the PJL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/core/rm_pdev.h"
#include "render/entry/oem_bridges.h"
#include "render/entry/oem_pdev.h"
#include "support/special_pages_model.h"
#include "support/sp_summary_vectors.h"

namespace qvtest {
namespace {

class TicketPdev : public Qvpf::COemPDEVUni {
 public:
  SpecialPagesModel model;
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

std::string Header(TicketPdev& pdev) {
  BYTE* block = nullptr;
  DWORD size = 0;
  std::int32_t booklet = 0;
  if (!pdev.BuildJobHeader(1, &booklet, &block, &size)) return {};
  std::string text(reinterpret_cast<char*>(block), size);
  std::free(block);
  return text;
}

TEST(OemJobHeaderTicket, TheTicketComesFirst) {
  TicketPdev pdev;
  pdev.SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
  pdev.model.Set("PDLKind", "PCLXL");
  const std::string without = Header(pdev);
  ASSERT_NE(without.find("@PJL"), std::string::npos);
  EXPECT_EQ(without.find("<?xml"), std::string::npos);

  pdev.model.Set("pfsst_VPIF_SpecialPages", "ON");
  pdev.model.Option("CoverPrintingOptions", "Printed", "5", "keyword", "printed-1");
  pdev.model.summary = SPBlock(1, {{1, 14, 0, 9, 0, 3, 4, 5, 0, 0, 0, 0, 0, 0}}, 8283);
  const std::string with = Header(pdev);
  ASSERT_EQ(with.rfind("<?xml", 0), 0u) << with;
  const auto end = with.find("</vpif>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(with.substr(end + 7), without);
}

// The job-owner block's fields (presence bits at 0).
constexpr WORD kOwnerBit = 0x01, kLoginBit = 0x20;
constexpr std::size_t kOwnerAt = 2, kLoginAt = 327;

TEST(OemJobHeaderOwner, TheEscapedJobOwnerAndLoginNameReachTheHeader) {
  TicketPdev pdev;
  pdev.SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
  pdev.model.Set("PDLKind", "PCL");
  pdev.model.Set("AccountingSystem", "Standard");
  pdev.model.SetOptionAttr("PJLInfo", "JOAU", "*MaxLength:", {"32"});
  auto core = std::make_unique<RmPDEV>();
  RmSignPdev(core.get());
  pdev.SetRenderPdev(core.get());

  const std::string plain = Header(pdev);
  ASSERT_NE(plain.find("@PJL"), std::string::npos);
  EXPECT_EQ(plain.find("@JOAU=escaped"), std::string::npos) << plain;

  // A login name longer than the block's short fields: it has a field of
  // 261 bytes and reaches the header whole.
  const std::string login(100, 'u');
  BYTE* block = core->private_escapes.job_owner;
  const WORD bits = kOwnerBit | kLoginBit;
  std::memcpy(block, &bits, sizeof bits);
  std::strcpy(reinterpret_cast<char*>(block + kOwnerAt), "escaped");
  std::strcpy(reinterpret_cast<char*>(block + kLoginAt), login.c_str());
  const std::string header = Header(pdev);
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@JOAU=escaped\"\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@LUNA=" + login + "\"\n"), std::string::npos) << header;
  pdev.SetRenderPdev(nullptr);
}

}  // namespace
}  // namespace qvtest

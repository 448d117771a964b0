// The job header block with the special-pages ticket ahead of the PJL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace qvtest

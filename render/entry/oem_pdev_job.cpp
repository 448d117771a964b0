// What the render core's job frame asks of the plug-in's PDEV object.
#include "render/entry/oem_bridges.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

bool COemPDEVUni::BuildJobHeader(int header, std::int32_t* booklet_count, BYTE** block, DWORD* size) {
  return OemBuildJobHeader(this, block, size, header, booklet_count);
}

void COemPDEVUni::GetJobOwnerText(char* out) {
  if (!out) return;
  out[0] = 0;
  OemGetJobOwnerText(out, GetDocumentInfo());
}

bool COemPDEVUni::HasHiddenWatermarkInfo() {
  DocumentInfoUni* document = GetDocumentInfo();
  return document && document->job_owner.GetAuxBuffer(kWorkBufferHvbSettings).size != 0;
}

}  // namespace Qvpf

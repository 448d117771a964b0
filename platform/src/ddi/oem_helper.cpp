// The core driver's OEM driver helper: spool writes recorded, short on the
// calls a test names.
#include <algorithm>

#include "platform/printoem.h"
#include "platform/spooler.h"

namespace plat::ddi {

// Stands in for the core driver's output side, keeping the accepted bytes in memory and optionally
// passing them on to the spooler. Each write logs its requested size, applies any limit set for
// that call number, forwards if asked, and then stores what was taken. Callers must look at the
// returned count, because a short or failed write still gives S_OK. The remaining driver calls are
// merely counted, and one mutex guards all state.
HRESULT OemDriverHelper::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) {
  if (pdwResult) *pdwResult = 0;
  if (!pBuffer && cbSize) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  sizes_.push_back(cbSize);
  DWORD take = cbSize;
  // The size was logged just before, so call numbers start at 1. ShortWrite(2, 100) cuts a second
  // write of 500 bytes to 100; a limit above the request changes nothing.
  if (auto it = short_writes_.find(sizes_.size()); it != short_writes_.end()) take = std::min(take, it->second);
  const BYTE* bytes = static_cast<const BYTE*>(pBuffer);
  if (forward_ && take) {
    DWORD written = 0;
    // On failure the count stays 0 and no bytes are stored, though the size remains logged.
    if (!pdevobj || !::WritePrinter(pdevobj->hPrinter, const_cast<BYTE*>(bytes), take, &written)) return S_OK;
    take = written;
  }
  if (take) spooled_.insert(spooled_.end(), bytes, bytes + take);
  if (pdwResult) *pdwResult = take;
  return S_OK;
}

// Counts as a normal write in the log and call numbering; the byte count is dropped.
HRESULT OemDriverHelper::DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD /*dwWait*/) {
  DWORD written = 0;
  return DrvWriteSpoolBuf(pdevobj, pBuffer, cbSize, &written);
}

#define QV_OTHER_CALL                         \
  {                                           \
    std::lock_guard<std::mutex> lock(mutex_); \
    ++other_calls_;                           \
    return E_NOTIMPL;                         \
  }

// Each of these bodies comes from the macro: lock, add one to other_calls_, return E_NOTIMPL.
HRESULT OemDriverHelper::DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) QV_OTHER_CALL HRESULT
    OemDriverHelper::DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) QV_OTHER_CALL HRESULT OemDriverHelper::DrvYMoveTo(
        PDEVOBJ, INT, DWORD, INT*) QV_OTHER_CALL HRESULT OemDriverHelper::DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID,
                                                                                                 DWORD, PDWORD)
        QV_OTHER_CALL HRESULT OemDriverHelper::DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD)
            QV_OTHER_CALL HRESULT OemDriverHelper::DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                                                 BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) QV_OTHER_CALL
#undef QV_OTHER_CALL

    std::vector<BYTE> OemDriverHelper::Spooled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return spooled_;
}

std::vector<DWORD> OemDriverHelper::WriteSizes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sizes_;
}

void OemDriverHelper::ShortWrite(std::size_t call, DWORD written) {
  std::lock_guard<std::mutex> lock(mutex_);
  short_writes_[call] = written;
}

void OemDriverHelper::ForwardToPrinter(bool forward) {
  std::lock_guard<std::mutex> lock(mutex_);
  forward_ = forward;
}

int OemDriverHelper::OtherCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return other_calls_;
}

}  // namespace plat::ddi

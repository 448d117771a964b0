/*
 * Fetches one spooler form and converts it to the render core's record. Lookup by name and by list
 * index both ask for the buffer size first, fetch level 1 data and pass one entry to a shared
 * conversion. The name is copied, so the result does not point into the temporary buffer.
 */
#include "render/core/rm_forms.h"

#include <vector>

#include "platform/spooler.h"

namespace {

// 1/1000 mm to 0.1 mm, rounded half up.
LONG ToTenths(LONG value) { return (value + 50) / 100; }

void Fill(const FORM_INFO_1W& form, RmSpoolerForm* out) {
  *out = RmSpoolerForm{};
  out->width = ToTenths(form.Size.cx);
  out->height = ToTenths(form.Size.cy);
  out->left = ToTenths(form.ImageableArea.left);
  out->top = ToTenths(form.ImageableArea.top);
  out->right = ToTenths(form.ImageableArea.right);
  out->bottom = ToTenths(form.ImageableArea.bottom);
  out->flags = form.Flags;
  // Stops after 31 characters, which leaves the cleared last element of name as its terminator.
  for (int i = 0; form.pName && i < 31 && form.pName[i]; ++i) out->name[i] = form.pName[i];
}

}  // namespace

int RmGetSpoolerForm(HANDLE printer, const WCHAR* name, DWORD index, RmSpoolerForm* out) {
  if (!printer || !out || (!name && index == 0)) return kRmFormBadArgument;
  DWORD needed = 0, count = 0;
  if (name) {
    GetFormW(printer, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed);
    if (needed == 0) return kRmFormSpoolerFailed;
    std::vector<BYTE> buffer(needed);
    if (!GetFormW(printer, const_cast<LPWSTR>(name), 1, buffer.data(), needed, &needed)) return kRmFormSpoolerFailed;
    Fill(*reinterpret_cast<FORM_INFO_1W*>(buffer.data()), out);
    return kRmFormFound;
  }
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return kRmFormSpoolerFailed;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return kRmFormSpoolerFailed;
  // The index counts from 1: with a count of 5, index 5 reads entry 4 and index 6 is beyond the
  // list.
  if (index > count) return kRmFormBeyondList;
  Fill(reinterpret_cast<FORM_INFO_1W*>(buffer.data())[index - 1], out);
  return kRmFormFound;
}

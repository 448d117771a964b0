// Form files as the registration recognises them (any file the user picks):
// Analyse must refuse or accept without reading outside the file, and an
// accepted form's body must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_util.h"
#include "ui/dialogcontrols/form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::u16string path = u"C:\\Forms\\input.qvf";
  if (!qvfuzz::WriteInputFile(path, data, size)) return 0;
  Qvpf::CQvFormFile form;
  if (!form.Open(path, 0, u".qvf")) return 0;
  if (!form.Analyse()) return 0;
  if (form.kind() < 1 || form.kind() > 3) std::abort();
  if (form.data_start() >= form.data_end() || form.data_end() >= form.size() || form.size() != size) std::abort();
  if (form.BodySize() == 0 || form.data_start() + form.BodySize() > form.size()) std::abort();
  return 0;
}

// The fixed function-ID adapters: the IDs that no description entry maps and
// the IDs whose value is not one option of one feature (DEVMODE fields,
// numbers kept as text, position codes made of two features, passwords,
// trays, forms, output sizes, values that depend on the model family).
#pragma once

#include <memory>
#include <vector>

#include "ddm/ddm_adapter.h"

namespace Qvpf {

// The fixed adapters of a manager in registration order, made under the
// manager's current description and "PDLKind".
std::vector<std::unique_ptr<CDdmAdapter>> MakeFixedAdapters(IDeviceModelMgr* manager);

}  // namespace Qvpf

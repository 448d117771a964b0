#include "devmodel/model_services.h"

#include "common/process_objects.h"
#include "common/resource_handler.h"
#include "common/user_registry.h"
#include "devmodel/attribute_cache.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/resource_lists.h"
#include "features/form.h"

namespace Qvpf {

void InstallModelServices() {
  // The per-user registry code finds the driver key through the description.
  SetDriverKeyPathSource(&GetDriverRegistryKeyPath);
  // The resource handler reads the library lists of descriptions here.
  SetLibraryListReader(&ReadDescriptionLibraryList);
  // The module's load initialises these locks at their steps.
  RegisterLoadLock(LoadStep::kAttributeCacheLock, "attribute-cache lock", &AttributeCacheLock);
  RegisterLoadLock(LoadStep::kDescriptionLock, "description lock", &DescriptionLock);
  RegisterLoadLock(LoadStep::kFormsLock, "forms lock", &FormsLock);
}

}  // namespace Qvpf

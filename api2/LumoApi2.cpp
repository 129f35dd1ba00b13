// Start-up of LumoApi2. Its units start service by service (schema, adapter, component for
// ReturnMgt, ResolutionCaseMgt, BusinessPoliciesMgt, RelatedItemsMgt); only the schema units
// have work: registering their classes by name. What runs here must not rely on the
// library's dynamic initializers.
#include "api2/eBayBusinessPoliciesMgtAPI.h"
#include "api2/eBayRelatedItemsMgtAPI.h"
#include "api2/eBayResolutionCaseMgtAPI.h"
#include "api2/eBayReturnMgtAPI.h"

namespace lumo::detail {

namespace {
// The class descriptions are constant-initialized, so they are complete before this runs;
// each registration runs once per process. The value tables are constant data that live as
// long as the library: unloading has nothing to release.
__attribute__((constructor)) void lumoApi2Load() {
  RegisterReturnMgtSchema();
  RegisterResolutionCaseMgtSchema();
  RegisterBusinessPoliciesMgtSchema();
  RegisterRelatedItemsMgtSchema();
}
}  // namespace

}  // namespace lumo::detail

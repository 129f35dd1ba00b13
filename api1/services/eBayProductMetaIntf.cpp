/*
 * Supplies the component definitions of the ProductMeta engine, whose constructor is inline.
 */
#include "api1/services/eBayProductMetaIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayProductMeta, TeBayService)

}  // namespace lumo

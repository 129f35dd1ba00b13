#include "core/engine/eBayHTTPLayer.h"

namespace lumo {
LUMO_ABSTRACT_COMPONENT_IMPL(TeBayHTTPLayer, TComponent)
TeBayHTTPLayer::~TeBayHTTPLayer() = default;
}  // namespace lumo

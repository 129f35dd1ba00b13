/*
 * Implements KitEngine's component macro in a single translation unit for the tests.
 */
#include "tests/kit/KitTest.h"

namespace lumo::test {

LUMO_ABSTRACT_COMPONENT_IMPL(KitEngine, TeBayService)

}  // namespace lumo::test

#include "partsengine/script/bodies.h"

namespace partsengine::script {

std::span<const SBodyRow> PropertyBodies() { return {}; }

}  // namespace partsengine::script

#include "partsengine/script/bodies.h"

namespace partsengine::script {

std::span<const SBodyRow> Layer3DBodies() { return {}; }

}  // namespace partsengine::script

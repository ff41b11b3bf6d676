#include "partsengine/script/bodies.h"

namespace partsengine::script {

std::span<const SBodyRow> FrameBodies() { return {}; }

}  // namespace partsengine::script

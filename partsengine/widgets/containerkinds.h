// The container widgets' views: layout box (8), panel (12), user component (15).
#pragma once

namespace partsengine {

void RegisterContainerViewKinds();

}  // namespace partsengine

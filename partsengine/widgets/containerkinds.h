// The container widgets' views: layout box (8).
#pragma once

namespace partsengine {

void RegisterContainerViewKinds();

}  // namespace partsengine

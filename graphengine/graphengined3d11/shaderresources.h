// The program's own shaders, compiled in at build time (written by slkpack from the software
// device's program numbers): the archives "SLK" 131 (sprite shader) and 132 (converted sprite
// shader), and the bicubic filter's bytecode "VSO" 120 (vertex) and "PSO" 111 (pixel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace graphengined3d11 {

// Copies the resource's bytes; false when it is missing or empty. The program has one set of
// resources: the module is not looked at.
bool LoadShaderResource(std::uintptr_t module, const std::string& name, const std::string& type,
                        std::vector<uint8_t>& data);

namespace testhooks {
// Serves `bytes` for the named resource (names are unique across the types) instead of the
// compiled-in one (an empty vector: a missing resource). RestoreShaderResources undoes every replacement.
void ReplaceShaderResource(const std::string& name, std::vector<uint8_t> bytes);
void RestoreShaderResources();
}  // namespace testhooks

}  // namespace graphengined3d11

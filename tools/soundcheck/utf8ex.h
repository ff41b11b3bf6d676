// EX text kept in UTF-8 (readable Japanese keys in the source tree) as a binary EX image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundcheck {

// The text is converted to cp932 and parsed by the runner's own parser. False with the parser's
// log (UTF-8) in error.
bool EXImageFromUtf8(const std::string& utf8, std::vector<uint8_t>& image, std::string& error);

}  // namespace soundcheck

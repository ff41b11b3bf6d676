// A capture of the sound output compared with its golden list of levels.
#pragma once

#include <string>

namespace soundcheck {

// `wav` is a capture as the capture writer lays it out (a 44-byte header, then 16-bit samples at
// 44100 Hz); `golden` holds lines "FRAMES LEFT RIGHT" (FRAMES frames of that sample pair), '#'
// starting a comment. True when they are equal; else false with the first difference, or what is
// wrong with either file, in `error` (the files named by `wavName` and `goldenName`). The list is
// walked in step with the capture: a count far beyond it costs nothing.
bool CompareCapture(const std::string& wav, const std::string& golden, const std::string& wavName,
                    const std::string& goldenName, std::string& error);

}  // namespace soundcheck

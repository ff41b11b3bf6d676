// Scenario packing: every function of scenario text files as a compiled entry named by the
// function, written into a .zpk archive; and the way back, one entry read through the runner's
// own reader and printed as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zpkpack/zpkpack.h"

namespace sfpack {

// Compiles every function of one scenario text (cp932 bytes) and appends one entry per
// function. False on the first problem, with "LABEL:line:column: message" (UTF-8) for a syntax
// error and "LABEL: reason" otherwise. Text outside the functions is refused too: the runner
// would stop reading there.
bool CompileText(const std::string& cp932, const std::string& label, std::vector<zpkpack::SEntry>& entries,
                 std::string& error);
// The same for a UTF-8 text file (a native path; a leading byte-order mark is skipped); the
// label is the path.
bool CompileFile(const std::string& path, std::vector<zpkpack::SEntry>& entries, std::string& error);
// Refuses two functions whose names the archive would not tell apart.
bool CheckNames(const std::vector<zpkpack::SEntry>& entries, std::string& error);

// One compiled entry as UTF-8 text: a line "kind<TAB>line<TAB>column<TAB>text" per line, then
// "attribute<TAB>key<TAB>value" per attribute. False when the entry does not read.
bool DumpCompiled(const std::vector<uint8_t>& entry, std::string& out);
// The bytes of the entry `name` (UTF-8) of an archive (a native path ending in .zpk).
bool ReadArchiveEntry(const std::string& archive, const std::string& name, std::vector<uint8_t>& out,
                      std::string& error);

}  // namespace sfpack

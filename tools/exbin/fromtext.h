// exbin's text mode: EX text read by the runner's own parser, written as a binary image, so
// fixtures can be kept as text.
#pragma once

#include <string>
#include <vector>

#include "tools/exbin/exbin.h"

namespace exfile {
class CDefineDataFactory;
}

namespace exbin {

// The binary entries of a definition set, sorted by name. False with a reason for what the
// binary form cannot carry (table rows of unequal length, an untyped element or cell).
bool EntriesFromFactory(exfile::CDefineDataFactory& factory, std::vector<SEntry>& entries, std::string& error);
// Parses a text file (native path) and gives its entries; false with the parser's log in error,
// or with the first line saved as UTF-8 (the text must be cp932).
bool EntriesFromTextFile(const std::string& nativePath, std::vector<SEntry>& entries, std::string& error);
// "exbin -t SOURCE -o FILE": argv as main has it, argv[1] being "-t". The exit status.
int RunTextMode(int argc, char** argv);

}  // namespace exbin

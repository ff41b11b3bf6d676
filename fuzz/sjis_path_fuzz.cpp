// Shift-JIS path and text helpers: no fault on any bytes, and the pieces fit together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/common/sjis.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A path whose last character is a lead byte without its trail byte: appending a backslash
// completes that character instead of adding a separator.
bool EndsCutOff(const std::string& s) {
    size_t i = 0;
    while (i + 1 < s.size()) i += common::IsSJISLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    return i + 1 == s.size() && common::IsSJISLeadByte(static_cast<unsigned char>(s[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte splits the input into a path and a search text for the replacement.
    if (size == 0) return 0;
    const size_t cut = data[0] % size;
    const std::string path(reinterpret_cast<const char*>(data) + 1, cut > 0 ? cut - 1 : 0);
    const std::string other(reinterpret_cast<const char*>(data) + (cut > 0 ? cut : 1), size - (cut > 0 ? cut : 1));

    const std::string dir = common::GetDirectoryWithBackslash(path);
    const std::string file = common::GetFileName(path);
    Check(dir + file == path);
    Check(dir.empty() || dir.back() == '\\');
    Check(common::GetDirectory(path) == common::RemoveBackslash(dir));
    Check(common::GetDirectoryWithBackslash(file).empty());

    const std::string stem = common::RemoveExtension(path);
    Check(StartsWith(path, stem) && StartsWith(stem, dir));
    const std::string ext = common::GetExtensionLower(path);
    Check(stem == path ? ext.empty() : ext.size() == path.size() - stem.size() - 1);

    const std::string added = common::AddBackslash(path);
    Check(added == path || added == path + '\\');
    if (!EndsCutOff(path)) {
        Check(common::RemoveBackslash(added) == path || added == path);
        Check(common::AddBackslash(added) == added);
    }
    Check(common::ToLowerSJIS(path).size() == path.size());

    Check(common::ReplaceStrings(path, {{other, other}}) == path);
    const std::string removed = common::ReplaceStrings(path, {{other, ""}});
    Check(removed.size() <= path.size());

    int value = 0;
    common::StringToInt(path, value);
    return 0;
}

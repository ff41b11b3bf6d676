// The String library's regular expressions: the input is a pattern, a subject and a replacement
// format separated by NUL bytes. Any input compiles or is refused, every match ends (found,
// not found, too complex or out of its time budget, a tenth of a second here), the code-point
// conversion is reversible, and what a search finds is a piece of the subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "libraries/string/regex.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stringlib::regex::CRegex::SetCallBudgetMsForTests(100);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace stringlib::regex;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const size_t nul = in.find('\0');
        part = in.substr(0, nul);
        in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    }
    for (std::string_view part : parts) Check(ToCp932(ToCodePoints(part)) == part);

    std::string error;
    const CRegex regex(parts[0], error);
    if (!regex.IsValid()) return 0;
    SMatch match;
    if (regex.Find(parts[1], false, &match, error) == EStatus::kMatch)
        Check(!match.groups.empty() && std::string_view(parts[1]).find(match.groups[0]) != std::string_view::npos);
    regex.Find(parts[1], true, nullptr, error);
    std::vector<std::string> all;
    if (regex.FindAll(parts[1], all, error) == EStatus::kMatch)
        for (const std::string& found : all) Check(parts[1].find(found) != std::string_view::npos);
    std::string replaced;
    if (regex.Replace(parts[1], parts[2], replaced, error) == EStatus::kNoMatch) Check(replaced == parts[1]);
    return 0;
}

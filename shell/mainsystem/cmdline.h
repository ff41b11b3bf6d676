// The runner's command line: switches written as a dash or a slash, one letter, "=" and a value
// (quoted when it holds spaces), and bare words, which are ignored. A malformed line (a switch
// without "=", an unclosed quote) is ignored as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mainsystem {

class CCmdLineCutter {
public:
    struct SItem {
        std::string key;  // one character for a switch; empty for a bare word or quoted text
        std::string value;
    };

    virtual ~CCmdLineCutter() = default;

    // Cuts the line (without the program's own name). False, with no items at all, when the line
    // is malformed.
    bool Cut(std::string_view line);
    const std::vector<SItem>& GetItems() const { return m_items; }

private:
    std::vector<SItem> m_items;
};

// "%x" and "%u" as the C library's scanner reads them (leading blanks, a sign, for "%x" an
// optional 0x); false when no digit follows. Values wrap like the scanner's.
bool ScanHex(const std::string& text, uint32_t& value);
bool ScanUnsigned(const std::string& text, uint32_t& value);

}  // namespace mainsystem

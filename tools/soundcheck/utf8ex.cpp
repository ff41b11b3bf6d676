/*
 * Converts UTF-8 EX text to cp932, parses it into a factory and flattens the factory's entries
 * into a binary image.
 */
#include "tools/soundcheck/utf8ex.h"

#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "foundation/common/codepage.h"
#include "tools/exbin/exbin.h"
#include "tools/exbin/fromtext.h"

namespace soundcheck {

bool EXImageFromUtf8(const std::string& utf8, std::vector<uint8_t>& image, std::string& error) {
    const std::string text = common::Cp932(utf8);
    exfile::CDefineDataFactory factory;
    std::string log;
    exfile::CEXTextAnalyser parser(&log);
    std::vector<exbin::SEntry> entries;
    if (!parser.AnalyseMemory(text.data(), text.size(), factory, nullptr)) {
        common::ConvertSjisToUtf8(error, log);
        return false;
    }
    if (!exbin::EntriesFromFactory(factory, entries, error)) return false;
    // Reached only after parsing and flattening both succeeded, so a failure leaves image as it
    // was.
    image = exbin::BuildImage(entries);
    return true;
}

}  // namespace soundcheck

// EX text parsing of hostile sources: lexer, constants, Emvo constants (answered by a table),
// statements, tables and trees. Whatever loads, even partly, is read back through the readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "tests/exfile/exdump.h"
#include "tests/support/shell_fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing_shell::FakeHost* debugFile = [] {
        testing_shell::SHostSettings settings;
        settings.namedValues.ints = {{"I", 7}, {"Both", 1}};
        settings.namedValues.floats = {{"F", 0.5f}};
        settings.namedValues.strings = {{"S", "text"}, {"Both", "b"}};
        settings.namedValues.bools = {{"B", true}};
        return new testing_shell::FakeHost(settings);
    }();
    exfile::CDefineDataFactory factory;
    std::string log;
    exfile::CEXTextAnalyser parser(&log);
    (void)parser.AnalyseMemory(reinterpret_cast<const char*>(data), size, factory,
                               size > 0 && (data[0] & 1) ? debugFile : nullptr);
    (void)exdump::Set(&factory);
    return 0;
}

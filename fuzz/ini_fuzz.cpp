// The start-up ini reader on arbitrary files. Input: up to four files separated by the bytes
// FF FE: "TamselStart.ini", then "a.inc", "b.inc" and "c.inn", which the first may include (and
// which may include each other or themselves). A parse must end, with a notice or without,
// never crash or recurse without end; whatever it keeps must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shellapi/usernotice.h"
#include "shell/startup/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        return true;
    }();
    (void)quiet;
    static const char* const kNames[] = {"TamselStart.ini", "a.inc", "b.inc", "c.inn"};
    std::map<std::string, std::vector<uint8_t>> files;
    size_t file = 0, start = 0;
    for (size_t i = 0; i <= size && file < 4; ++i) {
        if (i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE)) {
            files[kNames[file++]].assign(data + start, data + i);
            start = i + 2;
            ++i;
        }
    }
    startup::CIniFile ini;
    ini.SetFileSource(startup::CIniFile::MemorySource(files));
    ini.Load("TamselStart.ini");
    // Includes repeated at every level must not fan out without bound.
    if (ini.GetLoadDLLList().size() > 256 * size + 1) std::abort();
    for (int32_t i = 0; ini.GetLoadDLL(i); ++i)
        if (std::string(ini.GetLoadDLL(i)).size() > size) std::abort();
    return 0;
}

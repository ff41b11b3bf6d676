// Compiled-script loader: any bytes must either load or be refused, without reading out of
// bounds, exhausting memory or the stack; a file that loads must keep the code model's
// invariants (every number in a lookup is a valid index, every lookup finds what it indexes).
// Input: a whole file when it starts with "OK2"; anything else is taken as the unpacked body and
// packed behind a valid header first, so that mutations reach the chunk readers instead of
// dying in the zlib check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/wembly/zlibcodec.h"
#include "fuzz/fuzzconsole.h"
#include "vm/codemodel.h"

namespace {

using fuzzsupport::Check;
using fuzzsupport::Console;

void CheckLoaded(const vormelvm::CCodeModel& model) {
    for (const vormelvm::SFunctionInfo& function : model.GetFunctions()) {
        Check(model.GetFunction(function.number) == &function);
        const vormelvm::SFunctionInfo* at = model.FindFunctionAt(function.address);
        Check(at != nullptr && at->address == function.address);
        int32_t number = -1;
        Check(model.FindFunctionBySignature(function.signature, number));
        Check(model.GetFunction(number) != nullptr && model.GetFunction(number)->signature == function.signature);
        Check(model.FindFunctionNumber(function.name) <= function.number);
        const vormelvm::SFunctionInfo* byName = model.FindFunction(function.name);
        Check(!byName || byName->name == function.name);
        for (const vormelvm::SVariableInfo& variable : function.variables) {
            Check(variable.type.SlotCount() >= 0);
            (void)variable.type.ElementCode();
            (void)variable.type.BaseCode();
        }
        (void)function.returnType.TypeName();
    }
    for (size_t i = 0; i < model.GetStructs().size(); ++i) {
        Check(model.FindStructNumber(model.GetStructs()[i].name) <= static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < model.GetMessages().size(); ++i) {
        Check(model.GetMessage(static_cast<int32_t>(i)).size() == model.GetMessages()[i].size());
    }
    for (int32_t i = 0; i < model.GetStringCount(); ++i) Check(model.GetString(i) != nullptr);
    for (const vormelvm::SSwitchTable& table : model.GetSwitchTables()) {
        if (table.caseType != vormelvm::SSwitchTable::kStringCases) continue;
        for (const auto& [text, address] : table.stringCases) {
            int32_t found = -2;
            Check(table.FindString(text, found) || address == -1);
        }
    }
    Check(model.GetMessage(-1).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string& console = Console();
    std::vector<uint8_t> file;
    if (size < 3 || std::memcmp(data, "OK2", 3) != 0) {
        static auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
        IMemory* packed = compressor->Compress(data, static_cast<uint32_t>(size));
        Check(packed != nullptr);
        const uint32_t packedSize = static_cast<uint32_t>(packed->GetSize());
        const uint32_t header[4] = {0x00324B4Fu, 0, static_cast<uint32_t>(size), packedSize};  // "OK2\0"
        file.resize(sizeof(header) + packedSize);
        std::memcpy(file.data(), header, sizeof(header));
        std::memcpy(file.data() + sizeof(header), packed->GetData(), packedSize);
        packed->Release();
        data = file.data();
        size = file.size();
    }
    {
        vormelvm::CCodeModel model;
        if (model.LoadFromMemory(data, size, "fuzz.okb")) CheckLoaded(model);
    }
    console.clear();
    return 0;
}

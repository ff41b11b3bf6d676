// The debug-information file from arbitrary bytes: never a crash or an allocation the bytes cannot
// justify. The first byte picks the input: 0 a whole file as stored; otherwise the rest is the
// unpacked body, packed here at version 3 + (byte % 5), so that mutations reach every section
// instead of dying in the zlib stream. Whatever loads is queried in full, and the offset index
// must answer as the walk of the line tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "debug/debugfile/debugfile.h"
#include "tools/okbasm/okbasm.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckPosition(debugfile::CDebugFile& file, uint32_t offset) {
    int32_t want = -1, wantLine = -1;
    for (int32_t f = 0; f < file.GetFileCount(); ++f) {
        if (file.GetSourceFile(f)->lines.FindLine(wantLine, offset)) {
            want = f;
            break;
        }
    }
    if (want < 0) wantLine = -1;
    int32_t got = 0, gotLine = 0;
    file.FindSourcePosition(got, gotLine, static_cast<int32_t>(offset));
    Check(got == want && gotLine == wantLine);
}

void Query(debugfile::CDebugFile& file) {
    for (int32_t f = 0; f < file.GetFileCount(); ++f) {
        const auto u = static_cast<uint32_t>(f);
        Check(file.GetFileName(u) != nullptr);
        if (IMemory* text = file.GetSourceText(u))
            Check(text->GetSize() >= 2 && text->GetData()[text->GetSize() - 1] == 0);
        const std::span<const int32_t> offsets = file.GetSourceFile(f)->lines.GetOffsets();
        for (size_t line = 0; line < offsets.size() && line < 64; ++line) {
            int32_t offset = 0;
            if (file.GetLineCodeOffset(f, static_cast<int32_t>(line), offset)) Check(offset != -1);
            const auto o = static_cast<uint32_t>(offsets[line]);
            for (uint32_t near : {o - 1, o, o + 1}) CheckPosition(file, near);
        }
        for (int32_t i = 0; i < file.GetVarSourceCount(u); ++i) {
            const IDebugFileVarSource* v = file.GetVarSource(f, static_cast<uint32_t>(i));
            Check(v && v->GetName() && v->GetStringValue() && v->GetType());
            (void)debugfile::FormatTypeName(v->GetType());
            (void)v->GetPositionB(), (void)v->GetPositionD();
            (void)file.HasNamedInt(v->GetName()), (void)file.GetNamedString(v->GetName());
        }
    }
    for (int32_t i = 0; i < file.GetFunctionCount(); ++i) {
        const IDebugFileFunction* function = file.GetFunction(static_cast<uint32_t>(i));
        Check(function && function->GetSignature() && function->GetInfoText());
        Check(file.FindFunction(function->GetName()) != nullptr);
    }
    for (int32_t i = 0; i < file.GetStructCount(); ++i) {
        const IDebugFileStruct* s = file.GetStruct(static_cast<uint32_t>(i));
        Check(s != nullptr);
        for (int32_t m = 0; m < s->GetMethodCount(); ++m) Check(s->GetMethod(m) != nullptr);
    }
    CheckPosition(file, 0);
    CheckPosition(file, UINT32_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    debugfile::CDebugFile file;
    bool loaded;
    if (data[0] == 0) {
        loaded = file.Parse(data + 1, size - 1);
    } else {
        const std::vector<uint8_t> body(data + 1, data + size);
        loaded = file.Parse(okbasm::PackDebugFile(3 + data[0] % 5, body, 0, okbasm::ECompression::Stored));
    }
    Check(loaded == file.IsDebugMode());
    if (!loaded) {
        Check(file.GetFileCount() == 0 && file.GetFunctionCount() == 0);
        return 0;
    }
    Check(file.GetVersion() >= 3);
    Query(file);
    return 0;
}

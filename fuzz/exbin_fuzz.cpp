// Binary EX reading of hostile images. The first byte picks what the rest is:
//   0: the whole image file;
//   1: an unpacked body (entry count from its first 4 bytes), wrapped in a valid header and a
//      valid packed stream, since random bytes rarely inflate.
// Whatever loads, even partly, is then read back through the reader interfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exfile/exbinary.h"
#include "exfile/exdata.h"
#include "foundation/common/values.h"
#include "tools/exbin/exbin.h"

namespace {

void Walk(IEXTreeReader* tree, int depth);

void WalkDefinition(exfile::CDefineData* d, int depth) {
    if (!d || depth > 8) return;
    common::CStringWrapper s;
    (void)d->ReadInt(0);
    (void)d->ReadFloat(0);
    (void)d->GetString("");
    if (auto* a = d->GetArray()) {
        for (int32_t i = 0; i < a->GetCount() && i < 64; ++i) {
            a->GetString(&s, i, "");
            WalkDefinition(a->GetElement(i), depth + 1);
        }
    }
    if (auto* t = d->GetTable()) {
        for (int32_t r = 0; r < t->GetRowCount() && r < 64; ++r) {
            for (int32_t c = 0; c < t->GetColumnCount() + 1 && c < 16; ++c) (void)t->GetInt(r, c, 0);
        }
        (void)t->FindIntKeyRow(0);
        (void)t->FindStringKeyRow("");
    }
    if (auto* tr = d->GetTree()) Walk(tr, depth + 1);
}

void Walk(IEXTreeReader* tree, int depth) {
    if (!tree || depth > 8) return;
    common::CStringWrapper s;
    for (int32_t i = 0; i < tree->CountTrees() && i < 64; ++i) {
        if (tree->GetTreeName(&s, i)) Walk(tree->GetTree(s.Text().c_str()), depth + 1);
    }
    for (int32_t i = 0; i < tree->CountValues() && i < 64; ++i) {
        if (tree->GetValueName(&s, i)) {
            (void)tree->GetType(s.Text().c_str());
            (void)tree->GetInt(s.Text().c_str(), 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image;
    if (data[0] == 1) {
        int32_t count = 0;
        if (size >= 5) std::memcpy(&count, data + 1, 4);
        std::vector<uint8_t> body(data + (size >= 5 ? 5 : 1), data + size);
        image = exbin::BuildImageFromBody(body, count);
    } else {
        image.assign(data + 1, data + size);
    }
    exfile::CDefineDataFactory factory;
    std::string log;
    exfile::CEXBinaryAnalyser analyser(&log);
    (void)analyser.Analyse(image.data(), image.size(), &factory);
    for (const auto& [masked, definition] : factory.Definitions()) WalkDefinition(definition.get(), 0);
    Walk(&factory, 0);
    return 0;
}

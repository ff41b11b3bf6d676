// Write-then-parse round trips of the EX text writer. The first byte picks the document:
//   0: EX text parsed from the rest;
//   1: a binary image whose unpacked body is the rest (entry count from its first 4 bytes);
//   2: builder operations coded in the rest (what the EXWriter library can make); after each, the
//      positional answers of the set and of every tree node must agree with walks over them.
// When the writer accepts a document, its text must load to the same values (every value, element
// and cell of the same type and bits), and writing that again must give a text that loads to the
// same data: anything else is a writer fault and aborts. (Key rows are compared only between
// loaded texts: the builder's tables keep no key index.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exfile/exbinary.h"
#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "exfile/exwriter.h"
#include "foundation/common/values.h"
#include "tests/exfile/exdump.h"
#include "tools/exbin/exbin.h"

namespace {

bool ParseText(const std::string& text, exfile::CDefineDataFactory& factory) {
    std::string log;
    exfile::CEXTextAnalyser parser(&log);
    return parser.AnalyseMemory(text.data(), text.size(), factory, nullptr);
}

// A path of one to three parts from a few names (with quotes, dots, empty parts and the name
// a number could take for a decibel mark).
std::string Path(const uint8_t*& p, const uint8_t* end) {
    static const char* const names[] = {"a", "b", "db", "\"d.e\"", "", "int", "x y", "\x96\xBC"};
    std::string path;
    const int parts = p < end ? (*p++ % 3) + 1 : 1;
    for (int i = 0; i < parts; ++i) {
        if (i > 0) path += '.';
        path += names[p < end ? *p++ % 8 : 0];
    }
    return path;
}

// The values a set holds as its text can carry them: a definition that holds nothing (type 0) is
// not written, and a node's value that holds nothing is written as a plain node.
void DropEmptyValues(exfile::CDefineDataTree& node) {
    if (node.GetValue() && node.GetValue()->GetType() == exfile::kTypeNone) node.DropValue();
    for (int32_t i = 0; i < node.GetChildCount(); ++i) DropEmptyValues(*node.GetChild(i));
}

std::string Values(exfile::CDefineDataFactory& f) {
    std::vector<std::string> empty;
    for (const auto& [masked, def] : f.Definitions()) {
        if (def->GetType() == exfile::kTypeNone) empty.push_back(def->GetName());
        if (def->GetTree()) DropEmptyValues(*def->GetTree());
    }
    for (const std::string& name : empty) f.Remove(name);
    return exdump::Set(&f, false);
}

void CheckNode(exfile::CDefineDataTree& node) {
    int32_t trees = 0, values = 0;
    common::CStringWrapper name;
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        exfile::CDefineDataTree* child = node.GetChild(i);
        const bool named = child->GetValue() ? node.GetValueName(&name, values++) : node.GetTreeName(&name, trees++);
        if (!named || name.Text() != child->GetName()) std::abort();
        CheckNode(*child);
    }
    if (node.CountTrees() != trees || node.CountValues() != values) std::abort();
}

void CheckPositions(exfile::CDefineDataFactory& f) {
    std::vector<std::string> trees, values;
    f.CollectNames("", false, trees);
    f.CollectNames("", true, values);
    if (f.CountTrees() != static_cast<int32_t>(trees.size()) || f.CountValues() != static_cast<int32_t>(values.size()))
        std::abort();
    common::CStringWrapper name;
    for (size_t i = 0; i < trees.size(); ++i)
        if (!f.GetTreeName(&name, static_cast<int32_t>(i)) || name.Text() != trees[i]) std::abort();
    for (size_t i = 0; i < values.size(); ++i)
        if (!f.GetValueName(&name, static_cast<int32_t>(i)) || name.Text() != values[i]) std::abort();
    for (const auto& [masked, def] : f.Definitions())
        if (def->GetTree()) CheckNode(*def->GetTree());
}

void Build(const uint8_t* p, const uint8_t* end, exfile::CDefineDataFactory& f) {
    while (p < end) {
        const uint8_t op = *p++ % 14;
        const std::string path = Path(p, end);
        const int32_t value = p < end ? static_cast<int8_t>(*p++) : 0;
        const std::string text(1, static_cast<char>('a' + (value & 7)));
        switch (op) {
        case 0: exfile::SetDefineInt(f.GetOrCreatePath(path), value); break;
        case 1:
            if (auto* d = f.GetOrCreatePath(path)) d->SetFloatValueTyped(static_cast<float>(value) / 4);
            break;
        case 2:
            if (auto* d = f.GetOrCreatePath(path)) d->SetStringValue(text);
            break;
        case 3: f.AppendArrayInt(path, value); break;
        case 4: f.AppendArrayString(path, text); break;
        case 5: f.AddIntColumn(path, text, value & 1); break;
        case 6: f.AddFloatColumn(path, text); break;
        case 7: f.AddStringColumn(path, text, value & 1); break;
        case 8: f.AppendTableInt(path, value); break;
        case 9: f.AppendTableFloat(path, static_cast<float>(value) / 2); break;
        case 10: f.AppendTableString(path, text); break;
        case 11: f.RemovePath(path); break;
        case 12: f.MovePath(path, Path(p, end)); break;
        default: f.GetOrCreate(text, -1)->SetExtend(value & 1); break;
        }
        CheckPositions(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    exfile::CDefineDataFactory first;
    const uint8_t* rest = data + 1;
    const uint8_t* end = data + size;
    switch (data[0]) {
    case 0: (void)ParseText(std::string(rest, end), first); break;
    case 1: {
        int32_t count = 0;
        if (size >= 5) std::memcpy(&count, rest, 4);
        const std::vector<uint8_t> body(size >= 5 ? rest + 4 : rest, end);
        const std::vector<uint8_t> image = exbin::BuildImageFromBody(body, count);
        std::string log;
        exfile::CEXBinaryAnalyser reader(&log);
        (void)reader.Analyse(image.data(), image.size(), &first);
        break;
    }
    case 2: Build(rest, end, first); break;
    default: return 0;
    }
    std::string text;
    if (!exfile::WriteEXText(first, text)) return 0;
    exfile::CDefineDataFactory second;
    if (!ParseText(text, second)) std::abort();
    const std::string written = Values(first);
    const std::string read = Values(second);
    if (written != read) {
        std::fprintf(stderr, "written:\n%s\nread back:\n%s\n", written.c_str(), read.c_str());
        std::abort();
    }
    std::string again;
    if (!exfile::WriteEXText(second, again)) std::abort();
    exfile::CDefineDataFactory third;
    if (!ParseText(again, third)) std::abort();
    if (exdump::Set(&second) != exdump::Set(&third)) std::abort();
    return 0;
}

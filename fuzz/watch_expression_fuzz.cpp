// Watch expressions from arbitrary text, evaluated against a machine made of tables: never a
// crash, never unbounded recursion (deep nesting is refused by the parser). The input up to its
// first NUL is the text; the bytes after it overwrite the global page's words, so that reading
// meets page numbers, slots and optional flags that name nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "debug/dpanalysis/expression.h"
#include "tests/debug/watchmodel.h"

using watchmodel::CModel;
using watchmodel::Named;
using watchmodel::T;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Every kind of variable the reader knows, a struct that holds itself, and a method frame.
void Build(CModel& m) {
    m.structs = {{"Node", {{"v", T(10)}, {"next", Named(13, "Node")}, {"f", T(11)}}}, {"Box", {{"n", T(10)}}}};
    m.functions = {{{"i", T(10)}, {"s", T(12)}}, {{"k", T(18)}, {"", T(0)}}};
    const int32_t node = m.next;
    m.Struct(0, {5, node, CModel::Bits(1.5f)});
    const int32_t text = m.Text("abc");
    const int32_t ints = m.Words({1, 2, 3, 4, 5});
    const int32_t nested = m.Words({ints, ints});
    m.SetGlobals({{"n", T(10)},
                  {"s", T(12)},
                  {"node", Named(13, "Node")},
                  {"a", T(79, T(10))},
                  {"aa", T(79, T(79, T(10)))},
                  {"r", T(18)},
                  {"", T(0)},
                  {"rf", T(19)},
                  {"", T(0)},
                  {"d", T(63)},
                  {"o", T(86, T(10))},
                  {"", T(0)},
                  {"oo", T(86, T(86, T(10)))},
                  {"", T(0)},
                  {"ro", T(87, T(10))},
                  {"", T(0)},
                  {"ref", T(82, T(10))},
                  {"", T(0)},
                  {"refs", T(82, T(12))},
                  {"bare", T(79)},
                  {"b", T(47)},
                  {"e", Named(92, "E")},
                  {"x", T(11)},
                  {"odd", T(7)}},
                 {7, text, node, ints, nested, ints, 2,    node, 2, m.Delegate(3),      4, 0, 9,
                  1, ints, 0,    ints, 1,      text, ints, 1,    3, CModel::Bits(0.5f), 0});
    m.Frame(0, {3, text});
    m.Frame(1, {ints, 4}, m.Struct(1, {8}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    CModel model;
    Build(model);
    if (nul != std::string_view::npos) {
        std::vector<uint8_t>& words = model.pages[model.globalPage].memory.bytes;
        const std::string_view patch = input.substr(nul + 1);
        std::memcpy(words.data(), patch.data(), std::min(patch.size(), words.size()));
    }
    const dpanalysis::SVMInterfaces vm = model.Views();

    dpanalysis::CExpression e;
    const bool parsed = e.Parse(text);
    Check(parsed == e.HasTree());
    dpanalysis::CTokenResult value;
    e.Evaluate(value, vm);
    Check(parsed || !value.valid);
    std::string out = "unchanged";
    const bool shown = e.EvaluateToString(out, vm);
    Check(shown == value.valid);
    Check(shown || out == "unchanged");
    e.EvaluateToBool(vm);
    const std::string described = value.Describe();
    Check(!described.empty());
    // A failed parse leaves nothing behind; a second parse of the same text agrees.
    dpanalysis::CExpression again;
    Check(again.Parse(text) == parsed);
    return 0;
}

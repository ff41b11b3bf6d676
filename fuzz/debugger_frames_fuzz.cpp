// The debugger's side of the tool protocol from arbitrary frames: never a crash, a read outside a
// page or an allocation the frames cannot justify. The first byte picks the input: 0 the rest is
// the breakpoint file's text; otherwise the rest is a run of frames (u8 message 0x900 + n % 20,
// i32 wParam, i32 lParam, u16 payload length, payload), each handled as if the tool had sent it,
// followed by a run command and a traced instruction, over a paused machine made of tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "debug/dpanalysis/breakpoints.h"
#include "debug/dpanalysis/controller.h"
#include "foundation/shellapi/processwide.h"
#include "tests/debug/fakedebugfile.h"
#include "tests/debug/fakemachine.h"

namespace {

using fakemachine::CMachine;
using fakemachine::Named;
using fakemachine::T;

void Build(CMachine& vm, fakedebugfile::CDebugFile& file) {
    vm.functionNames = {"main", "CFoo@Draw", "CFoo@0"};
    vm.structs = {{"CFoo", {{"x", T(10)}, {"list", T(79, Named(13, "CFoo"))}, {"d", T(63)}}}};
    vm.locals = {{{"v", T(10)}, {"b", T(47)}, {"s", T(12)}, {"o", T(86, T(11))}}, {{"k", T(11)}, {"r", T(82, T(10))}}};
    const int32_t text = vm.Text("hi");
    const int32_t list = vm.Array(Named(13, "CFoo"), {3, -1, 7});
    const int32_t foo = vm.Struct(0, {3, list, 6}, 2);
    const int32_t global = vm.Globals({{"g", T(10)}, {"t", T(12)}, {"foo", Named(13, "CFoo")}}, {9, text, foo});
    vm.Frame(0, {7, 1, text, CMachine::Bits(0.5f), 0}, -1, -1);
    vm.Frame(1, {CMachine::Bits(1.5f), global, 1}, foo, 20);
    vm.thisStack = {foo};
    vm.Add(5, {foo, 1, -1, 2, 99, 4}, 1);
    vm.codeOffset = 30;
    file.lines = {{20, {0, 3}}, {30, {0, 7}}, {40, {1, 2}}};
    file.files.resize(2);
    file.files[0].name = "main.s";
    file.files[0].text.bytes = {'x', 0};
    file.files[1].name = "inc.s";
    fakedebugfile::SVarSource v;
    v.kind = 1;
    v.type = T(10);
    v.name = "v";
    v.function = 0;
    file.files[0].vars.push_back(v);
    file.functions = {{"main", "", 0}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        // Toggles write the breakpoint file: into a folder that does not exist, so nothing is.
        mainsystem::SetGameFolder("/nonexistent/tamsel-fuzz");
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    if (data[0] == 0) {
        dpanalysis::CBreakPointFile file("/nonexistent/tamsel-fuzz/DP/BreakPointFile.txt");
        file.Parse(std::span<const uint8_t>(data + 1, size - 1));
        for (const auto& p : file.Points()) {
            if (p.fileName.find('\n') != std::string::npos) std::abort();
        }
        return 0;
    }

    CMachine vm;
    fakedebugfile::CDebugFile debugFile;
    Build(vm, debugFile);
    auto* controller = new dpanalysis::CController;
    if (!controller->InitWith(&debugFile, vm.Views())) std::abort();
    dpanalysis::CToolConnection& connection = *controller->Connection();

    size_t at = 1;
    auto take = [&](void* out, size_t n) {
        if (size - at < n) return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    };
    for (int frames = 0; frames < 64; ++frames) {
        uint8_t message = 0;
        int32_t wParam = 0, lParam = 0;
        uint16_t length = 0;
        if (!take(&message, 1) || !take(&wParam, 4) || !take(&lParam, 4) || !take(&length, 2)) break;
        const size_t n = std::min<size_t>(length, size - at);
        const std::span<const uint8_t> payload(data + at, n);
        at += n;
        connection.Handle(0x900 + message % 20, wParam, lParam, payload);
        controller->RunCommand(wParam % 8);
        controller->OnTrace(lParam % 64);
        controller->Refresh();
    }
    dpanalysis::CModel& model = *controller->Model();
    std::vector<dpanalysis::SRefMismatch> mismatches;
    model.CheckReferenceCounts(mismatches);
    controller->Release();
    return 0;
}

// Inspection and tooling of an instance: the FBX text export.
#include "plovengine/export/fbxtext.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

// The text also when it is empty (no instance, no model, a model still loading).
void ExportFbxText(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    result.InitString(instance ? ExportInstanceFbxText(*instance, Int(args, 1)) : std::string());
}

constexpr SBodyRow kRows[] = {
    {kExportFbxText, ExportFbxText},
};

}  // namespace

std::span<const SBodyRow> InspectBodies() { return kRows; }

}  // namespace plovengine::script

// Polygon files over hostile bytes: the reader keeps every index it hands out inside its lists and
// at most four weights a vertex; a model built from what it read keeps every corner inside the
// vertex and normal-key lists and every mesh within the bone limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "plovengine/model/polydata.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"

namespace {

// Reports queue instead of opening notices: this thread is not the report thread.
struct SQuietReports {
    SQuietReports() { plovengine::SetReportThread(std::thread::id()); }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SQuietReports quiet;
    // No archive, no image services: textures never load, so models with materials that name a
    // texture fail their build; everything else is built whole.
    static plovengine::CResourceManager manager({}, {}, {}, {}, false);
    static plovengine::CGameTextureCache textures(manager);

    plovengine::CPolFileReader reader;
    if (reader.Read(data, size)) {
        for (const auto& object : reader.GetObjects()) {
            for (const auto& v : object->vertices) Check(v.weights.size() <= 4);
            for (const auto& f : object->faces)
                for (size_t k = 0; k < 3; ++k) {
                    Check(f.position[k] >= 0 && static_cast<size_t>(f.position[k]) < object->vertices.size());
                    Check(f.uv1[k] >= 0 && static_cast<size_t>(f.uv1[k]) < object->uvs.size());
                }
        }
    }
    for (bool merge : {false, true}) {
        common::CInterfacePtr<plovengine::CPolyData> model(new plovengine::CPolyData("fuzz", nullptr));
        if (!model->Build(data, size, nullptr, "fuzz\\fuzz.pol", textures, manager, nullptr, nullptr, merge)) continue;
        const auto& vertices = model->GetVertices();
        int32_t faces = 0;
        for (const auto& mesh : model->GetMeshes()) {
            Check(mesh->bones.size() <= static_cast<size_t>(plovengine::CPolyData::kBoneLimit));
            faces += mesh->GetFaceCount();
            for (const auto& face : mesh->faces)
                for (const auto& c : face) {
                    Check(c.vertex >= 0 && static_cast<size_t>(c.vertex) < vertices.size());
                    Check(c.normalKey >= 0 && static_cast<size_t>(c.normalKey) < model->GetNormalKeys().size());
                }
        }
        Check(faces == model->GetFaceCount());
        model->GetDebugText();
        model->FindRootBone();
        model->GetPolygonVertexIndices();
    }
    plovengine::TakeReportedErrors();
    return 0;
}

// An instance's polygon geometry as the text of a one-model FBX 7.4 ASCII scene: a fixed template
// with the vertex positions, the polygon vertex indices, the model name, the translation and the
// two counts put in. Nothing else of the instance is exported.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/math3d/math3d.h"

namespace plovengine {

class CInstance;

// B x S(scale) x R x S(100): the instance's world matrix without the translation, in centimetres.
math3d::SMatrix MakeFbxExportMatrix(const math3d::SMatrix& base, const math3d::S3D& scale,
                                    const math3d::SMatrix& rotation);

// The model name: the resource name with every "\" made "_" (never inside a two-byte character),
// then the instance number.
std::string MakeFbxModelName(const std::string& resourceName, int32_t instance);

// The whole text from the pieces: vertex values (already transformed, z negated), polygon vertex
// indices, model name and the instance position (written times 100, 100, -100). Empty lists give
// an empty "a: " line and a count of 0.
std::string MakeFbxText(std::span<const float> vertexValues, std::span<const int32_t> indices,
                        const std::string& modelName, const math3d::S3D& position);

// The text of instance number `instance`; empty without a model or while the model loads.
std::string ExportInstanceFbxText(const CInstance& instance, int32_t instanceNumber);

}  // namespace plovengine

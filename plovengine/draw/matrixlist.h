// The two lists a skinned draw reads: the bone matrices of a skeleton (CMatrixList) and a draw
// group's matrix palette, the model bone numbers its vertices' bone slots stand for
// (CMatrixIndexList).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "graphengine/graphengine/drawparams.h"

namespace plovengine {

class CMatrixList : public IBoneMatrixSource {
public:
    int32_t GetMatrixCount() const override { return static_cast<int32_t>(m_matrices.size()); }
    // Null outside 0 .. count - 1.
    const math3d::SMatrix* GetMatrix(int32_t index) const override;

    int32_t GetCount() const { return GetMatrixCount(); }
    // New matrices are identities.
    void Resize(int32_t count);
    void SetAllIdentity();
    math3d::SMatrix& operator[](size_t index) { return m_matrices[index]; }
    const math3d::SMatrix& operator[](size_t index) const { return m_matrices[index]; }
    std::vector<math3d::SMatrix>& Matrices() { return m_matrices; }
    const std::vector<math3d::SMatrix>& Matrices() const { return m_matrices; }

private:
    std::vector<math3d::SMatrix> m_matrices;
};

class CMatrixIndexList : public IBoneIndexList {
public:
    CMatrixIndexList() = default;
    explicit CMatrixIndexList(std::vector<int32_t> indices) : m_indices(std::move(indices)) {}

    int32_t GetEntryCount() const override { return static_cast<int32_t>(m_indices.size()); }
    // 0 outside 0 .. count - 1.
    int32_t GetBoneNumber(int32_t entry) const override { return GetIndex(entry); }

    int32_t GetCount() const { return GetEntryCount(); }
    int32_t GetIndex(int32_t entry) const {
        return entry >= 0 && static_cast<size_t>(entry) < m_indices.size() ? m_indices[static_cast<size_t>(entry)] : 0;
    }
    std::vector<int32_t>& Indices() { return m_indices; }
    const std::vector<int32_t>& Indices() const { return m_indices; }

private:
    std::vector<int32_t> m_indices;
};

}  // namespace plovengine

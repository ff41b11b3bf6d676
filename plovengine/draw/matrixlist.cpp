/*
 * Bounds-checked access to the bone matrices: a negative index gives null and a negative count
 * empties the list, so neither is cast to a huge size.
 */
#include "plovengine/draw/matrixlist.h"

namespace plovengine {

const math3d::SMatrix* CMatrixList::GetMatrix(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_matrices.size()) return nullptr;
    return &m_matrices[static_cast<size_t>(index)];
}

void CMatrixList::Resize(int32_t count) { m_matrices.resize(count > 0 ? static_cast<size_t>(count) : 0); }

void CMatrixList::SetAllIdentity() {
    for (math3d::SMatrix& m : m_matrices) m.SetIdentity();
}

}  // namespace plovengine

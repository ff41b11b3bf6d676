/*
 * Counts down one budget per thread: the outermost CPartsImageLoad fills it, TakePartsImageRecords
 * draws on it, and nested scopes leave it alone.
 */
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

namespace {

thread_local bool t_loading = false;
thread_local int64_t t_left = 0;

}  // namespace

CPartsImageLoad::CPartsImageLoad() : m_outermost(!t_loading) {
    if (!m_outermost) return;
    t_loading = true;
    t_left = kPartsImageMaxRecords;
}

CPartsImageLoad::~CPartsImageLoad() {
    if (m_outermost) t_loading = false;
}

bool TakePartsImageRecords(int64_t count, int64_t weight) {
    if (count < 0 || weight < 0) return false;
    if (!t_loading) return true;
    // Dividing avoids overflow in count * weight: with 100 left and weight 16, 6 records fit and 7
    // do not.
    if (weight != 0 && count > t_left / weight) return false;
    t_left -= count * weight;
    return true;
}

}  // namespace partsengine

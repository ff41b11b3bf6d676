// The load budget of a parts image: what one load on a thread may make, shared by the scopes made
// inside it, and no bound outside a load.
#include "partsengine/sprites/loadbudget.h"

#include <gtest/gtest.h>

namespace {

using namespace partsengine;

TEST(PartsImageLoadBudget, ALoadTakesUpToItsBoundAndScopesInsideShareIt) {
    EXPECT_TRUE(TakePartsImageRecords(kPartsImageMaxRecords * 4));
    {
        const CPartsImageLoad load;
        EXPECT_TRUE(TakePartsImageRecords(kPartsImageMaxRecords / 2 - 1, 2));
        {
            const CPartsImageLoad inner;
            EXPECT_FALSE(TakePartsImageRecords(1, 3));  // taking nothing
            EXPECT_TRUE(TakePartsImageRecords(2));
        }
        EXPECT_FALSE(TakePartsImageRecords(1));
        EXPECT_TRUE(TakePartsImageRecords(0));
        EXPECT_FALSE(TakePartsImageRecords(-1));
        // A count that would wrap its product with the weight is refused, not wrapped.
        EXPECT_FALSE(TakePartsImageRecords(INT64_MAX / 2, 4));
    }
    // The load is over: no bound again, and the next load starts with the whole budget.
    EXPECT_TRUE(TakePartsImageRecords(kPartsImageMaxRecords * 4));
    const CPartsImageLoad next;
    EXPECT_TRUE(TakePartsImageRecords(kPartsImageMaxRecords));
    EXPECT_FALSE(TakePartsImageRecords(1));
}

}  // namespace

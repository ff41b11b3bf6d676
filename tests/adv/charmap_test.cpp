#include "adv/advengine/charmap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reverse index gives the codes of the shared coding, also over a read table that holds a
// byte twice (the first position wins) and while the table grows.
TEST(AdvCharMap, CodesAreThoseOfTheSharedCoding) {
    std::vector<char> table;
    charindex::Encode(table, "abc", true);
    table.push_back(table[1]);  // "b" again
    fileimage::CFileImageBitMaker m;
    charindex::WriteCharTable(m, table);
    fileimage::CFileImageBitAnalyser r(m.GetData());
    advengine::CCharMap map;
    ASSERT_TRUE(map.Read(r));
    EXPECT_EQ(map.GetTable(), table);

    for (const std::string text : {"abc", "cab", "bxb\x82\xA0", ""}) {
        std::vector<char> shared = table;
        EXPECT_EQ(map.EncodeExisting(text), charindex::Encode(shared, text, false)) << text;
    }
    std::vector<char> shared = table;
    for (const std::string text : {"bxb\x82\xA0", "xyzb", "\x82\xA0q"}) {
        EXPECT_EQ(map.Encode(text, true), charindex::Encode(shared, text, true)) << text;
        EXPECT_EQ(map.GetTable(), shared) << text;
        EXPECT_EQ(map.Decode(map.EncodeExisting(text)), text);
    }
    map.Clear();
    EXPECT_TRUE(map.EncodeExisting("abc").empty());
    EXPECT_EQ(map.Decode({0, -1, 5}), "");
}

}  // namespace

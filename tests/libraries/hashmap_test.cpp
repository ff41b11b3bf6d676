/*
 * Exercises the script hash map functions by calling hashmap::Dispatch the way a script would,
 * with a loaded machine supplying globals, strings and arrays. The fixture makes the shared table
 * before a test and releases it afterwards, so handles start from 0 each time. Later tests skip
 * Dispatch and give images to a table of their own, to check what is left of it after a refused
 * load. Saved data passes through two forms: the byte image from BuildImage, and an int array
 * holding a size word followed by that image, compressed or raw.
 */
#include "libraries/hashmap/hashmap.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"

namespace {

using dispatchrun::Args;
using hashmap::CHashMapTable;
using vormelvm::CHLLValue;

// The single global int has index 0 and serves as the out variable that the Get helper passes by
// reference.
const char kScript[] = R"(
.main main
.global int out
.function void main
    EndOfFile
)";

// The table under test is reached through GetHashMapTable and not held here, so a test may release
// and recreate it midway and keep using these helpers with its old handle numbers.
class HashMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.Load(kScript));
        hashmap::CreateHashMapTable();
    }
    void TearDown() override { hashmap::ReleaseHashMapTable(); }

    template <class... A>
    CHLLValue Call(uint32_t function, A&&... args) {
        std::vector<vormelvm::CHLLArg> list = Args(std::forward<A>(args)...);
        CHLLValue result;
        // Dispatch hands back the result pointer it was given. Checking that here covers the calls
        // made through this helper, whatever else a test looks at.
        EXPECT_EQ(hashmap::Dispatch(&result, function, list), &result);
        return result;
    }
    int32_t CallInt(uint32_t function, int32_t handle) { return Call(function, m.Int(handle)).value; }
    int32_t Create() { return Call(hashmap::kHashMapCreate).value; }
    bool Insert(int32_t h, const std::string& key, int32_t v) {
        return Call(hashmap::kHashMapInsert, m.Int(h), m.String(key), m.Int(v)).value != 0;
    }
    // (found, the variable afterwards) with the variable preset to -7.
    std::pair<bool, int32_t> Get(int32_t h, const std::string& key) {
        // The preset tells an untouched variable from a written one: a missing key gives (false,
        // -7), a key stored with 1 gives (true, 1). A test that reads back a stored -7 could not
        // tell the two apart.
        m.SetGlobal(0, -7);
        const bool found = Call(hashmap::kHashMapGet, m.Int(h), m.String(key), m.RefGlobalInt(0)).value != 0;
        return {found, m.Global(0)};
    }

    // Has to be declared before arrays, whose initializer refers to it; members are built in order
    // of declaration.
    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays{m};
};

TEST_F(HashMapTest, HandlesAreReusedLowestFirst) {
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(Create(), 2);
    Call(hashmap::kHashMapRelease, m.Int(1));
    // Handles are freed as 1, then 0, and come back as 0, then 1, so reuse in order of release
    // would fail here. Handle 2 stays in use, which is why the third new map gets 3.
    Call(hashmap::kHashMapRelease, m.Int(0));
    // If a second release counted as another free slot, handle 0 could be given out twice.
    Call(hashmap::kHashMapRelease, m.Int(0));   // already free: nothing
    Call(hashmap::kHashMapRelease, m.Int(99));  // never made: nothing
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(Create(), 3);
    EXPECT_EQ(hashmap::GetHashMapTable().CountMaps(), 4);
}

TEST_F(HashMapTest, InsertNeverOverwritesAndGetLeavesAMissingKeysVariableAlone) {
    const int32_t h = Create();
    EXPECT_TRUE(Insert(h, "key", 1));
    EXPECT_TRUE(Insert(h, "key", 2));  // present: true, old value kept
    EXPECT_EQ(Get(h, "key"), std::make_pair(true, 1));
    EXPECT_EQ(Get(h, "KEY"), std::make_pair(false, -7));  // keys are case-sensitive
    // Erasing is how a script changes a value.
    Call(hashmap::kHashMapErase, m.Int(h), m.String("key"));
    // With the key gone this insert really stores 2, while the same call before the erase returned
    // true and kept 1.
    EXPECT_TRUE(Insert(h, "key", 2));
    EXPECT_EQ(Get(h, "key"), std::make_pair(true, 2));
    EXPECT_EQ(CallInt(hashmap::kHashMapCount, h), 1);
    // A cp932 key is bytes like any other.
    EXPECT_TRUE(Insert(h, "\x82\xA0\x82\xA2", 5));
    EXPECT_EQ(Get(h, "\x82\xA0\x82\xA2"), std::make_pair(true, 5));
    EXPECT_TRUE(Call(hashmap::kHashMapContains, m.Int(h), m.String("\x82\xA0\x82\xA2")).value);
    // Clear empties the map but keeps the handle.
    Call(hashmap::kHashMapClear, m.Int(h));
    EXPECT_EQ(CallInt(hashmap::kHashMapCount, h), 0);
    EXPECT_TRUE(CallInt(hashmap::kHashMapIsEmpty, h));
    EXPECT_FALSE(CallInt(hashmap::kHashMapIsNotEmpty, h));
}

TEST_F(HashMapTest, AnInvalidHandleAnswersUnlikeAnEmptyMap) {
    const int32_t freed = Create();
    Call(hashmap::kHashMapRelease, m.Int(freed));
    // Three ways to be invalid: negative, released, and beyond any slot made so far.
    for (int32_t h : {-1, freed, 5}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(CallInt(hashmap::kHashMapCount, h), 0);
        // The count of 0 looks like an empty map, but both emptiness questions answer the other
        // way round: not IsEmpty, yes IsNotEmpty. A caller that replaces one question with the
        // negated count would change what scripts see.
        EXPECT_FALSE(CallInt(hashmap::kHashMapIsEmpty, h));
        EXPECT_TRUE(CallInt(hashmap::kHashMapIsNotEmpty, h));
        EXPECT_FALSE(Insert(h, "k", 1));
        EXPECT_FALSE(Call(hashmap::kHashMapContains, m.Int(h), m.String("k")).value);
        EXPECT_EQ(Get(h, "k"), std::make_pair(false, -7));
        CHLLValue keys = Call(hashmap::kHashMapGetKeys, m.Int(h));
        // The page number means something only for an array result, so the type is asserted before
        // the page is used.
        ASSERT_EQ(keys.type, vormelvm::kTypeArray);
        EXPECT_EQ(arrays.Array(keys.page)->GetCount(), 0);
    }
    // No call in the loop, the inserts included, may bring a map into being for an invalid handle.
    EXPECT_EQ(hashmap::GetHashMapTable().CountMaps(), 0);
}

TEST_F(HashMapTest, KeysAndValuesComeInOneOrder) {
    const int32_t h = Create();
    // Each value carries the number of its key, so any listing order passes as long as both lists
    // share it: value 70 at some index requires "k7" at the same index.
    for (int32_t i = 0; i < 20; ++i) Insert(h, "k" + std::to_string(i), i * 10);
    CHLLValue keys = Call(hashmap::kHashMapGetKeys, m.Int(h));
    CHLLValue values = Call(hashmap::kHashMapGetValues, m.Int(h));
    ASSERT_EQ(keys.type, vormelvm::kTypeArray);
    ASSERT_EQ(values.type, vormelvm::kTypeArray);
    const std::vector<std::string> k = arrays.StringsOf(keys.page);
    const std::vector<int32_t> v = arrays.IntsOf(values.page);
    // Both sizes are asserted first because the loop indexes both lists with one counter.
    ASSERT_EQ(k.size(), 20u);
    ASSERT_EQ(v.size(), 20u);
    for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], "k" + std::to_string(v[i] / 10));
}

// ---- saving into and loading from a script int array

// A map keeps its order while it is unchanged, a save and load included, and saving the loaded
// table again gives the same array (the order flipped on every round trip).
TEST_F(HashMapTest, OrderSurvivesSaveAndLoadAndSavingAgainGivesTheSameArray) {
    const int32_t h = Create();
    for (const char* key : {"apple", "banana", "cherry"}) Insert(h, key, 1);
    const std::vector<std::string> listed = arrays.StringsOf(Call(hashmap::kHashMapGetKeys, m.Int(h)).page);
    // Insertion order and alphabetical order coincide for these keys; the image test below uses an
    // unsorted list to tell them apart.
    EXPECT_EQ(listed, (std::vector<std::string>{"apple", "banana", "cherry"}));
    const int32_t first = arrays.Ints({});
    ASSERT_TRUE(Call(hashmap::kHashMapSave, arrays.Ref(first)).value);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Starting from a new table means the keys listed below can only come from the load.
        // Handle h stays usable because loading restores the slots under their old numbers.
        hashmap::ReleaseHashMapTable();
        hashmap::CreateHashMapTable();
        // Each round loads the first save and not the latest one, so all rounds are measured
        // against the same array.
        ASSERT_TRUE(Call(hashmap::kHashMapLoad, arrays.Ref(first)).value);
        EXPECT_EQ(arrays.StringsOf(Call(hashmap::kHashMapGetKeys, m.Int(h)).page), listed);
        const int32_t again = arrays.Ints({});
        ASSERT_TRUE(Call(hashmap::kHashMapSave, arrays.Ref(again)).value);
        EXPECT_EQ(arrays.IntsOf(again), arrays.IntsOf(first));
    }
}

// An image an earlier build wrote lists its entries in the image's order and saves back to the
// same bytes.
TEST(HashMapImage, AnImageLoadsInItsOwnOrder) {
    fileimage::CFileImageMaker maker;
    // Version 1, one slot, three entries. Each entry is then a terminated key followed by its int
    // value, here the code of the key's first letter, such as 99 for "cherry".
    for (int32_t v : {1, 1, 3}) maker.WriteInt32(v);
    for (const char* key : {"cherry", "apple", "banana"}) {
        maker.WriteString(key);
        maker.WriteInt32(static_cast<int32_t>(key[0]));
    }
    const std::vector<uint8_t> image = maker.TakeData();
    CHashMapTable table;
    ASSERT_TRUE(table.ParseImage(image.data(), image.size()));
    EXPECT_EQ(table.BuildImage(), image);
}

TEST_F(HashMapTest, SaveAndLoadRestoreSlotsHandlesAndEntries) {
    const int32_t empty = Create();
    const int32_t one = Create();
    const int32_t many = Create();
    // Leaves slot 0 empty below two used slots. The save has to record the gap, or the maps at 1
    // and 2 would come back under other handles.
    Call(hashmap::kHashMapRelease, m.Int(empty));
    Insert(one, "\x8C\xAE", 7);
    for (int32_t i = 0; i < 100; ++i) Insert(many, "key" + std::to_string(i), -i);

    const int32_t image = arrays.Ints({});
    EXPECT_TRUE(Call(hashmap::kHashMapSave, arrays.Ref(image)).value);
    const std::vector<int32_t> saved = arrays.IntsOf(image);
    ASSERT_GE(saved.size(), 2u);
    const std::vector<uint8_t> expectedImage = hashmap::GetHashMapTable().BuildImage();
    // The first element is the byte size of the uncompressed image; the elements after it hold the
    // packed stream.
    EXPECT_EQ(saved[0], static_cast<int32_t>(expectedImage.size()));
    // Compressed: 100 similar keys take far fewer words than their image.
    EXPECT_LT((saved.size() - 1) * 4, expectedImage.size());

    // Load replaces whatever is there.
    const int32_t stray = Create();
    Insert(stray, "stray", 1);
    EXPECT_TRUE(Call(hashmap::kHashMapLoad, arrays.Ref(image)).value);
    const CHashMapTable& table = hashmap::GetHashMapTable();
    // The empty slot is counted too: one gap and two maps.
    EXPECT_EQ(table.GetSlotCount(), 3);
    EXPECT_EQ(table.Find(empty), nullptr);
    EXPECT_EQ(Get(one, "\x8C\xAE"), std::make_pair(true, 7));
    EXPECT_EQ(CallInt(hashmap::kHashMapCount, many), 100);
    EXPECT_EQ(Get(many, "key42"), std::make_pair(true, -42));
    EXPECT_EQ(Get(many, "stray"), std::make_pair(false, -7));
    EXPECT_EQ(Create(), empty);  // the empty slot is the lowest free handle again
}

TEST_F(HashMapTest, AnUncompressedImageLoadsToo) {
    CHashMapTable source;
    source.Create();
    source.Create();
    source.Release(0);
    source.Find(1)->Insert("abc", 3);
    std::vector<uint8_t> bytes = source.BuildImage();
    // Rounds up to whole words, so 25 bytes would become 28. The added zeros lie after the last
    // slot, where the reader ignores them.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    // A size word of 0 announces that the image follows uncompressed.
    std::vector<int32_t> words{0};
    for (size_t i = 0; i < bytes.size(); i += 4)
        words.push_back(static_cast<int32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                             static_cast<uint32_t>(bytes[i + 3]) << 24));
    const int32_t image = arrays.Ints(words);
    EXPECT_TRUE(Call(hashmap::kHashMapLoad, arrays.Ref(image)).value);
    EXPECT_EQ(hashmap::GetHashMapTable().GetSlotCount(), 2);
    EXPECT_EQ(hashmap::GetHashMapTable().Find(0), nullptr);
    EXPECT_EQ(Get(1, "abc"), std::make_pair(true, 3));
}

TEST_F(HashMapTest, AOneElementArrayAnswersFalseAndLeavesNoMaps) {
    Insert(Create(), "k", 1);
    Create();
    const int32_t image = arrays.Ints({0});
    // The size word alone leaves no image to read. The load fails, yet the maps made above are
    // gone, so the next handle is 0 again.
    EXPECT_FALSE(Call(hashmap::kHashMapLoad, arrays.Ref(image)).value);
    EXPECT_EQ(hashmap::GetHashMapTable().GetSlotCount(), 0);
    EXPECT_EQ(Create(), 0);
}

TEST_F(HashMapTest, SaveAndLoadRefuseWhatIsNotAnIntArray) {
    Create();
    const int32_t texts = arrays.Strings({"a", "b"});
    EXPECT_FALSE(Call(hashmap::kHashMapSave, arrays.Ref(texts)).value);
    EXPECT_EQ(arrays.StringsOf(texts), (std::vector<std::string>{"a", "b"}));  // untouched
    EXPECT_FALSE(Call(hashmap::kHashMapSave, m.Int(5)).value);
    EXPECT_FALSE(Call(hashmap::kHashMapLoad, arrays.Ref(texts)).value);
    // The map made at the start is gone after these refusals, just as after the one-element load
    // above.
    EXPECT_EQ(hashmap::GetHashMapTable().GetSlotCount(), 0);
}

TEST_F(HashMapTest, UnknownFunctionNumbersAreInvalid) {
    for (uint32_t f : {14u, 100u, static_cast<uint32_t>(-1)}) EXPECT_FALSE(Call(f).IsValid()) << f;
}

// ---- malformed images, on the table itself

std::vector<int32_t> ImageWords(const std::vector<uint8_t>& image, int32_t sizeWord) {
    std::vector<int32_t> words{sizeWord};
    for (size_t i = 0; i < image.size(); i += 4) {
        uint32_t w = 0;
        // Packs the bytes with the lowest first and leaves zeros where the last word runs short:
        // five bytes make two words, with three zero bytes at the end.
        for (size_t k = 0; k < 4 && i + k < image.size(); ++k) w |= static_cast<uint32_t>(image[i + k]) << (8 * k);
        words.push_back(static_cast<int32_t>(w));
    }
    return words;
}

// The tail is appended to the ints as given, so a case that needs a terminator or a value spells
// out those bytes itself.
std::vector<uint8_t> Image(std::initializer_list<int32_t> ints, const std::string& tail = "") {
    fileimage::CFileImageMaker maker;
    for (int32_t v : ints) maker.WriteInt32(v);
    maker.WriteText(tail);
    return maker.TakeData();
}

struct SMalformed {
    const char* name;
    std::vector<int32_t> words;
    int32_t slotsLeft;  // slots read before the failure stay
};

// Evaluated while googletest registers the tests, before a fixture exists, so it builds its
// damaged arrays from a table of its own.
std::vector<SMalformed> MalformedCases() {
    CHashMapTable good;
    good.Create();
    good.Find(0)->Insert("key", 1);
    std::vector<int32_t> packed;
    EXPECT_TRUE(good.SaveToElements(packed));
    std::vector<int32_t> corrupt = packed;
    // Element 0 is the size word, so this flips one byte inside the packed stream and leaves the
    // stated size alone.
    corrupt[2] ^= 0x00FF0000;
    std::vector<int32_t> wrongSize = packed;
    wrongSize[0] += 1;
    std::vector<int32_t> huge = packed;
    huge[0] = 0x7FFFFFF0;  // would need 2 GiB; the stream cannot hold that much
    std::vector<int32_t> negative = packed;
    negative[0] = -4;
    // The last number follows from how far reading gets. In {1, 2, -1, -2} the -1 makes an empty
    // slot and the -2 is refused, leaving 1. In the huge slot count two empty slots are read
    // before the data ends, leaving 2. In the huge entry count the map whose entries run out
    // stays, leaving 1.
    return {
        {"Empty", {}, 0},
        {"NegativeSize", negative, 0},
        {"SizeBeyondWhatTheStreamCanHold", huge, 0},
        {"SizeThatDoesNotMatchTheStream", wrongSize, 0},
        {"CorruptStream", corrupt, 0},
        {"WrongVersion", ImageWords(Image({2, 0}), 0), 0},
        {"NoSlotCount", ImageWords(Image({1}), 0), 0},
        {"NegativeSlotCount", ImageWords(Image({1, -1}), 0), 0},
        {"EntryCountBelowMinusOne", ImageWords(Image({1, 2, -1, -2}), 0), 1},
        {"HugeSlotCountRunsOut", ImageWords(Image({1, 0x7FFFFFFF, -1, -1}), 0), 2},
        {"HugeEntryCountRunsOut", ImageWords(Image({1, 1, 0x7FFFFFFF}, std::string("k\0\1\0\0\0", 6)), 0), 1},
        {"KeyWithoutTerminator", ImageWords(Image({1, 1, 1}, "key"), 0), 1},
    };
}

// Googletest finds this through the argument's namespace and prints the case name in place of the
// raw words.
void PrintTo(const SMalformed& c, std::ostream* os) { *os << c.name; }

class HashMapMalformedImage : public ::testing::TestWithParam<SMalformed> {};

TEST_P(HashMapMalformedImage, IsRefusedKeepingTheSlotsReadSoFar) {
    const SMalformed& c = GetParam();
    CHashMapTable table;
    // Gives the load something to remove: the cases expecting 0 slots pass only if a failed load
    // has dropped this one.
    table.Create();
    EXPECT_FALSE(table.LoadFromElements(c.words.data(), c.words.size()));
    EXPECT_EQ(table.GetSlotCount(), c.slotsLeft);
}

INSTANTIATE_TEST_SUITE_P(All, HashMapMalformedImage, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HashMapImage, RepeatedKeysKeepTheirFirstValueAndTrailingBytesAreIgnored) {
    fileimage::CFileImageMaker maker;
    for (int32_t v : {1, 1, 2}) maker.WriteInt32(v);
    maker.WriteString("k");
    maker.WriteInt32(1);
    maker.WriteString("k");
    maker.WriteInt32(2);
    // An extra int after the only slot is no error, which is also what lets padded images load.
    maker.WriteInt32(12345);  // after the last slot
    const std::vector<int32_t> words = ImageWords(maker.GetData(), 0);
    CHashMapTable table;
    ASSERT_TRUE(table.LoadFromElements(words.data(), words.size()));
    ASSERT_NE(table.Find(0), nullptr);
    EXPECT_EQ(*table.Find(0), (hashmap::CMap{{"k", 1}}));
}

// Slots and entries count against one bound as they are read: an image past it stops there with
// the slots made so far, and a table past it is not saved.
TEST(HashMapImage, SlotsAndEntriesStopAtTheTablesBound) {
    // One map of kMaxTableObjects entries, each the empty key with the value 7.
    std::vector<uint8_t> past = Image({1, 1, static_cast<int32_t>(hashmap::kMaxTableObjects)});
    // Five bytes per entry: the terminator of an empty key, then 7 as an int. All keys are equal
    // and a repeated key is not stored again, so the bound has to count entries as they are read.
    for (int64_t e = 0; e < hashmap::kMaxTableObjects; ++e) past.insert(past.end(), {0, 7, 0, 0, 0});
    CHashMapTable refused;
    EXPECT_FALSE(refused.ParseImage(past.data(), past.size()));
    EXPECT_EQ(refused.GetSlotCount(), 1);

    CHashMapTable large;
    // The inclusive limit makes one slot too many. All are released next, so it is empty slots
    // alone that make the table too large to save.
    for (int64_t i = 0; i <= hashmap::kMaxTableObjects; ++i) large.Create();
    for (int32_t i = 0; i < large.GetSlotCount(); ++i) large.Release(i);
    std::vector<int32_t> elements;
    EXPECT_FALSE(large.SaveToElements(elements));
    large.Clear();
    EXPECT_TRUE(large.SaveToElements(elements));
}

}  // namespace

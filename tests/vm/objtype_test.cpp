/*
 * Pins down how a type descriptor prints, counts its slots, classifies its code, compares, and
 * travels through two stored forms. Descriptors are built by hand with Make and checked against
 * expected answers, often in tables. Declaration names are resolved through the script loaded at
 * that moment, so a test that needs names holds the model from LoadDeclarations while it asks, and
 * the scriptless checks first assert that none is loaded. The record form in code carries
 * declaration numbers, while the image form carries names, so a number may change between writing
 * and reading.
 */
#include "vm/api/objtype.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/pages/imagestream.h"

using namespace vormelvm;
using okbtest::T;
using okbtest::TN;

namespace {

// The default number -1 stands for no declaration. Cases that mean a particular struct, enum or
// delegate pass its number themselves.
CObjType Make(int32_t code, std::vector<CObjType> subs = {}, int32_t number = -1) {
    return CObjType(code, number, std::move(subs));
}

// A script with structs A, S; delegate D; enums E, F.
std::unique_ptr<CCodeModel> LoadDeclarations(const std::vector<std::string>& structs) {
    okbtest::COkbBody body;
    std::vector<okbtest::TStruct> records;
    // Structs are numbered in the order given: {"A", "S"} makes A struct 0 and S struct 1, while
    // {"S", "A", "B"} makes S struct 0.
    for (const std::string& name : structs) records.push_back(okbtest::TStruct{name, {}, -1, -1, {}});
    // These numbers do not depend on the argument: D is delegate 0, E is enum 0 and F is enum 1.
    body.Strt(records).Delg({okbtest::TFunc{0, "D", T(0), 0, {}, 0, 0}}).Enum({"E", "F"});
    // The caller owns the model and has to keep it. Once it is destroyed GetCodeModel() is null
    // again and declaration names no longer resolve.
    auto model = std::make_unique<CCodeModel>();
    vmtest::ConsoleGuard guard;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not compile
    // in a function that returns one. After a failed load the model is still returned, with the
    // console text in the failure message.
    EXPECT_TRUE(vmtest::LoadBody(*model, body)) << guard.console;
    return model;
}

}  // namespace

TEST(ObjType, PrintedNames) {
    // Not read again, but it must stay alive while the names below are looked up.
    auto model = LoadDeclarations({"A", "S"});
    const CObjType intT(kTypeInt), stringT(kTypeString);
    // A ref code prints as a prefix, an optional as a trailing "?", and the generic reference as a
    // trailing "&". A number outside the loaded tables falls back to the plain word: struct 2 of
    // two structs prints "struct", and delegate 5 of one prints "ref delegate".
    struct Case {
        CObjType type;
        const char* name;
    } cases[] = {
        {Make(kTypeArray, {Make(kTypeArray, {intT})}), "array<array<int>>"},
        {Make(kTypeRefArray, {stringT}), "ref array<string>"},
        {Make(kTypeArray, {Make(kTypeArray, {Make(kTypeRefInt)})}), "array<array<ref int>>"},
        {CObjType::MakeRefType(stringT), "string&"},
        {Make(kTypeOptional, {intT}), "int?"},
        {Make(kTypeRefOptional, {intT}), "ref int?"},
        {Make(kTypeOptional, {Make(kTypeOptional, {intT})}), "int??"},
        {Make(kTypeFloat), "float"},
        {Make(kTypeBool), "bool"},
        {Make(kTypeRefBool), "ref bool"},
        {Make(kTypeRefFloat), "ref float"},
        {Make(kTypeRefString), "ref string"},
        {Make(kTypeStruct, {}, 1), "S"},
        {Make(kTypeRefStruct, {}, 0), "ref A"},
        {Make(kTypeStructSlotRef, {}, 1), "ref S"},
        {Make(kTypeStruct, {}, 2), "struct"},
        {Make(kTypeRefStruct, {}, -1), "ref struct"},
        {Make(kTypeDelegate, {}, 0), "D"},
        {Make(kTypeRefDelegate, {}, 5), "ref delegate"},
        {Make(kTypeEnum, {}, 1), "F"},
        {Make(kTypeRefEnum, {}, 0), "ref E"},
        {Make(kTypeArray, {Make(kTypeStruct, {}, 1)}), "array<S>"},
        {CObjType::MakeRefType(Make(kTypeRefTarget, {}, 1)), "unknown_type&"},
        {Make(kTypeVoid), "unknown_type"},
        {Make(kTypeUnset), "unknown_type"},
        {Make(kTypeHllParam), "unknown_type"},
        {Make(kTypeFunction), "unknown_type"},
        {Make(kTypeRefTarget, {}, 1), "unknown_type"},
        {Make(999), "unknown_type"},
        // Malformed: a container without its sub-type prints the missing part as unknown.
        {Make(kTypeArray), "array<unknown_type>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type.TypeName(), c.name) << c.name;

    // The debug view's own name is the declaration name only.
    EXPECT_STREQ(Make(kTypeRefStruct, {}, 1).GetTypeName(), "S");
    // Code 100 has no printed form in TypeName, which gives "unknown_type", yet its number still
    // finds the struct here.
    EXPECT_STREQ(Make(kTypeRefTarget, {}, 0).GetTypeName(), "A");
    // There are only two enums, so number 9 gives the fallback word.
    EXPECT_STREQ(Make(kTypeEnum, {}, 9).GetTypeName(), "enum");
    // An array has no declaration of its own, and the result is an empty string, not null.
    EXPECT_STREQ(Make(kTypeArray, {intT}).GetTypeName(), "");
}

TEST(ObjType, DeclarationNamesWithoutScriptAreEmpty) {
    // Depends on no model outliving an earlier test. With one still loaded, the empty names below
    // would turn into real ones.
    ASSERT_EQ(GetCodeModel(), nullptr);
    // Without a script even the fallback word "struct" is missing. For the ref code below, only
    // its prefix is left.
    EXPECT_EQ(Make(kTypeStruct, {}, 0).TypeName(), "");
    EXPECT_EQ(Make(kTypeRefStruct, {}, 0).TypeName(), "ref ");
    EXPECT_EQ(Make(kTypeEnum, {}, 0).EnumName(), "");
    EXPECT_STREQ(Make(kTypeDelegate, {}, 0).GetTypeName(), "");
}

TEST(ObjType, SlotsDepthsAndReferenceKinds) {
    const CObjType intT(kTypeInt), stringT(kTypeString);
    const CObjType optInt = Make(kTypeOptional, {intT});
    const CObjType optOptInt = Make(kTypeOptional, {optInt});
    // Each row gives the answers of the seven queries checked in the loop, where -1 means that the
    // query does not apply to the type.
    struct Case {
        const char* what;
        CObjType type;
        int32_t slots, refSlots, refKind, arrayDepth, optionalDepth, elementCode, baseCode;
    } cases[] = {
        {"int", intT, 1, -1, -1, -1, -1, 10, 10},
        {"ref int", Make(kTypeRefInt), 2, -1, -1, -1, -1, 18, 18},
        {"int?", optInt, 2, -1, -1, -1, 0, 86, 10},
        {"int??", optOptInt, 2, -1, -1, -1, 1, 86, 10},
        {"ref int?", Make(kTypeRefOptional, {intT}), 2, -1, -1, -1, 0, 87, 10},
        {"string?", Make(kTypeOptional, {stringT}), 2, -1, -1, -1, 0, 86, 12},
        {"int&", CObjType::MakeRefType(intT), 2, 2, 18, -1, -1, 18, 18},
        {"string&", CObjType::MakeRefType(stringT), 1, 1, 20, -1, -1, 20, 20},
        {"int?&", CObjType::MakeRefType(optInt), 2, 2, 87, -1, -1, 87, 87},
        {"S-through-ref&", CObjType::MakeRefType(Make(kTypeRefTarget, {}, 0)), 2, 2, 89, -1, -1, 89, 89},
        {"float&?", Make(kTypeOptional, {CObjType::MakeRefType(Make(kTypeFloat))}), 3, -1, -1, -1, 0, 86, 19},
        {"array<int>", Make(kTypeArray, {intT}), 1, -1, -1, 0, -1, 10, 79},
        {"array<array<int&>>", Make(kTypeArray, {Make(kTypeArray, {CObjType::MakeRefType(intT)})}), 1, -1, -1, 1, -1,
         18, 79},
        {"ref struct A", Make(kTypeStructSlotRef, {}, 0), 2, -1, -1, -1, -1, 89, 89},
        {"ref enum", Make(kTypeRefEnum, {}, 0), 2, -1, -1, -1, -1, 93, 93},
        {"delegate", Make(kTypeDelegate, {}, 0), 1, -1, -1, -1, -1, 63, 63},
        {"void", Make(kTypeVoid), 0, -1, -1, -1, -1, 0, 0},
        {"hll param", Make(kTypeHllParam), 0, -1, -1, -1, -1, 74, 74},
        {"function", Make(kTypeFunction), 0, -1, -1, -1, -1, 95, 95},
        {"code 100", Make(kTypeRefTarget), 0, -1, -1, -1, -1, 100, 100},
        {"unknown code", Make(33), 0, -1, -1, -1, -1, 33, 33},
        {"generic ref of a code with no slot shape", CObjType::MakeRefType(Make(kTypeFunction)), 0, -1, -1, -1, -1, -1,
         -1},
        // Malformed containers: no sub-type, never read out of bounds.
        {"malformed optional", Make(kTypeOptional), 0, -1, -1, -1, 0, 86, -1},
        {"malformed ref", Make(kTypeRef), 0, -1, -1, -1, -1, -1, -1},
        {"malformed array", Make(kTypeArray), 1, -1, -1, 0, -1, -1, 79},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the expectations below print only the values.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type.SlotCount(), c.slots);
        EXPECT_EQ(c.type.RefSlotCount(), c.refSlots);
        EXPECT_EQ(c.type.RefKind(), c.refKind);
        EXPECT_EQ(c.type.ArrayDepth(), c.arrayDepth);
        EXPECT_EQ(c.type.OptionalDepth(), c.optionalDepth);
        EXPECT_EQ(c.type.ElementCode(), c.elementCode);
        EXPECT_EQ(c.type.BaseCode(), c.baseCode);
    }
}

TEST(ObjType, CodeSets) {
    // The three sets are nested. Dropping 12, 13, 63 and 79 from the page holders leaves the
    // reference types, and dropping 20, 21, 67 and 80 from those leaves the page-and-slot
    // references.
    const std::vector<int32_t> pages = {12, 13, 18, 19, 20, 21, 51, 63, 67, 79, 80, 82, 87, 89, 93};
    const std::vector<int32_t> refs = {18, 19, 20, 21, 51, 67, 80, 82, 87, 89, 93};
    const std::vector<int32_t> slotRefs = {18, 19, 51, 82, 87, 89, 93};
    const auto in = [](const std::vector<int32_t>& set, int32_t code) {
        return std::find(set.begin(), set.end(), code) != set.end();
    };
    // Runs one past the known codes at both ends, so a predicate that answers true for -1 or 101
    // is caught, as is one that accepts a code between the listed ones.
    for (int32_t code = -1; code <= 101; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(HoldsPageReference(code), in(pages, code));
        EXPECT_EQ(IsReferenceType(code), in(refs, code));
        EXPECT_EQ(IsPageSlotReference(code), in(slotRefs, code));
        EXPECT_EQ(IsIntLike(code), in({10, 47, 92}, code));
        // Code 100 counts as numbered here, although the image form keeps no name for it.
        EXPECT_EQ(HasDeclarationNumber(code), in({13, 21, 89, 100, 63, 67, 92, 93}, code));
    }
}

TEST(ObjType, DescriptorBasics) {
    const CObjType defaulted;
    EXPECT_EQ(defaulted.GetCode(), -1);
    EXPECT_EQ(defaulted.GetNumber(), -1);
    const CObjType fromCode(kTypeInt);
    EXPECT_EQ(fromCode.GetNumber(), -1);
    EXPECT_EQ(fromCode.GetSubTypeCount(), 0);

    const CObjType arr = Make(kTypeArray, {Make(kTypeStruct, {}, 3)});
    // An index outside the sub-types gives null at either end, whereas the one sub-type at index 0
    // is found.
    EXPECT_EQ(arr.GetSubType(1), nullptr);
    EXPECT_EQ(arr.GetSubType(-1), nullptr);
    ASSERT_NE(arr.GetSubType(0), nullptr);
    EXPECT_EQ(arr.GetSubType(0)->GetTypeCode(), kTypeStruct);

    CObjType copy = arr;
    copy.GetSubTypes()[0].SetNumber(4);  // a deep copy: the original keeps its sub-type
    EXPECT_EQ(arr.FirstSubType().GetNumber(), 3);
    EXPECT_FALSE(copy.Equals(arr));
    copy.GetSubTypes()[0].SetNumber(3);
    EXPECT_TRUE(copy.Equals(arr));
    // The sub-type count takes part in the comparison, not just the sub-types both sides have.
    EXPECT_FALSE(Make(kTypeArray, {Make(kTypeInt), Make(kTypeInt)}).Equals(Make(kTypeArray, {Make(kTypeInt)})));

    const CObjType ref = CObjType::MakeRefType(Make(kTypeStruct, {}, 7));
    EXPECT_EQ(ref.GetCode(), kTypeRef);
    // The wrapper takes over the target's declaration number, here 7, as well as holding the
    // target as its sub-type.
    EXPECT_EQ(ref.GetNumber(), 7);
    EXPECT_EQ(ref.FirstSubType().GetCode(), kTypeStruct);
}

namespace {

std::vector<uint8_t> TypeBytes(const okbtest::TType& t) {
    okbtest::COkbBody body;
    body.Type(t);
    return body.bytes;
}

// Wraps an int in the given number of arrays, which makes levels + 1 records: Nested(2) is
// array<array<int>>, three records deep.
okbtest::TType Nested(int32_t levels) {
    okbtest::TType t = T(kTypeInt);
    for (int32_t i = 0; i < levels; ++i) t = T(kTypeArray, {t});
    return t;
}

}  // namespace

TEST(ObjType, ReadFromCode) {
    {
        const auto bytes = TypeBytes(T(kTypeArray, {TN(kTypeStruct, 2), T(kTypeInt)}));
        fileimage::CFileImageAnalyser reader(bytes);
        CObjType t;
        ASSERT_TRUE(t.ReadFromCode(reader));
        // The read has to stop exactly behind its own record, because whatever follows in the
        // stream is read from there.
        EXPECT_TRUE(reader.IsEnd());
        EXPECT_TRUE(t.Equals(Make(kTypeArray, {Make(kTypeStruct, {}, 2), Make(kTypeInt)})));
    }
    // Nesting: the top record and kMaxTypeNesting - 1 levels below it load; one more is refused.
    for (int32_t levels : {kMaxTypeNesting - 1, kMaxTypeNesting}) {
        const auto bytes = TypeBytes(Nested(levels));
        fileimage::CFileImageAnalyser reader(bytes);
        CObjType t;
        EXPECT_EQ(t.ReadFromCode(reader), levels < kMaxTypeNesting) << levels;
        if (levels < kMaxTypeNesting) {
            // With levels arrays around the int, the depth is one less because it counts from 0:
            // 63 arrays give 62.
            EXPECT_EQ(t.ArrayDepth(), levels - 1);
        }
    }
    // Far deeper than any stack should take: refused without recursing all the way.
    {
        okbtest::COkbBody body;
        // Writes the nesting flat, as code, number and sub-type count. The count 1 makes each
        // record the parent of the one written next.
        for (int i = 0; i < 200000; ++i) body.I32(kTypeArray).I32(-1).U32(1);
        body.I32(kTypeInt).I32(-1).U32(0);
        fileimage::CFileImageAnalyser reader(body.bytes);
        CObjType t;
        EXPECT_FALSE(t.ReadFromCode(reader));
    }
    // A sub-type count the remaining bytes cannot hold fails before allocating for it.
    for (uint32_t count : {2u, 0x10000000u, 0xFFFFFFFFu}) {
        okbtest::COkbBody body;
        // Only one sub-type record follows, so even a count of 2 asks for more than is there.
        body.I32(kTypeArray).I32(-1).U32(count).Type(T(kTypeInt));
        fileimage::CFileImageAnalyser reader(body.bytes);
        CObjType t;
        EXPECT_FALSE(t.ReadFromCode(reader)) << count;
        EXPECT_EQ(t.GetCode(), kTypeArray);  // what was read stays
    }
    // Short records.
    const auto whole = TypeBytes(T(kTypeOptional, {T(kTypeInt)}));
    // Tries each proper prefix of the record, from no bytes up to one byte short.
    for (size_t n = 0; n < whole.size(); ++n) {
        fileimage::CFileImageAnalyser reader(whole.data(), n);
        CObjType t;
        EXPECT_FALSE(t.ReadFromCode(reader)) << n;
    }
}

TEST(ObjType, ImageFormStoresDeclarationNames) {
    // Written under a script where S is struct 1 and the enum F is enum 1.
    const CObjType arrayOfS = Make(kTypeArray, {Make(kTypeStruct, {}, 1)});
    const CObjType mixed = Make(kTypeArray, {Make(kTypeEnum, {}, 1), Make(kTypeRefDelegate, {}, 0),
                                             CObjType::MakeRefType(Make(kTypeRefTarget, {}, 1))});
    CImageStream writer;
    {
        // The script is dropped at the end of this block, so each block below sets up its own.
        auto model = LoadDeclarations({"A", "S"});
        ASSERT_TRUE(arrayOfS.WriteToImage(writer));
        ASSERT_TRUE(mixed.WriteToImage(writer));
    }
    const std::vector<uint8_t> image = writer.GetWritten();

    {  // A rebuilt script numbers S differently: the name finds the new number.
        auto model = LoadDeclarations({"S", "A", "B"});
        CImageStream reader(image.data(), static_cast<int32_t>(image.size()));
        CObjType a, m;
        ASSERT_TRUE(a.ReadFromImage(reader));
        EXPECT_TRUE(a.Equals(Make(kTypeArray, {Make(kTypeStruct, {}, 0)})));
        // Continues in the same stream where the first read stopped, so the reads must follow the
        // order of the writes.
        ASSERT_TRUE(m.ReadFromImage(reader));
        // Code 100 keeps no name, so its number is -1 after a read.
        EXPECT_TRUE(m.Equals(Make(kTypeArray, {Make(kTypeEnum, {}, 1), Make(kTypeRefDelegate, {}, 0),
                                               Make(kTypeRef, {Make(kTypeRefTarget)}, -1)})))
            << m.TypeName();
    }
    {  // S is gone: number -1, and the read still succeeds.
        auto model = LoadDeclarations({"A"});
        CImageStream reader(image.data(), static_cast<int32_t>(image.size()));
        CObjType a;
        ASSERT_TRUE(a.ReadFromImage(reader));
        EXPECT_EQ(a.FirstSubType().GetCode(), kTypeStruct);
        EXPECT_EQ(a.FirstSubType().GetNumber(), -1);
    }
    {  // No script: both directions fail.
        // Holds because the models of the blocks above are already destroyed.
        ASSERT_EQ(GetCodeModel(), nullptr);
        CImageStream reader(image.data(), static_cast<int32_t>(image.size()));
        CObjType a;
        EXPECT_FALSE(a.ReadFromImage(reader));
        CImageStream out;
        EXPECT_FALSE(arrayOfS.WriteToImage(out));
    }
    {  // Truncated images and absurd counts fail.
        auto model = LoadDeclarations({"A", "S"});
        for (size_t n = 0; n + 1 < image.size(); n += 3) {
            CImageStream reader(image.data(), static_cast<int32_t>(n));
            CObjType a, m;
            // A longer cut may let the first type through, so the requirement is that the pair
            // does not load. The second read is tried only if the first succeeds.
            EXPECT_FALSE(a.ReadFromImage(reader) && m.ReadFromImage(reader)) << n;
        }
        CImageStream bad;
        bad.WriteInt32(kTypeArray);
        // Claims 0x7FFFFFFF sub-types with no bytes after the count.
        bad.WriteInt32(0x7FFFFFFF);
        const auto badBytes = bad.GetWritten();
        CImageStream reader(badBytes.data(), static_cast<int32_t>(badBytes.size()));
        CObjType t;
        EXPECT_FALSE(t.ReadFromImage(reader));
    }
}

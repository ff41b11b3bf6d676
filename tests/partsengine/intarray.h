// An int array as the machine keeps one, for the parts image functions that store into and read
// from script arrays: contiguous words; a resize can be made to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vm/api/objtype.h"
#include "vm/api/vmarray.h"

namespace partstest {

// Only int access is backed by storage. The other typed getters return null and the other setters
// return false, so code that treats the array as another type gets a refusal.
class CIntArray final : public vormelvm::IVMArray {
public:
    int32_t GetElementCode() override { return 10; }
    const vormelvm::CObjType& GetElementType() override {
        static const vormelvm::CObjType type;
        return type;
    }
    std::string GetElementStructName() override { return {}; }
    int32_t GetCount() override { return static_cast<int32_t>(words.size()); }
    // The address points into the vector and lasts only until a resize reallocates it. An index
    // out of range gives null.
    int32_t* GetIntAddress(int32_t i) override { return In(i) ? &words[static_cast<size_t>(i)] : nullptr; }
    float* GetFloatAddress(int32_t) override { return nullptr; }
    IString* GetString(int32_t) override { return nullptr; }
    vormelvm::IVMStruct* GetStruct(int32_t) override { return nullptr; }
    vormelvm::IVMArray* GetArray(int32_t) override { return nullptr; }
    int32_t GetPageWord(int32_t) override { return -1; }
    int32_t GetIndexWord(int32_t) override { return 0; }
    int32_t GetOptionalState(int32_t) override { return 0; }
    int32_t GetPageNumber() override { return 1; }
    bool SetInt(int32_t i, int32_t v) override {
        if (!In(i)) return false;
        words[static_cast<size_t>(i)] = v;
        return true;
    }
    bool SetFloat(int32_t, float) override { return false; }
    bool SetString(int32_t, const char*) override { return false; }
    bool SetPageWord(int32_t, int32_t) override { return false; }
    bool SetIndexWord(int32_t, int32_t) override { return false; }
    bool SetOptionalState(int32_t, int32_t) override { return false; }
    // Alloc does not clear: words below the new count keep their values, and added ones are zero.
    bool Alloc(int32_t count) override { return Resize(count); }
    // A negative count empties the array. A refused resize leaves the words as they were, and
    // since Alloc and Free come through here, refuseResize makes them fail too.
    bool Resize(int32_t count) override {
        if (refuseResize) return false;
        words.resize(static_cast<size_t>(std::max(count, 0)));
        return true;
    }
    bool Free() override { return Resize(0); }
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    void Swap(int32_t, int32_t) override {}

    // Public, so that a test can fill the array and check it directly.
    std::vector<int32_t> words;
    bool refuseResize = false;

private:
    // With three words, indices 0 to 2 pass while -1 and 3 fail; an empty array has no valid
    // index.
    bool In(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < words.size(); }
};

}  // namespace partstest

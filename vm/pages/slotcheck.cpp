/*
 * Walks a page heap and tests whether the words in globals, struct members and array elements name
 * pages of the kind their declared types call for. The walk goes page by page, and one shared word
 * test judges each slot; the first mismatch comes back as a sentence, and an empty string means
 * none was found. A second entry point appends a type to a byte string in which declarations
 * appear by name instead of by number. The type comparison uses the same name lookup, so
 * renumbered declarations still match.
 */
#include "vm/pages/slotcheck.h"

#include <cstring>
#include <unordered_map>

#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

// The pointer refers into the model's own strings or to a literal, so it is valid only while the
// model stays unchanged. A number out of range yields the generic word, which makes two such
// numbers of one kind compare equal by name.
const char* DeclarationName(int32_t code, int32_t number, const CCodeModel& model) {
    const auto index = static_cast<size_t>(number);
    if (IsStructCode(code))
        return number >= 0 && index < model.GetStructs().size() ? model.GetStructs()[index].name.c_str() : "struct";
    if (IsDelegateCode(code))
        return number >= 0 && index < model.GetDelegates().size() ? model.GetDelegates()[index].name.c_str()
                                                                  : "delegate";
    return number >= 0 && index < model.GetEnumNames().size() ? model.GetEnumNames()[index].c_str() : "enum";
}

void AppendInt(std::string& out, int32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);  // the images are little-endian, as the machine is
    out.append(bytes, 4);
}

// Writes code, optional name, sub-type count, then each sub-type in the same layout. A type with a
// declaration named P and no sub-types takes 4 + 2 + 4 = 10 bytes. On false, the bytes already
// appended remain in out.
bool AppendForm(std::string& out, const CObjType& type, const CCodeModel& model, int32_t depth) {
    // The root has depth 0, so a limit of 3 would accept the root and two levels below it.
    if (depth >= kMaxTypeNesting) return false;
    const int32_t code = type.GetCode();
    AppendInt(out, code);
    if (code != kTypeRefTarget && HasDeclarationNumber(code)) {
        out += DeclarationName(code, type.GetNumber(), model);
        // The zero byte ends the name, so its length need not be stored and it cannot run into the
        // count that follows.
        out += '\0';
    }
    AppendInt(out, static_cast<int32_t>(type.GetSubTypes().size()));
    for (const CObjType& sub : type.GetSubTypes())
        if (!AppendForm(out, sub, model, depth + 1)) return false;
    return true;
}

// Two types the same declaration-wise: equal codes, declaration names and sub-types (numbers of
// codes without a declaration are not compared). Stops at the first difference.
bool SameType(const CObjType& a, const CObjType& b, const CCodeModel& model, int32_t depth) {
    // Types nested too deeply count as different, which also bounds the recursion.
    if (depth >= kMaxTypeNesting || a.GetCode() != b.GetCode()) return false;
    const int32_t code = a.GetCode();
    // Equal numbers skip the name lookup; different numbers still match when both declarations
    // carry the same name.
    if (code != kTypeRefTarget && HasDeclarationNumber(code) && a.GetNumber() != b.GetNumber() &&
        std::strcmp(DeclarationName(code, a.GetNumber(), model), DeclarationName(code, b.GetNumber(), model)) != 0)
        return false;
    const auto& as = a.GetSubTypes();
    const auto& bs = b.GetSubTypes();
    if (as.size() != bs.size()) return false;
    for (size_t i = 0; i < as.size(); ++i)
        if (!SameType(as[i], bs[i], model, depth + 1)) return false;
    return true;
}

// Holds references only, so the heap and the model must outlive it and stay unchanged during a
// run.
class CSlotCheck {
public:
    CSlotCheck(const CPageHeap& heap, const CCodeModel& model) : m_heap(heap), m_model(model) {}

    // "" when the word may stand in a slot of that type; else what it holds.
    std::string Check(int32_t word, const CObjType& type) {
        const int32_t code = type.GetCode();
        // Words of other types are not read as page numbers, so whatever they hold passes.
        if (code != kTypeString && code != kTypeStruct && code != kTypeDelegate && code != kTypeArray) return "";
        if (word < 0) return "";  // no page (-1 as the slot starts)
        CPage* page = m_heap.GetPage(word);
        const std::string number = "page " + std::to_string(word);
        if (!page) return number + ", which does not exist";
        switch (page->GetKind()) {
        case kPageGlobal: return number + ", the global page";
        case kPageFunc: return number + ", a local page";
        case kPageString: return code == kTypeString ? "" : number + ", a string";
        case kPageDelegate: return code == kTypeDelegate ? "" : number + ", a delegate";
        case kPageStruct: {
            const SStructInfo* declaration = static_cast<CStructPage*>(page)->GetDeclaration();
            // Structs match by declaration address, not by name. The null test keeps a page
            // without a declaration from matching a lookup that also gives null.
            if (code == kTypeStruct && declaration && declaration == m_model.GetStruct(type.GetNumber())) return "";
            return number + ", a struct " + (declaration ? declaration->name : std::string());
        }
        case kPageArray: {
            auto* array = static_cast<CArrayPage*>(page);
            if (code == kTypeArray) {
                // Pages held by many slots of one type are compared once.
                const CObjType* expected = &type.FirstSubType();
                // The key is the page and the value is the address of the type it last matched. If
                // 1000 elements of one array hold page 7, SameType runs once and the other 999
                // stop here. A slot with its type at another address compares again and replaces
                // the entry.
                const auto seen = m_arraysSeen.find(word);
                if (seen != m_arraysSeen.end() && seen->second == expected) return "";
                if (SameType(array->GetElementType(), *expected, m_model, 0)) {
                    m_arraysSeen[word] = expected;
                    return "";
                }
            }
            // Wraps the element type in a temporary array type so that the message names the whole
            // array type.
            return number + ", an " + CObjType(kTypeArray, -1, {array->GetElementType()}).TypeName();
        }
        }
        // Reached by page kinds the switch does not list; the message then gives just the number.
        return number;
    }

    std::string Where(const std::string& where, const CObjType& type, const std::string& holds) const {
        return where + " is " + type.TypeName() + " in the script but holds " + holds;
    }

    // Goes in ascending page number, so the lowest-numbered page with a mismatch is the one
    // reported. Check never descends into the page a word names; that page's own slots are tested
    // when the loop reaches it, so pages that refer to each other cause no endless recursion.
    std::string Run() {
        for (int32_t n = 0; n < m_heap.GetTableSize(); ++n) {
            CPage* page = m_heap.GetPage(n);
            if (!page) continue;
            std::string why;
            switch (page->GetKind()) {
            case kPageGlobal: why = CheckGlobals(*static_cast<CGlobalPage*>(page), n); break;
            case kPageStruct: why = CheckMembers(*static_cast<CStructPage*>(page)); break;
            case kPageArray: why = CheckElements(*static_cast<CArrayPage*>(page), n); break;
            default: break;
            }
            if (!why.empty()) return why;
        }
        return "";
    }

private:
    std::string CheckGlobals(CGlobalPage& page, int32_t number) {
        // Only the page the heap names as its global page is compared with the model's globals.
        if (number != m_heap.GetGlobalPageNumber()) return "";
        const auto& globals = m_model.GetGlobals();
        for (size_t i = 0; i < globals.size(); ++i) {
            int32_t word = -1;
            // Global i is read from word i; a page with fewer words ends the loop without a
            // message.
            if (!page.GetWord(static_cast<int32_t>(i), word)) break;
            const std::string holds = Check(word, globals[i].type);
            if (!holds.empty()) return Where("global " + globals[i].name, globals[i].type, holds);
        }
        return "";
    }

    std::string CheckMembers(CStructPage& page) {
        const SStructInfo* declaration = page.GetDeclaration();
        // The member types come from the page's own declaration, so without one there is nothing
        // to compare.
        if (!declaration) return "";
        for (size_t i = 0; i < declaration->members.size(); ++i) {
            int32_t word = -1;
            if (!page.GetWord(static_cast<int32_t>(i), word)) break;
            const SVariableInfo& member = declaration->members[i];
            const std::string holds = Check(word, member.type);
            if (!holds.empty())
                return Where("struct " + declaration->name + " member " + member.name, member.type, holds);
        }
        return "";
    }

    std::string CheckElements(CArrayPage& page, int32_t number) {
        const CObjType& type = page.GetElementType();
        const int32_t code = type.GetCode();
        // Decided once from the element type, which spares a walk over large arrays of plain
        // values.
        if (code != kTypeString && code != kTypeStruct && code != kTypeDelegate && code != kTypeArray) return "";
        if (!page.IsAllocated() || page.GetSlotsPerElement() <= 0) return "";
        const int32_t count = page.ElementCount();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* element = page.ElementWords(i);
            if (!element) break;
            // Only the first word of an element is taken as a page number.
            const std::string holds = Check(element[0], type);
            if (!holds.empty())
                return Where("element " + std::to_string(i) + " of array page " + std::to_string(number), type, holds);
        }
        return "";
    }

    const CPageHeap& m_heap;
    const CCodeModel& m_model;
    std::unordered_map<int32_t, const CObjType*> m_arraysSeen;
};

}  // namespace

// Appends to what out already holds; after false the caller has an incomplete form at its end.
bool AppendTypeForm(std::string& out, const CObjType& type, const CCodeModel& model) {
    return AppendForm(out, type, model, 0);
}

// Each call builds a new checker, so remembered type addresses never carry over to a later call.
std::string FindMistypedSlot(const CPageHeap& heap, const CCodeModel& model) { return CSlotCheck(heap, model).Run(); }

}  // namespace vormelvm

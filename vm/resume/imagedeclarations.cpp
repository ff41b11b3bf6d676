/*
 * Writes the part of a resume image that tells which struct members and globals the script
 * declared, and later compares that part with the script that loads it. The writer marks the
 * structs that have a page in the heap, writes those and then the globals; the reader walks the
 * same sequence and checks each entry against the code model. Both sides make a type's bytes with
 * AppendTypeForm, so types are compared as bytes and not parsed. The stream cursor is all that
 * links the steps, so a change to the order or fields of the writes needs the same change in the
 * reads.
 */
#include "vm/resume/imagedeclarations.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/slotcheck.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

// A struct record takes at least its name's NUL and its member count.
constexpr int32_t kMinStructRecordBytes = 5;

// The number of variables is written by the caller just before. The type form goes out last and
// without a length: CompareVariables takes its length from the script's own form.
bool WriteVariables(CImageStream& stream, const std::vector<SVariableInfo>& variables, const CCodeModel& model) {
    std::string form;
    for (const SVariableInfo& variable : variables) {
        // AppendTypeForm adds to the end of the string, so without this a record would also carry
        // the forms of the variables before it.
        form.clear();
        if (!AppendTypeForm(form, variable.type, model)) return false;
        if (!stream.WriteString(variable.name) || !stream.WriteString(variable.type.TypeName()) ||
            !stream.WriteBytes(form.data(), static_cast<int32_t>(form.size())))
            return false;
    }
    return true;
}

std::string MemberList(const SStructInfo& declaration) {
    std::string members;
    for (const SVariableInfo& member : declaration.members) members += (members.empty() ? "" : ", ") + member.name;
    return members;
}

// Compares the image's records of as many variables as the script declares; `what` names them
// in the messages ("global", "struct NAME member").
bool CompareVariables(CImageStream& stream, const std::vector<SVariableInfo>& declared, const CCodeModel& model,
                      const std::string& what, std::string& why) {
    // The views point into the names of `declared`, which outlives the set; the local `name` is
    // only looked up in it.
    std::unordered_set<std::string_view> names;  // made at the first name that differs
    std::string form;
    for (size_t i = 0; i < declared.size(); ++i) {
        const SVariableInfo& variable = declared[i];
        std::string name;
        std::string printed;
        // A failed read leaves `why` as it was, which the caller takes as damage and not as a
        // mismatch.
        if (!stream.ReadString(name) || !stream.ReadString(printed)) return false;
        form.clear();
        if (!AppendTypeForm(form, variable.type, model)) return false;
        const auto size = static_cast<int32_t>(form.size());
        // The length is tested first so that memcmp cannot run past the end of the stream. Fewer
        // bytes left than the script's form needs count as another type.
        const bool sameType = stream.GetRemaining() >= size &&
                              std::memcmp(stream.GetData() + stream.GetCursor(), form.data(), form.size()) == 0;
        if (sameType && name == variable.name) {
            stream.Seek(stream.GetCursor() + size);
            continue;
        }
        if (sameType) {
            // An empty set means not filled yet: inside this loop `declared` has at least one
            // entry, so filling leaves the set non-empty. With a, b of one type in the script, an
            // image holding a, c passes as a rename, while b, a is refused at index 0 because b is
            // declared elsewhere.
            if (names.empty())
                for (const SVariableInfo& other : declared) names.insert(other.name);
            // Renamed where it stands: the words are still its own.
            if (!names.count(name)) {
                stream.Seek(stream.GetCursor() + size);
                continue;
            }
        }
        const std::string scriptType = variable.type.TypeName();
        // An equal name here means the types differ, since equal name and type went on to the next
        // variable above. Otherwise the index tells the place, as in "global 2 is x (...) in the
        // image, y (...) in the script".
        if (name == variable.name)
            why = what + " " + name + " is " + printed + " in the image, " + scriptType + " in the script";
        else
            why = what + " " + std::to_string(i) + " is " + name + " (" + printed + ") in the image, " + variable.name +
                  " (" + scriptType + ") in the script";
        // The cursor still stands before the type form, so the caller must stop reading here.
        return false;
    }
    return true;
}

}  // namespace

bool WriteImageDeclarations(CImageStream& stream, const CCodeModel& model, const CPageHeap& heap) {
    const auto& structs = model.GetStructs();
    // One flag per struct number: many pages of one struct give one record, and the second pass
    // writes the records in ascending order.
    std::vector<bool> held(structs.size(), false);
    for (int32_t n = 0; n < heap.GetTableSize(); ++n) {
        // A string not made yet stays so: looking it up would make its page.
        if (heap.IsUnmadeString(n)) continue;
        const CStructPage* page = heap.GetStructPage(n);
        const SStructInfo* declaration = page ? page->GetDeclaration() : nullptr;
        // The range test makes the subtraction below a valid index into `held`; a declaration that
        // is not an element of this vector is passed over.
        if (declaration && declaration >= structs.data() && declaration < structs.data() + structs.size())
            held[static_cast<size_t>(declaration - structs.data())] = true;
    }
    // The count stands before the records in the stream, so it has to be known before the first
    // one is written.
    int32_t count = 0;
    for (const bool h : held) count += h ? 1 : 0;
    if (!stream.WriteInt32(count)) return false;
    for (size_t i = 0; i < structs.size(); ++i) {
        if (!held[i]) continue;
        const SStructInfo& declaration = structs[i];
        if (!stream.WriteString(declaration.name) ||
            !stream.WriteInt32(static_cast<int32_t>(declaration.members.size())) ||
            !WriteVariables(stream, declaration.members, model))
            return false;
    }
    const auto& globals = model.GetGlobals();
    return stream.WriteInt32(static_cast<int32_t>(globals.size())) && WriteVariables(stream, globals, model);
}

bool ReadImageDeclarations(CImageStream& stream, const CCodeModel& model, std::string& why) {
    // The caller tells damage from a mismatch by whether `why` is empty, so text from an earlier
    // call must not stay in it.
    why.clear();
    int32_t count = 0;
    // With 23 bytes left, at most 23 / 5 = 4 records can follow, so a count of 5 is refused at
    // once.
    if (!stream.ReadInt32(count) || count < 0 || count > stream.GetRemaining() / kMinStructRecordBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        int32_t members = 0;
        if (!stream.ReadString(name) || !stream.ReadInt32(members)) return false;
        // Structs are matched by name, so their order in the script may change between builds.
        const SStructInfo* declaration = model.FindStruct(name);
        if (!declaration) {
            why = "struct " + name + " is not in the script";
            return false;
        }
        // CompareVariables reads exactly as many records as the script declares, so the counts
        // must agree before it runs.
        if (members < 0 || static_cast<size_t>(members) != declaration->members.size()) {
            why = "struct " + name + " has " + std::to_string(members) + " members in the image, " +
                  std::to_string(declaration->members.size()) + " in the script (" + MemberList(*declaration) + ")";
            return false;
        }
        if (!CompareVariables(stream, declaration->members, model, "struct " + name + " member", why)) return false;
    }
    const auto& globals = model.GetGlobals();
    if (!stream.ReadInt32(count) || count < 0) return false;
    // Globals are read by their number: another list of them would be read as the wrong globals.
    if (static_cast<size_t>(count) != globals.size()) {
        why = "the image holds " + std::to_string(count) + " globals, the script " + std::to_string(globals.size());
        return false;
    }
    return CompareVariables(stream, globals, model, "global", why);
}

}  // namespace vormelvm

/*
 * Serialises a paused machine for the debugging tool as flat runs of integers and strings, and
 * applies one edit that comes back. The writers append to a CFileImageMaker and put a count ahead
 * of repeated rows; fields carry no tags, so whoever reads them must follow exactly the order
 * written here. Page data comes through CModel, while debug info comes straight from IDebugFile.
 * WriteShowPage combines the selector, page view and call stack functions into one answer. A false
 * return can come after part of the output has been appended, so the caller must then discard what
 * was written.
 */
#include "debug/dpanalysis/payloads.h"

#include <cstdlib>
#include <cstring>

#include "debug/dpanalysis/model.h"
#include "foundation/common/memory.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/services.h"
#include "vm/api/objtype.h"

namespace dpanalysis {
namespace {

// Turns a null name into an empty string, so a missing text still fills its field and the fields
// after it keep their place.
const char* Text(const char* s) { return s ? s : ""; }

// A null type still writes both fields, as -1 and an empty name, which keeps the row the same
// shape.
void WriteTypeAndName(const IDebugFileObjType* type, fileimage::CFileImageMaker& out) {
    out.WriteInt32(type ? type->GetTypeCode() : -1);
    out.WriteString(type ? Text(type->GetTypeName()) : "");
}

}  // namespace

// Writes four sections in a fixed order: files with their source and variables, structs with their
// methods, then free-standing functions. A null variable, struct, method or function aborts the
// whole run, because its count has already been written and a skipped row would shift everything
// behind it.
bool WriteDebugInfo(IDebugFile* file, fileimage::CFileImageMaker& out) {
    if (!file) return false;
    const int32_t files = file->GetFileCount();
    out.WriteInt32(files);
    for (int32_t f = 0; f < files; ++f) {
        const auto uf = static_cast<uint32_t>(f);
        out.WriteString(Text(file->GetFileName(uf)));
        std::string source;
        if (IMemory* text = file->GetSourceText(uf); text && text->GetData() && text->GetSize() > 0) {
            const auto* data = reinterpret_cast<const char*>(text->GetData());
            // The source buffer need not end in a zero byte: strnlen stops at the first zero or at
            // the buffer size, whichever comes first. A file without source text writes an empty
            // string.
            source.assign(data, strnlen(data, static_cast<size_t>(text->GetSize())));
        }
        out.WriteString(source);
        const int32_t vars = file->GetVarSourceCount(uf);
        out.WriteInt32(vars);
        for (int32_t v = 0; v < vars; ++v) {
            const IDebugFileVarSource* s = file->GetVarSource(f, static_cast<uint32_t>(v));
            if (!s) return false;
            out.WriteInt32(s->GetKind());
            WriteTypeAndName(s->GetType(), out);
            out.WriteString(Text(s->GetName()));
            out.WriteInt32(s->GetPositionA());
            out.WriteInt32(s->GetPositionB());
            out.WriteInt32(s->GetPositionC());
            out.WriteInt32(s->GetPositionD());
            out.WriteInt32(s->GetIndex());
            out.WriteInt32(s->GetFunctionNumber());
            out.WriteInt32(s->GetIntValue());
            out.WriteFloat(s->GetFloatValue());
            out.WriteString(Text(s->GetStringValue()));
        }
    }
    const int32_t structs = file->GetStructCount();
    out.WriteInt32(structs);
    for (int32_t i = 0; i < structs; ++i) {
        const IDebugFileStruct* s = file->GetStruct(static_cast<uint32_t>(i));
        if (!s) return false;
        out.WriteString(Text(s->GetName()));
        out.WriteString(Text(s->GetInfoText()));
        out.WriteInt32(s->GetInfoNumber());
        const int32_t methods = s->GetMethodCount();
        out.WriteInt32(methods);
        for (int32_t m = 0; m < methods; ++m) {
            const IDebugFileFunction* f = s->GetMethod(m);
            if (!f) return false;
            out.WriteString(Text(f->GetName()));
            out.WriteString(Text(f->GetInfoText()));
            out.WriteInt32(f->GetInfoNumber());
        }
    }
    const int32_t functions = file->GetFunctionCount();
    out.WriteInt32(functions);
    for (int32_t i = 0; i < functions; ++i) {
        const IDebugFileFunction* f = file->GetFunction(static_cast<uint32_t>(i));
        if (!f) return false;
        out.WriteString(Text(f->GetName()));
        out.WriteString(Text(f->GetInfoText()));
        out.WriteInt32(f->GetInfoNumber());
    }
    return true;
}

// Lists the frames that CCallStack gathered at its last Update; this function does not refresh
// them, so Update must have run since the machine stopped for the rows to match it.
bool WriteCallStack(CModel& model, fileimage::CFileImageMaker& out) {
    if (!model.Pages()) return false;
    const auto& entries = model.CallStack().Entries();
    out.WriteInt32(static_cast<int32_t>(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k) {
        const SCallStackEntry& e = entries[k];
        out.WriteInt32(e.localPage);
        out.WriteString(e.functionName);
        out.WriteString(e.displayName);
        out.WriteInt32(e.thisPage);
        // Both stay -1 when there is no debug file, so the row keeps its two position fields.
        int32_t file = -1, line = -1;
        if (model.DebugFile())
            model.DebugFile()->FindSourcePosition(file, line,
                                                  model.Pages()->GetReturnStackEntry(static_cast<int32_t>(k)));
        out.WriteInt32(file);
        out.WriteInt32(line);
    }
    return true;
}

// Writes one nine-field row. The closing page and slot say where the value lives, so the tool can
// name the same place in a later request.
bool WriteSlotEntry(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out) {
    int32_t value = 0;
    std::string text;
    // Both reads come before the first write, so a slot that can't be read leaves no partial row.
    if (!model.GetSlotValue(page, slot, value) || !model.GetSlotValueText(page, slot, text)) return false;
    const bool expandable = model.IsExpandable(page, slot);
    out.WriteInt32(model.GetSlotTypeCode(page, slot));
    out.WriteString(model.GetSlotTypeName(page, slot));
    out.WriteString(model.GetSlotName(page, slot));
    out.WriteInt32(value);
    out.WriteString(text);
    // The value is a page number only when the slot is expandable; otherwise a plain integer would
    // be looked up as a page, so 0 is written instead.
    out.WriteInt32(expandable ? model.Pages()->GetPageRefCount(value) : 0);
    out.WriteInt32(expandable ? 1 : 0);
    out.WriteInt32(page);
    out.WriteInt32(slot);
    return true;
}

// Accepts function, array and struct pages only. A function page that has an object gets an extra
// leading row for it, so a page with 3 slots announces 4 rows.
bool WritePageContents(CModel& model, int32_t page, fileimage::CFileImageMaker& out) {
    if (!model.Pages()) return false;
    const int32_t kind = model.GetPageKind(page);
    if (kind != kPageFunction && kind != kPageArray && kind != kPageStruct) return false;
    const int32_t n = model.GetSlotCount(page);
    const int32_t self = kind == kPageFunction ? model.Pages()->GetPageThis(page) : -1;
    if (self != -1) {
        out.WriteInt32(n + 1);
        // This row is built by hand and must match WriteSlotEntry field for field: type code, type
        // name, name, value, text, reference count, expandable flag, page, slot. Its value and its
        // page are both the object's page.
        out.WriteInt32(13);
        out.WriteString(model.GetPageStructName(self));
        out.WriteString("this");
        out.WriteInt32(self);
        out.WriteString("");
        out.WriteInt32(model.Pages()->GetPageRefCount(self));
        out.WriteInt32(1);
        out.WriteInt32(self);
        out.WriteInt32(0);
    } else {
        out.WriteInt32(n);
    }
    for (int32_t i = 0; i < n; ++i)
        if (!WriteSlotEntry(model, page, i, out)) return false;
    return true;
}

// For a global page the answer is 0 followed by the single entry for the given slot; for an array
// or struct page it is the slot count and all slots, and the slot argument is ignored.
bool WriteSlotExpansion(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out) {
    const int32_t kind = model.GetPageKind(page);
    if (kind == kPageGlobal) {
        out.WriteInt32(0);
        return WriteSlotEntry(model, page, slot, out);
    }
    if (kind != kPageArray && kind != kPageStruct) return false;
    const int32_t n = model.GetSlotCount(page);
    out.WriteInt32(n);
    for (int32_t i = 0; i < n; ++i)
        if (!WriteSlotEntry(model, page, i, out)) return false;
    return true;
}

// The rows carry no page number: a row's position is its number, so entries without memory are
// written too, with size 0.
bool WritePageList(CModel& model, fileimage::CFileImageMaker& out) {
    vormelvm::IVMDebugPage* pages = model.Pages();
    if (!pages) return false;
    const int32_t n = pages->GetPageSlotCount();
    out.WriteInt32(n);
    for (int32_t i = 0; i < n; ++i) {
        IMemory* memory = pages->GetPageMemory(i);
        out.WriteInt32(pages->GetPageKind(i));
        out.WriteString(model.GetPageTitle(i));
        out.WriteInt32(pages->GetPageRefCount(i));
        out.WriteInt32(memory ? memory->GetSize() : 0);
    }
    out.WriteInt32(model.GetTotalPageBytes());
    return true;
}

// Replaces the selector in place with a plain page number. Page -3 makes slot a frame number, page
// -2 means the current local page, and other values are taken as page numbers. On failure the two
// arguments may already have been changed.
bool ResolvePageSelector(CModel& model, int32_t& page, int32_t& slot) {
    vormelvm::IVMDebugPage* pages = model.Pages();
    if (!pages) return false;
    if (page == -3) {
        const int32_t depth = pages->GetLocalStackDepth();
        if (slot < 0 || slot >= depth) return false;
        // The frame number is turned round against the stack depth: with a depth of 4, frame 0
        // reads entry 2 and frame 2 reads entry 0. Slot then becomes -1 so that the next step does
        // not use the frame number as a slot.
        page = pages->GetLocalStackEntry(depth - slot - 2);
        slot = -1;
    } else if (page == -2) {
        page = pages->GetCurrentLocalPage();
    }
    // A remaining slot means one step of indirection: the value held there becomes the page to
    // show. Page -2 with slot 4 thus selects the page that slot 4 of the current frame refers to.
    if (slot != -1) {
        int32_t value = 0;
        if (!model.GetSlotValue(page, slot, value)) return false;
        page = value;
        slot = -1;
    }
    // The slot's value may be any integer, so the result counts only if it lies in the page table
    // and has one of the kinds from kPageGlobal to kPageDelegate.
    const int32_t kind = model.GetPageKind(page);
    return page >= 0 && page < pages->GetPageSlotCount() && kind >= 0 && kind <= 5;
}

// The kind comes first and decides the layout that follows; an unknown kind writes nothing and
// returns false.
bool WritePageView(CModel& model, int32_t page, fileimage::CFileImageMaker& out) {
    vormelvm::IVMDebugPage* pages = model.Pages();
    if (!pages) return false;
    const int32_t kind = model.GetPageKind(page);
    switch (kind) {
    case kPageGlobal:
    case kPageFunction:
    case kPageArray:
    case kPageStruct: {
        const int32_t n = model.GetSlotCount(page);
        out.WriteInt32(kind);
        out.WriteInt32(n);
        if (kind != kPageGlobal) out.WriteString(model.GetPageTitle(page));
        for (int32_t i = 0; i < n; ++i) {
            int32_t value = 0;
            std::string text;
            if (!model.GetSlotValue(page, i, value) || !model.GetSlotValueText(page, i, text)) return false;
            const bool holds = HoldsPageReference(model.GetSlotType(page, i));
            // Array rows leave out type name and slot name, so the reader has to know the kind
            // before it can split the rows.
            if (kind != kPageArray) {
                out.WriteString(model.GetSlotTypeName(page, i));
                out.WriteString(model.GetSlotName(page, i));
            }
            out.WriteInt32(value);
            out.WriteString(text);
            out.WriteByte(holds ? 1 : 0);
            out.WriteInt32(holds ? pages->GetPageRefCount(value) : 0);
            out.WriteInt32(page);
            out.WriteInt32(i);
        }
        return true;
    }
    case kPageString: {
        std::string text;
        // The result is not checked: a string page without memory still produces a view.
        model.GetStringText(page, text);
        out.WriteInt32(kPageString);
        out.WriteString(text);
        return true;
    }
    case kPageDelegate: {
        IMemory* memory = pages->GetPageMemory(page);
        // A delegate entry takes 12 bytes, that is three 4-byte slots with the object's page in
        // the first. A page of 36 bytes has 3 entries, whose objects are in slots 0, 3 and 6.
        const int32_t n = memory ? memory->GetSize() / 12 : 0;
        out.WriteInt32(kPageDelegate);
        out.WriteInt32(n);
        for (int32_t k = 0; k < n; ++k) {
            std::string text;
            int32_t object = 0;
            if (!model.GetDelegateEntryText(page, k, text) || !model.GetSlotValue(page, k * 3, object)) return false;
            out.WriteString(text);
            out.WriteInt32(object);
            out.WriteInt32(pages->GetPageRefCount(object));
        }
        return true;
    }
    default: return false;
    }
}

bool WriteShowPage(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out, int32_t& resolved) {
    resolved = page;
    int32_t resolvedSlot = slot;
    // The selector is resolved before anything is written, so a bad one leaves the output
    // untouched. Page 0, the call stack and the chosen page then follow, each closed by the total
    // page bytes.
    if (!ResolvePageSelector(model, resolved, resolvedSlot)) return false;
    if (!WritePageView(model, 0, out)) return false;
    out.WriteInt32(model.GetTotalPageBytes());
    if (!WriteCallStack(model, out)) return false;
    out.WriteInt32(model.GetTotalPageBytes());
    if (!WritePageView(model, resolved, out)) return false;
    out.WriteInt32(model.GetTotalPageBytes());
    return true;
}

// The return value says whether the report could be written; the outcome of the check goes to
// passed, so a report of mismatches still returns true.
bool WriteReferenceCheck(CModel& model, fileimage::CFileImageMaker& out, bool& passed) {
    if (!model.Pages() || !model.OkbFile()) return false;
    std::vector<SRefMismatch> mismatches;
    passed = model.CheckReferenceCounts(mismatches);
    out.WriteInt32(static_cast<int32_t>(mismatches.size()));
    for (const SRefMismatch& m : mismatches) {
        out.WriteInt32(m.page);
        out.WriteInt32(model.Pages()->GetPageRefCount(m.page));
        out.WriteInt32(m.counted);
        out.WriteString(model.GetPageTitle(m.page));
    }
    return true;
}

bool WriteReferrers(CModel& model, int32_t page, fileimage::CFileImageMaker& out) {
    std::vector<SReferrer> referrers;
    if (!model.FindReferrers(page, referrers)) return false;
    out.WriteInt32(static_cast<int32_t>(referrers.size()));
    for (const SReferrer& r : referrers) {
        out.WriteInt32(r.kind);
        out.WriteInt32(r.page);
        out.WriteInt32(r.slot);
        out.WriteString(r.title);
        out.WriteString(r.slotName);
    }
    return true;
}

bool ApplyValueEdit(CModel& model, std::span<const uint8_t> frame) {
    // The length word the tool states must fit the frame, and the text must end inside it: the
    // tool's own numbers are never trusted for a read.
    if (frame.size() < 4) return false;
    uint32_t n = 0;
    std::memcpy(&n, frame.data(), 4);
    // The size check above keeps the subtraction from wrapping. The 12 bytes cover the three
    // integers ahead of the text; with the text "42" and its terminator n is at least 15 and the
    // frame at least 19 bytes.
    if (n > frame.size() - 4 || n < 12) return false;
    const uint8_t* p = frame.data() + 4;
    int32_t zero = 0, page = 0, slot = 0;
    std::memcpy(&zero, p, 4);
    std::memcpy(&page, p + 4, 4);
    std::memcpy(&slot, p + 8, 4);
    if (zero != 0) return false;
    const auto* textStart = reinterpret_cast<const char*>(p + 12);
    const size_t room = n - 12;
    const size_t length = strnlen(textStart, room);
    // No terminator was found within the stated length. A length of exactly 12 also ends here,
    // since it leaves no room even for an empty text.
    if (length == room) return false;
    const std::string text(textStart, length);

    int32_t current = 0;
    if (!model.GetSlotValue(page, slot, current)) return false;
    int32_t number = 0;
    switch (model.GetSlotTypeCode(page, slot)) {
    case 10:
    case 92:
        if (!ScanInt(text, number)) return false;
        return model.SetSlotValue(page, slot, number);
    case 11: {
        const char* start = text.c_str();
        char* end = nullptr;
        const float f = std::strtof(start, &end);
        if (end == start) return false;
        int32_t bits = 0;
        // The slot stores the float's bit pattern, not a converted integer: 1.5 goes in as
        // 0x3FC00000.
        std::memcpy(&bits, &f, 4);
        return model.SetSlotValue(page, slot, bits);
    }
    case 12: {
        // The string page itself is rewritten and the slot keeps its page number, so reference
        // counts stay as they are and every other slot that refers to this page shows the new
        // text.
        if (model.GetPageKind(current) != kPageString) return false;
        IMemory* memory = model.Pages()->GetPageMemory(current);
        if (!memory || text.size() > static_cast<size_t>(INT32_MAX - 8)) return false;
        // Room for the text and its terminator, rounded up to a multiple of 4: 3 characters need 4
        // bytes, 4 characters need 8. The length limit above keeps the result within int32_t.
        const auto size = static_cast<int32_t>((text.size() + 4) & ~size_t{3});
        if (!memory->Reset(size) || memory->GetSize() < static_cast<int32_t>(text.size() + 1) || !memory->GetData())
            return false;
        std::memcpy(memory->GetData(), text.c_str(), text.size() + 1);
        return true;
    }
    case 47:
        if (text == "true") return model.SetSlotValue(page, slot, 1);
        if (text == "false") return model.SetSlotValue(page, slot, 0);
        if (!ScanInt(text, number)) return false;
        // Any nonzero number is stored as 1, so typing 7 has the same effect as typing true.
        return model.SetSlotValue(page, slot, number != 0 ? 1 : 0);
    default: return false;
    }
}

}  // namespace dpanalysis

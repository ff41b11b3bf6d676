// The blocks the debugger and its tool exchange: each reply is built whole before it is sent, and
// any lookup that fails abandons it (false: the tool gets no reply). Integers are little-endian
// int32, texts cp932 with one 0 byte and no length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class IDebugFile;

namespace fileimage {
class CFileImageMaker;
}

namespace dpanalysis {

class CModel;

// Source files with their texts and variable sources, structs with their methods, functions.
bool WriteDebugInfo(IDebugFile* file, fileimage::CFileImageMaker& out);
// The call-stack list (refreshed by the caller), each entry with the place of its return offset.
bool WriteCallStack(CModel& model, fileimage::CFileImageMaker& out);
// Type code, type name, name, raw value, value text, reference count, expandable, page, slot.
bool WriteSlotEntry(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out);
// A function page (with a "this" entry first when its call has one), array or struct page.
bool WritePageContents(CModel& model, int32_t page, fileimage::CFileImageMaker& out);
// One global slot (count 0, then the entry), or every slot of an array or struct page.
bool WriteSlotExpansion(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out);
bool WritePageList(CModel& model, fileimage::CFileImageMaker& out);
// Selector -3: slot is a call-stack index; -2: the innermost local page; then a slot other than
// -1 names the page stored there. The result must be a page in use.
bool ResolvePageSelector(CModel& model, int32_t& page, int32_t& slot);
bool WritePageView(CModel& model, int32_t page, fileimage::CFileImageMaker& out);
// What the runner shows when the tool is asked to show a page: the global page's view, the call
// stack and the view of the selected page, each followed by the total page bytes. resolved: the
// selector's page.
bool WriteShowPage(CModel& model, int32_t page, int32_t slot, fileimage::CFileImageMaker& out, int32_t& resolved);
// The mismatches of the reference recount; passed tells whether there were none.
bool WriteReferenceCheck(CModel& model, fileimage::CFileImageMaker& out, bool& passed);
bool WriteReferrers(CModel& model, int32_t page, fileimage::CFileImageMaker& out);
// The value edit as the tool sends it: u32 length, then int32 0, page, slot and the new text with
// its 0 byte. False when nothing was stored.
bool ApplyValueEdit(CModel& model, std::span<const uint8_t> frame);

}  // namespace dpanalysis

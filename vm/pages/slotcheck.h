// What a loaded heap image must hold for the script that reads it: every global, struct member
// and array element of a page-holding type names a page of that type. An image written by
// another build of the script (a global or member retyped at the same count) reads otherwise,
// and its words would be taken as pages they are not.
#pragma once

#include <cstdint>
#include <string>

namespace vormelvm {

class CCodeModel;
class CObjType;
class CPageHeap;

// The image form of a type (int32 code, the declaration's name and NUL for the codes that carry
// a declaration number, int32 sub-type count, the sub-types) appended to `out`, with names from
// that script: two types are the same declaration-wise when their forms are equal bytes. A
// number outside the script's declarations gives the placeholder name the type prints. False
// when the type nests deeper than stored types may.
bool AppendTypeForm(std::string& out, const CObjType& type, const CCodeModel& model);

// "" when every string, struct, delegate and array slot of the heap's global page, struct pages
// and array pages holds no page (a negative word) or a page of its declared type (a struct of its declaration, an
// array of its element type); otherwise what the first slot that does not holds.
std::string FindMistypedSlot(const CPageHeap& heap, const CCodeModel& model);

}  // namespace vormelvm

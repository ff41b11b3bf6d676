// The declarations a resume image records of the script that wrote it, so that a later build
// that retyped or reordered its globals or struct members at the same count refuses the image
// instead of reading its words as other values.
//
// Record (int32 little-endian, texts cp932 and NUL-ended):
//   struct count, then per struct that has a page in the heap (ascending by number): name,
//   member count, then per member: name, printed type, type in image form;
//   global count, then per global: name, printed type, type in image form.
// The image form is that of array pages' element types (vm/pages/slotcheck.h); the printed type
// is only for the messages.
#pragma once

#include <string>

namespace vormelvm {

class CCodeModel;
class CImageStream;
class CPageHeap;

// False when a type cannot be written.
bool WriteImageDeclarations(CImageStream& stream, const CCodeModel& model, const CPageHeap& heap);

// Reads the record and compares it with the script. False for a damaged record (`why` empty) or
// a script that declares otherwise (`why` says what differs): another count of globals or of a
// struct's members, a struct the script lacks, a global or member of another type, or one whose
// name the script declares at another place. A global or member renamed in place is the same one.
bool ReadImageDeclarations(CImageStream& stream, const CCodeModel& model, std::string& why);

}  // namespace vormelvm

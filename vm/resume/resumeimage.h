// Resume images: a snapshot of the running script (instruction position, value stack, the four
// call stacks and the page heap) with a list of comment texts, kept in the machine's resume
// store. Functions are recorded by signature and checked by their checksum, so an image taken
// with another build of the script is refused function by function.
//
// Image, version 15 (int32 little-endian, texts cp932 and NUL-ended):
//   "RSM\0", version, key, comment count, comments, position of the instruction,
//   value stack (count, words bottom first), local-page, call-kind and this-page stacks (depth,
//   entries bottom first), return stack (depth, positions bottom first), the declarations of
//   the script's globals and of the structs in the heap (vm/resume/imagedeclarations.h), heap
//   image. Version 14 lacks the declarations and is still read.
// A position is an int32 offset from the code start; a negative offset (the return markers) is
// the whole record, otherwise the function's signature, the offset inside it and its checksum
// follow. A comments-only image has version 7 and ends after the comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vormelvm {

class CCodeModel;
class CImageStream;
class CPellamVM;
class CResumeStore;
struct SCallStack;

// Why a read or a write was refused. Kind 1: a function's checksum differs (the message names the
// signature and both checksums); kind 2: the script declares otherwise than the build that wrote
// the image (a function, struct, global or member changed); kind 0: everything else (missing,
// another key or version, cut or damaged, past a bound). Every refusal carries both texts.
struct SResumeReadResult {
    static constexpr int32_t kFailed = 0;
    static constexpr int32_t kChecksum = 1;
    static constexpr int32_t kDeclaration = 2;
    int32_t failureKind = kFailed;
    std::string message;  // cp932: what differs or fails, for the trace
    std::string reason;   // cp932: the player's short form, for the notice
};

class CResumeImage {
public:
    static constexpr char kMagic[4] = {'R', 'S', 'M', '\0'};
    static constexpr int32_t kVersion = 15;
    static constexpr int32_t kVersionWithoutDeclarations = 14;
    static constexpr int32_t kCommentsVersion = 7;
    // Comments an image may carry (a save slot's few lines of text); more are neither read nor
    // written.
    static constexpr int32_t kMaxComments = 65536;

    CResumeImage(CResumeStore& store, const CCodeModel& model) : m_store(store), m_model(model) {}

    // Snapshots the machine under the name; the image keeps the comments of an image of that
    // name and key. False (nothing stored, the old image kept) when a position cannot be
    // recorded, the image would be past a bound (a file past the container's, any image past
    // what its load may make: refused before it is built where the heap shows it), its own load
    // would refuse it (it is read back through every check of Read first), or the store fails.
    bool Write(const std::string& name, CPellamVM& vm, const std::string& key);
    bool Write(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& refusal);
    // Replaces the machine's position, stacks and heap by the image. Everything is read and
    // checked (the heap by a trial load) before the machine is touched, so a refused image leaves
    // the machine as it was.
    bool Read(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& result);
    // The comments of an image of version 7 or later with that key; the list is emptied first.
    bool ReadComments(const std::string& name, const std::string& key, std::vector<std::string>& comments);
    // Replaces the comments, keeping the rest of the image; a name under which there is nothing
    // gets a comments-only image (version 7). An image or file there that cannot be read with the
    // key (another key, damaged) is left as it is: false, the reason traced.
    bool WriteComments(const std::string& name, const std::string& key, const std::vector<std::string>& comments);

    // ---- pieces of the format
    // False (after "ＩＰ変換に失敗しました") for an offset before the first function.
    bool WriteIP(CImageStream& stream, int32_t offset);
    // A negative offset is the result itself. False for a missing field, an unknown signature, a
    // position outside the code, or a changed checksum (result kind 1).
    bool ReadIP(CImageStream& stream, int32_t& offset, SResumeReadResult& result);
    bool WriteReturnStack(CImageStream& stream, const SCallStack& stack);
    bool ReadReturnStack(CImageStream& stream, SCallStack& stack, SResumeReadResult& result);
    static bool WriteValueStack(CImageStream& stream, const int32_t* words, uint32_t count);
    // Refuses a count beyond the bytes left.
    static bool ReadValueStack(CImageStream& stream, std::vector<int32_t>& words);
    static bool SaveCallStack(CImageStream& stream, const SCallStack& stack);
    // Refuses a depth outside 0..256 (nothing is written past the stack).
    static bool LoadCallStack(CImageStream& stream, SCallStack& stack);
    static void AssignCallStack(SCallStack& destination, const SCallStack& source);
    // As ReadComments; then the version and every byte after the comments.
    bool ReadForRewrite(const std::string& name, const std::string& key, int32_t& version, std::vector<uint8_t>& rest);
    bool ReadForRewrite(const std::string& name, const std::string& key, int32_t& version, std::vector<uint8_t>& rest,
                        SResumeReadResult& refusal);

private:
    struct SMachineImage;
    // Read and Write without their guard against running out of memory.
    bool ReadImage(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& result);
    bool WriteImage(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& refusal);
    // The image under the name into the stream; the refusal says why there is none.
    bool FetchImage(const std::string& name, CImageStream& stream, SResumeReadResult& refusal);
    // Everything after the head up to the heap, read into `image`, and then the heap by a trial
    // load: every check the load makes before it takes the image over. The stream is left at the
    // heap.
    bool CheckImage(CImageStream& stream, int32_t version, CPellamVM& vm, SMachineImage& image,
                    SResumeReadResult& result);
    // Magic, version, key, then the comments; a version below `minimumVersion` is refused.
    static bool ReadHead(CImageStream& stream, const std::string& key, int32_t minimumVersion, int32_t& version,
                         std::vector<std::string>& comments, SResumeReadResult& refusal);
    static bool WriteHead(CImageStream& stream, int32_t version, const std::string& key,
                          const std::vector<std::string>& comments);

    CResumeStore& m_store;
    const CCodeModel& m_model;
};

}  // namespace vormelvm

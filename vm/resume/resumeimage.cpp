/*
 * Saves the state of a virtual machine as one byte image in a store and puts it back from there.
 * An image is a head (magic, version, key, comments), then the code position, the value stack, the
 * call stacks, the declarations and the heap, and the reads must follow that order. Loading first
 * collects the parts in an SMachineImage and tries the heap out in CheckImage; the machine is
 * assigned only after that. Writing runs the same check on its own bytes before it stores them.
 * The comment methods parse the head alone and carry the bytes behind it along as they are.
 * Refusals travel in an SResumeReadResult, which the public calls reset first.
 */
#include "vm/resume/resumeimage.h"

#include <cstring>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/resume/imagedeclarations.h"
#include "vm/resume/resumestore.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

namespace vormelvm {

// Everything an image holds besides the heap, read before the machine is touched.
struct CResumeImage::SMachineImage {
    // An offset into the code, not an address: ReadImage adds the machine's code base to it.
    int32_t position = 0;
    std::vector<int32_t> values;
    SCallStack localPages;
    SCallStack callKinds;
    SCallStack thisPages;
    // Already turned back into code offsets of the present script by ReadIP; negative entries are
    // kept as they were stored.
    SCallStack returns;
};

namespace {

// The player's short forms of a refusal (UTF-8 here; cp932 in the result).
constexpr const char kMissing[] = "ファイルが存在しません";
constexpr const char kUnreadable[] = "ファイルを読み込めません";
constexpr const char kDamaged[] = "ファイルが壊れています";
constexpr const char kOtherKey[] = "キーが違います";
// A format, not a finished text: ReadHead fills in the version and sets the reason itself before
// it calls Refuse.
constexpr const char kOtherVersion[] = "このセーブデータのバージョン【 %d 】は未対応です";
constexpr const char kOtherChecksum[] = "関数CRCが一致していません";
constexpr const char kOtherDeclaration[] = "スクリプトの宣言が一致していません";
constexpr const char kNoMemory[] = "メモリが足りません";
constexpr const char kTooLarge[] = "セーブデータが大きすぎます";
constexpr const char kUnloadable[] = "この状態はロードできません";
constexpr const char kPosition[] = "ＩＰ変換に失敗しました";
constexpr const char kNotStored[] = "ファイルを書き込めません";

// Fills the refusal (a message and a short form not set yet) and answers false.
bool Refuse(SResumeReadResult& result, int32_t kind, std::string message, const char* reasonUtf8) {
    result.failureKind = kind;
    result.message = std::move(message);
    // A reason set beforehand stays. This is how the version text with its number survives,
    // although ReadHead also passes the raw format here.
    if (result.reason.empty()) result.reason = common::Cp932(reasonUtf8);
    return false;
}

// `where` ends the sentence, so "value stack" gives "the image is cut short or damaged in its
// value stack".
bool Damaged(SResumeReadResult& result, const std::string& where) {
    return Refuse(result, SResumeReadResult::kFailed, "the image is cut short or damaged in its " + where, kDamaged);
}

// The tops the machine will refresh its current pages from must name pages of the right kind.
bool TopsMatchHeap(const SCallStack& localPages, const SCallStack& thisPages, const CPageHeap& heap) {
    // An empty stack or a top of -1 passes without a function page; another number must name one
    // in this heap.
    if (!localPages.Empty() && localPages.Top() != -1 && !heap.GetFuncPage(localPages.Top())) return false;
    // There is no -1 exception here: a stack with entries must have a struct page on top.
    if (!thisPages.Empty() && !heap.GetPageOfKind(thisPages.Top(), kPageStruct)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pieces

bool CResumeImage::WriteHead(CImageStream& stream, int32_t version, const std::string& key,
                             const std::vector<std::string>& comments) {
    // What ReadHead would refuse is not written.
    if (comments.size() > static_cast<size_t>(kMaxComments)) return false;
    // The version is the caller's and not always kVersion: WriteComments puts back the one the
    // image had, because the bytes behind the head keep the layout of that version.
    if (!stream.WriteBytes(kMagic, 4) || !stream.WriteInt32(version) || !stream.WriteString(key)) return false;
    if (!stream.WriteInt32(static_cast<int32_t>(comments.size()))) return false;
    for (const std::string& comment : comments)
        if (!stream.WriteString(comment)) return false;
    return true;
}

bool CResumeImage::ReadHead(CImageStream& stream, const std::string& key, int32_t minimumVersion, int32_t& version,
                            std::vector<std::string>& comments, SResumeReadResult& refusal) {
    char magic[4] = {};
    // A file shorter than four bytes gets the same answer as one with another magic.
    if (!stream.ReadBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
        return Refuse(refusal, SResumeReadResult::kFailed, "the file is no resume image", kDamaged);
    if (!stream.ReadInt32(version)) return Damaged(refusal, "head");
    // Every version since the comments has the key here: another game's image says so first.
    std::string stored;
    // For an older version no key is read, and the version check below refuses it when the
    // caller's minimum is kCommentsVersion.
    if (version >= kCommentsVersion) {
        if (!stream.ReadString(stored)) return Damaged(refusal, "head");
        if (stored != key)
            return Refuse(refusal, SResumeReadResult::kFailed, "it was written with another key", kOtherKey);
    }
    // The lower bound depends on the use: comments can be read from kCommentsVersion on, a load
    // needs kVersionWithoutDeclarations or later, and the check after a write accepts kVersion
    // alone.
    if (version < minimumVersion || version > kVersion) {
        refusal.reason = common::FormatString(common::Cp932(kOtherVersion), version);
        return Refuse(refusal, SResumeReadResult::kFailed,
                      version == kCommentsVersion ? std::string("it holds only comments (version 7)")
                                                  : "it is of version " + std::to_string(version),
                      kOtherVersion);
    }
    int32_t count = 0;
    // Every comment takes at least its NUL, and becomes a whole string record: a count beyond the
    // bound is refused before the list is sized.
    if (!stream.ReadInt32(count) || count < 0 || count > stream.GetRemaining() || count > kMaxComments)
        return Damaged(refusal, "comments");
    // The texts are appended without clearing the list first; the callers here pass a new, empty
    // vector.
    comments.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string comment;
        if (!stream.ReadString(comment)) return Damaged(refusal, "comments");
        comments.push_back(std::move(comment));
    }
    // The cursor now stands on the first byte behind the head, where CheckImage reads on and
    // ReadForRewrite starts to copy.
    return true;
}

// Stores a code position relative to its function, so that it survives the function moving in a
// later build. With a function at 1000, offset 1040 is written as 1040, the signature, 40 and the
// checksum; if the function lies at 1200 when the image is read, ReadIP answers 1240.
bool CResumeImage::WriteIP(CImageStream& stream, int32_t offset) {
    if (!stream.WriteInt32(offset)) return false;
    // A negative offset belongs to no function and stands alone. ReadIP sees the sign and reads no
    // further fields, so both sides must keep this rule.
    if (offset < 0) return true;
    const SFunctionInfo* function = m_model.FindFunctionAt(offset);
    if (!function) {
        usernotice::Error(common::Cp932("ＩＰ変換に失敗しました"));
        return false;
    }
    return stream.WriteString(function->signature) && stream.WriteInt32(offset - function->address) &&
           stream.WriteInt32(static_cast<int32_t>(function->crc));
}

bool CResumeImage::ReadIP(CImageStream& stream, int32_t& offset, SResumeReadResult& result) {
    int32_t stored = 0;
    if (!stream.ReadInt32(stored)) return Damaged(result, "positions");
    // Only the sign of the stored offset decides here; a value of zero or more is dropped, and the
    // position is worked out from the function instead.
    if (stored < 0) {
        offset = stored;
        return true;
    }
    std::string signature;
    int32_t inFunction = 0;
    int32_t checksum = 0;
    if (!stream.ReadString(signature) || !stream.ReadInt32(inFunction) || !stream.ReadInt32(checksum))
        return Damaged(result, "positions");
    int32_t number = -1;
    // The number is used only when the lookup succeeds; a signature the script lacks leaves the
    // pointer null and is refused below as a differing declaration.
    const SFunctionInfo* function =
        m_model.FindFunctionBySignature(signature, number) ? m_model.GetFunction(number) : nullptr;
    if (!function)
        return Refuse(result, SResumeReadResult::kDeclaration, "function " + signature + " is not in the script",
                      kOtherDeclaration);
    // The distance was measured in the function as it was when the image was written, so it is
    // used only while the checksum still matches. The checksum was stored as a signed word, and
    // the cast brings back its unsigned value for the comparison.
    if (static_cast<uint32_t>(checksum) != function->crc)
        return Refuse(result, SResumeReadResult::kChecksum,
                      common::FormatString(common::Cp932("%s 元CRC %08x セーブデータCRC %08x"), signature,
                                           function->crc, static_cast<uint32_t>(checksum)),
                      kOtherChecksum);
    // The position must lie in the code (its end included: the padding there stops the machine).
    const int64_t position = static_cast<int64_t>(function->address) + inFunction;
    // The sum is made in 64 bits because the distance comes from the image: 1000 + 2147483647 does
    // not fit an int32_t. A distance below the negated function address shows up as a negative
    // position.
    if (position < 0 || position > static_cast<int64_t>(m_model.GetCodeSize())) return Damaged(result, "positions");
    offset = static_cast<int32_t>(position);
    return true;
}

bool CResumeImage::WriteValueStack(CImageStream& stream, const int32_t* words, uint32_t count) {
    // Keeps the byte size of the words within an int32_t, the type the stream measures in:
    // INT32_MAX / 4 allows 536870911 words.
    if (count > static_cast<uint32_t>(INT32_MAX / 4)) return false;
    if (!stream.WriteInt32(static_cast<int32_t>(count))) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!stream.WriteInt32(words[i])) return false;
    return true;
}

bool CResumeImage::ReadValueStack(CImageStream& stream, std::vector<int32_t>& words) {
    int32_t count = 0;
    // Dividing the rest avoids the overflow that multiplying the count could bring. With 40 bytes
    // left at most 10 words are accepted, so the resize below stays in proportion to the image.
    if (!stream.ReadInt32(count) || count < 0 || count > stream.GetRemaining() / 4) return false;
    words.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (!stream.ReadInt32(words[static_cast<size_t>(i)])) return false;
    return true;
}

bool CResumeImage::SaveCallStack(CImageStream& stream, const SCallStack& stack) {
    const int32_t depth = stack.Depth();
    if (!stream.WriteInt32(depth)) return false;
    // Goes from the bottom entry to the top one; LoadCallStack pushes in the same order, so the
    // last entry written is on top again.
    for (int32_t i = 0; i < depth; ++i)
        if (!stream.WriteInt32(stack.entries[i])) return false;
    return true;
}

bool CResumeImage::LoadCallStack(CImageStream& stream, SCallStack& stack) {
    int32_t depth = 0;
    // The entries live in a fixed array, so the depth is checked against its capacity before the
    // first push.
    if (!stream.ReadInt32(depth) || depth < 0 || depth > SCallStack::kCapacity) return false;
    stack.Clear();
    for (int32_t i = 0; i < depth; ++i) {
        int32_t entry = 0;
        if (!stream.ReadInt32(entry)) return false;
        stack.Push(entry);
    }
    return true;
}

// `top` is a pointer into the stack's own array. It is rebuilt from the depth, because a copied
// pointer would still point into `source`, which is a local of ReadImage.
void CResumeImage::AssignCallStack(SCallStack& destination, const SCallStack& source) {
    std::memcpy(destination.entries, source.entries, sizeof destination.entries);
    destination.top = destination.entries + source.Depth();
}

bool CResumeImage::WriteReturnStack(CImageStream& stream, const SCallStack& stack) {
    const int32_t depth = stack.Depth();
    if (!stream.WriteInt32(depth)) return false;
    // Return entries are code positions and go through WriteIP, unlike the page numbers and call
    // kinds, which SaveCallStack writes as plain words.
    for (int32_t i = 0; i < depth; ++i)
        if (!WriteIP(stream, stack.entries[i])) return false;
    return true;
}

bool CResumeImage::ReadReturnStack(CImageStream& stream, SCallStack& stack, SResumeReadResult& result) {
    int32_t depth = 0;
    if (!stream.ReadInt32(depth) || depth < 0 || depth > SCallStack::kCapacity) return Damaged(result, "return stack");
    stack.Clear();
    for (int32_t i = 0; i < depth; ++i) {
        int32_t offset = 0;
        // ReadIP has already filled the result, perhaps with a missing function or another
        // checksum; calling Damaged here would write over that kind and message.
        if (!ReadIP(stream, offset, result)) return false;
        stack.Push(offset);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole images

bool CResumeImage::Write(const std::string& name, CPellamVM& vm, const std::string& key) {
    SResumeReadResult refusal;
    return Write(name, vm, key, refusal);
}

bool CResumeImage::Write(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& refusal) {
    // Clears what an earlier call left: Refuse would otherwise keep the old reason.
    refusal = SResumeReadResult();
    try {
        return WriteImage(name, vm, key, refusal);
    } catch (const std::bad_alloc&) {
        return Refuse(refusal, SResumeReadResult::kFailed, "out of memory while writing it", kNoMemory);
    }
}

// Refuses by estimate first, then builds the image in memory, measures it, reads it back and
// stores it last. The writes from WriteIP to SaveImage must stay in the order in which CheckImage
// reads them.
bool CResumeImage::WriteImage(const std::string& name, CPellamVM& vm, const std::string& key,
                              SResumeReadResult& refusal) {
    // The limit on unpacked bytes belongs to the save file container, so it is applied to file
    // names only. The limit on objects made by a load holds for memory names too.
    const bool isFile = !CResumeStore::IsMemoryName(name);
    CPageHeap& heap = vm.GetPageHeap();
    // What the heap alone will take, known before the image is built: one sure to be refused
    // costs no more than this count.
    const CPageHeap::SImageEstimate estimate = heap.EstimateImage();
    if (estimate.objects > CPageHeap::kMaxImageObjectBytes)
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "its " + std::to_string(heap.GetTableSize()) + " page slots would take " +
                          std::to_string(estimate.objects) + " bytes in memory when loaded, more than " +
                          std::to_string(CPageHeap::kMaxImageObjectBytes),
                      kTooLarge);
    if (isFile && estimate.bytes > CSaveFileContainer::kMaxUnpackedBytes)
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "its heap takes at least " + std::to_string(estimate.bytes) + " bytes, more than the " +
                          std::to_string(CSaveFileContainer::kMaxUnpackedBytes) + " an image file may hold",
                      kTooLarge);

    std::vector<std::string> comments;
    // Comments already stored under this name move into the new image. Where nothing can be read,
    // or the key differs, the image starts without comments.
    if (!ReadComments(name, key, comments)) comments.clear();
    CImageStream stream;
    if (!WriteHead(stream, kVersion, key, comments))
        return Refuse(refusal, SResumeReadResult::kFailed, "its comments cannot be written", kUnloadable);
    if (!WriteIP(stream, vm.CodeOffset()))
        return Refuse(refusal, SResumeReadResult::kFailed, "the instruction lies before the first function", kPosition);
    if (!WriteValueStack(stream, vm.Stack().buffer, vm.Stack().size) || !SaveCallStack(stream, vm.LocalPageStack()) ||
        !SaveCallStack(stream, vm.CallKindStack()) || !SaveCallStack(stream, vm.ThisPageStack()))
        return Refuse(refusal, SResumeReadResult::kFailed, "its stacks cannot be written", kTooLarge);
    if (!WriteReturnStack(stream, vm.ReturnStack()))
        return Refuse(refusal, SResumeReadResult::kFailed, "a return position lies before the first function",
                      kPosition);
    // The declarations go before the heap so that a load can name what differs before it reads
    // pages laid out by them.
    if (!WriteImageDeclarations(stream, m_model, heap))
        return Refuse(refusal, SResumeReadResult::kFailed, "a declaration cannot be written", kUnloadable);
    if (!heap.SaveImage(stream))
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "its heap cannot be written whole (past what its load may make in memory, or a page "
                      "without its declaration)",
                      kTooLarge);
    const int32_t length = stream.GetCursor();
    // The estimate above counted the heap alone and only as a minimum; this is the real length
    // with head, stacks and declarations.
    if (isFile && static_cast<uint64_t>(length) > CSaveFileContainer::kMaxUnpackedBytes)
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "it takes " + std::to_string(length) + " bytes, more than the " +
                          std::to_string(CSaveFileContainer::kMaxUnpackedBytes) + " an image file may hold",
                      kTooLarge);

    // Read back through every check of the load: an image its own load would refuse is not
    // stored (a slot naming a page some call released, a page of another kind).
    {
        // A second stream over the same bytes reads from the start, while the cursor of `stream`
        // stays at the end of what was written.
        CImageStream written(stream.GetData(), length);
        int32_t version = 0;
        std::vector<std::string> read;
        SMachineImage image;
        // Kept apart from `refusal`, so that only its message is passed on and the short form
        // becomes kUnloadable instead of the reason a load would give.
        SResumeReadResult check;
        if (!ReadHead(written, key, kVersion, version, read, check) || !CheckImage(written, version, vm, image, check))
            return Refuse(refusal, SResumeReadResult::kFailed, "its own load would refuse it: " + check.message,
                          kUnloadable);
    }
    // Up to here the store has only been read from, so each refusal above leaves what it held
    // under this name.
    if (!m_store.Store(name, stream, true))
        return Refuse(refusal, SResumeReadResult::kFailed, "the store did not take it", kNotStored);
    return true;
}

bool CResumeImage::Read(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& result) {
    // Every count is bounded before it sizes anything; a machine short of memory for a sound
    // image refuses it like a damaged one.
    try {
        return ReadImage(name, vm, key, result);
    } catch (const std::bad_alloc&) {
        // ReadImage may have set a reason before memory ran out; without a fresh result Refuse
        // would keep that one.
        result = SResumeReadResult();
        return Refuse(result, SResumeReadResult::kFailed, "out of memory while reading it", kNoMemory);
    }
}

bool CResumeImage::FetchImage(const std::string& name, CImageStream& stream, SResumeReadResult& refusal) {
    CResumeStore::EFetchFailure failure = CResumeStore::EFetchFailure::kNone;
    if (m_store.Fetch(name, stream, true, failure)) return true;
    switch (failure) {
    case CResumeStore::EFetchFailure::kMissing:
        return Refuse(refusal, SResumeReadResult::kFailed, "there is no image of that name", kMissing);
    case CResumeStore::EFetchFailure::kDamaged:
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "the file is no whole save container (cut short, or another format)", kDamaged);
    // Takes each failure not named above, including a kNone the store did not replace.
    default:
        return Refuse(refusal, SResumeReadResult::kFailed,
                      "the file cannot be read, or is larger than any image file can be", kUnreadable);
    }
}

// Reads what follows the head into `image` and leaves the cursor at the start of the heap, ready
// for the real load. `vm` serves only to give the trial heap its code model; its state is not
// changed, which lets WriteImage call this on the machine it is saving.
bool CResumeImage::CheckImage(CImageStream& stream, int32_t version, CPellamVM& vm, SMachineImage& image,
                              SResumeReadResult& result) {
    if (!ReadIP(stream, image.position, result)) return false;
    // ReadIP lets negative values through for the return stack, but the machine needs a real place
    // in the code to go on from.
    if (image.position < 0) return Damaged(result, "position");
    if (!ReadValueStack(stream, image.values)) return Damaged(result, "value stack");
    if (!LoadCallStack(stream, image.localPages) || !LoadCallStack(stream, image.callKinds) ||
        !LoadCallStack(stream, image.thisPages))
        return Damaged(result, "call stacks");
    if (!ReadReturnStack(stream, image.returns, result)) return false;
    // An older image does not say what it holds: the heap's own check sees what it can.
    if (version == kVersion) {
        std::string why;
        // An empty `why` stands for a record that could not be read, a filled one for a script
        // that declares otherwise; the player gets a different short form for each.
        if (!ReadImageDeclarations(stream, m_model, why))
            return why.empty() ? Damaged(result, "declarations")
                               : Refuse(result, SResumeReadResult::kDeclaration, why, kOtherDeclaration);
    }

    // A trial load of the heap: the machine is changed only by an image that loads whole.
    const int32_t heapStart = stream.GetCursor();
    CPageHeap trial;
    trial.SetCodeModel(&vm.GetCodeModelRef());
    const bool loaded = trial.LoadImage(stream);
    // The tops are looked up only in a heap that loaded whole.
    const bool tops = loaded && TopsMatchHeap(image.localPages, image.thisPages, trial);
    // Taken, like `tops`, while the trial heap still holds the outcome of its load, before
    // ClearAll empties it.
    std::string why = trial.GetImageRefusal();
    trial.ClearAll();
    if (!loaded) {
        if (why.empty()) return Damaged(result, "heap");
        // What another build declares otherwise, in an image that does not say what it was
        // written under; in one that does, the declarations matched, so the heap itself is wrong.
        if (version == kVersionWithoutDeclarations)
            return Refuse(result, SResumeReadResult::kDeclaration, why, kOtherDeclaration);
        return Refuse(result, SResumeReadResult::kFailed, why, kDamaged);
    }
    if (!tops) return Damaged(result, "current pages");
    // The trial load moved the cursor past the heap; without going back, LoadImage in ReadImage
    // would start at the wrong place.
    if (!stream.Seek(heapStart)) return Damaged(result, "heap");
    return true;
}

// Works in two halves: up to CheckImage a refusal leaves the machine as it was, and after it the
// parts are assigned one by one. A new check that can refuse an image belongs in the first half.
bool CResumeImage::ReadImage(const std::string& name, CPellamVM& vm, const std::string& key,
                             SResumeReadResult& result) {
    result = SResumeReadResult();
    CImageStream stream;
    if (!FetchImage(name, stream, result)) return false;
    int32_t version = 0;
    std::vector<std::string> comments;
    if (!ReadHead(stream, key, kVersionWithoutDeclarations, version, comments, result)) return false;
    SMachineImage image;
    if (!CheckImage(stream, version, vm, image, result)) return false;

    // The machine takes the image over.
    vm.Ip() = vm.CodeBase() + image.position;
    // The stack must have its new size before the copy, which writes that many words into its
    // buffer.
    vm.Stack().Resize(static_cast<uint32_t>(image.values.size()));
    // An empty vector may give a null pointer, which memcpy does not allow even for zero bytes.
    if (!image.values.empty())
        std::memcpy(vm.Stack().buffer, image.values.data(), image.values.size() * sizeof(int32_t));
    // The call stacks are put in place before the two refresh calls below, which find the current
    // pages from their tops.
    AssignCallStack(vm.LocalPageStack(), image.localPages);
    vm.ForgetFrameBases();
    AssignCallStack(vm.CallKindStack(), image.callKinds);
    AssignCallStack(vm.ThisPageStack(), image.thisPages);
    AssignCallStack(vm.ReturnStack(), image.returns);
    // The same bytes loaded once already; only running out of memory can fail here.
    if (!vm.GetPageHeap().LoadImage(stream) || !vm.RefreshCurrentLocalPage() || !vm.RefreshCurrentStructPage())
        return Refuse(result, SResumeReadResult::kFailed, "the machine could not take its heap over", kNoMemory);
    return true;
}

bool CResumeImage::ReadComments(const std::string& name, const std::string& key, std::vector<std::string>& comments) {
    comments.clear();
    CImageStream stream;
    SResumeReadResult refusal;
    // The reason for a refusal is dropped: the caller gets false and an empty list.
    if (!FetchImage(name, stream, refusal)) return false;
    int32_t version = 0;
    std::vector<std::string> read;
    // The lowest bound of the readers, so a file holding only comments is accepted. What follows
    // the head is not parsed.
    if (!ReadHead(stream, key, kCommentsVersion, version, read, refusal)) return false;
    // Handed over only once the whole head has been read, so a list that broke off halfway does
    // not reach the caller.
    comments = std::move(read);
    return true;
}

bool CResumeImage::ReadForRewrite(const std::string& name, const std::string& key, int32_t& version,
                                  std::vector<uint8_t>& rest) {
    SResumeReadResult refusal;
    return ReadForRewrite(name, key, version, rest, refusal);
}

bool CResumeImage::ReadForRewrite(const std::string& name, const std::string& key, int32_t& version,
                                  std::vector<uint8_t>& rest, SResumeReadResult& refusal) {
    refusal = SResumeReadResult();
    CImageStream stream;
    if (!FetchImage(name, stream, refusal)) return false;
    std::vector<std::string> comments;
    if (!ReadHead(stream, key, kCommentsVersion, version, comments, refusal)) return false;
    const uint8_t* data = stream.GetData();
    // Takes the bytes from the end of the head to the end of the image: 500 bytes with a head of
    // 60 give a rest of 440. An image that ends with its head gives an empty rest.
    rest.assign(data + stream.GetCursor(), data + stream.GetSize());
    return true;
}

// Replaces the comments under a name and keeps the rest of the image. It reads the old image,
// writes a new head in front of the old rest and stores the result; where nothing exists, it makes
// an image of comments alone.
bool CResumeImage::WriteComments(const std::string& name, const std::string& key,
                                 const std::vector<std::string>& comments) {
    int32_t version = kCommentsVersion;
    std::vector<uint8_t> rest;
    SResumeReadResult refusal;
    if (!ReadForRewrite(name, key, version, rest, refusal)) {
        // Only where nothing is: an image of another key, or a file that does not read, may be a
        // player's save, and a comment is not worth it.
        if (m_store.Exists(name)) {
            common::TraceOutputLine("resume image " + name +
                                    ": comments not written, the file is left as it is: " + refusal.message);
            return false;
        }
        // ReadHead can set the version and fail afterwards, so it is put back before an image of
        // comments alone is written.
        version = kCommentsVersion;
        rest.clear();
    }
    CImageStream stream;
    // More comments than kMaxComments fail here, before the store is touched, so the old image
    // stays.
    if (!WriteHead(stream, version, key, comments)) return false;
    // The rest goes back byte for byte behind the version it was read with. The new head may be
    // longer or shorter, since a load finds the rest by the cursor and not at a fixed place.
    if (!rest.empty() && !stream.WriteBytes(rest.data(), static_cast<int32_t>(rest.size()))) return false;
    return m_store.Store(name, stream, true);
}

}  // namespace vormelvm

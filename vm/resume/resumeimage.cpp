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
#include "vm/vm.h"

namespace vormelvm {

namespace {

// Everything an image holds besides the heap, read before the machine is touched.
struct SMachineImage {
    int32_t position = 0;
    std::vector<int32_t> values;
    SCallStack localPages;
    SCallStack callKinds;
    SCallStack thisPages;
    SCallStack returns;
};

// The tops the machine will refresh its current pages from must name pages of the right kind.
bool TopsMatchHeap(const SMachineImage& image, const CPageHeap& heap) {
    if (!image.localPages.Empty() && image.localPages.Top() != -1 && !heap.GetFuncPage(image.localPages.Top()))
        return false;
    if (!image.thisPages.Empty() && !heap.GetPageOfKind(image.thisPages.Top(), kPageStruct)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pieces

bool CResumeImage::WriteHead(CImageStream& stream, int32_t version, const std::string& key,
                             const std::vector<std::string>& comments) {
    // What ReadHead would refuse is not written.
    if (comments.size() > static_cast<size_t>(kMaxComments)) return false;
    if (!stream.WriteBytes(kMagic, 4) || !stream.WriteInt32(version) || !stream.WriteString(key)) return false;
    if (!stream.WriteInt32(static_cast<int32_t>(comments.size()))) return false;
    for (const std::string& comment : comments)
        if (!stream.WriteString(comment)) return false;
    return true;
}

bool CResumeImage::ReadHead(CImageStream& stream, const std::string& key, int32_t minimumVersion, int32_t& version,
                            std::vector<std::string>& comments) {
    char magic[4] = {};
    if (!stream.ReadBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return false;
    if (!stream.ReadInt32(version) || version < minimumVersion) return false;
    std::string stored;
    if (!stream.ReadString(stored) || stored != key) return false;
    int32_t count = 0;
    // Every comment takes at least its NUL, and becomes a whole string record: a count beyond the
    // bound is refused before the list is sized.
    if (!stream.ReadInt32(count) || count < 0 || count > stream.GetRemaining() || count > kMaxComments) return false;
    comments.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string comment;
        if (!stream.ReadString(comment)) return false;
        comments.push_back(std::move(comment));
    }
    return true;
}

bool CResumeImage::WriteIP(CImageStream& stream, int32_t offset) {
    if (!stream.WriteInt32(offset)) return false;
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
    if (!stream.ReadInt32(stored)) return false;
    if (stored < 0) {
        offset = stored;
        return true;
    }
    std::string signature;
    int32_t inFunction = 0;
    int32_t checksum = 0;
    if (!stream.ReadString(signature) || !stream.ReadInt32(inFunction) || !stream.ReadInt32(checksum)) return false;
    int32_t number = -1;
    if (!m_model.FindFunctionBySignature(signature, number)) {
        result.message = "function " + signature + " is not in the script";
        return false;
    }
    const SFunctionInfo* function = m_model.GetFunction(number);
    if (!function) return false;
    if (static_cast<uint32_t>(checksum) != function->crc) {
        result.failureKind = SResumeReadResult::kChecksum;
        result.message = common::FormatString(common::Cp932("%s 元CRC %08x セーブデータCRC %08x"), signature,
                                              function->crc, static_cast<uint32_t>(checksum));
        return false;
    }
    // The position must lie in the code (its end included: the padding there stops the machine).
    const int64_t position = static_cast<int64_t>(function->address) + inFunction;
    if (position < 0 || position > static_cast<int64_t>(m_model.GetCodeSize())) return false;
    offset = static_cast<int32_t>(position);
    return true;
}

bool CResumeImage::WriteValueStack(CImageStream& stream, const int32_t* words, uint32_t count) {
    if (count > static_cast<uint32_t>(INT32_MAX / 4)) return false;
    if (!stream.WriteInt32(static_cast<int32_t>(count))) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!stream.WriteInt32(words[i])) return false;
    return true;
}

bool CResumeImage::ReadValueStack(CImageStream& stream, std::vector<int32_t>& words) {
    int32_t count = 0;
    if (!stream.ReadInt32(count) || count < 0 || count > stream.GetRemaining() / 4) return false;
    words.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (!stream.ReadInt32(words[static_cast<size_t>(i)])) return false;
    return true;
}

bool CResumeImage::SaveCallStack(CImageStream& stream, const SCallStack& stack) {
    const int32_t depth = stack.Depth();
    if (!stream.WriteInt32(depth)) return false;
    for (int32_t i = 0; i < depth; ++i)
        if (!stream.WriteInt32(stack.entries[i])) return false;
    return true;
}

bool CResumeImage::LoadCallStack(CImageStream& stream, SCallStack& stack) {
    int32_t depth = 0;
    if (!stream.ReadInt32(depth) || depth < 0 || depth > SCallStack::kCapacity) return false;
    stack.Clear();
    for (int32_t i = 0; i < depth; ++i) {
        int32_t entry = 0;
        if (!stream.ReadInt32(entry)) return false;
        stack.Push(entry);
    }
    return true;
}

void CResumeImage::AssignCallStack(SCallStack& destination, const SCallStack& source) {
    std::memcpy(destination.entries, source.entries, sizeof destination.entries);
    destination.top = destination.entries + source.Depth();
}

bool CResumeImage::WriteReturnStack(CImageStream& stream, const SCallStack& stack) {
    const int32_t depth = stack.Depth();
    if (!stream.WriteInt32(depth)) return false;
    for (int32_t i = 0; i < depth; ++i)
        if (!WriteIP(stream, stack.entries[i])) return false;
    return true;
}

bool CResumeImage::ReadReturnStack(CImageStream& stream, SCallStack& stack, SResumeReadResult& result) {
    int32_t depth = 0;
    if (!stream.ReadInt32(depth) || depth < 0 || depth > SCallStack::kCapacity) return false;
    stack.Clear();
    for (int32_t i = 0; i < depth; ++i) {
        int32_t offset = 0;
        if (!ReadIP(stream, offset, result)) return false;
        stack.Push(offset);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole images

bool CResumeImage::Write(const std::string& name, CPellamVM& vm, const std::string& key) {
    std::vector<std::string> comments;
    if (!ReadComments(name, key, comments)) comments.clear();
    CImageStream stream;
    if (!WriteHead(stream, kVersion, key, comments)) return false;
    if (!WriteIP(stream, vm.CodeOffset())) return false;
    if (!WriteValueStack(stream, vm.Stack().buffer, vm.Stack().size)) return false;
    if (!SaveCallStack(stream, vm.LocalPageStack()) || !SaveCallStack(stream, vm.CallKindStack()) ||
        !SaveCallStack(stream, vm.ThisPageStack()) || !WriteReturnStack(stream, vm.ReturnStack()))
        return false;
    if (!WriteImageDeclarations(stream, m_model, vm.GetPageHeap()) || !vm.GetPageHeap().SaveImage(stream)) return false;
    return m_store.Store(name, stream, true);
}

bool CResumeImage::Read(const std::string& name, CPellamVM& vm, const std::string& key, SResumeReadResult& result) {
    // Every count is bounded before it sizes anything; a machine short of memory for a sound
    // image refuses it like a damaged one.
    try {
        return ReadImage(name, vm, key, result);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("resume image: out of memory while reading " + name);
        result = SResumeReadResult();
        return false;
    }
}

bool CResumeImage::ReadImage(const std::string& name, CPellamVM& vm, const std::string& key,
                             SResumeReadResult& result) {
    result = SResumeReadResult();
    CImageStream stream;
    if (!m_store.Fetch(name, stream, true)) return false;
    int32_t version = 0;
    std::vector<std::string> comments;
    if (!ReadHead(stream, key, kVersionWithoutDeclarations, version, comments)) return false;
    if (version != kVersion && version != kVersionWithoutDeclarations) return false;

    SMachineImage image;
    if (!ReadIP(stream, image.position, result) || image.position < 0) return false;
    if (!ReadValueStack(stream, image.values)) return false;
    if (!LoadCallStack(stream, image.localPages) || !LoadCallStack(stream, image.callKinds) ||
        !LoadCallStack(stream, image.thisPages) || !ReadReturnStack(stream, image.returns, result))
        return false;
    // An older image does not say what it holds: the heap's own check sees what it can.
    if (version == kVersion && !ReadImageDeclarations(stream, m_model, result.message)) return false;

    // A trial load of the heap: the machine is changed only by an image that loads whole.
    const int32_t heapStart = stream.GetCursor();
    {
        CPageHeap trial;
        trial.SetCodeModel(&vm.GetCodeModelRef());
        const bool loaded = trial.LoadImage(stream) && TopsMatchHeap(image, trial);
        result.message = trial.GetImageRefusal();
        trial.ClearAll();
        if (!loaded) return false;
    }
    if (!stream.Seek(heapStart)) return false;

    // The machine takes the image over.
    vm.Ip() = vm.CodeBase() + image.position;
    vm.Stack().Resize(static_cast<uint32_t>(image.values.size()));
    if (!image.values.empty())
        std::memcpy(vm.Stack().buffer, image.values.data(), image.values.size() * sizeof(int32_t));
    AssignCallStack(vm.LocalPageStack(), image.localPages);
    vm.ForgetFrameBases();
    AssignCallStack(vm.CallKindStack(), image.callKinds);
    AssignCallStack(vm.ThisPageStack(), image.thisPages);
    AssignCallStack(vm.ReturnStack(), image.returns);
    // The same bytes loaded once already; only running out of memory can fail here.
    if (!vm.GetPageHeap().LoadImage(stream)) return false;
    return vm.RefreshCurrentLocalPage() && vm.RefreshCurrentStructPage();
}

bool CResumeImage::ReadComments(const std::string& name, const std::string& key, std::vector<std::string>& comments) {
    comments.clear();
    CImageStream stream;
    if (!m_store.Fetch(name, stream, true)) return false;
    int32_t version = 0;
    std::vector<std::string> read;
    if (!ReadHead(stream, key, kCommentsVersion, version, read)) return false;
    comments = std::move(read);
    return true;
}

bool CResumeImage::ReadForRewrite(const std::string& name, const std::string& key, int32_t& version,
                                  std::vector<uint8_t>& rest) {
    CImageStream stream;
    if (!m_store.Fetch(name, stream, true)) return false;
    std::vector<std::string> comments;
    if (!ReadHead(stream, key, kCommentsVersion, version, comments)) return false;
    const uint8_t* data = stream.GetData();
    rest.assign(data + stream.GetCursor(), data + stream.GetSize());
    return true;
}

bool CResumeImage::WriteComments(const std::string& name, const std::string& key,
                                 const std::vector<std::string>& comments) {
    int32_t version = kCommentsVersion;
    std::vector<uint8_t> rest;
    if (!ReadForRewrite(name, key, version, rest)) {
        version = kCommentsVersion;
        rest.clear();
    }
    CImageStream stream;
    if (!WriteHead(stream, version, key, comments)) return false;
    if (!rest.empty() && !stream.WriteBytes(rest.data(), static_cast<int32_t>(rest.size()))) return false;
    return m_store.Store(name, stream, true);
}

}  // namespace vormelvm

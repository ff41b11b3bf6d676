#include "debug/debugfile/debugfile.h"

#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/wembly/zlibcodec.h"

namespace debugfile {
namespace {

// zlib cannot expand more than about 1032:1; a larger claim is a forged size.
constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace

bool CDebugFile::Load(const std::string& name) {
    m_loaded = false;
    if (!filesystem::FileExists(name)) return true;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadWholeFile(filesystem::MakeFullPath(name), bytes) || !Parse(bytes)) {
        return usernotice::Error(
            common::FormatString(common::Cp932("デバッグ情報ファイル【 %s 】の読み込みに失敗しました"), name));
    }
    return true;
}

bool CDebugFile::Parse(const std::vector<uint8_t>& bytes) {
    m_loaded = false;
    m_functionCount = 0;
    fileimage::CFileImageAnalyser in(bytes);
    std::string magic;
    int32_t version = 0, packed = 0, unpacked = 0;
    if (!in.ReadFixedString(magic, 4) || magic != "PDBG" || !in.ReadInt32(version) || version < 3) return false;
    if (version <= 4) {
        std::string tag;
        if (!in.ReadFixedString(tag, 4) || tag != "KEYC" || !in.Skip(4)) return false;
    }
    if (!in.ReadInt32(packed) || !in.ReadInt32(unpacked) || packed < 1 || unpacked < 1) return false;
    if (static_cast<uint64_t>(packed) > in.GetRemaining()) return false;
    if (static_cast<uint64_t>(unpacked) > static_cast<uint64_t>(packed) * kMaxInflateRatio + 64) return false;
    std::vector<uint8_t> body(static_cast<std::size_t>(unpacked), 0);
    auto inflater = wembly::CreateZlibDecompressor();
    if (inflater.IsNull() || !inflater->Decompress(body.data(), static_cast<uint32_t>(body.size()), in.GetCursor(),
                                                   static_cast<uint32_t>(packed)))
        return false;

    // The body up to the function count: line tables, then sources.
    fileimage::CFileImageAnalyser b(body);
    int32_t files = 0;
    if (!b.ReadInt32(files) || files < 0) return false;
    for (int32_t i = 0; i < files; ++i) {
        int32_t lines = 0;
        if (!b.ReadInt32(lines)) return false;
        if (lines > 0 &&
            (static_cast<uint64_t>(lines) * 4 > b.GetRemaining() || !b.Skip(static_cast<uint32_t>(lines) * 4)))
            return false;
    }
    if (version <= 4) {
        int32_t again = 0;
        if (!b.ReadInt32(again) || again != files) return false;
    }
    for (int32_t i = 0; i < files; ++i) {
        std::string fileName;
        int32_t length = 0;
        if (!b.ReadString(fileName) || !b.ReadInt32(length) || length < 0) return false;
        if (length > 0 && !b.Skip(static_cast<uint32_t>(length))) return false;
    }
    int32_t functions = 0;
    if (!b.ReadInt32(functions) || functions < 0) return false;
    m_version = version;
    m_functionCount = functions;
    m_loaded = true;
    return true;
}

}  // namespace debugfile

/*
 * Keeps the log window's text as lines and reads and writes the window's placement file. AddText
 * splits incoming bytes at line feeds and joins the pieces onto the last line through AppendPiece,
 * which also tracks the longest line. The placement functions share one path rule, one range check
 * and one byte layout, so that an image made here can be parsed here.
 */
#include "adv/tessick/loglist.h"

#include <algorithm>

#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "libraries/savedata/savedata.h"
#include "platform/files.h"

namespace tessick {

void CLogList::Clear() {
    // One empty line must remain, because AppendPiece writes to the last line without testing for
    // an empty list.
    m_lines.assign(1, std::string());
    m_width = 0;
}

void CLogList::AppendPiece(std::string& piece) {
    std::string& last = m_lines.back();
    last += piece;
    piece.clear();
    // The whole joined line is measured, not the piece: "ab" followed by "cd" gives a width of 4.
    m_width = std::max(m_width, static_cast<int32_t>(std::min<size_t>(last.size(), INT32_MAX)));
}

void CLogList::AddText(const std::string& text) {
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        // A lead byte that ends the text has no partner here and is kept as a single byte.
        if (common::IsSJISLeadByte(b) && i + 1 < text.size()) {
            piece += text[i];
            piece += text[++i];
        } else if (b == 0x0A) {
            AppendPiece(piece);
            m_lines.emplace_back();
        } else {
            piece += text[i];
        }
    }
    // The rest after the last line feed stays open, so the next call continues that line.
    AppendPiece(piece);
}

bool CLogList::SaveToFile(const std::string& path) const {
    std::string all;
    // The lines "a" and "" become "a", CR LF, CR LF.
    for (const std::string& line : m_lines) all += line + "\r\n";
    if (all.size() > UINT32_MAX) return false;
    return filesystem::WriteWholeFileSafely(path, all.data(), static_cast<uint32_t>(all.size()));
}

std::string LogWindowPlacementPath(const std::string& folder) {
    if (folder.empty()) return {};
    const bool slash = folder.back() == '\\';
    return folder + (slash ? "" : "\\") + kLogWindowPlacementFile;
}

bool LogWindowPlacementFits(const SLogWindowPlacement& p) {
    // Summed in 64 bits so the test itself cannot overflow: x 2147483000 with width 640 fits, with
    // width 648 it is one past the limit.
    return int64_t{p.x} + p.width <= INT32_MAX && int64_t{p.y} + p.height <= INT32_MAX;
}

bool ParseLogWindowPlacement(const std::vector<uint8_t>& bytes, SLogWindowPlacement& out) {
    fileimage::CFileImageAnalyser in(bytes);
    std::string tag;
    int32_t version = -1;
    // The fields are read into a local, so a failure part way leaves `out` untouched.
    SLogWindowPlacement p;
    if (!in.ReadString(tag) || tag != "CFL" || !in.ReadInt32(version) || version != 0 || !in.ReadInt32(p.x) ||
        !in.ReadInt32(p.y) || !in.ReadInt32(p.width) || !in.ReadInt32(p.height))
        return false;
    if (!LogWindowPlacementFits(p)) return false;
    out = p;
    return true;
}

bool LoadLogWindowPlacement(const std::string& folder, SLogWindowPlacement& out) {
    const std::string path = LogWindowPlacementPath(folder);
    // A missing file is an ordinary first run and is not refused.
    if (path.empty() || !platform::files::IsFile(path)) return false;
    // A file that does not read is told once and kept aside by the save when the window goes.
    filesystem::CFile file;
    // Only the placement's own bytes are read: what a longer file holds after them means nothing.
    constexpr uint32_t kPlacementBytes = 24;
    std::vector<uint8_t> bytes;
    if (file.Open(path)) {
        bytes.resize(std::min(file.GetSize(), kPlacementBytes));
        // A failed open or read leaves no bytes, which the parse rejects, so these cases reach the
        // same refusal as a bad image.
        if (!bytes.empty() && !file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()))) bytes.clear();
    }
    if (ParseLogWindowPlacement(bytes, out)) return true;
    savedata::RefusePath(path, kLogWindowPlacementFile,
                         "unreadable, another tag or version, cut short, or off the int32 range");
    return false;
}

std::vector<uint8_t> MakeLogWindowPlacementImage(const SLogWindowPlacement& placement) {
    // The order must match ParseLogWindowPlacement; the tag takes 4 bytes with its NUL and the
    // five integers 20.
    fileimage::CFileImageMaker out;
    out.WriteString("CFL");
    out.WriteInt32(0);
    out.WriteInt32(placement.x);
    out.WriteInt32(placement.y);
    out.WriteInt32(placement.width);
    out.WriteInt32(placement.height);
    return out.TakeData();
}

bool SaveLogWindowPlacement(const std::string& folder, const SLogWindowPlacement& placement) {
    const std::string path = LogWindowPlacementPath(folder);
    if (path.empty()) return false;
    // Written, it would be refused by every load.
    if (!LogWindowPlacementFits(placement)) {
        common::TraceOutputLine(std::string(kLogWindowPlacementFile) +
                                " not written: the window's right or bottom edge lies past the int32 range");
        return false;
    }
    // This has to come before the write, which would otherwise replace the refused file.
    if (!savedata::KeepRefusedAside(path)) return false;
    const std::vector<uint8_t> image = MakeLogWindowPlacementImage(placement);
    return filesystem::WriteWholeFileSafely(path, image.data(), static_cast<uint32_t>(image.size()));
}

}  // namespace tessick

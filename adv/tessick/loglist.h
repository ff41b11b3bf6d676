// The text of the runner's own log window: cp932 lines without their line ends, and the byte
// length of the longest line seen since the last clear. A new or cleared list holds one empty
// line; text continues the last line and each line feed starts a new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessick {

class CLogList {
public:
    CLogList() { Clear(); }

    // Two-byte characters are copied whole, so a trail byte 0x0A never breaks a line; every other
    // byte but the line feed (carriage returns included) is kept.
    void AddText(const std::string& text);
    void Clear();
    // Each line's bytes and CR LF, the last line too; the file is made anew. True only when the
    // whole text was written.
    bool SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Lines() const { return m_lines; }
    int32_t LineCount() const { return static_cast<int32_t>(m_lines.size()); }
    int32_t Width() const { return m_width; }

private:
    void AppendPiece(std::string& piece);

    std::vector<std::string> m_lines;
    int32_t m_width = 0;
};

// The window's placement file "LogViewerWindowPos.sav" in a folder the script names: "CFL" and a
// NUL, int32 0, then x, y, width and height (24 bytes, little-endian).
struct SLogWindowPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
};
inline constexpr const char* kLogWindowPlacementFile = "LogViewerWindowPos.sav";

// folder + a backslash (unless it ends in one) + the file name; empty for an empty folder.
std::string LogWindowPlacementPath(const std::string& folder);
// The rectangle's right and bottom edges (x + width, y + height) lie within the int32 range: the
// only placements the file is written with and read back as.
bool LogWindowPlacementFits(const SLogWindowPlacement& placement);
// The file's bytes: false for a short or foreign image, another version, or a rectangle whose
// right or bottom edge lies past the int32 range (no window can stand there); `out` is then left
// alone.
bool ParseLogWindowPlacement(const std::vector<uint8_t>& bytes, SLogWindowPlacement& out);
// False for an empty folder, a missing file, or one that does not read or the parse refuses (told
// once and kept aside by the next save, savedata::RefusePath).
bool LoadLogWindowPlacement(const std::string& folder, SLogWindowPlacement& out);
// The file's 24 bytes.
std::vector<uint8_t> MakeLogWindowPlacementImage(const SLogWindowPlacement& placement);
// A refused file is kept aside first; false when it cannot be, or for a placement that does not
// fit (traced), nothing being written then. Written through a temporary, so a failure keeps the
// old file.
bool SaveLogWindowPlacement(const std::string& folder, const SLogWindowPlacement& placement);

}  // namespace tessick

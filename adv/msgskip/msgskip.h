// Message skip: which messages of the compiled script the player has already read, one bit per
// message, and a few named high-water marks, kept across runs in the save folder as
// prefix + "MsgSkip.msk". The engine start sets it up with the script's message count; the main
// window saves it with the player's system data when the game ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/savedata/savedata.h"

namespace msgskip {

// "MsgSkip.msk": tag "MSK\0", int32 version 0, the carried text, int32 message count S, int32
// flag byte count B, B flag bytes (message n is bit 7 - n % 8 of byte n / 8), int32 mark count E,
// then E marks (name, int32 stamp, int32 mark). Little-endian, strings NUL-ended.
inline constexpr char kFileName[] = "MsgSkip.msk";
inline constexpr int32_t kVersion = 0;
// Marks a store holds: each is a map node of some ninety bytes for the ten it may take in the
// file. A file naming more is refused before any mark is read, and a full store takes no new
// name, so every store that saves loads again.
inline constexpr int32_t kMaxMarks = 262144;
// The carried text and the marks together take at most this many bytes of the file (a text and
// each name with its NUL, a mark eight more): a file holding more is refused, and a store takes
// no new name past it, so every store that saves loads again.
inline constexpr uint32_t kMaxTextBytes = 16u << 20;
// The largest file a store of this many messages writes: the five int32 and tag fields, its flag
// bytes (a file holding more is another game's) and kMaxTextBytes. A larger file is not read (and
// kept aside as a refused one).
uint32_t MaxFileBytes(int32_t messageCount);

struct SMark {
    int32_t stamp = 0;
    int32_t mark = 0;
};

class CMsgSkip {
public:
    // Holds a new save-data service.
    CMsgSkip();
    // Holds the given one (tests stand in for the save folder).
    explicit CMsgSkip(common::CInterfacePtr<ISaveData> saveData);
    ~CMsgSkip();
    CMsgSkip(const CMsgSkip&) = delete;
    CMsgSkip& operator=(const CMsgSkip&) = delete;

    // Once: makes (count + 7) / 8 clear flag bytes (none for a count of 0 or below), empties the
    // marks and loads the file; the load's result is not used. Later calls do nothing. Always true.
    bool Init(int32_t messageCount, const std::string& savePrefix);

    // Only after set-up and for 0 <= n < count; otherwise false / nothing.
    bool IsRead(int32_t n) const;
    void SetRead(int32_t n);

    // A name not held is added (unless kMaxMarks are held or its bytes would pass kMaxTextBytes);
    // the same stamp keeps the larger mark; another stamp replaces both. Ignored before set-up.
    void RecordMark(const std::string& name, int32_t stamp, int32_t mark);
    // Set up, the name held with this stamp and a mark of at least `mark`.
    bool HasMark(const std::string& name, int32_t stamp, int32_t mark) const;

    // Writes the file (nothing without flags: before set-up or for a count of 0). A file the load
    // refused is first kept aside under its ".bak" name (savedata::RefuseFile). A failed write
    // shows the save notice; false.
    bool Save();
    // Reads the file into clear flags: true without flags or without a file. A file it does not
    // take whole (unreadable, larger than MaxFileBytes, tag, version, sizes, a mark cut short) is
    // told once and kept aside by the next save; a refused header leaves the flags clear, and the
    // marks are read up to the first that is cut short.
    bool Load();

    // Reads an image into the flags and marks as Load does after reading the file (false:
    // refused, or a mark cut short with the marks before it kept).
    bool ReadImage(const uint8_t* data, size_t size);
    std::vector<uint8_t> MakeImage() const;

    bool IsSetUp() const { return m_setUp; }
    int32_t GetMessageCount() const { return m_messageCount; }
    const std::vector<uint8_t>& GetReadFlags() const { return m_readFlags; }
    const std::map<std::string, SMark>& GetMarks() const { return m_marks; }
    const std::string& GetCarriedText() const { return m_carriedText; }
    // prefix + "MsgSkip.msk"
    std::string GetSaveName() const { return m_savePrefix + kFileName; }

private:
    bool IsValidMessage(int32_t n) const;

    common::CInterfacePtr<ISaveData> m_saveData;
    bool m_setUp = false;
    int32_t m_messageCount = 0;
    std::vector<uint8_t> m_readFlags;
    std::string m_savePrefix;
    std::string m_carriedText;
    // In byte order of the names, so that a save is the same bytes every time.
    std::map<std::string, SMark> m_marks;
    // What the carried text and the marks take in the file, held to kMaxTextBytes.
    size_t m_textBytes = 1;
    endstore::CEntry m_endStore;  // joined once set up; last, so it leaves first
};

// The one instance: Create replaces (and deletes) an earlier one; always true.
bool CreateMsgSkip();
void DeleteMsgSkip();
CMsgSkip* GetMsgSkip();

}  // namespace msgskip

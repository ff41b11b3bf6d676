// The ADV log list: the backlog of the text a game script hands it, grouped into entries (a new
// entry when the key given with the text changes, or when the script closes the entry), each with
// its lines and the string pairs the script attaches. At most 1000 entries, the oldest dropped.
// The script keeps it in its own save data as the "ADL" image inside an int array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vormelvm {
class IVMArray;
}

namespace grenlow {

// "ADL" image: tag "ADL\0", int32 version 1, int32 entry count N, N entries (int32 line count L,
// L strings, int32 pair count P, P pairs of strings), one enabled byte, the current key, NUL
// bytes up to a multiple of 4. Little-endian, strings NUL-ended.
inline constexpr int32_t kImageVersion = 1;
inline constexpr int32_t kMaximumEntries = 1000;
// Lines and pair strings of one image together: each is a string object in memory, some forty
// times the single byte an empty one takes in the image.
inline constexpr int64_t kMaxImageStrings = 1 << 20;

class CADVLogEntry {
public:
    // Its lines, less a last line that is empty.
    int32_t GetTextLineCount() const;
    // Some character in the lines that count.
    bool HoldsText() const;

    std::vector<std::string> lines{std::string()};
    std::vector<std::string> pairFirsts;
    std::vector<std::string> pairSeconds;
};

class CADVLogList {
public:
    CADVLogList();

    // Library function 0: one new entry in place of all, enabled; the current key stays.
    void Reset();
    // Exactly one entry: the surplus removed from the end, or one new entry added.
    void ResetEntries();

    // Functions 1 to 4; each does nothing while the list is disabled.
    void AddText(const std::string& text, const std::string& key);
    void NewLine();
    // Starts a new entry when the current one holds text, then drops the oldest beyond the maximum.
    void NextEntry();
    void AddPair(const std::string& first, const std::string& second);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // The entries, less the current one while it holds no text line.
    int32_t GetEntryCount() const;
    // Lookups: an entry index of 0 or below is the oldest entry; an index past the last entry, or
    // a line or pair index outside its list, gives 0 or "".
    int32_t GetLineCount(int32_t entry) const;
    std::string GetLine(int32_t entry, int32_t line) const;
    int32_t GetPairCount(int32_t entry) const;
    std::string GetPairFirst(int32_t entry, int32_t pair) const;
    std::string GetPairSecond(int32_t entry, int32_t pair) const;

    // The "ADL" image into a script int array (allocated to the image's words); false for no
    // array, an array of another element type, a failed allocation, or a list holding more
    // strings than an image may (its image would not load).
    bool SaveToArray(vormelvm::IVMArray* array) const;
    // An empty array resets the list (one empty entry, enabled); other arrays are read as an image.
    bool LoadFromArray(vormelvm::IVMArray* array);

    std::vector<uint8_t> MakeImage() const;
    // The image in place of the list, or false with the list unchanged: a wrong tag or version,
    // more entries than the list keeps, a count or string that cannot be read, a negative line or
    // pair count, or one taking the image past kMaxImageStrings. A negative entry count reads as
    // none.
    bool LoadFromImage(const uint8_t* data, size_t size);

    const std::deque<CADVLogEntry>& GetEntries() const { return m_entries; }
    const std::string& GetCurrentKey() const { return m_currentKey; }

private:
    // LoadFromImage's reading into this list, which it may leave half read.
    bool ReadImage(const uint8_t* data, size_t size);
    const CADVLogEntry* FindEntry(int32_t entry) const;
    CADVLogEntry& Current() { return m_entries.back(); }

    // Oldest first; the last is the current entry. Never empty.
    std::deque<CADVLogEntry> m_entries;
    int32_t m_maximum = kMaximumEntries;
    bool m_enabled = true;
    std::string m_currentKey;
};

// The one instance: Create replaces (and deletes) an earlier one; always true.
bool CreateADVLogList();
void DeleteADVLogList();
CADVLogList* GetADVLogList();

}  // namespace grenlow

/*
 * Keeps one read bit per message and a map of named marks, and turns both into a file image and
 * back. Init sizes the flags, loads the file and joins the end store, whose callback runs Save;
 * until then queries answer false and changes are dropped. Load hands the file's bytes to
 * ReadImage and Save writes what MakeImage builds, so those two must agree field by field.
 * m_textBytes follows the carried text and the marks, which lets RecordMark turn down a name that
 * ReadImage would later refuse.
 */
#include "adv/msgskip/msgskip.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"

namespace msgskip {
namespace {

constexpr char kSkipTag[] = "MSK";
// Three letters and the NUL that ends them in the file.
constexpr uint32_t kSkipTagSize = 4;

std::unique_ptr<CMsgSkip> g_msgSkip;

// The tag, version, message count, flag byte count and mark count.
constexpr uint64_t kFixedBytes = 20;

// A mark's bytes in the file: its name, the NUL, the stamp and the mark.
size_t MarkBytes(const std::string& name) { return name.size() + 9; }

}  // namespace

// The sum is made in 64 bits, so no count can overflow it. For 10 messages the flags take (10 + 7)
// / 8 = 2 bytes, giving 20 + 2 + 16777216 = 16777238. A negative count is taken as 0.
uint32_t MaxFileBytes(int32_t messageCount) {
    const uint64_t flags = (static_cast<uint64_t>(std::max(messageCount, 0)) + 7) / 8;
    return static_cast<uint32_t>(std::min<uint64_t>(kFixedBytes + flags + kMaxTextBytes, UINT32_MAX));
}

CMsgSkip::CMsgSkip() : m_saveData(savedata::CreateSaveData()) {}

CMsgSkip::CMsgSkip(common::CInterfacePtr<ISaveData> saveData) : m_saveData(std::move(saveData)) {}

CMsgSkip::~CMsgSkip() = default;

bool CMsgSkip::Init(int32_t messageCount, const std::string& savePrefix) {
    if (m_setUp) return true;
    m_messageCount = std::max(messageCount, 0);
    m_savePrefix = savePrefix;
    m_readFlags.assign((static_cast<size_t>(m_messageCount) + 7) / 8, 0);
    m_marks.clear();
    // The 1 is the NUL of the carried text, which takes its byte even when the text is empty.
    m_textBytes = m_carriedText.size() + 1;
    // Comes after the fields above: the file name needs the prefix, and the size limit and the
    // flag check need the count.
    Load();
    m_setUp = true;
    m_endStore.Join(
        "the read marks", endstore::EOrder::kReadMarks,
        [](void* store) { return static_cast<CMsgSkip*>(store)->Save(); }, this);
    return true;
}

bool CMsgSkip::IsValidMessage(int32_t n) const {
    return m_setUp && !m_readFlags.empty() && n >= 0 && n < m_messageCount;
}

bool CMsgSkip::IsRead(int32_t n) const {
    if (!IsValidMessage(n)) return false;
    // Message 0 is the top bit of byte 0. Message 10 lies in byte 10 / 8 = 1, under 0x80 >> 2 =
    // 0x20.
    return (m_readFlags[static_cast<size_t>(n) / 8] & (0x80u >> (n % 8))) != 0;
}

void CMsgSkip::SetRead(int32_t n) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!IsValidMessage(n)) return;
    m_readFlags[static_cast<size_t>(n) / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
}

void CMsgSkip::RecordMark(const std::string& name, int32_t stamp, int32_t mark) {
    const endstore::CEntry::CChange change(m_endStore);
    if (!m_setUp) return;
    // The limits bind new names only: a held name changes its two numbers in place and takes no
    // more bytes.
    if (!m_marks.contains(name) &&
        (m_marks.size() >= static_cast<size_t>(kMaxMarks) || m_textBytes + MarkBytes(name) > kMaxTextBytes))
        return;
    auto [it, added] = m_marks.try_emplace(name, SMark{stamp, mark});
    if (added) {
        m_textBytes += MarkBytes(name);
        return;
    }
    // With stamp 3 and mark 5 held, (3, 4) leaves the 5, (3, 8) raises it to 8, and (4, 1) starts
    // over with stamp 4 and mark 1, although 1 is lower.
    if (it->second.stamp == stamp)
        it->second.mark = std::max(it->second.mark, mark);
    else
        it->second = SMark{stamp, mark};
}

bool CMsgSkip::HasMark(const std::string& name, int32_t stamp, int32_t mark) const {
    if (!m_setUp) return false;
    auto it = m_marks.find(name);
    return it != m_marks.end() && it->second.stamp == stamp && it->second.mark >= mark;
}

// The order of the writes is the file format; a change here needs the same change in ReadImage and
// another kVersion, or older files are misread.
std::vector<uint8_t> CMsgSkip::MakeImage() const {
    fileimage::CFileImageMaker maker;
    maker.WriteString(kSkipTag);
    maker.WriteInt32(kVersion);
    maker.WriteString(m_carriedText);
    maker.WriteInt32(m_messageCount);
    maker.WriteInt32(static_cast<int32_t>(m_readFlags.size()));
    maker.WriteBytes(m_readFlags.data(), static_cast<int32_t>(m_readFlags.size()));
    maker.WriteInt32(static_cast<int32_t>(m_marks.size()));
    for (const auto& [name, mark] : m_marks) {
        maker.WriteString(name);
        maker.WriteInt32(mark.stamp);
        maker.WriteInt32(mark.mark);
    }
    return maker.TakeData();
}

bool CMsgSkip::ReadImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, data ? size : 0);
    std::string tag, carried;
    int32_t version = -1, storedCount = 0, storedBytes = 0;
    if (!reader.ReadFixedString(tag, kSkipTagSize) || tag != kSkipTag) return false;
    if (!reader.ReadInt32(version) || version != kVersion) return false;
    if (!reader.ReadString(carried) || !reader.ReadInt32(storedCount) || !reader.ReadInt32(storedBytes)) return false;
    // The byte count is held against what is left before it serves as a length. Zero is refused
    // too, as Save writes no store without flags.
    if (storedCount < 0 || storedBytes <= 0 || static_cast<size_t>(storedBytes) > reader.GetRemaining()) return false;
    if (carried.size() + 1 > kMaxTextBytes) return false;
    // Swaps the old text's share for the new one's. The new text stays even if a later check
    // refuses the image, so the sum must be right from here on.
    m_textBytes = m_textBytes - m_carriedText.size() + carried.size();
    m_carriedText = std::move(carried);

    // The returns above leave the flags as they were; past this line the old ones are gone,
    // whatever the rest of the image holds.
    std::fill(m_readFlags.begin(), m_readFlags.end(), 0);
    // With 20 messages here (3 bytes), a file of 10 messages in 2 bytes needs 2 and is taken, the
    // third byte staying clear. A file of 100 messages in 13 bytes needs min(100, 20), so 3, which
    // is less than 13, and is refused.
    const size_t needed = (static_cast<size_t>(std::min(storedCount, m_messageCount)) + 7) / 8;
    // More flag bytes than this game has messages for: a file of another game version.
    if (needed > m_readFlags.size() || needed < static_cast<size_t>(storedBytes)) return false;
    // A file holding fewer bytes than its own count needs gives what it has; the rest stays unread.
    const uint32_t copied = static_cast<uint32_t>(std::min(needed, static_cast<size_t>(storedBytes)));
    if (!reader.ReadBytes(m_readFlags.data(), copied)) return false;
    if (!reader.Skip(static_cast<uint32_t>(storedBytes) - copied)) return false;

    m_marks.clear();
    m_textBytes = m_carriedText.size() + 1;
    int32_t markCount = 0;
    if (!reader.ReadInt32(markCount) || markCount > kMaxMarks) return false;
    // Each mark is read before it is stored: a count the bytes cannot hold costs nothing.
    for (int32_t i = 0; i < markCount; ++i) {
        std::string name;
        SMark mark;
        if (!reader.ReadString(name) || !reader.ReadInt32(mark.stamp) || !reader.ReadInt32(mark.mark)) return false;
        // A repeated name is not stored, nor written again: it costs nothing.
        if (m_marks.contains(name)) continue;
        // The first of two equal names has won by now. Past the limit the reading stops and the
        // marks stored so far stay.
        if (m_textBytes + MarkBytes(name) > kMaxTextBytes) return false;
        m_textBytes += MarkBytes(name);
        m_marks.try_emplace(std::move(name), mark);
    }
    return true;
}

bool CMsgSkip::Load() {
    // Having no flags, no save service or no file is an ordinary start and not a refusal, hence
    // true.
    if (m_readFlags.empty() || !m_saveData.IsValid()) return true;
    const std::string name = GetSaveName();
    if (!m_saveData->Exists(name)) return true;
    // Only a file this game's store could have written is read: a larger one is refused unread.
    std::vector<uint8_t> bytes;
    if (!m_saveData->LoadAtMost(name, bytes, MaxFileBytes(m_messageCount)) || bytes.empty()) {
        savedata::RefuseFile(name, "empty, unreadable, or larger than the store writes");
        return false;
    }
    if (ReadImage(bytes.data(), bytes.size())) return true;
    savedata::RefuseFile(name, "another tag or version, sizes that do not fit this game, or a mark cut short");
    return false;
}

bool CMsgSkip::Save() {
    // A store without messages is not written even if it holds marks, so those last only as long
    // as the object.
    if (m_readFlags.empty()) return endstore::NothingToWrite();
    const std::string name = GetSaveName();
    if (!m_saveData.IsValid() || !m_saveData->Save(name, MakeImage())) return endstore::TellNotWritten(name);
    return true;
}

bool CreateMsgSkip() {
    // Deletes the old store before the new one is built; the assignment alone would have both
    // alive for a moment. The new store stays idle until its Init.
    g_msgSkip.reset();
    g_msgSkip = std::make_unique<CMsgSkip>();
    return true;
}

void DeleteMsgSkip() { g_msgSkip.reset(); }

// Null before CreateMsgSkip and after DeleteMsgSkip. A pointer kept across either call is left
// dangling.
CMsgSkip* GetMsgSkip() { return g_msgSkip.get(); }

}  // namespace msgskip

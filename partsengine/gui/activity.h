// Activities: named trees of parts a game lays its screens out with, kept as ".pact" text. An
// activity knows its parts only by number under its own names; loading one makes every part of
// the tree in the scene's registry at once, releasing it deletes them. The table of a scene keeps
// its activities by name.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "partsengine/gui/activitycontext.h"

namespace fileimage {
class CFileImageAnalyser;
class CFileImageMaker;
}  // namespace fileimage

namespace partsengine {

class CGUIControllerStack;

inline constexpr int32_t kActivityTextVersion = 6;
// The activity's record in a parts save image.
inline constexpr int32_t kActivityImageVersion = 6;

class CActivityData final : public IActivityContext {
public:
    CActivityData() = default;

    // ---- Names (kept in the order they were entered, so text and indexes are reproducible)

    // False when the name or the number is taken already.
    bool AddPart(const std::string& name, int32_t number);
    // The name leaves the table and is remembered as detached; true whether or not it was there.
    bool DetachPart(const std::string& name);
    bool DetachAll();
    int32_t GetPartsCount() const { return static_cast<int32_t>(m_order.size()); }
    bool GetEntry(int32_t index, std::string& name, int32_t& number) const;
    bool HasName(const std::string& name) const { return m_numbers.count(name) != 0; }
    bool HasNumber(int32_t number) const { return m_names.count(number) != 0; }
    std::string GetPartsName(int32_t partsNumber) const override;
    int32_t GetPartsNumber(const std::string& name) const override;
    bool IsDetached(const std::string& name) const { return m_detached.count(name) != 0; }

    // ---- Settings kept for the script

    void SetClosed(const std::string& name) { m_closed.insert(name); }
    bool IsClosed(const std::string& name) const { return m_closed.count(name) != 0; }
    void SetLocked(const std::string& name) { m_locked.insert(name); }
    bool IsLocked(const std::string& name) const { return m_locked.count(name) != 0; }
    void AddEndKey(int32_t key) { m_endKeys.insert(key); }
    int32_t RemoveEndKey(int32_t key) { return static_cast<int32_t>(m_endKeys.erase(key)); }
    bool HasEndKey(int32_t key) const { return m_endKeys.count(key) != 0; }
    int32_t GetEndKeyCount() const { return static_cast<int32_t>(m_endKeys.size()); }
    const std::set<int32_t>& GetEndKeys() const { return m_endKeys; }
    // Keeps the text and makes its keys readable by scripts: the reader of the text is registered
    // under a new MainEXFile handle (-1 when the text does not read); the old handle is released.
    void SetExtension(const std::string& text);
    const std::string& GetExtension() const { return m_extension; }
    int32_t GetExtensionReaderNumber() const { return m_extensionReader; }
    // Releases the extension's handle (when there is one) and sets it to -1.
    void ReleaseExtensionReader();
    void SetBackgroundPicture(const std::string& name) { m_background = name; }
    const std::string& GetBackgroundPicture() const { return m_background; }

    // ---- Text

    // Appends the whole activity text (cp932, CR LF). False without a stack or when a part of the
    // table no longer exists (writing never makes a part again); the output then holds a partial
    // text.
    bool WriteText(std::string* output, CGUIControllerStack* stack) const;
    // Reads an activity from its text or binary EX form into this empty activity and makes its
    // parts. False when the bytes do not read or a part cannot be made; the parts made so far stay.
    bool ReadText(std::string_view bytes, CGUIControllerStack* stack, bool loadHiddenParts);

    // Deletes every part the activity holds (not a layer's own part) and empties it; the first
    // model tag of each part in table order goes to the list (-1 for a part that is gone).
    void ReleaseParts(CGUIControllerStack* stack, std::vector<int32_t>& tags);

    // ---- Save image

    // The record: version, names with their numbers in table order, detached names, end keys.
    // Closed and locked names, extension and background are not in it.
    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Reads a record of versions 1 to 6 into this empty activity; false when it is cut short, of
    // another version, or names a name or number twice.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    // Reconciles an activity read from its record (whose parts came back with the parts image)
    // with the current text of its file: parts whose block is gone are deleted (not a layer's own
    // part) and leave the table, blocks the table does not know are made, linked and read, except
    // detached names. Extension, background, end keys and closed/locked names come from the text.
    // False when the text does not read or a new part cannot be made or read.
    bool RestoreFromText(std::string_view bytes, CGUIControllerStack* stack);

private:
    bool WriteBlock(int32_t number, const std::string& prefix, std::string& output, CGUIControllerStack& stack) const;

    std::unordered_map<std::string, int32_t> m_numbers;
    std::unordered_map<int32_t, std::string> m_names;
    std::vector<std::string> m_order;
    std::set<std::string> m_closed;
    std::set<std::string> m_locked;
    std::set<std::string> m_detached;
    std::set<int32_t> m_endKeys;
    int32_t m_extensionReader = -1;
    std::string m_extension;
    std::string m_background;
};

}  // namespace partsengine

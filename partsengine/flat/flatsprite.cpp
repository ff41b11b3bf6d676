/*
 * Implements a sprite whose content is a flat, loaded by name through an engine and handed to a
 * player that does the drawing, timing and hit tests. A load either finishes inside the call or
 * runs as a worker job; the job only parks its result under m_pendingLock, and AdvanceTime later
 * moves it into the player. The player holds a pointer to the sprite's table of name pairs, so a
 * change to the pairs is followed by a refresh of the player. The same state of name, area, pairs
 * and speed is written and read as a binary image and as text, and each reader relies on its
 * writer's layout.
 */
#include "partsengine/flat/flatsprite.h"

#include <algorithm>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/thread/workerthread.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

namespace {

// The static_cast checks nothing at run time, so flatData2 has to hold a CFlatEngine or null. With
// null the sprite still works, but loading a new name fails.
common::CInterfacePtr<CSprite> MakeFlatSprite(const SSpriteKindContext& context) {
    return common::CInterfacePtr<CSprite>(new CFlatSprite(context.part, static_cast<CFlatEngine*>(context.flatData2)));
}

// Pairs as the save image stores them: a count, then two strings per pair. Nothing is reserved
// from the count: a pair takes at least two bytes, so a count beyond what is left fails at once.
bool ReadPairs(fileimage::CFileImageAnalyser& in, std::vector<std::pair<std::string, std::string>>& pairs) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    // A zero or negative count reads as an empty list. This also keeps the cast below honest: -1
    // as uint64_t would be a huge number.
    if (count <= 0) return true;
    if (!in.HasRoomFor(static_cast<uint64_t>(count), 2)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string a, b;
        // Two strings in memory for two stored bytes: each pair costs a unit of the image's load
        // budget.
        if (!in.ReadString(a) || !in.ReadString(b) || !TakePartsImageRecords(1)) return false;
        // If a later pair fails, those gathered so far stay in the vector, so a caller may use it
        // only after a true answer, as Load does.
        pairs.emplace_back(std::move(a), std::move(b));
    }
    return true;
}

// A tree of arrays ["name", "other name"] as the activity text writes the pairs.
std::vector<std::pair<std::string, std::string>> ReadPairTree(const common::CEXTreeReader& reader,
                                                              const std::string& key) {
    std::vector<std::pair<std::string, std::string>> pairs;
    IEXTreeReader* tree = reader.GetTree(key);
    if (!tree) return pairs;
    const common::CEXTreeReader sub(tree);
    const int32_t count = tree->CountValues();
    // Entries are taken by position and their names are not looked at. An entry that is not an
    // array is skipped, so the result can be shorter than the tree.
    for (int32_t i = 0; i < count; ++i) {
        const common::CEXArrayReader array(sub.GetArray(sub.GetValueName(i)));
        if (!array.Get()) continue;
        pairs.emplace_back(array.GetString(0, std::string()), array.GetString(1, std::string()));
    }
    return pairs;
}

// The pairs by key: the maps' own order would differ between a map and its copy read back.
template <class Map, class Value>
std::vector<std::pair<std::string, std::string>> SortedPairs(const Map& map, Value value) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(map.size());
    for (const auto& [key, pair] : map) out.emplace_back(key, value(pair));
    // Strings compare by byte value, not by any language's order: "B" comes before "a".
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, std::string>> SortedCGPairs(const CFlatNamePairs& pairs) {
    return SortedPairs(pairs.CGPairs(), [](const SFlatCGPair& p) { return p.cgName; });
}

std::vector<std::pair<std::string, std::string>> SortedSoundPairs(const CFlatNamePairs& pairs) {
    return SortedPairs(pairs.SoundPairs(), [](const SFlatSoundPair& p) { return p.fileName; });
}

}  // namespace

bool RegisterFlatSpriteKind() { return RegisterSpriteKind(kKindFlat, MakeFlatSprite); }

CFlatSprite::CFlatSprite(CLLParts* owner, CFlatEngine* engine) : m_engine(engine), m_player(owner, &m_pairs) {}

CFlatSprite::~CFlatSprite() { DropPending(); }

// Only the flat and its name go; the pairs, the speed and the surface area stay for the next flat.
void CFlatSprite::ClearFlat() {
    m_player.Clear();
    m_flatName.clear();
    m_changed = true;
}

// Name and result are cleared under one lock, so no thread sees one without the other. A job still
// running is not stopped: OnLoadJob finds that its name no longer matches and discards what it
// loaded.
void CFlatSprite::DropPending() {
    std::lock_guard lk(m_pendingLock);
    m_pendingName.clear();
    m_pendingFlat.reset();
}

bool CFlatSprite::Load(const std::string& name) {
    // The flat already shown is not loaded again, so it keeps its place in playback.
    if (name == m_flatName) return true;
    if (name.empty()) {
        ClearFlat();
        return true;
    }
    FlatDataPtr flat = m_engine ? m_engine->Load(name) : nullptr;
    // Nothing has been changed yet, so after a failed load the previous flat and its name stay in
    // use.
    if (!flat) {
        common::TraceOutputLine(common::Cp932("【") + name + common::Cp932("】フラットファイルが読み込めませんでした"));
        return false;
    }
    m_player.SetData(std::move(flat));
    m_flatName = name;
    m_changed = true;
    return true;
}

bool CFlatSprite::LoadAsync(const std::string& name) {
    // A later request wins over a job still running, whatever it asks for.
    if (name == m_flatName) {
        DropPending();
        return true;
    }
    if (name.empty()) {
        DropPending();
        ClearFlat();
        return true;
    }
    // Tested before the pending fields are touched, so a refusal leaves an earlier request as it
    // was.
    if (!m_engine) return false;
    std::string earlierName;
    FlatDataPtr earlierFlat;
    {
        // The earlier request is kept aside, including a flat that was loaded but has not landed,
        // so that it can be put back below. The lock ends with this block because OnLoadJob takes
        // the same one.
        std::lock_guard lk(m_pendingLock);
        earlierName = std::exchange(m_pendingName, name);
        earlierFlat = std::move(m_pendingFlat);
        m_pendingFlat.reset();
    }
    // The job carries its own copy of the name: the main thread may post another meanwhile.
    const common::CInterfacePtr<CFlatSprite> self(this, true);
    if (m_engine->PostJob(new thread::CWorkerThread([self, name]() { return self->OnLoadJob(name); }))) return true;
    // No job runs for it: the request answered false changes nothing, so no load seems to be
    // under way for ever and the earlier request still lands.
    std::lock_guard lk(m_pendingLock);
    m_pendingName = std::move(earlierName);
    m_pendingFlat = std::move(earlierFlat);
    return false;
}

// Runs on the worker thread and therefore leaves m_player and m_flatName alone. The slow load
// happens before the lock is taken, so the main thread can query or replace the request meanwhile.
bool CFlatSprite::OnLoadJob(const std::string& name) {
    FlatDataPtr flat = m_engine ? m_engine->Load(name) : nullptr;
    std::lock_guard lk(m_pendingLock);
    // With "a" requested and then "b", the job for "a" finds "b" here and drops its flat,
    // whichever job ends first.
    if (name != m_pendingName) return false;
    // A flat that does not load ends the wait: nothing lands, and whoever asks whether the part
    // still loads is not kept waiting for ever.
    if (!flat) {
        m_pendingName.clear();
        return false;
    }
    m_pendingFlat = std::move(flat);
    return true;
}

void CFlatSprite::CompleteAsyncLoad() {
    FlatDataPtr flat;
    std::string name;
    {
        std::lock_guard lk(m_pendingLock);
        // No flat yet means no request or a job still running; the name is left in place so that
        // IsLoadPending keeps telling the two apart.
        if (!m_pendingFlat) return;
        flat = std::move(m_pendingFlat);
        name = std::move(m_pendingName);
        // A moved-from string need not be empty, and IsLoadPending goes by emptiness, so both
        // fields are cleared explicitly.
        m_pendingFlat.reset();
        m_pendingName.clear();
    }
    m_player.SetData(std::move(flat));
    m_flatName = std::move(name);
    m_changed = true;
}

// Stays true after the job has finished, until CompleteAsyncLoad lands the flat.
bool CFlatSprite::IsLoadPending() const {
    std::lock_guard lk(m_pendingLock);
    return !m_pendingName.empty();
}

std::string CFlatSprite::GetPendingName() const {
    std::lock_guard lk(m_pendingLock);
    return m_pendingName;
}

void CFlatSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    // One negative value rejects the whole area and keeps the old one; zero is accepted.
    if (x < 0 || y < 0 || width < 0 || height < 0) return;
    m_area = common::CRect(x, y, width, height);
    m_changed = true;
}

int32_t CFlatSprite::GetFrameRate() const { return m_player.Flat() ? m_player.Flat()->GetFPS() : 0; }

int32_t CFlatSprite::GetViewWidth() const { return m_player.Flat() ? m_player.Flat()->GetViewWidth() : 0; }

int32_t CFlatSprite::GetViewHeight() const { return m_player.Flat() ? m_player.Flat()->GetViewHeight() : 0; }

// Builds the full list of names on every call just to count it, so keep the result rather than
// calling this in a loop.
int32_t CFlatSprite::GetImageCount() const {
    std::vector<std::string> names;
    GetImageNames(names);
    return static_cast<int32_t>(names.size());
}

int32_t CFlatSprite::GetSoundCount() const {
    std::vector<std::string> names;
    GetSoundNames(names);
    return static_cast<int32_t>(names.size());
}

// Without a flat the vector is left as it came, not cleared.
void CFlatSprite::GetImageNames(std::vector<std::string>& names) const {
    if (m_player.Flat()) m_player.Flat()->GetImageNames(names);
}

void CFlatSprite::GetSoundNames(std::vector<std::string>& names) const {
    if (m_player.Flat()) m_player.Flat()->GetSoundNames(names);
}

int32_t CFlatSprite::GetWidth() { return m_player.Flat() ? m_player.Flat()->GetPartWidth() : 0; }

int32_t CFlatSprite::GetHeight() { return m_player.Flat() ? m_player.Flat()->GetPartHeight() : 0; }

// The pair is stored before the refresh, since the player reads the table through its pointer. The
// other pair setters keep the same order.
void CFlatSprite::SetCGPair(const std::string& imageName, const std::string& cgName) {
    m_pairs.SetCGPair(imageName, cgName);
    m_player.RefreshImageName(imageName);
}

void CFlatSprite::RemoveCGPair(const std::string& imageName) {
    m_pairs.RemoveCGPair(imageName);
    m_player.RefreshImageName(imageName);
}

void CFlatSprite::ClearCGPairs() {
    m_pairs.ClearCGPairs();
    m_player.RefreshImageNames();
}

void CFlatSprite::SetSoundPair(const std::string& soundName, const std::string& fileName) {
    m_pairs.SetSoundPair(soundName, fileName);
    m_player.RefreshSoundName(soundName);
}

void CFlatSprite::RemoveSoundPair(const std::string& soundName) {
    m_pairs.RemoveSoundPair(soundName);
    m_player.RefreshSoundName(soundName);
}

void CFlatSprite::ClearSoundPairs() {
    m_pairs.ClearSoundPairs();
    m_player.RefreshSoundNames();
}

// More than a flag reset: each call also steps the player.
void CFlatSprite::ClearChanged() {
    m_player.Step();
    m_changed = false;
}

void CFlatSprite::ApplyDrawState(CDrawState& state) {
    state.displayArea = m_area;
    m_player.ApplyDrawState(state);
}

bool CFlatSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    // Applying the state writes to it, so a copy protects the caller's. The player gets the state
    // first, so that the test follows the same area as drawing.
    CDrawState copy = state;
    ApplyDrawState(copy);
    return m_player.HitTest(x, y, pixelTest);
}

void CFlatSprite::AdvanceTime(int32_t milliseconds) {
    // Lands a finished load first, so the elapsed time goes to the new flat and not to the one it
    // replaces.
    CompleteAsyncLoad();
    m_player.AdvanceTime(milliseconds);
}

// The order of fields is the format: name, area, image pairs, sound pairs, speed, just as Load
// reads them. One image pair and no sound pair give 1, two strings, then 0. A request still
// pending is not stored.
bool CFlatSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_flatName);
    WriteArea(out, m_area);
    for (const auto& pairs : {SortedCGPairs(m_pairs), SortedSoundPairs(m_pairs)}) {
        out.WriteInt32(static_cast<int32_t>(pairs.size()));
        for (const auto& [name, other] : pairs) {
            out.WriteString(name);
            out.WriteString(other);
        }
    }
    out.WriteFloat(m_pairs.GetSpeed());
    return true;
}

bool CFlatSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    std::string name;
    common::CRect area;
    if (!in.ReadString(name) || !ReadArea(in, area)) return false;
    std::vector<std::pair<std::string, std::string>> cgPairs, soundPairs;
    m_pairs.ClearCGPairs();
    m_pairs.ClearSoundPairs();
    if (!ReadPairs(in, cgPairs)) return false;
    for (const auto& [image, cg] : cgPairs) m_pairs.SetCGPair(image, cg);
    if (!ReadPairs(in, soundPairs)) return false;
    for (const auto& [sound, file] : soundPairs) m_pairs.SetSoundPair(sound, file);
    float speed = 0.0f;
    if (!in.ReadFloat(speed)) return false;
    m_pairs.SetSpeed(speed);
    // The pairs changed under a flat that may stay: its layers take them again.
    m_player.RefreshImageNames();
    m_player.RefreshSoundNames();
    // If the name is the one already shown, this returns at once without giving the player new
    // data, which is why the refreshes above cannot be left to it.
    if (!Load(name)) return false;
    // Goes through the setter, so an area with a negative value in the image is ignored.
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    m_player.FastForward();
    m_changed = true;
    return true;
}

bool CFlatSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("フラット名 = \"") + EscapeTextValue(m_flatName) + "\"");
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    w.WriteLine(common::FormatString(common::Cp932("開始時シーク量 = %d"), m_startSeek));
    const std::string pairLine = common::Cp932("*\tペア%d = [\"");
    w.WriteLine(common::Cp932("ＣＧ名ペアリスト"));
    const auto writePairs = [&](const std::vector<std::pair<std::string, std::string>>& pairs) {
        // The index restarts for each list. The first pair of either reads ペア0 = ["name",
        // "other"], indented by a tab; ReadPairTree goes by position, so the numbers only keep the
        // entries apart.
        int32_t index = 0;
        for (const auto& [name, other] : pairs)
            w.WriteLine(common::FormatString(pairLine, index++) + EscapeTextValue(name) + "\", \"" +
                        EscapeTextValue(other) + "\"]");
    };
    writePairs(SortedCGPairs(m_pairs));
    w.WriteLine(common::Cp932("サウンド名ペアリスト"));
    writePairs(SortedSoundPairs(m_pairs));
    // This is the speed held with the pairs, not the flat's own rate from GetFrameRate. A speed of
    // 30 is written as 30.000000.
    w.WriteLine(common::FormatString("FPS = %f", static_cast<double>(m_pairs.GetSpeed())));
    return true;
}

bool CFlatSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    m_pairs.ClearCGPairs();
    m_pairs.ClearSoundPairs();
    for (const auto& [image, cg] : ReadPairTree(reader, common::Cp932("ＣＧ名ペアリスト")))
        m_pairs.SetCGPair(image, cg);
    for (const auto& [sound, file] : ReadPairTree(reader, common::Cp932("サウンド名ペアリスト")))
        m_pairs.SetSoundPair(sound, file);
    // Read last: an entry without it leaves a flat that does not advance.
    m_pairs.SetSpeed(reader.GetFloat("FPS", 0.0f));
    m_player.RefreshImageNames();
    m_player.RefreshSoundNames();
    Load(reader.GetString(common::Cp932("フラット名"), std::string()));
    common::CRect area(0, 0, 0, 0);
    ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), area);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    m_startSeek = reader.GetInt(common::Cp932("開始時シーク量"), 0);
    // Seeking needs a flat in the player, hence its place after Load. The value is kept in
    // m_startSeek either way, so WriteText can write it out again.
    if (m_player.Root()) m_player.Seek(m_startSeek);
    m_changed = true;
    return true;
}

}  // namespace partsengine

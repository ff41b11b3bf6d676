/*
 * Keeps one sprite per state of a part and treats them as a set: making, drawing, saving and
 * loading. Slots start empty and stand for an unset CG sprite; Slot looks at them without filling
 * them, while MadeState and EnsureSpriteKind fill them. SetShownState picks the state to show, and
 * Draw then applies the draw state to the sprites that exist, hiding those not shown. SaveStates
 * and LoadStates handle empty slots through a prepared record, so an empty slot and an unset CG
 * sprite look the same in the data.
 */
#include "partsengine/sprites/llparts.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/layer3d.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/movie.h"
#include "partsengine/sprites/numeral.h"
#include "partsengine/sprites/rectdetection.h"

namespace partsengine {

namespace {

// Guards the table below. The lock is held just to copy a pointer in or out; the factory itself
// runs without it.
std::mutex g_factoryLock;
SpriteKindFactory g_factories[kPartsKindCount] = {};

// The kinds whose sprites come from a registered factory. The check also keeps other kind numbers
// from being used as an index into the table.
bool IsRegistrable(int32_t kind) {
    switch (kind) {
    case kKindText:
    case kKindConstruction:
    case kKindFlat: return true;
    default: return false;
    }
}

SpriteKindFactory FactoryOf(int32_t kind) {
    std::lock_guard lk(g_factoryLock);
    return IsRegistrable(kind) ? g_factories[kind] : nullptr;
}

namespace llparts {

bool IsState(int32_t state) { return state >= 0 && state < kStateCount; }

}  // namespace llparts

// Indexed by state. DumpStates writes these names and LoadStatesFromEX looks its entries up by
// them, so changing one cuts off text trees that use the old name.
const char* const kStateNames[kStateCount] = {"", "通常状態", "オンカーソル状態", "キーダウン状態"};

void TraceRefused(const std::string& text) { common::TraceOutputLine(text); }

// A state no one has asked for yet holds no sprite: it stands for a CG sprite that was never set
// (kind CG, nothing to show, nothing drawn). Most parts use one state of four, and a load makes
// thousands of parts. Whatever could change such a sprite, or hands it out, makes it first.
CSprite* MadeState(common::CInterfacePtr<CSprite>& slot) {
    if (slot.IsNull()) slot.Attach(new CCGSprite());
    // The slot keeps the reference; the plain pointer is good as long as the slot is not given
    // another sprite or reset.
    return slot.GetOnOwnerThread();
}

// What a CG sprite that was never set writes after its kind.
const std::vector<uint8_t>& UnsetCGRecord() {
    // Taken from a real sprite's Save, so the bytes follow when the CG record's layout changes.
    // Built once, on first use.
    static const std::vector<uint8_t> record = [] {
        fileimage::CFileImageMaker out;
        CCGSprite unset;
        unset.Save(out);
        return out.TakeData();
    }();
    return record;
}

// The kind and record of a slot never made, once per slot: a run of such slots is written at once.
const std::vector<uint8_t>& UnsetSlotRecords() {
    // One copy for each slot, all the same length, so the first n copies serve as the record of n
    // empty slots in a row.
    static const std::vector<uint8_t> records = [] {
        fileimage::CFileImageMaker out;
        for (int32_t i = 0; i < kStateCount; ++i) {
            out.WriteInt32(kKindCG);
            out.WriteBytes(UnsetCGRecord().data(), static_cast<int32_t>(UnsetCGRecord().size()));
        }
        return out.TakeData();
    }();
    return records;
}

bool AtUnsetCGRecord(const fileimage::CFileImageAnalyser& in) {
    const std::vector<uint8_t>& record = UnsetCGRecord();
    // The size is tested first so that the comparison cannot run past the end of the data; the
    // cursor does not move.
    return in.GetRemaining() >= record.size() && std::memcmp(in.GetCursor(), record.data(), record.size()) == 0;
}

}  // namespace

bool RegisterSpriteKind(int32_t kind, SpriteKindFactory factory) {
    if (!IsRegistrable(kind)) return false;
    std::lock_guard lk(g_factoryLock);
    // A later registration replaces the earlier one. A null factory makes EnsureSpriteKind refuse
    // the kind again.
    g_factories[kind] = factory;
    return true;
}

CLLParts::CLLParts(int32_t ownerKey, ILLPartsComponent* component, void* flatData1, void* flatData2,
                   CConstructionWorker* worker)
    : m_ownerKey(ownerKey), m_flatData1(flatData1), m_flatData2(flatData2), m_worker(worker), m_component(component) {
    // The four CG sprites are made when first needed (MadeState).
}

CLLParts::~CLLParts() {
    ReleaseSounds();
    ReleaseStateSprites();
}

// Makes the slot hold a sprite of the given kind. One that already has that kind stays with its
// contents; another is replaced by a fresh one. On failure the slot keeps what it had, since the
// new sprite is attached at the very end.
bool CLLParts::EnsureSpriteKind(int32_t kind, int32_t state) {
    if (!llparts::IsState(state)) {
        // Scripts name states by number; only the four slots exist.
        TraceRefused(common::FormatString(common::Cp932("【低レベルパーツ】状態番号【%d】は0〜3の範囲外です"), state));
        return false;
    }
    common::CInterfacePtr<CSprite>& slot = m_sprites[state];
    // An empty slot does not pass here even for the CG kind, so callers find a real sprite after
    // success.
    if (CSprite* current = slot.Get(); current && current->GetType() == kind) return true;
    CSprite* made = nullptr;
    switch (kind) {
    case kKindCG: made = new CCGSprite(); break;
    case kKindRectangleDetection: made = new CRectangleDetectionSprite(); break;
    case kKindCGDetection: made = new CCGDetectionSprite(); break;
    case kKindLoopCG: made = new CLoopCGSprite(); break;
    case kKindHGauge: made = new CHGaugeSprite(); break;
    case kKindVGauge: made = new CVGaugeSprite(); break;
    case kKindNumeral: made = new CNumeralSprite(); break;
    case kKind3DLayer: made = new C3DLayerSprite(m_ownerKey); break;
    case kKindMovie: made = new CMovieSprite(); break;
    default:
        // A number outside the known range falls back to a CG sprite. One inside it that has no
        // case above needs a factory, and is refused without one.
        if (kind < kKindCG || kind > kKindMovie) {
            made = new CCGSprite();
            break;
        }
        if (SpriteKindFactory factory = FactoryOf(kind)) {
            SSpriteKindContext context;
            context.part = this;
            context.ownerKey = m_ownerKey;
            context.flatData1 = m_flatData1;
            context.flatData2 = m_flatData2;
            context.worker = m_worker;
            // Detach gives up the factory's reference and Attach below takes it over, so the count
            // stays right without a further release.
            made = factory(context).Detach();
        }
        if (!made) {
            TraceRefused(common::FormatString(
                common::Cp932("【低レベルパーツ】スプライトの種類【%d：%s】が組み込まれていません"), kind,
                GetPartsTypeName(kind)));
            return false;
        }
    }
    slot.Attach(made);
    return true;
}

common::CInterfacePtr<CSprite> CLLParts::EnsureSpriteKindAndGet(int32_t kind, int32_t state) {
    if (!EnsureSpriteKind(kind, state)) return {};
    return m_sprites[state];
}

common::CInterfacePtr<CSprite> CLLParts::GetStateSprite(int32_t state) const {
    if (!llparts::IsState(state)) return {};
    // Callers may change the sprite they get. The part itself is never const; the slots change
    // on the main thread only.
    MadeState(const_cast<common::CInterfacePtr<CSprite>&>(m_sprites[state]));
    return m_sprites[state];
}

// Like GetStateSprite this fills an empty slot, but it returns a plain pointer that holds no
// reference.
CSprite* CLLParts::GetStateSpriteOnOwnerThread(int32_t state) const {
    if (!llparts::IsState(state)) return nullptr;
    return MadeState(const_cast<common::CInterfacePtr<CSprite>&>(m_sprites[state]));
}

// Answers null for an empty slot as well as for a bad state number and makes nothing, so queries
// and per-frame passes leave unused states empty.
CSprite* CLLParts::Slot(int32_t state) const {
    return llparts::IsState(state) ? m_sprites[state].GetOnOwnerThread() : nullptr;
}

int32_t CLLParts::GetStateSpriteType(int32_t state) const {
    if (!llparts::IsState(state)) return -1;
    CSprite* sprite = Slot(state);
    return sprite ? sprite->GetType() : kKindCG;
}

int32_t CLLParts::GetStateSpriteWidth(int32_t state) const {
    CSprite* sprite = Slot(state);
    // A sprite without an engine sprite counts as size 0, whatever its own GetWidth would say.
    return sprite && sprite->HasEngineSprite() ? sprite->GetWidth() : 0;
}

int32_t CLLParts::GetStateSpriteHeight(int32_t state) const {
    CSprite* sprite = Slot(state);
    return sprite && sprite->HasEngineSprite() ? sprite->GetHeight() : 0;
}

// With the fallback on, a state with nothing to show gives way to a lower one: key-down to
// on-cursor, then to normal. Normal is returned unchecked, as there is nothing below it. With the
// fallback off the wanted state stands, even if it is empty.
int32_t CLLParts::ResolveShownState(int32_t wanted) const {
    if (!m_stateFallback) return wanted;
    const auto shows = [this](int32_t state) {
        CSprite* sprite = Slot(state);
        return sprite && sprite->HasEngineSprite();
    };
    if (shows(wanted)) return wanted;
    if (wanted == kStateKeyDown && shows(kStateOnCursor)) return kStateOnCursor;
    return kStateNormal;
}

void CLLParts::SetShownState(int32_t wanted) {
    // The normal state never falls back (the hover pass sets it on every part it leaves).
    const int32_t shown = wanted == kStateNormal ? kStateNormal : ResolveShownState(wanted);
    // The resolved state is compared, not the wanted one. If key-down falls back to on-cursor
    // while on-cursor is shown, nothing changes and its animation runs on without a restart.
    if (shown == m_shownState) return;
    m_shownState = shown;
    if (CSprite* sprite = Slot(shown)) sprite->ResetTime();
}

void CLLParts::SetStateSoundName(const std::string& name, int32_t state) {
    if (!llparts::IsState(state) || m_soundNames[state] == name) return;
    // The name is kept for any state, since GetStateSoundName returns it, but just on-cursor and
    // key-down have a sound to load.
    m_soundNames[state] = name;
    common::CInterfacePtr<ISound>* slot =
        state == kStateOnCursor ? &m_onCursorSound : (state == kStateKeyDown ? &m_clickSound : nullptr);
    if (!slot) return;
    // The old sound goes first, so an empty name leaves the state silent.
    slot->Reset();
    if (!name.empty()) *slot = CSound::CreatePartSound(name);
}

std::string CLLParts::GetStateSoundName(int32_t state) const {
    return llparts::IsState(state) ? m_soundNames[state] : std::string();
}

int32_t CLLParts::PlayClickSound() {
    if (m_soundNames[kStateKeyDown].empty()) return 0;
    // The local copy holds a reference, so the sound lives through Play even if the member is
    // reset meanwhile. The answer is 1 when it played and 0 otherwise.
    const auto sound = m_clickSound;
    return sound.IsValid() ? (sound->Play() ? 1 : 0) : 0;
}

int32_t CLLParts::PlayOnCursorSound() {
    if (m_soundNames[kStateOnCursor].empty()) return 0;
    const auto sound = m_onCursorSound;
    return sound.IsValid() ? (sound->Play() ? 1 : 0) : 0;
}

void CLLParts::ReleaseSounds() {
    m_onCursorSound.Reset();
    m_clickSound.Reset();
}

void CLLParts::ReleaseStateSprites() {
    for (int32_t i = kStateNormal; i < kStateCount; ++i) m_sprites[i].Reset();
}

void CLLParts::UpdateStates() {
    for (int32_t i = kStateNormal; i < kStateCount; ++i)
        if (CSprite* s = Slot(i)) s->Update();
}

void CLLParts::AdvanceTimes(int32_t milliseconds) {
    // States not shown advance too; SetShownState resets the time of a sprite when its state comes
    // up.
    for (int32_t i = kStateNormal; i < kStateCount; ++i)
        if (CSprite* s = Slot(i)) s->AdvanceTime(milliseconds);
}

void CLLParts::SuspendTextures() {
    // A suspended sprite keeps its textures back from whatever it shows later: empty states too.
    for (int32_t i = kStateNormal; i < kStateCount; ++i) MadeState(m_sprites[i])->SuspendTexture();
}

void CLLParts::ResumeTextures() {
    // Empty slots can be passed over: SuspendTextures fills all the slots it visits, so one still
    // empty was not suspended.
    for (int32_t i = kStateNormal; i < kStateCount; ++i)
        if (CSprite* s = Slot(i)) s->ResumeTexture();
}

void CLLParts::Draw(ILLPartsComponent* component, const CDrawState& state, int32_t extraWidth, int32_t extraHeight) {
    // Many parts (layer roots among them) hold no sprite: nothing to resolve for them.
    int32_t i = kStateNormal;
    while (i < kStateCount && !Slot(i)) ++i;
    if (i == kStateCount) return;
    // Resolved again for each draw, because a sprite may have gained or lost its engine sprite
    // since SetShownState stored the state.
    const int32_t shown = ResolveShownState(m_shownState);
    const uint8_t option = component ? component->GetTextureOption() : 0;
    // States not shown are visited as well: they must receive an invisible state, or their engine
    // sprites would keep the visibility they had last.
    for (; i < kStateCount; ++i) {
        CSprite* sprite = Slot(i);
        if (!sprite) continue;
        const int32_t type = sprite->GetType();
        if (type == kKindCG) {
            // The usual slot, called directly (the class is final): one virtual call instead of four.
            auto* cg = static_cast<CCGSprite*>(sprite);
            // These three calls keep the order of the general path below; a change to one path
            // belongs in the other too.
            cg->SetTextureOption(option);
            cg->ApplyStateOf(state, i == shown);
            cg->ClearChanged();
            continue;
        }
        if (type == kKindRectangleDetection) {
            auto* rect = static_cast<CRectangleDetectionSprite*>(sprite);
            // Done before the draw state is applied, so this frame already uses the rectangle with
            // the extra size.
            if (rect->IsRectangleMode()) rect->RefreshRectangle(extraWidth, extraHeight);
        }
        sprite->SetTextureOption(option);
        if (sprite->TakesDrawState()) {
            // Sprites may write into the state they get (a gauge sets its display area and
            // offset), so each works on its own copy and the next state starts from the part's
            // values.
            CDrawState copy = state;
            if (i != shown) copy.visible = false;
            sprite->ApplyDrawState(copy);
        }
        // More than a flag reset for some kinds: the 3-D layer builds its plug-in here, so it has
        // to be called each frame, after the state is applied.
        sprite->ClearChanged();
    }
}

bool CLLParts::TextureSuspendOfComponent() const { return m_component && m_component->IsTextureSuspended(); }

bool CLLParts::SaveStates(fileimage::CFileImageMaker& out) {
    // The record is the fallback byte and the slot count, then for each slot its kind and the
    // sprite's own data.
    const uint8_t head[2] = {static_cast<uint8_t>(m_stateFallback ? 1 : 0), static_cast<uint8_t>(kStateCount)};
    out.WriteBytes(head, 2);
    const std::vector<uint8_t>& unset = UnsetSlotRecords();
    const size_t unsetBytes = unset.size() / kStateCount;
    size_t unsetRun = 0;
    const auto writeUnsetRun = [&] {
        if (unsetRun > 0) out.WriteBytes(unset.data(), static_cast<int32_t>(unsetBytes * unsetRun));
        unsetRun = 0;
    };
    for (const auto& slot : m_sprites) {
        CSprite* const sprite = slot.GetOnOwnerThread();
        if (!sprite) {
            ++unsetRun;
            continue;
        }
        // The waiting run is written before this sprite, as the reader tells slots apart by their
        // order alone.
        writeUnsetRun();
        out.WriteInt32(sprite->GetType());
        if (!sprite->Save(out)) return false;
    }
    // Empty slots at the end have no sprite after them to trigger the write.
    writeUnsetRun();
    return true;
}

bool CLLParts::LoadStates(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    uint8_t fallback = 0;
    if (!in.ReadByte(fallback)) return false;
    m_stateFallback = fallback == 1;
    int32_t count = 0;
    if (dataVersion < kPartsDataByteFieldsVersion) {
        if (!in.ReadInt32(count)) return false;
        // Older data holds the count in four bytes, of which the low one counts: 0x0104 is read as
        // 4.
        count &= 0xFF;
    } else {
        uint8_t b = 0;
        if (!in.ReadByte(b)) return false;
        count = b;
    }
    // Four slots: a larger count is damaged data, and no slot past the fourth exists to fill.
    if (count > kStateCount) return false;
    const bool suspend = TextureSuspendOfComponent();
    // A count below four leaves the remaining slots as they are.
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        if (!in.ReadInt32(kind)) return false;
        // An unset CG read into an empty state leaves it empty; loading it would change nothing
        // but the texture suspension, which an empty state does not have.
        if (kind == kKindCG && !suspend && m_sprites[i].IsNull() && dataVersion >= kPartsDataByteFieldsVersion &&
            AtUnsetCGRecord(in)) {
            // The kind has been read already, so this skips just the sprite's data. The prepared
            // record has the current layout, which is why older versions take the full load below.
            if (!in.Skip(static_cast<uint32_t>(UnsetCGRecord().size()))) return false;
            continue;
        }
        // A slot that already holds this kind is loaded over in place, so references handed out
        // earlier see the new contents.
        if (!EnsureSpriteKind(kind, i)) return false;
        const auto sprite = m_sprites[i];
        if (!sprite.IsValid() || !sprite->Load(dataVersion, in, suspend)) return false;
    }
    return true;
}

bool CLLParts::DumpStates(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("クリップ許可 = ") + (m_stateFallback ? "1" : "0"));
    const std::string inner = prefix + "*\t";
    bool result = true;
    for (int32_t i = kStateNormal; i < kStateCount; ++i) {
        // GetStateSprite fills empty slots, so a dump leaves the part with a sprite in each state
        // it visits. What SaveStates writes for them stays the same.
        const auto sprite = GetStateSprite(i);
        if (!sprite.IsValid()) return false;
        w.WriteLine(common::Cp932(kStateNames[i]));
        w.WriteLine(common::Cp932("*\tパーツタイプ = \"") + GetPartsTypeName(sprite->GetType()) + "\"");
        result = sprite->WriteText(inner, output);
        if (!result) return false;
    }
    return result;
}

bool CLLParts::LoadStatesFromEX(int32_t dataVersion, int32_t formatVersion, const common::CEXTreeReader& reader) {
    m_stateFallback = reader.GetInt(common::Cp932("クリップ許可"), 0) == 1;
    const bool suspend = TextureSuspendOfComponent();
    for (int32_t i = kStateNormal; i < kStateCount; ++i) {
        const std::string name = common::Cp932(kStateNames[i]);
        const int32_t kind = KindFromActivityEntry(reader, name + common::Cp932(".パーツタイプ"), formatVersion);
        // Unlike LoadStates this makes a sprite for each state it visits, unset ones included. A
        // failure ends the load with the earlier states already replaced.
        if (!EnsureSpriteKind(kind, i)) return false;
        const auto sprite = m_sprites[i];
        if (!sprite.IsValid()) return false;
        if (!sprite->LoadFromEX(dataVersion, common::CEXTreeReader(reader.GetTree(name)), suspend)) return false;
    }
    return true;
}

}  // namespace partsengine

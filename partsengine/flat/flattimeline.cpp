/*
 * Plays the timelines of a flat as a tree: a timeline instance owns its layer instances, and a
 * graphic layer may own a further timeline instance. Work runs downwards: a timeline settles on a
 * frame, where script keys may send it to another, then hands a draw state to its graphic layers,
 * and each places its keys on a copy for its image, nested timeline or emitter. Lookups run
 * upwards from layer to owning timeline to parent layer until the player is found, so whatever
 * stands above an instance must outlive it. The player's count of layer instances is shared by the
 * whole tree and is raised and lowered as timelines are built and reset.
 */
#include "partsengine/flat/flattimeline.h"

#include <algorithm>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/flat/flatplayer.h"

namespace partsengine {

namespace {

// 0 .. end; a timeline without frames (end -1) rests on 0.
int32_t ClampToTimeline(int64_t frame, int32_t endFrame) {
    // The end is applied before the zero, so an end of -1 still gives a valid frame: frame 5
    // becomes -1 here and 0 on the next line.
    if (frame > endFrame) frame = endFrame;
    if (frame < 0) frame = 0;
    return static_cast<int32_t>(frame);
}

}  // namespace

// ---- Visited frames -------------------------------------------------------------------------

bool CFlatVisitedFrames::Contains(int32_t frame) const {
    // The count covers both stores, so it has to be cut to the array's size before it can bound
    // the first search.
    const size_t inline_ = std::min(m_count, m_first.size());
    for (size_t i = 0; i < inline_; ++i)
        if (m_first[i] == frame) return true;
    return std::find(m_more.begin(), m_more.end(), frame) != m_more.end();
}

// The first eight frames go into the fixed array without an allocation; only longer jump chains
// reach the vector.
void CFlatVisitedFrames::Add(int32_t frame) {
    if (m_count < m_first.size())
        m_first[m_count] = frame;
    else
        m_more.push_back(frame);
    ++m_count;
}

// ---- Graphic layers -------------------------------------------------------------------------

CFlatLayerInstance::CFlatLayerInstance(CFlatTimeLineInstance* timeline, const CFlatNamePairs* pairs)
    : m_pairs(pairs), m_timeline(timeline) {}

CFlatLayerInstance::~CFlatLayerInstance() { Reset(); }

// The enabled state, the texture suspension and the refusal-traced flag survive a reset. The
// nested timeline goes while the owner pointer still stands, because its own reset climbs through
// this layer to lower the player's count.
void CFlatLayerInstance::Reset() {
    m_currentFrame = -1;
    m_showsImage = m_showsTimeLine = m_showsEmitter = false;
    m_image.reset();
    m_nested.reset();
    m_emitter.reset();
    m_layer.reset();
    m_flat.reset();
}

// The kind flag is set even when the instance behind it could not be made, so the other methods
// test the pointer as well as the flag. At most one of image, nested timeline and emitter exists
// at a time.
bool CFlatLayerInstance::Bind(FlatDataPtr flat, std::shared_ptr<CFlatLayerData> layer) {
    if (!flat || !layer) return false;
    Reset();
    m_flat = std::move(flat);
    m_layer = std::move(layer);
    const std::string& item = m_layer->itemName;
    if (m_flat->HasImage(item)) {
        m_showsImage = true;
        m_image = std::make_unique<CFlatImageInstance>(m_pairs);
        // The suspension is passed on before loading, so that the image already knows of it when
        // Load runs. The nested timeline and the emitter follow the same order.
        if (m_textureSuspend) m_image->SuspendTextures();
        m_image->Load(0, kFlatSequenceSingle, m_flat, item);
        return true;
    }
    if (m_flat->HasStopMotion(item)) {
        m_showsImage = true;
        // A stop motion without data still counts as bound: the layer stays an image layer with no
        // image and shows nothing.
        if (const auto motion = m_flat->GetStopMotion(item)) {
            m_image = std::make_unique<CFlatImageInstance>(m_pairs);
            if (m_textureSuspend) m_image->SuspendTextures();
            m_image->Load(motion->framesPerImage, motion->sequenceMode, m_flat, motion->baseName);
        }
        return true;
    }
    if (m_flat->HasTimeLine(item)) {
        m_showsTimeLine = true;
        MakeNestedTimeLine();
        return true;
    }
    if (m_flat->HasEmitter(item)) {
        m_showsEmitter = true;
        MakeEmitter();
        return true;
    }
    return false;
}

void CFlatLayerInstance::MakeNestedTimeLine() {
    std::shared_ptr<CFlatTimeLineData> timeline = m_flat->GetTimeLine(m_layer->itemName);
    if (!timeline) return;
    // Update asks again on every frame with keys while there is no nested timeline. A refusal for
    // lack of layer budget can therefore turn into success later, and the traced flag keeps the
    // repeated attempts to one trace line per layer.
    if (!m_timeline || !m_timeline->CanNest(*timeline)) {
        if (!m_nestingRefusedTraced) {
            m_nestingRefusedTraced = true;
            common::TraceOutputLine(
                common::FormatString(common::Cp932("【フラット】タイムライン【%s】は入れ子にできません").c_str(),
                                     m_layer->itemName.c_str()));
        }
        return;
    }
    // A nested instance gets no player of its own; it finds the tree's player through this layer.
    // That missing player is also how the placement chain tells a nested timeline from the root.
    m_nested = std::make_unique<CFlatTimeLineInstance>(nullptr, this, m_pairs);
    if (m_textureSuspend) m_nested->SuspendTextures();
    m_nested->Init(m_flat, std::move(timeline));
}

void CFlatLayerInstance::MakeEmitter() {
    // The emitter draws on the budget of the whole tree, so emitters in different nested timelines
    // share one limit. The pointer is null when no player stands at the root.
    m_emitter =
        std::make_unique<CFlatEmitterInstance>(this, m_pairs, m_timeline ? m_timeline->ParticleBudget() : nullptr);
    if (m_textureSuspend) m_emitter->SuspendTextures();
    m_emitter->Bind(m_flat, m_flat->GetEmitter(m_layer->itemName));
}

void CFlatLayerInstance::PlaceKeys(CDrawState& state, std::span<const CFlatKeyDataGraphic> keys) const {
    // Each key is placed inside the one before it.
    for (const CFlatKeyDataGraphic& k : keys) {
        // Made afresh for each key, so nothing set for one key carries over to the next except
        // through the state itself.
        SPartsDrawProperties p;
        p.scaleY = k.scaleY;
        p.displayArea = common::CRect(k.areaX, k.areaY, k.areaWidth, k.areaHeight);
        p.angleX = k.rotationX;
        p.angleY = k.rotationY;
        p.angleZ = k.rotationZ;
        p.originX = k.originX;
        p.originY = k.originY;
        p.originMode = k.originMode;
        p.flipLeftRight = k.flipLeftRight;
        p.flipTopBottom = k.flipTopBottom;
        p.add[0] = k.addR, p.add[1] = k.addG, p.add[2] = k.addB;
        p.multiply[0] = k.multiplyR, p.multiply[1] = k.multiplyG, p.multiply[2] = k.multiplyB;
        p.drawFilter = k.drawFilter;
        // The key's mode flag is the first mode byte of the state (texture filtering).
        p.textureFiltering = k.modeFlag;
        p.textureAddressing = 0;
        p.alpha = k.alpha;
        p.visible = true;
        // The horizontal scale travels as an argument beside the position, while the vertical one
        // is in the properties.
        state.ApplyComponentProperties(k.positionX, k.positionY, k.scaleX, p);
    }
}

void CFlatLayerInstance::Update(int32_t frame, bool sound, bool advanceNested, const CDrawState& state, bool images) {
    if (!m_flat || !m_layer) return;
    // Stored even when the frame has no keys, and before any child is updated, so a placement
    // chain collected from a child during this update reads the keys of this frame.
    m_currentFrame = frame;
    // A disabled layer is treated as a frame without keys: its image is hidden, and a nested
    // timeline or emitter is dropped and starts anew once the layer is enabled again.
    const std::span<const CFlatKeyDataGraphic> keys =
        m_enabled ? GetKeysAt(frame) : std::span<const CFlatKeyDataGraphic>();
    if (!keys.empty()) {
        if (m_showsImage) {
            // Without images (catching up) an image layer has nothing to do.
            if (m_image && images) {
                // The keys go onto a copy because the caller passes the same state to every
                // graphic layer of the timeline.
                CDrawState placed = state;
                PlaceKeys(placed, keys);
                // The image counts from the layer's first frame: with a start of 10, frame 12
                // shows image frame 2. Having keys proves the difference is a valid index, so it
                // is never negative here.
                m_image->ApplyFrame(static_cast<int32_t>(int64_t{frame} - m_layer->startFrame), placed);
            }
        } else if (m_showsTimeLine) {
            if (!m_nested) MakeNestedTimeLine();
            if (m_nested) {
                CDrawState placed = state;
                PlaceKeys(placed, keys);
                // A nested timeline made just now still has its first-frame flag, so advancing it
                // shows its frame 0 rather than frame 1.
                if (advanceNested)
                    m_nested->AdvanceOne(sound, placed, images);
                else
                    m_nested->ApplyCurrent(placed);
            }
        } else if (m_showsEmitter) {
            if (!m_emitter) MakeEmitter();
            CDrawState placed = state;
            PlaceKeys(placed, keys);
            // The emitter gets the timeline's frame, not one relative to the layer, and is
            // evaluated even without images, unlike an image layer.
            m_emitter->Evaluate(frame, placed, images);
        }
        return;
    }
    // Only the image outlives a gap in the keys, hidden; dropping a nested timeline also gives its
    // layers back to the player's count.
    if (m_showsImage) {
        if (m_image) m_image->SetVisible(false);
    } else if (m_showsTimeLine) {
        // Keys that come back start the timeline again at its frame 0.
        m_nested.reset();
    } else if (m_showsEmitter) {
        // The same for an emitter: its history starts again.
        m_emitter.reset();
    }
}

// The start frame maps to index 0: a layer starting at 10 with three key lists answers for frames
// 10 to 12, and frames 9 and 13 give an empty span. A list inside the range may be empty too. The
// span points into the layer data, so it must not be kept beyond it.
std::span<const CFlatKeyDataGraphic> CFlatLayerInstance::GetKeysAt(int32_t frame) const {
    if (!m_layer || m_layer->type != kFlatLayerGraphic) return {};
    const int64_t index = int64_t{frame} - m_layer->startFrame;
    if (index < 0 || index >= static_cast<int64_t>(m_layer->graphicKeys.size())) return {};
    return m_layer->graphicKeys[static_cast<size_t>(index)];
}

bool CFlatLayerInstance::HasKeyAt(int32_t frame) const { return !GetKeysAt(frame).empty(); }

float CFlatLayerInstance::GetKeyPositionX(int32_t frame) const {
    const auto keys = GetKeysAt(frame);
    // The last key is the innermost one, so this is its position within the keys before it, not a
    // position on the surface.
    return !keys.empty() ? keys.back().positionX : 0.0f;
}

float CFlatLayerInstance::GetKeyPositionY(int32_t frame) const {
    const auto keys = GetKeysAt(frame);
    return !keys.empty() ? keys.back().positionY : 0.0f;
}

void CFlatLayerInstance::QueueDraw() {
    if (m_showsImage) {
        if (m_image) m_image->QueueDraw();
    } else if (m_showsTimeLine) {
        if (m_nested) m_nested->QueueDraw();
    } else if (m_emitter) {
        m_emitter->QueueDraw();
    }
}

void CFlatLayerInstance::RefreshImageName(const std::string& name) {
    if (m_showsImage) {
        if (m_image) m_image->RefreshName(name);
    } else if (m_showsTimeLine) {
        if (m_nested) m_nested->RefreshImageName(name);
    } else if (m_emitter) {
        m_emitter->RefreshImageName(name);
    }
}

void CFlatLayerInstance::RefreshSoundName(const std::string& name) {
    if (m_nested) m_nested->RefreshSoundName(name);
}

void CFlatLayerInstance::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const {
    if (m_image) m_image->CollectEngineSprites(out);
    if (m_nested) m_nested->CollectEngineSprites(out);
    if (m_emitter) m_emitter->CollectEngineSprites(out);
}

// Climbs one layer per round. If this layer has keys A then B and the layer showing its timeline
// has key C, the output receives B, A, C and then the entries of the owning part.
void CFlatLayerInstance::CollectPlacementChain(std::vector<STransformEntry>& out) const {
    const CFlatLayerInstance* layer = this;
    while (layer) {
        {
            const auto keys = layer->GetKeysAt(layer->m_currentFrame);
            for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
                STransformEntry e;
                e.flipLeftRight = k->flipLeftRight;
                e.flipTopBottom = k->flipTopBottom;
                e.originX = k->originX;
                e.originY = k->originY;
                e.x = k->positionX;
                e.y = k->positionY;
                e.scaleX = k->scaleX;
                e.scaleY = k->scaleY;
                e.rotationX = k->rotationX;
                e.rotationY = k->rotationY;
                e.rotationZ = k->rotationZ;
                out.push_back(e);
            }
        }
        const CFlatTimeLineInstance* timeline = layer->m_timeline;
        if (!timeline) return;
        // Only the root timeline holds a player, so a null here means a nested timeline and the
        // climb goes on. A root without a player has no parent layer either, which ends the loop.
        if (const CFlatPlayer* player = timeline->RootPlayer()) {
            player->CollectOwnerPlacementChain(out);
            return;
        }
        layer = timeline->ParentLayer();
    }
}

bool CFlatLayerInstance::HitTest(int32_t x, int32_t y, bool pixelTest) {
    if (m_image && m_image->HitTest(x, y, pixelTest)) return true;
    if (m_nested && m_nested->HitTest(x, y, pixelTest)) return true;
    return m_emitter && m_emitter->HitTest(x, y, pixelTest);
}

bool CFlatLayerInstance::HasDisplayElement() const {
    if (m_image && m_image->ElementCount() > 0) return true;
    if (m_nested && m_nested->HasDisplayElement()) return true;
    return m_emitter && m_emitter->HasDisplayElement();
}

// The flag is remembered as well as passed on, because a nested timeline or emitter may be made
// only later, when keys return, and must then start suspended.
void CFlatLayerInstance::SuspendTextures() {
    m_textureSuspend = true;
    if (m_image) m_image->SuspendTextures();
    if (m_nested) m_nested->SuspendTextures();
    if (m_emitter) m_emitter->SuspendTextures();
}

void CFlatLayerInstance::ResumeTextures() {
    m_textureSuspend = false;
    if (m_image) m_image->ResumeTextures();
    if (m_nested) m_nested->ResumeTextures();
    if (m_emitter) m_emitter->ResumeTextures();
}

// ---- Timelines ------------------------------------------------------------------------------

CFlatTimeLineInstance::CFlatTimeLineInstance(CFlatPlayer* rootPlayer, CFlatLayerInstance* parentLayer,
                                             const CFlatNamePairs* pairs)
    : m_pairs(pairs), m_rootPlayer(rootPlayer), m_parentLayer(parentLayer) {
    // A root has depth 0, a timeline shown by one of its layers depth 1, and so on; CanNest
    // measures the nesting limit by this.
    if (parentLayer && parentLayer->Owner()) m_depth = parentLayer->Owner()->Depth() + 1;
}

CFlatTimeLineInstance::~CFlatTimeLineInstance() { Reset(); }

// Climbs from this timeline through parent layers to the first one holding a player, so a nested
// timeline reaches the same counter and budget as the root.
CFlatPlayer* CFlatTimeLineInstance::TreePlayer() const {
    for (const CFlatTimeLineInstance* t = this; t;) {
        if (t->m_rootPlayer) return t->m_rootPlayer;
        t = t->m_parentLayer ? t->m_parentLayer->Owner() : nullptr;
    }
    return nullptr;
}

int32_t* CFlatTimeLineInstance::LiveLayerCount() const {
    CFlatPlayer* player = TreePlayer();
    return player ? &player->LiveLayerCount() : nullptr;
}

SFlatParticleBudget* CFlatTimeLineInstance::ParticleBudget() const {
    CFlatPlayer* player = TreePlayer();
    return player ? &player->ParticleBudget() : nullptr;
}

// Both arguments are held by value, so Reset may release the members without freeing the data
// about to be stored.
bool CFlatTimeLineInstance::Init(FlatDataPtr flat, std::shared_ptr<CFlatTimeLineData> timeline) {
    if (!flat || !timeline) return false;
    Reset();
    m_flat = std::move(flat);
    m_timeline = std::move(timeline);
    BuildInstances();
    return true;
}

void CFlatTimeLineInstance::Reset() {
    m_currentFrame = 0;
    m_firstFrame = true;
    m_stopped = false;
    // The layers go before the count is lowered: destroying graphic layers resets their nested
    // timelines, and each of those takes off its own share.
    m_soundLayers.clear();
    m_scriptLayers.clear();
    m_graphicLayers.clear();
    // Zeroing the share makes a second reset harmless, such as the one in the destructor. The
    // player's counter must still exist whenever an instance with a share is reset.
    if (m_counted != 0) {
        if (int32_t* live = LiveLayerCount()) *live -= m_counted;
        m_counted = 0;
    }
    m_timeline.reset();
    m_flat.reset();
}

void CFlatTimeLineInstance::BuildInstances() {
    // Counted before any is made: nested timelines built meanwhile see this timeline's share.
    for (const auto& layer : m_timeline->layers)
        if (layer &&
            (layer->type == kFlatLayerGraphic || layer->type == kFlatLayerScript || layer->type == kFlatLayerSound))
            ++m_counted;
    if (int32_t* live = LiveLayerCount()) *live += m_counted;
    for (const auto& layer : m_timeline->layers) {
        if (!layer) continue;
        // The types built here must be the ones counted above; otherwise the player's count drifts
        // away from the instances that exist.
        switch (layer->type) {
        case kFlatLayerGraphic: {
            auto instance = std::make_unique<CFlatLayerInstance>(this, m_pairs);
            // Set before Bind, which makes the image, nested timeline or emitter at once and hands
            // the flag on to it.
            if (m_textureSuspend) instance->SetTextureSuspend(true);
            // Kept even when its item is of no known kind: it then shows nothing.
            instance->Bind(m_flat, layer);
            m_graphicLayers.push_back(std::move(instance));
            break;
        }
        case kFlatLayerScript: {
            auto instance = std::make_unique<CFlatScriptLayerInstance>();
            instance->Init(m_flat, layer);
            m_scriptLayers.push_back(std::move(instance));
            break;
        }
        case kFlatLayerSound: {
            auto instance = std::make_unique<CFlatSoundLayerInstance>(m_pairs);
            instance->Init(m_flat, layer);
            m_soundLayers.push_back(std::move(instance));
            break;
        }
        default: break;
        }
    }
}

void CFlatTimeLineInstance::Restart() {
    // Without a flat or timeline, Init refuses and nothing changes. Otherwise every layer is new,
    // so a graphic layer that had been disabled is enabled again.
    FlatDataPtr flat = m_flat;
    std::shared_ptr<CFlatTimeLineData> timeline = m_timeline;
    Init(std::move(flat), std::move(timeline));
}

void CFlatTimeLineInstance::SeekFrame(int32_t frame) {
    if (!m_flat) return;
    // The first-frame flag makes the next advance show the frame itself: after a seek to 20 it
    // evaluates 20, and the one after that 21. The layers keep what they show until then.
    m_firstFrame = true;
    m_stopped = false;
    const auto& main = m_flat->GetMainTimeLine();
    m_currentFrame = ClampToTimeline(frame, main ? main->endFrame : -1);
}

void CFlatTimeLineInstance::SkipTo(int64_t frame) {
    if (!m_timeline) return;
    m_currentFrame = ClampToTimeline(frame, m_timeline->endFrame);
    // The opposite of a seek: after a skip to 100 the next advance evaluates 101. A stop is not
    // lifted, so a stopped timeline stays at 100.
    m_firstFrame = false;
}

bool CFlatTimeLineInstance::CanNest(const CFlatTimeLineData& timeline) const {
    // A timeline at depth 31 may still hold one at depth 32, but that one may hold none.
    if (m_depth + 1 > kFlatMaxNesting) return false;
    // Compares the timeline data from here up to the root. Binding a layer builds its nested
    // timeline at once, so a timeline containing itself would otherwise keep building copies of
    // itself down to the depth limit.
    for (const CFlatTimeLineInstance* t = this; t; t = t->m_parentLayer ? t->m_parentLayer->Owner() : nullptr)
        if (t->m_timeline.get() == &timeline) return false;
    const int32_t* live = LiveLayerCount();
    // With 4090 instances alive, a timeline of 6 layers fits exactly and one of 7 is refused. The
    // size includes entries that get no instance, so the estimate can be higher than the share
    // later counted. Without a player there is no limit.
    return !live || int64_t{*live} + static_cast<int64_t>(timeline.layers.size()) <= kFlatMaxLayerInstances;
}

void CFlatTimeLineInstance::Advance(bool sound, CFlatVisitedFrames& visited, bool skipScripts, const CDrawState& state,
                                    bool images) {
    while (m_flat && m_timeline) {
        // A stopped timeline evaluates its current frame again, so its nested timelines keep
        // advancing while it stands still. The sum is 64-bit so that adding one cannot overflow.
        int64_t next = m_stopped || m_firstFrame ? int64_t{m_currentFrame} : int64_t{m_currentFrame} + 1;
        if (m_jumpFrame != -1) {
            next = m_jumpFrame;
            m_jumpFrame = -1;
        }
        // The current frame never passes the end, so next fits an int32 once clamped; the visited
        // list keeps the frame asked for.
        const auto asked = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
        // If frame 5 jumps to 2 and 2 jumps back to 5, the list holds 5 and 2, the third round
        // finds 5 and the call ends with the current frame at 2 and no layer updated.
        if (visited.Contains(asked)) return;
        visited.Add(asked);
        m_firstFrame = false;
        // Past the end the timeline rests on its last frame: with an end of 9, the step to 10
        // evaluates 9 again.
        m_currentFrame = ClampToTimeline(next, m_timeline->endFrame);
        if (!skipScripts) RunScriptKeys(m_currentFrame);
        // The jump is followed before sounds and layers run, so a frame that is jumped away from
        // plays and shows nothing.
        if (m_jumpFrame != -1) continue;
        if (sound && !skipScripts) RunSoundKeys(m_currentFrame, state.visible);
        UpdateLayers(m_currentFrame, sound, true, state, images);
        return;
    }
}

void CFlatTimeLineInstance::Apply(CFlatVisitedFrames& visited, const CDrawState& state) {
    while (m_flat && m_timeline) {
        // Held in a local, so the current frame stays: at frame 5 with a jump to 2, the layers
        // show 2 and the next advance goes to 6. The first-frame flag is left alone too, so
        // applying does not use up the first showing.
        int32_t frame = m_currentFrame;
        if (m_jumpFrame != -1) {
            frame = m_jumpFrame;
            m_jumpFrame = -1;
        }
        if (visited.Contains(frame)) return;
        visited.Add(frame);
        RunScriptKeys(frame);
        if (m_jumpFrame != -1) continue;
        RunSoundKeys(frame, state.visible);
        UpdateLayers(frame, true, false, state, true);
        return;
    }
}

void CFlatTimeLineInstance::AdvanceOne(bool sound, const CDrawState& state, bool images) {
    // A fresh list for each call, so a frame may be evaluated again on the next advance and only
    // jumps within one call are checked against each other.
    CFlatVisitedFrames visited;
    Advance(sound, visited, false, state, images);
}

void CFlatTimeLineInstance::ApplyCurrent(const CDrawState& state) {
    CFlatVisitedFrames visited;
    Apply(visited, state);
}

void CFlatTimeLineInstance::RunScriptKeys(int32_t frame) {
    if (m_stopped) return;
    // Every layer sees the frame itself; a later layer's jump replaces an earlier one's.
    for (const auto& layer : m_scriptLayers) {
        const SFlatScriptAnswer answer = layer->OnFrame(frame);
        // Within one answer a jump wins over a stop, but two layers can cause both. The jump is
        // then still followed, and since the timeline is already stopped, the target's script keys
        // do not run and it rests there.
        if (answer.jump)
            m_jumpFrame = answer.jumpFrame;
        else if (answer.stop)
            m_stopped = true;
    }
}

void CFlatTimeLineInstance::RunSoundKeys(int32_t frame, bool play) {
    // Script keys run first, so a stop raised on this very frame already holds back its sound
    // keys.
    if (m_stopped) return;
    for (const auto& layer : m_soundLayers) layer->OnFrame(frame, play);
}

void CFlatTimeLineInstance::UpdateLayers(int32_t frame, bool sound, bool advanceNested, const CDrawState& state,
                                         bool images) {
    for (auto it = m_graphicLayers.rbegin(); it != m_graphicLayers.rend(); ++it)
        (*it)->Update(frame, sound, advanceNested, state, images);
}

// Runs from the first layer to the last, the reverse of the drawing order, so the topmost layer is
// asked first.
bool CFlatTimeLineInstance::HitTest(int32_t x, int32_t y, bool pixelTest) {
    for (const auto& layer : m_graphicLayers)
        if (layer->HitTest(x, y, pixelTest)) return true;
    return false;
}

bool CFlatTimeLineInstance::HasDisplayElement() const {
    for (const auto& layer : m_graphicLayers)
        if (layer->HasDisplayElement()) return true;
    return false;
}

void CFlatTimeLineInstance::QueueDraw() {
    for (auto it = m_graphicLayers.rbegin(); it != m_graphicLayers.rend(); ++it) (*it)->QueueDraw();
}

void CFlatTimeLineInstance::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const {
    for (const auto& layer : m_graphicLayers) layer->CollectEngineSprites(out);
}

// Every layer of that name is switched, whatever its kind. For a graphic layer the change shows
// only at its next update.
void CFlatTimeLineInstance::SetLayerEnabled(const std::string& name, bool enabled) {
    for (const auto& layer : m_graphicLayers)
        if (layer->Layer() && layer->Layer()->name == name) layer->SetEnabled(enabled);
    for (const auto& layer : m_scriptLayers)
        if (layer->Layer() && layer->Layer()->name == name) layer->SetEnabled(enabled);
    for (const auto& layer : m_soundLayers)
        if (layer->Layer() && layer->Layer()->name == name) layer->SetEnabled(enabled);
}

// With several layers of one name, a single enabled one is enough for true; an unknown name gives
// false.
bool CFlatTimeLineInstance::IsLayerEnabled(const std::string& name) const {
    for (const auto& layer : m_soundLayers)
        if (layer->Layer() && layer->Layer()->name == name && layer->IsEnabled()) return true;
    for (const auto& layer : m_scriptLayers)
        if (layer->Layer() && layer->Layer()->name == name && layer->IsEnabled()) return true;
    for (const auto& layer : m_graphicLayers)
        if (layer->Layer() && layer->Layer()->name == name && layer->IsEnabled()) return true;
    return false;
}

void CFlatTimeLineInstance::RefreshImageName(const std::string& name) {
    for (const auto& layer : m_graphicLayers) layer->RefreshImageName(name);
}

void CFlatTimeLineInstance::RefreshSoundName(const std::string& name) {
    for (const auto& layer : m_graphicLayers) layer->RefreshSoundName(name);
    for (const auto& layer : m_soundLayers) layer->RefreshSound(name);
}

void CFlatTimeLineInstance::SuspendTextures() {
    // Reset leaves this flag alone, so the layers built by a later Init or Restart start suspended
    // as well.
    m_textureSuspend = true;
    for (const auto& layer : m_graphicLayers) layer->SuspendTextures();
}

void CFlatTimeLineInstance::ResumeTextures() {
    m_textureSuspend = false;
    for (const auto& layer : m_graphicLayers) layer->ResumeTextures();
}

}  // namespace partsengine

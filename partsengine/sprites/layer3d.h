// The 3-D layer sprite (kind 27) puts a 3-D scene into a part: it owns one plug-in of the 3-D
// engine, bound under its part's key, which the sprite engine draws where the part's engine
// sprite is (a 1 x 1 placeholder carrying the plug-in). Its record carries the plug-in's scene.
// A 3-D layer is never hit and has no size of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interface.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/pluginhost.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class C3DLayerSprite final : public common::SuicideRefCounter<CSprite> {
public:
    explicit C3DLayerSprite(int32_t ownerKey) : m_ownerKey(ownerKey) {}
    ~C3DLayerSprite() override;

    // Releases the plug-in held, then makes the placeholder and a new plug-in and binds it. A
    // failing step traces and answers false and leaves the layer empty (a plug-in whose binding
    // failed is destroyed).
    bool CreatePlugin();
    // Unbinds and destroys the plug-in and clears the placeholder; false (with a trace line, the
    // plug-in kept) when the 3-D engine refuses.
    bool ReleasePlugin();

    int32_t GetPluginNumber() const { return m_plugin; }
    int32_t GetOwnerKey() const { return m_ownerKey; }
    CSpriteSurface& Bridge() { return m_bridge; }

    int32_t GetType() override { return kKind3DLayer; }
    bool IsChanged() override { return m_changed; }
    // Called every frame: lets the plug-in build before it is drawn.
    void ClearChanged() override;
    void Update() override { m_bridge.QueueDraw(); }
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override { m_bridge.SetTextureOption(option); }
    bool HasEngineSprite() override { return m_bridge.EngineSprite() != nullptr; }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string&, std::string&) override { return true; }
    bool LoadFromEX(int32_t, const common::CEXTreeReader&, bool) override { return true; }
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    int32_t m_ownerKey;
    CSpriteSurface m_bridge;
    bool m_changed = true;
    int32_t m_plugin = -1;
};

}  // namespace partsengine

/*
 * Ties a plug-in of the 3-D engine to a sprite through a host pointer shared by the whole process.
 * A plug-in number of -1 means the layer is empty; any other value is a plug-in that has been
 * created and bound, and that ReleasePlugin must unbind and destroy. Load builds a new plug-in
 * before the host reads the scene into it.
 */
#include "partsengine/sprites/layer3d.h"

#include <atomic>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"

namespace partsengine {

namespace {

std::atomic<I3DPluginHost*> g_host{nullptr};

namespace layer3d {

void Trace(const char* utf8) { common::TraceOutput(common::Cp932(utf8)); }

}  // namespace layer3d

}  // namespace

// The destructors of layers still reach this host, so it has to outlive them or their plug-ins
// stay unreleased.
void Set3DPluginHost(I3DPluginHost* host) { g_host.store(host); }

I3DPluginHost* Get3DPluginHost() { return g_host.load(); }

C3DLayerSprite::~C3DLayerSprite() { ReleasePlugin(); }

bool C3DLayerSprite::CreatePlugin() {
    ReleasePlugin();
    // The placeholder comes first, so a failure here leaves no plug-in to undo.
    if (!m_bridge.CreatePixelOnlySurface(1, 1)) {
        layer3d::Trace("【３Ｄレイヤパーツ】スプライトの作成に失敗しました。");
        return false;
    }
    I3DPluginHost* host = Get3DPluginHost();
    if (!host) common::TraceOutputLine(common::Cp932("【３Ｄレイヤパーツ】３Ｄエンジンが組み込まれていません"));
    const int32_t plugin = host ? host->CreatePlugin() : -1;
    if (plugin == -1) {
        layer3d::Trace("【３Ｄレイヤパーツ】プラグインの作成に失敗しました。");
        m_bridge.Clear();
        return false;
    }
    if (!host->BindPlugin(plugin, m_ownerKey)) {
        layer3d::Trace("【３Ｄレイヤパーツ】プラグインのバインドに失敗しました。");
        // Nothing else knows the plug-in's number: it would never be released.
        host->DestroyPlugin(plugin);
        m_bridge.Clear();
        return false;
    }
    m_plugin = plugin;
    return true;
}

bool C3DLayerSprite::ReleasePlugin() {
    if (m_plugin != -1) {
        I3DPluginHost* host = Get3DPluginHost();
        // Unbinding comes before destroying, the reverse of CreatePlugin, and the number is
        // forgotten after both have succeeded.
        if (!host || !host->UnbindPlugin(m_plugin)) {
            layer3d::Trace("【３Ｄレイヤパーツ】プラグインのアンバインドに失敗しました\n");
            return false;
        }
        if (!host->DestroyPlugin(m_plugin)) {
            layer3d::Trace("【３Ｄレイヤパーツ】プラグインの解放に失敗しました\n");
            return false;
        }
        m_plugin = -1;
    }
    m_bridge.Clear();
    return true;
}

void C3DLayerSprite::ClearChanged() {
    if (m_bridge.EngineSprite()) m_bridge.EngineSprite()->BuildD3DPlugin();
    m_changed = false;
}

void C3DLayerSprite::ApplyDrawState(CDrawState& state) {
    if (m_bridge.EngineSprite()) m_bridge.ApplyDrawState(state);
}

bool C3DLayerSprite::Save(fileimage::CFileImageMaker& out) {
    // An empty layer's record is this single 0 byte; after a 1 comes the scene as the host writes
    // it.
    out.WriteByte(m_plugin != -1 ? 1 : 0);
    if (m_plugin == -1) return true;
    I3DPluginHost* host = Get3DPluginHost();
    return host && host->SavePluginScene(m_plugin, out);
}

bool C3DLayerSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool) {
    uint8_t hasPlugin = 0;
    if (!in.ReadByte(hasPlugin)) return false;
    if (hasPlugin != 1) {
        ReleasePlugin();
    } else {
        if (!CreatePlugin()) return false;
        I3DPluginHost* host = Get3DPluginHost();
        if (!host || !host->LoadPluginScene(m_plugin, in)) return false;
    }
    m_changed = true;
    return true;
}

void C3DLayerSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    if (m_bridge.EngineSprite()) out.push_back(m_bridge.EngineSprite());
}

}  // namespace partsengine

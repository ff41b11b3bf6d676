/*
 * Answers the sound tool's status request with one binary image that holds a record per channel. A
 * request frame that passes the tool check has the engine's current channel list gathered, each
 * channel's groups walked upwards through a lookup function, and the result sent under the
 * request's own message number. The lookup keeps the walk and the image layout independent of the
 * engine's group tree.
 */
#include "debug/plugins/dpsound.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "sound/engine/soundengine.h"

namespace dpsound {

int32_t FindBaseGroup(int32_t group, const ParentLookup& parentOf, std::vector<int32_t>& chain) {
    int32_t current = group;
    int32_t result = group;
    for (;;) {
        // The chain doubles as the list of visited groups, so the caller must pass it empty. With
        // parents 7 to 9 and 9 to 7 it ends as 7, 9, 0.
        if (std::find(chain.begin(), chain.end(), current) != chain.end()) {
            chain.push_back(0);
            break;
        }
        int32_t parent = 0;
        const bool hasParent = parentOf && parentOf(current, parent);
        if (current == 0) {
            if (!hasParent) chain.push_back(0);
            chain.push_back(0);
            break;
        }
        if (!hasParent) {
            chain.push_back(current);
            chain.push_back(0);
            break;
        }
        chain.push_back(current);
        // Only the first ancestor of 5 or less is taken, since result no longer exceeds 5
        // afterwards: 12 under 8 under 3 under 0 gives base 3 and chain 12, 8, 3, 0.
        if (result > 5 && parent <= 5) result = parent;
        current = parent;
    }
    return result;
}

std::vector<uint8_t> MakeStatusImage(const std::vector<fenno::SSoundChannelStatus>& list,
                                     const ParentLookup& parentOf) {
    fileimage::CFileImageMaker out;
    out.WriteInt32(static_cast<int32_t>(list.size()));
    for (const fenno::SSoundChannelStatus& s : list) {
        std::vector<int32_t> chain;
        const int32_t base = FindBaseGroup(s.group, parentOf, chain);
        out.WriteByte(s.fromTable ? 1 : 0);
        out.WriteInt32(s.number);
        out.WriteString(s.name);
        out.WriteInt32(base);
        out.WriteByte(s.playing ? 1 : 0);
        out.WriteFloat(s.volume);
        out.WriteInt32(s.position);
        out.WriteInt32(s.length);
        // The count includes the closing 0.
        out.WriteInt32(static_cast<int32_t>(chain.size()));
        for (const int32_t g : chain) out.WriteInt32(g);
    }
    return out.TakeData();
}

std::vector<uint8_t> MakeEngineStatusImage() {
    fenno::CollectSoundStatus();
    fenno::IGroupTree* tree = fenno::GetSoundEngine() ? fenno::GetSoundEngine()->GetGroupTree() : nullptr;
    // Without group settings every group counts as having no parent. With them, only -1 means none:
    // the engine answers 0 for the root, whose chain then ends in a single 0.
    ParentLookup parentOf;
    if (tree && tree->GetGroupCount() > 0)
        parentOf = [tree](int32_t g, int32_t& parent) {
            parent = tree->GetParentGroup(g);
            return parent != -1;
        };
    return MakeStatusImage(fenno::GetSoundStatusList(), parentOf);
}

CDPSound::CDPSound(std::uintptr_t) : m_tool("DPSound.exe", kClosed), m_menuName(common::Cp932("サウンド(&S)")) {}

void CDPSound::OnMessage(std::uintptr_t, uint32_t message, std::uintptr_t, std::intptr_t) {
    // Only this plug-in's tool counts: every tool's frames reach every plug-in.
    if (!m_tool.IsFromTool(message == kOpened)) return;
    switch (message) {
    case kOpened: m_tool.Announced(); break;
    case kClosed: m_tool.Forget(); break;
    // Send has already forgotten a tool whose link failed, so the result needs no handling.
    case kStatus: m_tool.SendImage(kStatus, MakeEngineStatusImage()); break;
    default: break;
    }
}

}  // namespace dpsound

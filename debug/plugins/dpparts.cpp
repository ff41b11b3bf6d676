/*
 * Links the parts engine to a separate tool program. Once the tool has announced itself, this
 * object is registered with the engine; from then on the tool's messages ask for images of the
 * parts or set the two flags, and SendText passes text the other way. The registration is
 * withdrawn when the tool closes or Close is called.
 */
#include "debug/plugins/dpparts.h"

#include <climits>
#include <cstring>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsimage.h"

namespace dpparts {

CDPParts::CDPParts(std::uintptr_t) : m_tool("DPParts.exe", kClosed), m_menuName(common::Cp932("パーツ(&P)")) {}

bool CDPParts::Close() {
    // Withdrawn before the link closes, so the engine no longer holds this object once the tool is
    // gone.
    if (m_tool.IsOpen()) partsengine::SetPartsDebugPlugin(nullptr);
    return m_tool.Close();
}

void CDPParts::SendText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    // Empty or null text goes out as a single zero byte, never as an empty payload; other text is
    // sent without a terminator, so "ab" is two bytes.
    std::vector<uint8_t> bytes(n == 0 ? 1 : n, 0);
    if (n) std::memcpy(bytes.data(), text, n);
    m_tool.Send(kText, bytes);
}

void CDPParts::OnMessage(std::uintptr_t, uint32_t message, std::uintptr_t, std::intptr_t lParam) {
    // Only this plug-in's tool counts: every tool's frames reach every plug-in.
    if (!m_tool.IsFromTool(message == kOpened)) return;
    switch (message) {
    case kOpened:
        m_tool.Announced();
        partsengine::SetPartsDebugPlugin(this);
        break;
    case kClosed:
        m_tool.Forget();
        partsengine::SetPartsDebugPlugin(nullptr);
        break;
    case kState:
    case kSurfaces: {
        partsengine::CGUIEngine* engine = partsengine::GetGUIEngine();
        // With no engine there is nothing to describe, and the tool gets no reply.
        if (!engine) break;
        fileimage::CFileImageMaker image;
        // A part number from another process: one beyond int32 names no part.
        const bool written = message == kState ? partsengine::WritePartsImage(*engine, image)
                             : lParam >= INT32_MIN && lParam <= INT32_MAX
                                 ? partsengine::WritePartSurfacesImage(*engine, static_cast<int32_t>(lParam), image)
                                 : false;
        if (written) m_tool.SendImage(message, image.GetData());
        break;
    }
    case kEventText: m_eventText = lParam != 0; break;
    case kDetail: m_detail = lParam != 0; break;
    default: break;
    }
}

}  // namespace dpparts

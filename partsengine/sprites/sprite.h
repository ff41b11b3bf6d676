// The contract every sprite kind of a low-level part's state keeps: per-frame draw, hit test,
// sizes, texture suspension, animation time, the record of the parts save image, the activity
// text lines and the activity (EX) keys. Kind numbers and type names: partsengine/gui/partstypes.h.
//
// Per frame, for each shown state: AdvanceTime; SetTextureOption and ApplyDrawState with a copy of
// the part's state; ClearChanged; later, in the draw pass, Update queues the engine sprite.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/common/interface.h"
#include "foundation/fileimage/fileimage.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/drawstate.h"

namespace partsengine {

// The data version of the parts save image this code writes, and the first one whose narrow
// fields (deform, state count) are single bytes.
inline constexpr int32_t kPartsDataVersion = 45;
inline constexpr int32_t kPartsDataByteFieldsVersion = 39;

class CSprite : public IInterface {
public:
    virtual int32_t GetType() = 0;
    // Content or size changed since ClearChanged.
    virtual bool IsChanged() { return false; }
    virtual void ClearChanged() {}
    // Draw pass: queues the engine sprite(s) when there is something visible to draw.
    virtual void Update() {}
    // Moves the state into the engine sprite; the kind first writes its own surface area into the
    // state's display area. Callers pass a copy.
    virtual void ApplyDrawState(CDrawState& state) { (void)state; }
    // False when ApplyDrawState would do nothing now, so the part spares the state copy.
    virtual bool TakesDrawState() { return true; }
    virtual void SetTextureOption(uint8_t option) { (void)option; }
    // Something to show or test.
    virtual bool HasEngineSprite() = 0;
    // (x, y) in screen pixels; applies a copy of the state first.
    virtual bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
        (void)x, (void)y, (void)state, (void)pixelTest;
        return false;
    }
    virtual int32_t GetWidth() { return 0; }
    virtual int32_t GetHeight() { return 0; }
    virtual void SuspendTexture() {}
    virtual void ResumeTexture() {}
    virtual void AdvanceTime(int32_t milliseconds) { (void)milliseconds; }
    virtual void ResetTime() {}
    // The kind's record in the parts save image.
    virtual bool Save(fileimage::CFileImageMaker& out) = 0;
    // Reads what Save wrote, honouring the kind's version gates; false when the data ends early or
    // a value is refused (fields read so far may stay).
    virtual bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) = 0;
    // Appends the kind's activity text lines, each prefix + text + CR LF.
    virtual bool WriteText(const std::string& prefix, std::string& output) = 0;
    // Reads the kind's keys from the state's sub-tree of the activity data.
    virtual bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) = 0;
    // The engine sprite(s) this sprite would draw.
    virtual void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) { (void)out; }

protected:
    ~CSprite() = default;
};

// The kind an activity type entry names: from format version 4 on the entry is a type name (29
// for a name not in the table), before it an integer (default 0) taken as is below 10, else
// plus 6. 0 without a reader.
int32_t KindFromActivityEntry(const common::CEXTreeReader& reader, const std::string& key, int32_t formatVersion);

// Shared by the kinds' records and activity keys: the line "<key> = [x, y, w, h]" (key in UTF-8,
// written in cp932), and the four integers of such an array (0 where one is missing); false when
// the array is missing.
std::string AreaLine(const char* utf8Key, const common::CRect& area);
bool ReadAreaArray(const common::CEXTreeReader& reader, const std::string& key, common::CRect& out);
bool ReadArea(fileimage::CFileImageAnalyser& in, common::CRect& out);
void WriteArea(fileimage::CFileImageMaker& out, const common::CRect& area);
// The kinds' "サーフェイスエリア" key; (0, 0, 0, 0) when it is missing.
common::CRect ReadSurfaceAreaKey(const common::CEXTreeReader& reader);
// What a record's or activity load asks of the sprite's textures.
void ApplyLoadTextureSuspend(CSprite& sprite, bool suspend);

}  // namespace partsengine

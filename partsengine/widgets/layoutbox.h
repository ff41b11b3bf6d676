// The layout box (widget kind 8): an invisible container that places its owning part's children
// each frame, freely (offset as a group to the box's top-left corner), stacked in a column or laid
// in a row, wrapping into further columns or rows past a wrap size. It reports the size of what it
// holds, so a layout box can itself be laid out by an outer one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

inline constexpr int32_t kViewKindLayoutBox = 8;

enum ELayoutType : uint8_t { kLayoutFree = 0, kLayoutVertical = 1, kLayoutHorizontal = 2 };

class CGUILayoutBoxModel {
public:
    virtual ~CGUILayoutBoxModel() = default;

    void SetLayoutType(uint8_t type);
    uint8_t GetLayoutType() const { return m_type; }
    // The allowed flag and the size together; the size is stored as given.
    void SetWrap(bool allowed, float size);
    bool IsWrapAllowed() const { return m_wrap; }
    float GetWrapSize() const { return m_wrapSize; }
    void SetWrapSizeIsRate(bool rate);
    bool IsWrapSizeRate() const { return m_wrapRate; }
    void SetAlignment(uint8_t alignment);
    uint8_t GetAlignment() const { return m_alignment; }
    // The alignment the layout direction can honour: a centre across the stacking direction, or
    // one along it while wrapping, falls back to the top-left.
    int32_t GetEffectiveAlignment() const;
    void SetPadding(int32_t top, int32_t bottom, int32_t left, int32_t right);
    int32_t GetPaddingTop() const { return m_padding[0]; }
    int32_t GetPaddingBottom() const { return m_padding[1]; }
    int32_t GetPaddingLeft() const { return m_padding[2]; }
    int32_t GetPaddingRight() const { return m_padding[3]; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Records before data version 39 hold the type and the alignment as int32.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(int32_t activityVersion, const common::CEXTreeReader& reader);

private:
    uint8_t m_type = kLayoutVertical;
    bool m_wrap = false;
    float m_wrapSize = 200.0f;
    bool m_wrapRate = false;
    uint8_t m_alignment = 1;
    int32_t m_padding[4] = {0, 0, 0, 0};
    bool m_changed = true;
};

// One child as the passes see it: its extent counts its margins. The parts are only read and
// moved while a pass runs, never deleted, so a plain pointer serves.
struct SLayoutChild {
    CGUIComponent* part = nullptr;
    bool shown = false;
    int32_t extent[2] = {0, 0};
};

class CGUILayoutBoxView final : public common::SuicideRefCounter<CGUIView> {
public:
    CGUILayoutBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindLayoutBox; }
    int32_t GetType() override { return kViewKindLayoutBox; }
    // Grows the wrap size by the size change along the stacking direction, then lays out.
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The content size; cached while the GUI frame runs, measured afresh outside it.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    void UpdateSprites(DeferredPartsList&, bool) override { MarkLayoutStale(); }
    bool IsFreeLayout() override { return m_model.GetLayoutType() == kLayoutFree; }
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                const IActivityContext* context) override;

    void MarkLayoutStale() { m_sizeStale = true; }
    // The wrap limit in pixels (a rate taken against the view extent along the stacking
    // direction), truncated.
    int32_t GetWrapLimit() const;
    // The layout of this frame, as the update runs it (with the draw state's message-window flag).
    void RunLayout(const CDrawState* state);

    CGUILayoutBoxModel& GetModel() { return m_model; }

private:
    void Measure(int32_t* width, int32_t* height, bool messageWindowShown);
    void LayOut(bool messageWindowShown);
    void LayoutFree();

    CGUILayoutBoxModel m_model;
    // Buffers kept between frames, so a frame's passes allocate nothing.
    std::vector<SLayoutChild> m_children;
    std::vector<SLayoutChild> m_measured;
    bool m_sizeStale = true;
    bool m_sizing = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

}  // namespace partsengine

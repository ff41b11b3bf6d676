// What a scroll bar holds: its extent, the scrolled amounts and position, the names its pictures
// come from and the parts whose length gives its amounts, with the save-image record and the
// activity lines. Other widgets (list boxes, forms, text boxes) drive their bars through it.
#pragma once

#include <cstdint>
#include <string>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/activitycontext.h"

namespace partsengine {

class CGUIScrollbarModel {
public:
    CGUIScrollbarModel() = default;
    virtual ~CGUIScrollbarModel() = default;

    // Every setter changes nothing when the value is equal.
    // Width across the axis, length along it (buttons included).
    void SetSize(int32_t width, int32_t length);
    // 0 hides the button.
    void SetPrevSize(int32_t size);
    void SetNextSize(int32_t size);
    // Both place the position inside the new range again.
    void SetTotalScrollAmount(int32_t amount);
    void SetDisplayAmount(int32_t amount);
    // Clamped to 0..range; the rate follows (1.0 with nothing to scroll).
    void SetScrollPosition(int32_t position);
    // Clamped to 0.0..1.0 (not a number counts as 1.0) and kept as given, so a drag can hold a
    // rate between two positions; the position is the truncated share of the range.
    void SetScrollRate(float rate);
    // Does not touch the look.
    void SetButtonClickStep(int32_t step) { m_clickStep = step; }
    void SetPrevButtonName(const std::string& name);
    void SetNextButtonName(const std::string& name);
    void SetCGName(const std::string& name);
    void SetOverridePrevCGName(const std::string& name);
    void SetOverrideNextCGName(const std::string& name);
    void SetOverrideBarCGName(const std::string& name);
    void SetOverrideBackgroundCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetOverridePrevFlatName(const std::string& name);
    void SetOverrideNextFlatName(const std::string& name);
    void SetOverrideBarFlatName(const std::string& name);
    void SetOverrideBackgroundFlatName(const std::string& name);
    // Part numbers whose length gives the amounts; 0 for none.
    void SetTotalAmountLink(int32_t part);
    void SetDisplayAmountLink(int32_t part);

    int32_t GetLength() const { return m_length; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetPrevSize() const { return m_prevSize; }
    int32_t GetNextSize() const { return m_nextSize; }
    int32_t GetTotalScrollAmount() const { return m_total; }
    int32_t GetDisplayAmount() const { return m_display; }
    int32_t GetScrollPosition() const { return m_position; }
    float GetScrollRate() const { return m_rate; }
    int32_t GetButtonClickStep() const { return m_clickStep; }
    const std::string& GetPrevButtonName() const { return m_prevButton; }
    const std::string& GetNextButtonName() const { return m_nextButton; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetOverridePrevCGName() const { return m_overrideCG[kPrev]; }
    const std::string& GetOverrideNextCGName() const { return m_overrideCG[kNext]; }
    const std::string& GetOverrideBarCGName() const { return m_overrideCG[kBar]; }
    const std::string& GetOverrideBackgroundCGName() const { return m_overrideCG[kBackground]; }
    const std::string& GetFlatName() const { return m_flatName; }
    const std::string& GetOverridePrevFlatName() const { return m_overrideFlat[kPrev]; }
    const std::string& GetOverrideNextFlatName() const { return m_overrideFlat[kNext]; }
    const std::string& GetOverrideBarFlatName() const { return m_overrideFlat[kBar]; }
    const std::string& GetOverrideBackgroundFlatName() const { return m_overrideFlat[kBackground]; }
    int32_t GetTotalAmountLink() const { return m_totalLink; }
    int32_t GetDisplayAmountLink() const { return m_displayLink; }

    // The names the pictures come from: all empty while the base name is empty, whatever the
    // override names hold.
    std::string GetPrevCGName() const { return Derived(m_cgName, m_overrideCG[kPrev], m_prevButton); }
    std::string GetNextCGName() const { return Derived(m_cgName, m_overrideCG[kNext], m_nextButton); }
    std::string GetBarCGName() const;
    std::string GetBackgroundCGName() const;
    std::string GetPrevFlatName() const { return Derived(m_flatName, m_overrideFlat[kPrev], m_prevButton); }
    std::string GetNextFlatName() const { return Derived(m_flatName, m_overrideFlat[kNext], m_nextButton); }
    std::string GetBarFlatName() const;
    std::string GetBackgroundFlatName() const;

    // max(0, total - display), worked out wide and capped to the int range.
    int32_t GetRange() const;
    // length - previous size - next size, capped to the int range.
    int32_t GetTrack() const;
    // The drawn bar's length: max(16, track / total x display), 16 when total <= 0; 0 with
    // nothing to scroll.
    int32_t GetDefaultBarLength() const;
    // max(0, (track - bar) x rate), truncated.
    int32_t GetBarOffset(int32_t barLength) const;

    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    void SetLayoutNeeded(bool value) { m_layoutNeeded = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Before data version 37 the eight override names are absent (and keep their values). False
    // at the first missing field, the fields before it kept.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) const;
    // A missing key reads as 0, 0.0 or "".
    bool ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context);

    static constexpr int32_t kMinimumBarLength = 16;

private:
    enum : int32_t { kPrev, kNext, kBar, kBackground, kNameCount };
    static std::string Derived(const std::string& base, const std::string& override, const std::string& word);
    void SetName(std::string& field, const std::string& value);
    void SetValue(int32_t& field, int32_t value);
    // After a change of the amounts.
    void Reclamp();

    std::string m_prevButton, m_nextButton;
    int32_t m_length = 256, m_width = 24;
    int32_t m_prevSize = 24, m_nextSize = 24;
    int32_t m_total = 100, m_display = 1;
    int32_t m_position = 0;
    float m_rate = 0.0f;
    int32_t m_clickStep = 1;
    std::string m_cgName;
    std::string m_overrideCG[kNameCount];
    std::string m_flatName;
    std::string m_overrideFlat[kNameCount];
    int32_t m_totalLink = 0, m_displayLink = 0;
    bool m_layoutNeeded = true;
};

}  // namespace partsengine

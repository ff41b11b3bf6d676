// The view of every part drawn by a sprite kind (type 16): one low-level part with its four state
// sprites, and the part's input state machine. The library and the widget views reach a part's
// sprites only through the operations here. Each sprite operation first makes the state's sprite
// of the operation's kind: using an operation of one kind on a state of another discards that
// state's sprite and its settings. States are 0..3 (1 normal, 2 on cursor, 3 key down); an index
// outside that range is refused: getters answer the default, setters change nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "graphengine/graphengine/graphengine.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CCGSprite;
class CConstructionSprite;
class CFlatSprite;
class CGaugeSprite;
class CLLParts;
class CNumeralSprite;
class CPartsController;
class CSprite;
class CTextSprite;

// Lets another object add its own construction steps to a low-level part (the default widget look).
class IAddConstructionPartsProcess {
public:
    virtual bool AddProcesses(CLLParts& part, int32_t a, int32_t b, int32_t c) = 0;

protected:
    ~IAddConstructionPartsProcess() = default;
};

class CGUIPartsView final : public common::SuicideRefCounter<CGUIView> {
public:
    CGUIPartsView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);
    ~CGUIPartsView() override;

    // ---- The view interface

    int32_t GetStateType(int32_t state) override;
    int32_t GetType() override { return 16; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    bool HasFocus() override;
    // Raises Focus or LostFocus on the part controller's subject when the flag changes.
    void SetFocus(bool focused) override;
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    int32_t GetWidth(int32_t state) override;
    int32_t GetHeight(int32_t state) override;
    // Nothing while the part's state is frozen; a newly shown state restarts its animation.
    void SetState(int32_t state) override;
    int32_t GetState() override;
    void CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) override;
    void UpdateSprites(DeferredPartsList& parts, bool defer) override;
    bool HitTest(int32_t x, int32_t y, int32_t state) override;
    bool IsOnCursor() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    bool SaveImage(fileimage::CFileImageMaker& out) override;
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) override;
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                const IActivityContext* context) override;
    std::shared_ptr<quabbit::CSprite> GetClipSprite() override;
    // The part controller's events reach the part; Focus and LostFocus stay here.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    // ---- The part

    bool EnsureSpriteKind(int32_t kind, int32_t state);
    bool LoadFromEX(int32_t dataVersion, int32_t activityVersion, const common::CEXTreeReader& reader);
    const std::shared_ptr<CPartsController>& GetPartsController() const { return m_controller; }
    common::CInterfacePtr<CLLParts> GetLLParts() const { return m_part; }
    // The click report flag: a part whose view clears it is never reported as the clicked part.
    bool IsClickReported() const { return m_clickReport; }
    void SetClickReported(bool on) { m_clickReport = on; }
    int32_t PlayOnCursorSound();
    int32_t PlayClickSound();
    // The surface state 1 shows (CG or construction sprite); empty for other kinds.
    common::CInterfacePtr<ISurface> GetStateSurface();
    // Still waiting for its picture: a CG or construction sprite with an empty surface, a flat
    // sprite with a flat name pending.
    bool IsStateLoading(int32_t state);
    // The state's sprite after making it of the kind; null when the state or kind is refused.
    CCGSprite* GetCGSprite(int32_t state);
    CNumeralSprite* GetNumeralSprite(int32_t state);
    CConstructionSprite* GetConstructionSprite(int32_t state);
    CTextSprite* GetTextSprite(int32_t state);
    CFlatSprite* GetFlatSprite(int32_t state);

    // ---- CG (17)

    bool SetCG(const std::string& name, int32_t deform, int32_t state);
    bool SetCGAsync(const std::string& name, int32_t state);
    std::string GetCGName(int32_t state);
    int32_t GetCGDeform(int32_t state);
    // Ignored (still true) when a value is negative.
    bool SetCGArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetCGArea(int32_t state);

    // ---- Loop CG (18)

    bool SetLoopCG(const std::string& name, int32_t start, int32_t count, int32_t milliseconds, int32_t state);
    bool SetLoopCGArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetLoopCGArea(int32_t state);
    std::string GetLoopCGName(int32_t state);
    int32_t GetLoopCGStartNumber(int32_t state);
    int32_t GetLoopCGCount(int32_t state);
    int32_t GetLoopCGFrameTime(int32_t state);

    // ---- Text (19)

    bool SetText(const std::string& text, int32_t state);
    std::string GetText(int32_t state);
    bool AddText(const std::string& text, int32_t state);
    bool DeleteTextFirstLine(int32_t state);
    bool SetTextSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetTextSurfaceArea(int32_t state);
    void SetTextHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b, int32_t state);
    void AddTextHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b, int32_t state);
    void ClearTextHighlights(int32_t state);
    void SetTextShowLineBreaks(bool on, int32_t state);
    bool GetTextShowLineBreaks(int32_t state);
    void SetTextCharTime(int32_t milliseconds, int32_t state);
    int32_t GetTextCharTime(int32_t state);
    void SetTextPosition(int32_t position, int32_t state);
    int32_t GetTextPosition(int32_t state);
    void SetTextTagEnabled(bool on, int32_t state);
    bool GetTextTagEnabled(int32_t state);
    void ShowAllText(int32_t state);
    bool IsTextShownCompletely(int32_t state);
    bool SetTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetTextProperty(int32_t state);
    bool SetTextFontType(int32_t type, int32_t state);
    bool SetTextFontSize(int32_t size, int32_t state);
    bool SetTextFontColour(int32_t r, int32_t g, int32_t b, int32_t state);
    bool SetTextBoldWeight(float weight, int32_t state);
    bool SetTextEdgeColour(int32_t r, int32_t g, int32_t b, int32_t state);
    bool SetTextEdgeWeight(float weight, int32_t state);
    bool SetTextCharSpace(int32_t spacing, int32_t state);
    bool SetTextLineSpace(int32_t spacing, int32_t state);
    int32_t GetTextCharSpace(int32_t state);
    int32_t GetTextLineSpace(int32_t state);
    void SetTextRubyProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetTextRubyProperty(int32_t state);
    void SetTextRubyCharSpace(int32_t spacing, int32_t state);
    int32_t GetTextRubyCharSpace(int32_t state);

    // ---- Gauges (20 horizontal, 21 vertical)

    bool SetGaugeCG(bool vertical, const std::string& name, int32_t state);
    std::string GetGaugeCGName(bool vertical, int32_t state);
    bool SetGaugeRate(bool vertical, float numerator, float denominator, int32_t state);
    bool SetGaugeReverse(bool vertical, bool reverse, int32_t state);
    bool GetGaugeReverse(bool vertical, int32_t state);
    bool SetGaugeArea(bool vertical, int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetGaugeArea(bool vertical, int32_t state);

    // ---- Numeral (22)

    bool SetNumeralCG(const std::string& name, int32_t state);
    std::string GetNumeralCGName(int32_t state);
    std::vector<int32_t> GetNumeralWidthList(int32_t state);
    bool SetNumeralFontProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetNumeralFontProperty(int32_t state);
    bool SetNumeralValue(int32_t value, int32_t state);
    int32_t GetNumeralValue(int32_t state);
    void SetNumeralFullWidth(bool on, int32_t state);
    bool GetNumeralFullWidth(int32_t state);
    bool SetNumeralComma(bool on, int32_t state);
    bool GetNumeralComma(int32_t state);
    bool SetNumeralSpacing(int32_t spacing, int32_t state);
    int32_t GetNumeralSpacing(int32_t state);
    // Below 1 stored as 0.
    bool SetNumeralDigitCount(int32_t count, int32_t state);
    int32_t GetNumeralDigitCount(int32_t state);
    void SetNumeralZeroPadding(bool on, int32_t state);
    bool GetNumeralZeroPadding(int32_t state);
    // 0..2; anything else is ignored.
    void SetNumeralDisplayType(int32_t type, int32_t state);
    int32_t GetNumeralDisplayType(int32_t state);
    bool SetNumeralArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetNumeralArea(int32_t state);

    // ---- Rectangle detection (23)

    // Rectangle mode with the corners (0, 0), (w, 0), (0, h), (w, h).
    bool SetRectangleDetection(int32_t width, int32_t height, int32_t state);
    // Four x, y pairs: upper left, upper right, lower left, lower right.
    void SetRectangleDetectionCorners(const float corners[8], int32_t state);
    void GetRectangleDetectionCorners(float corners[8], int32_t state);
    bool SetRectangleDetectionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetRectangleDetectionArea(int32_t state);

    // ---- Construction (24); the step adders without a state work on state 1

    bool ClearConstructionProcess(int32_t state);
    bool SetConstructionSurface(int32_t w, int32_t h);
    bool SetConstructionPixelOnlySurface(int32_t w, int32_t h, int32_t state);
    bool SetConstructionCGSurface(const std::string& name, int32_t state);
    // The values each step keeps (fills and copies are recorded from (0, 0)).
    bool AddConstructionFill(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool AddConstructionBlendFill(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool AddConstructionFillWithAlpha(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    bool AddConstructionDrawRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool AddConstructionCopyCG(const std::string& name, int32_t w, int32_t h, int32_t sourceW, int32_t sourceH);
    bool AddConstructionAlphaMapGradation(int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2);
    bool AddConstructionAlphaMapGradation2(int32_t x, int32_t w, int32_t h, int32_t a1, int32_t a2);
    bool AddConstructionText(int32_t x, int32_t y, const std::string& text,
                             const textsurface::CTextSurfaceProperty& property, int32_t charSpace, int32_t lineSpace,
                             int32_t state);
    void AddConstructionProcess(const CConstructionProcess& step, int32_t state);
    bool GetConstructionProcess(int32_t index, CConstructionProcess& out, int32_t state);
    int32_t GetConstructionProcessCount(int32_t state);
    bool BuildConstruction(int32_t state);
    bool BuildConstructionAsync(int32_t state);
    bool SetConstructionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetConstructionArea(int32_t state);
    // No kind is made: the object adds its own steps; nothing for a null object.
    bool AddConstructionProcesses(IAddConstructionPartsProcess* process, int32_t a, int32_t b, int32_t c);

    // ---- CG detection (25)

    bool SetCGDetectionCG(const std::string& name, int32_t state);
    std::string GetCGDetectionCGName(int32_t state);
    bool SetCGDetectionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state);
    common::CRect GetCGDetectionArea(int32_t state);

    // ---- 3-D layer (27); the draw plug-in operations work on state 1

    bool Create3DLayer(int32_t state);
    int32_t Get3DLayerPluginNumber(int32_t state);
    bool Release3DLayer(int32_t state);
    bool Set3DLayerDrawPlugin(IGraphPlugin* plugin);
    bool Clear3DLayerDrawPlugin();
    bool Get3DLayerEngineSprite(std::shared_ptr<quabbit::CSprite>& out);

    // ---- Movie (28); without a player the defaults (end true, times 0)

    bool LoadMovie(const std::string& fileName, int32_t soundNumber, int32_t soundGroup, int32_t r, int32_t g,
                   int32_t b, int32_t state);
    bool ReleaseMovie(int32_t state);
    bool PlayMovie(int32_t milliseconds, int32_t state);
    bool SeekMovie(int32_t milliseconds, int32_t state);
    bool IsMovieEnd(int32_t state);
    int32_t GetMovieTime(int32_t state);
    int32_t GetMovieLength(int32_t state);

private:
    // The state's sprite of the kind as its class (made when it is of another); null when refused.
    // The slot keeps it alive.
    template <class T>
    T* As(int32_t kind, int32_t state);

    bool m_clickReport = true;
    common::CInterfacePtr<CLLParts> m_part;
    std::shared_ptr<CPartsController> m_controller;
};

}  // namespace partsengine

// The properties every GUI part has, whatever its kind: placement, colours, visibility, areas,
// links to other parts, input flags, sound names, comment, and its place in the tree. The
// component turns them into a draw state every frame; they have three outside forms: the record
// in the parts save image, 43 lines of activity text, and the same keys read back from EX data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/common/values.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/activitycontext.h"
#include "partsengine/sprites/projection.h"

namespace partsengine {

class CGUIModel {
public:
    // The defaults of a new part; the projection is set up for the main window's view with a
    // 30-degree field of view, or for the default projection's size without one.
    CGUIModel();
    virtual ~CGUIModel() = default;
    CGUIModel(const CGUIModel&) = default;
    CGUIModel& operator=(const CGUIModel&) = default;

    // Each value clamped to 0..255.
    void SetAddColor(int32_t r, int32_t g, int32_t b);
    void SetMulColor(int32_t r, int32_t g, int32_t b);

    // Appends the number, taking out an earlier occurrence first.
    void AddChild(int32_t number);
    // Its first occurrence; nothing when absent.
    void RemoveChild(int32_t number);
    // Nothing for a number not in the list; an index at or past the list's length (the number
    // still counted) moves it to the end; otherwise it goes to the index, a negative one being 0.
    void MoveChildTo(int32_t number, int32_t index);

    // Kept only while the GUI engine's debug flag is set; otherwise every store empties it.
    void SetComment(const std::string& comment);
    const std::string& GetComment() const { return m_comment; }

    // The record of the parts save image at the current data version. Always true.
    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Honours the version gates (34 to 45); false at the first field the data cannot hold, the
    // fields read before it keeping their new values. Child numbers are appended to the list.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    // The 43 activity lines, prefix + line + CR LF each; links are written as the names the
    // context gives (empty without one). Always true.
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) const;
    // The same keys from a part's level of EX data, each absent key taking the reader's default
    // (scale 0, hidden, texture filtering 0, ...: not those of a new model); link names become
    // numbers through the context (0 without one). Always true.
    bool ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context);

    int32_t tagA = -1;
    int32_t tagB = -1;
    bool inputEnabled = true;
    // A selected save writes a part only when it and all its ancestors have it set.
    bool saveWalk = true;
    // While set the parts view ignores requests to change the shown state.
    bool stateFreeze = false;
    float x = 0.0f;
    float y = 0.0f;
    int32_t z = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    // 1..9: the anchor point as on a keypad read from the top.
    uint8_t originMode = 1;
    bool flipTopBottom = false;
    bool flipLeftRight = false;
    bool show = true;
    bool shownInEditor = true;
    bool messageWindowShowLink = false;
    bool messageWindowEffectLink = false;
    int32_t alpha = 255;
    // Computed every frame; never saved.
    float onCursorFade = 0.0f;
    int32_t addColor[3] = {0, 0, 0};  // r, g, b
    // The add colour is applied with its sign inverted.
    bool subtractMode = false;
    int32_t mulColor[3] = {255, 255, 255};  // r, g, b
    uint8_t drawFilter = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    common::CRect showArea{0, 0, 0, 0};
    bool clip = false;
    // Relative to the part's origin.
    common::CRect clipRect{0, 0, 0, 0};
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    // Part numbers of other parts, 0 for none, resolved every frame.
    int32_t alphaClipperLink = 0;
    int32_t onCursorShowLink = 0;
    int32_t scrollXLink = 0;
    int32_t scrollYLink = 0;
    int32_t scrollAlphaLink = 0;
    int32_t checkBoxShowLink = 0;
    uint8_t textureFiltering = 1;
    uint8_t textureAddressing = 0;
    bool mipmap = false;
    int32_t parent = 0;
    // Drawing and update order.
    std::vector<int32_t> children;
    // Given to a layer's root draw state when this part is a layer root.
    CProjection projection;
    bool clickAllowed = false;
    bool onCursorTransparent = false;
    bool drag = false;
    uint8_t swipe = 0;
    bool gazePointUpdate = false;
    bool anchorTop = false;
    bool anchorBottom = false;
    bool anchorLeft = false;
    bool anchorRight = false;
    bool pixelTest = false;
    // x and y are fractions of the view's width and height.
    bool coordinatesAsRate = false;
    uint8_t updateLock = 0;
    bool wheelEnabled = false;
    // 2: the on-cursor sound, 3: the click sound; 0 and 1 are only stored.
    std::string soundNames[4];
    bool textureSuspend = false;
    bool speedUpEnabled = true;

private:
    std::string m_comment;
};

}  // namespace partsengine

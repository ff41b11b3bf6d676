#include "partsengine/gui/guimodel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

namespace {

constexpr float kModelFieldOfView = 30.0f;
// Record gates: tag B from 41, subtract mode from 43, speed-up flag from 36; version 34 alone
// has 16 bytes before the comment.
namespace guimodel {
constexpr int32_t kTagBVersion = 41;
}  // namespace guimodel
constexpr int32_t kSubtractModeVersion = 43;
constexpr int32_t kSpeedUpVersion = 36;
constexpr int32_t kPaddedCommentVersion = 34;
constexpr uint32_t kPaddingBeforeComment = 16;

namespace guimodel {

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace guimodel

// A narrow field: an int32 before the byte-fields version (its low byte kept), then a byte.
bool ReadNarrow(fileimage::CFileImageAnalyser& in, int32_t dataVersion, uint8_t& out) {
    if (dataVersion < kPartsDataByteFieldsVersion) {
        int32_t wide = 0;
        if (!in.ReadInt32(wide)) return false;
        out = static_cast<uint8_t>(wide & 0xFF);
        return true;
    }
    return in.ReadByte(out);
}

namespace guimodel {

bool ReadLowByte(fileimage::CFileImageAnalyser& in, uint8_t& out) {
    int32_t wide = 0;
    if (!in.ReadInt32(wide)) return false;
    out = static_cast<uint8_t>(wide & 0xFF);
    return true;
}

}  // namespace guimodel

bool ReadRect(fileimage::CFileImageAnalyser& in, common::CRect& r) {
    return in.ReadInt32(r.position.x) && in.ReadInt32(r.position.y) && in.ReadInt32(r.size.width) &&
           in.ReadInt32(r.size.height);
}

// Fields the caller has checked are all there, decoded as the analyser's own reads would
// (little-endian numbers, a flag true only for 1): the record's fixed head is some sixty small
// fields, checked once instead of once a field.
class CCheckedRun {
public:
    explicit CCheckedRun(const uint8_t* p) : m_p(p) {}
    int32_t Int32() {
        const uint32_t v = static_cast<uint32_t>(m_p[0]) | static_cast<uint32_t>(m_p[1]) << 8 |
                           static_cast<uint32_t>(m_p[2]) << 16 | static_cast<uint32_t>(m_p[3]) << 24;
        m_p += 4;
        return static_cast<int32_t>(v);
    }
    float Float() { return std::bit_cast<float>(Int32()); }
    bool Bool() { return *m_p++ == 1; }
    uint8_t Byte() { return *m_p++; }
    void Rect(common::CRect& r) {
        r.position.x = Int32();
        r.position.y = Int32();
        r.size.width = Int32();
        r.size.height = Int32();
    }

private:
    const uint8_t* m_p;
};

// CCheckedRun's writing side: a run of fields of known total size into room taken at once.
class CRunWriter {
public:
    explicit CRunWriter(uint8_t* p) : m_p(p) {}
    void Int32(int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        m_p[0] = static_cast<uint8_t>(v);
        m_p[1] = static_cast<uint8_t>(v >> 8);
        m_p[2] = static_cast<uint8_t>(v >> 16);
        m_p[3] = static_cast<uint8_t>(v >> 24);
        m_p += 4;
    }
    void Float(float v) { Int32(std::bit_cast<int32_t>(v)); }
    void Bool(bool v) { *m_p++ = v ? 1 : 0; }
    void Byte(uint8_t v) { *m_p++ = v; }
    void Rect(const common::CRect& r) {
        for (int32_t v : {r.position.x, r.position.y, r.size.width, r.size.height}) Int32(v);
    }
    const uint8_t* End() const { return m_p; }

private:
    uint8_t* m_p;
};

// A record's fields gathered on the stack and appended a buffer at a time: the record is some
// hundred small fields, and appending each one to the image on its own cost more than its bytes.
// The bytes are the same the maker's own writes give (also at a bit fill: WriteBytes places them
// as WriteByte would).
class CRecordBytes {
public:
    explicit CRecordBytes(fileimage::CFileImageMaker& out) : m_out(out) {}
    CRecordBytes(const CRecordBytes&) = delete;
    CRecordBytes& operator=(const CRecordBytes&) = delete;

    void Byte(uint8_t v) {
        Room(1);
        m_buffer[m_size++] = v;
    }
    void Bool(bool v) { Byte(v ? 1 : 0); }
    void Int32(int32_t value) {
        Room(4);
        const auto v = static_cast<uint32_t>(value);
        m_buffer[m_size] = static_cast<uint8_t>(v);
        m_buffer[m_size + 1] = static_cast<uint8_t>(v >> 8);
        m_buffer[m_size + 2] = static_cast<uint8_t>(v >> 16);
        m_buffer[m_size + 3] = static_cast<uint8_t>(v >> 24);
        m_size += 4;
    }
    void Float(float v) { Int32(std::bit_cast<int32_t>(v)); }
    void Rect(const common::CRect& r) {
        for (int32_t v : {r.position.x, r.position.y, r.size.width, r.size.height}) Int32(v);
    }
    // The characters and one NUL.
    void String(const std::string& text) {
        if (text.size() >= m_buffer.size()) {
            Flush();
            m_out.WriteString(text);
            return;
        }
        Room(text.size() + 1);
        std::memcpy(m_buffer.data() + m_size, text.data(), text.size());
        m_size += text.size();
        m_buffer[m_size++] = 0;
    }
    void Flush() {
        m_out.WriteBytes(m_buffer.data(), static_cast<int32_t>(m_size));
        m_size = 0;
    }
    // Room for n bytes (n at most the buffer) that the caller then fills through the pointer.
    uint8_t* Take(size_t n) {
        Room(n);
        uint8_t* p = m_buffer.data() + m_size;
        m_size += n;
        return p;
    }

private:
    void Room(size_t n) {
        if (m_size + n > m_buffer.size()) Flush();
    }

    fileimage::CFileImageMaker& m_out;
    std::array<uint8_t, 512> m_buffer;
    size_t m_size = 0;
};

// The six links in record and text order, with their activity keys.
struct SLinkKey {
    int32_t CGUIModel::*field;
    const char* utf8Key;
};
constexpr SLinkKey kLinks[] = {
    {&CGUIModel::alphaClipperLink, "アルファクリッパー"},    {&CGUIModel::onCursorShowLink, "オンカーソル表示連動"},
    {&CGUIModel::scrollXLink, "スクロールＸ座標連動"},       {&CGUIModel::scrollYLink, "スクロールＹ座標連動"},
    {&CGUIModel::scrollAlphaLink, "スクロールアルファ連動"}, {&CGUIModel::checkBoxShowLink, "チェックボックス表示連動"},
};

// The record from tag A to the parent number at the versions with every field of it (tag B,
// subtract mode, narrow fields as bytes).
constexpr size_t kFullHeadBytes =
    4 + 4 + 3 + 8 + 12 + 1 + 6 + 16 + 1 + 12 + 1 + 20 + 16 + 1 + 16 + 16 + 4 * std::size(kLinks) + 4 + 1 + 1 + 4;

bool HasFullHead(int32_t dataVersion) {
    return dataVersion >= guimodel::kTagBVersion && dataVersion >= kSubtractModeVersion &&
           dataVersion >= kPartsDataByteFieldsVersion;
}

// The head as LoadImage reads it field by field at such a version, all of it being there.
void ReadFullHead(CGUIModel& m, fileimage::CFileImageAnalyser& in) {
    CCheckedRun r(in.GetCursor());
    m.tagA = r.Int32();
    m.tagB = r.Int32();
    for (bool* b : {&m.inputEnabled, &m.saveWalk, &m.stateFreeze}) *b = r.Bool();
    m.x = r.Float();
    m.y = r.Float();
    for (int32_t* v : {&m.z, &m.originX, &m.originY}) *v = r.Int32();
    m.originMode = r.Byte();
    for (bool* b : {&m.flipTopBottom, &m.flipLeftRight, &m.show, &m.shownInEditor, &m.messageWindowShowLink,
                    &m.messageWindowEffectLink})
        *b = r.Bool();
    for (int32_t* v : {&m.alpha, &m.addColor[0], &m.addColor[1], &m.addColor[2]}) *v = r.Int32();
    m.subtractMode = r.Bool();
    for (int32_t& v : m.mulColor) v = r.Int32();
    m.drawFilter = r.Byte();
    for (float* f : {&m.scaleX, &m.scaleY, &m.rotationX, &m.rotationY, &m.rotationZ}) *f = r.Float();
    r.Rect(m.showArea);
    m.clip = r.Bool();
    r.Rect(m.clipRect);
    for (int32_t* v : {&m.marginTop, &m.marginBottom, &m.marginLeft, &m.marginRight}) *v = r.Int32();
    for (const SLinkKey& link : kLinks) m.*link.field = r.Int32();
    m.textureFiltering = static_cast<uint8_t>(r.Int32() & 0xFF);
    m.textureAddressing = r.Byte();
    m.mipmap = r.Bool();
    m.parent = r.Int32();
    in.Skip(static_cast<uint32_t>(kFullHeadBytes));
}

// The flags after the children, with the narrow field a byte.
constexpr size_t kFlagsBytes = 3 + 1 + 7 + 1 + 1;

void ReadFlags(CGUIModel& m, fileimage::CFileImageAnalyser& in) {
    CCheckedRun r(in.GetCursor());
    for (bool* b : {&m.clickAllowed, &m.onCursorTransparent, &m.drag}) *b = r.Bool();
    m.swipe = r.Byte();
    for (bool* b : {&m.gazePointUpdate, &m.anchorTop, &m.anchorBottom, &m.anchorLeft, &m.anchorRight, &m.pixelTest,
                    &m.coordinatesAsRate})
        *b = r.Bool();
    m.updateLock = r.Byte();
    m.wheelEnabled = r.Bool();
    in.Skip(static_cast<uint32_t>(kFlagsBytes));
}

// Text values are written without carriage returns: the EX text reader refuses a line break
// inside a string, so a value holding one could never be read back.
std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class CModelTextWriter {
public:
    CModelTextWriter(const std::string& prefix, std::string& output) : m_writer(prefix, output) {}

    template <typename... Args>
    void Line(const char* utf8Format, const Args&... args) {
        m_writer.WriteLine(common::FormatString(common::Cp932(utf8Format), args...));
    }
    // Key, " = ", then a text value between double quotes (already escaped by the caller when
    // it must be).
    void Quoted(const char* utf8Key, const std::string& value) {
        m_writer.WriteLine(common::Cp932(utf8Key) + " = \"" + value + "\"");
    }

private:
    CTextLineWriter m_writer;
};

class CModelEXReader {
public:
    explicit CModelEXReader(const common::CEXTreeReader& reader) : m_reader(reader) {}

    int32_t Int(const char* utf8Key, int32_t defaultValue = 0) const {
        return m_reader.GetInt(common::Cp932(utf8Key), defaultValue);
    }
    // True only for exactly 1.
    bool Bool(const char* utf8Key, int32_t defaultValue = 0) const { return Int(utf8Key, defaultValue) == 1; }
    uint8_t LowByte(const char* utf8Key) const { return static_cast<uint8_t>(Int(utf8Key) & 0xFF); }
    std::string String(const char* utf8Key) const { return m_reader.GetString(common::Cp932(utf8Key), std::string()); }
    common::CEXArrayReader Array(const char* utf8Key) const {
        return common::CEXArrayReader(m_reader.GetArray(common::Cp932(utf8Key)));
    }

private:
    const common::CEXTreeReader& m_reader;
};

}  // namespace

CGUIModel::CGUIModel() {
    // Without a view a 0 x 0 projection would divide by zero: the default projection's size
    // stands in until a view is known.
    const SDisplayInfo display = GetDisplayInfo();
    int32_t width = display.viewWidth, height = display.viewHeight;
    if (width <= 0 || height <= 0) {
        const CProjection& fallback = GetDefaultProjection();
        width = fallback.Width();
        height = fallback.Height();
    }
    // The projection is the same for every model of one view size, and a load makes thousands
    // of models: the last one made on this thread is copied when the size matches.
    thread_local CProjection last;
    thread_local bool made = false;
    if (made && last.Width() == width && last.Height() == height) {
        projection = last;
        return;
    }
    projection.Setup(width, height, kModelFieldOfView);
    last = projection;
    made = true;
}

void CGUIModel::SetAddColor(int32_t r, int32_t g, int32_t b) {
    addColor[0] = guimodel::Clamp255(r);
    addColor[1] = guimodel::Clamp255(g);
    addColor[2] = guimodel::Clamp255(b);
}

void CGUIModel::SetMulColor(int32_t r, int32_t g, int32_t b) {
    mulColor[0] = guimodel::Clamp255(r);
    mulColor[1] = guimodel::Clamp255(g);
    mulColor[2] = guimodel::Clamp255(b);
}

void CGUIModel::AddChild(int32_t number) {
    RemoveChild(number);
    children.push_back(number);
}

void CGUIModel::RemoveChild(int32_t number) {
    const auto it = std::find(children.begin(), children.end(), number);
    if (it != children.end()) children.erase(it);
}

void CGUIModel::MoveChildTo(int32_t number, int32_t index) {
    const auto it = std::find(children.begin(), children.end(), number);
    if (it == children.end()) return;
    if (index >= static_cast<int32_t>(children.size())) {
        children.erase(it);
        children.push_back(number);
        return;
    }
    children.erase(it);
    children.insert(children.begin() + std::max(index, 0), number);
}

void CGUIModel::SetComment(const std::string& comment) {
    if (IsGUIDebugMode()) {
        m_comment = comment;
    } else {
        m_comment.clear();
    }
}

bool CGUIModel::SaveImage(fileimage::CFileImageMaker& out) const {
    CRecordBytes r(out);
    // The fixed runs before and after the children, each into room taken once (the fields are
    // written exactly as ReadFullHead and ReadFlags read them).
    uint8_t* const head = r.Take(kFullHeadBytes);
    CRunWriter h(head);
    h.Int32(tagA);
    h.Int32(tagB);
    for (bool b : {inputEnabled, saveWalk, stateFreeze}) h.Bool(b);
    h.Float(x);
    h.Float(y);
    for (int32_t v : {z, originX, originY}) h.Int32(v);
    h.Byte(originMode);
    for (bool b : {flipTopBottom, flipLeftRight, show, shownInEditor, messageWindowShowLink, messageWindowEffectLink})
        h.Bool(b);
    for (int32_t v : {alpha, addColor[0], addColor[1], addColor[2]}) h.Int32(v);
    h.Bool(subtractMode);
    for (int32_t v : mulColor) h.Int32(v);
    h.Byte(drawFilter);
    for (float f : {scaleX, scaleY, rotationX, rotationY, rotationZ}) h.Float(f);
    h.Rect(showArea);
    h.Bool(clip);
    h.Rect(clipRect);
    for (int32_t v : {marginTop, marginBottom, marginLeft, marginRight}) h.Int32(v);
    for (const SLinkKey& link : kLinks) h.Int32(this->*link.field);
    h.Int32(textureFiltering);
    h.Byte(textureAddressing);
    h.Bool(mipmap);
    h.Int32(parent);
    assert(h.End() == head + kFullHeadBytes);
    r.Int32(static_cast<int32_t>(children.size()));
    for (int32_t child : children) r.Int32(child);
    uint8_t* const flags = r.Take(kFlagsBytes);
    CRunWriter f(flags);
    for (bool b : {clickAllowed, onCursorTransparent, drag}) f.Bool(b);
    f.Byte(swipe);
    for (bool b : {gazePointUpdate, anchorTop, anchorBottom, anchorLeft, anchorRight, pixelTest, coordinatesAsRate})
        f.Bool(b);
    f.Byte(updateLock);
    f.Bool(wheelEnabled);
    assert(f.End() == flags + kFlagsBytes);
    for (const std::string& name : soundNames) r.String(name);
    r.String(m_comment);
    r.Bool(textureSuspend);
    r.Bool(speedUpEnabled);
    r.Flush();
    return true;
}

bool CGUIModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    if (HasFullHead(dataVersion) && in.GetRemaining() >= kFullHeadBytes) {
        ReadFullHead(*this, in);
    } else {
        if (!in.ReadInt32(tagA)) return false;
        if (dataVersion >= guimodel::kTagBVersion) {
            if (!in.ReadInt32(tagB)) return false;
        } else {
            tagB = -1;
        }
        for (bool* b : {&inputEnabled, &saveWalk, &stateFreeze})
            if (!in.ReadBool(*b)) return false;
        if (!in.ReadFloat(x) || !in.ReadFloat(y)) return false;
        for (int32_t* v : {&z, &originX, &originY})
            if (!in.ReadInt32(*v)) return false;
        if (!ReadNarrow(in, dataVersion, originMode)) return false;
        for (bool* b :
             {&flipTopBottom, &flipLeftRight, &show, &shownInEditor, &messageWindowShowLink, &messageWindowEffectLink})
            if (!in.ReadBool(*b)) return false;
        for (int32_t* v : {&alpha, &addColor[0], &addColor[1], &addColor[2]})
            if (!in.ReadInt32(*v)) return false;
        if (dataVersion >= kSubtractModeVersion) {
            if (!in.ReadBool(subtractMode)) return false;
        } else {
            subtractMode = false;
        }
        for (int32_t& v : mulColor)
            if (!in.ReadInt32(v)) return false;
        if (!ReadNarrow(in, dataVersion, drawFilter)) return false;
        for (float* f : {&scaleX, &scaleY, &rotationX, &rotationY, &rotationZ})
            if (!in.ReadFloat(*f)) return false;
        if (!ReadRect(in, showArea) || !in.ReadBool(clip) || !ReadRect(in, clipRect)) return false;
        for (int32_t* v : {&marginTop, &marginBottom, &marginLeft, &marginRight})
            if (!in.ReadInt32(*v)) return false;
        for (const SLinkKey& link : kLinks)
            if (!in.ReadInt32(this->*link.field)) return false;
        if (!guimodel::ReadLowByte(in, textureFiltering) || !ReadNarrow(in, dataVersion, textureAddressing))
            return false;
        if (!in.ReadBool(mipmap) || !in.ReadInt32(parent)) return false;
    }
    int32_t childCount = 0;
    if (!in.ReadInt32(childCount)) return false;
    // Appended: children a part already has still name it as their parent, so they stay in its
    // list; a number it lists already is not listed twice (a tree image loaded again).
    const size_t had = children.size();
    // A long list already held is looked up in a set, not searched for every number read.
    constexpr size_t kSearchedInPlace = 16;
    std::unordered_set<int32_t> held;
    if (had > kSearchedInPlace && childCount > 0) held.insert(children.begin(), children.end());
    // One number at a time: the count may claim far more than the data holds.
    for (int32_t i = 0; i < childCount; ++i) {
        int32_t child = 0;
        if (!in.ReadInt32(child)) return false;
        const auto old = children.begin() + static_cast<std::ptrdiff_t>(had);
        const bool listed =
            had > kSearchedInPlace ? held.count(child) != 0 : std::find(children.begin(), old, child) != old;
        if (!listed) children.push_back(child);
    }
    if (dataVersion >= kPartsDataByteFieldsVersion && in.GetRemaining() >= kFlagsBytes) {
        ReadFlags(*this, in);
    } else {
        for (bool* b : {&clickAllowed, &onCursorTransparent, &drag})
            if (!in.ReadBool(*b)) return false;
        if (!in.ReadByte(swipe)) return false;
        for (bool* b :
             {&gazePointUpdate, &anchorTop, &anchorBottom, &anchorLeft, &anchorRight, &pixelTest, &coordinatesAsRate})
            if (!in.ReadBool(*b)) return false;
        if (!ReadNarrow(in, dataVersion, updateLock) || !in.ReadBool(wheelEnabled)) return false;
    }
    for (std::string& name : soundNames)
        if (!in.ReadString(name)) return false;
    if (dataVersion == kPaddedCommentVersion && !in.Skip(kPaddingBeforeComment)) return false;
    std::string comment;
    if (!in.ReadString(comment)) return false;
    SetComment(comment);
    if (!in.ReadBool(textureSuspend)) return false;
    if (dataVersion >= kSpeedUpVersion && !in.ReadBool(speedUpEnabled)) return false;
    return true;
}

bool CGUIModel::WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) const {
    CModelTextWriter w(prefix, output);
    const auto flag = [](bool b) { return b ? 1 : 0; };
    w.Line("座標 = [%f, %f, %d]", x, y, z);
    w.Line("原点座標 = [%d, %d]", originX, originY);
    w.Line("原点座標モード = %d", originMode);
    w.Line("上下反転 = %d", flag(flipTopBottom));
    w.Line("左右反転 = %d", flag(flipLeftRight));
    w.Line("表示 = %d", flag(show));
    w.Line("エディタ上表示 = %d", flag(shownInEditor));
    w.Line("メッセージウィンドウ表示連動 = %d", flag(messageWindowShowLink));
    w.Line("メッセージウィンドウ視覚効果連動 = %d", flag(messageWindowEffectLink));
    w.Line("アルファ = %d", alpha);
    w.Line("加算色 = [%d, %d, %d]", addColor[0], addColor[1], addColor[2]);
    w.Line("減算色モード = %d", flag(subtractMode));
    w.Line("乗算色 = [%d, %d, %d]", mulColor[0], mulColor[1], mulColor[2]);
    w.Line("描画フィルタ = %d", drawFilter);
    w.Line("拡大縮小 = [%f, %f]", scaleX, scaleY);
    w.Line("回転 = [%f, %f, %f]", rotationX, rotationY, rotationZ);
    w.Line("表示領域 = [%d, %d, %d, %d]", showArea.position.x, showArea.position.y, showArea.size.width,
           showArea.size.height);
    w.Line("クリップ領域 = [%d, %d, %d, %d, %d]", flag(clip), clipRect.position.x, clipRect.position.y,
           clipRect.size.width, clipRect.size.height);
    w.Line("マージン = [%d, %d, %d, %d]", marginTop, marginBottom, marginLeft, marginRight);
    for (const SLinkKey& link : kLinks) {
        const int32_t number = this->*link.field;
        const std::string name = number != 0 && context ? context->GetPartsName(number) : std::string();
        w.Quoted(link.utf8Key, EscapeTextValue(name));
    }
    w.Line("テクスチャフィルタリング = %d", textureFiltering);
    w.Line("テクスチャアドレッシング = %d", textureAddressing);
    w.Line("ミップマップ = %d", flag(mipmap));
    w.Line("クリック許可 = %d", flag(clickAllowed));
    w.Line("オンカーソル透過 = %d", flag(onCursorTransparent));
    w.Line("ドラッグ = %d", flag(drag));
    w.Line("スワイプ = %d", swipe);
    w.Line("注視点更新 = %d", flag(gazePointUpdate));
    w.Line("アンカー = [%d, %d, %d, %d]", flag(anchorTop), flag(anchorBottom), flag(anchorLeft), flag(anchorRight));
    w.Line("マウスカーソルピクセル判定 = %d", flag(pixelTest));
    w.Line("座標をレートとして認識する = %d", flag(coordinatesAsRate));
    w.Line("更新のロック = %d", updateLock);
    w.Line("ホイール有効 = %d", flag(wheelEnabled));
    // Sound names go in unescaped, as the activity text has always held them.
    w.Quoted("オンカーソル効果音", WithoutCarriageReturns(soundNames[2]));
    w.Quoted("クリック効果音", WithoutCarriageReturns(soundNames[3]));
    w.Quoted("コメント", EscapeTextValue(m_comment));
    w.Line("テクスチャサスペンド = %d", flag(textureSuspend));
    w.Line("スピードアップ有効 = %d", flag(speedUpEnabled));
    return true;
}

bool CGUIModel::ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context) {
    const CModelEXReader r(reader);
    {
        const common::CEXArrayReader a = r.Array("座標");
        x = a.GetFloat(0, 0.0f);
        y = a.GetFloat(1, 0.0f);
        z = a.GetInt(2, 0);
    }
    {
        const common::CEXArrayReader a = r.Array("原点座標");
        originX = a.GetInt(0, 0);
        originY = a.GetInt(1, 0);
    }
    originMode = r.LowByte("原点座標モード");
    flipTopBottom = r.Bool("上下反転");
    flipLeftRight = r.Bool("左右反転");
    show = r.Bool("表示");
    shownInEditor = r.Bool("エディタ上表示", 1);
    messageWindowShowLink = r.Bool("メッセージウィンドウ表示連動");
    messageWindowEffectLink = r.Bool("メッセージウィンドウ視覚効果連動");
    alpha = r.Int("アルファ");
    for (auto [key, colour] : {std::pair{"加算色", addColor}, std::pair{"乗算色", mulColor}}) {
        const common::CEXArrayReader a = r.Array(key);
        for (int32_t i = 0; i < 3; ++i) colour[i] = a.GetInt(i, 0);
    }
    subtractMode = r.Bool("減算色モード");
    drawFilter = r.LowByte("描画フィルタ");
    {
        const common::CEXArrayReader a = r.Array("拡大縮小");
        scaleX = a.GetFloat(0, 0.0f);
        scaleY = a.GetFloat(1, 0.0f);
    }
    {
        const common::CEXArrayReader a = r.Array("回転");
        rotationX = a.GetFloat(0, 0.0f);
        rotationY = a.GetFloat(1, 0.0f);
        rotationZ = a.GetFloat(2, 0.0f);
    }
    {
        const common::CEXArrayReader a = r.Array("表示領域");
        showArea = common::CRect(a.GetInt(0, 0), a.GetInt(1, 0), a.GetInt(2, 0), a.GetInt(3, 0));
    }
    {
        const common::CEXArrayReader a = r.Array("クリップ領域");
        clip = a.GetInt(0, 0) != 0;
        clipRect = common::CRect(a.GetInt(1, 0), a.GetInt(2, 0), a.GetInt(3, 0), a.GetInt(4, 0));
    }
    {
        const common::CEXArrayReader a = r.Array("マージン");
        marginTop = a.GetInt(0, 0);
        marginBottom = a.GetInt(1, 0);
        marginLeft = a.GetInt(2, 0);
        marginRight = a.GetInt(3, 0);
    }
    for (const SLinkKey& link : kLinks) {
        // An empty name is no link, whatever the activity calls its unnamed parts.
        const std::string name = r.String(link.utf8Key);
        this->*link.field = !name.empty() && context ? context->GetPartsNumber(name) : 0;
    }
    textureFiltering = r.LowByte("テクスチャフィルタリング");
    textureAddressing = r.LowByte("テクスチャアドレッシング");
    mipmap = r.Bool("ミップマップ");
    clickAllowed = r.Bool("クリック許可");
    onCursorTransparent = r.Bool("オンカーソル透過");
    drag = r.Bool("ドラッグ");
    swipe = r.LowByte("スワイプ");
    gazePointUpdate = r.Bool("注視点更新");
    {
        const common::CEXArrayReader a = r.Array("アンカー");
        anchorTop = a.GetInt(0, 0) == 1;
        anchorBottom = a.GetInt(1, 0) == 1;
        anchorLeft = a.GetInt(2, 0) == 1;
        anchorRight = a.GetInt(3, 0) == 1;
    }
    pixelTest = r.Bool("マウスカーソルピクセル判定");
    coordinatesAsRate = r.Bool("座標をレートとして認識する");
    updateLock = r.LowByte("更新のロック");
    wheelEnabled = r.Bool("ホイール有効");
    soundNames[2] = r.String("オンカーソル効果音");
    soundNames[3] = r.String("クリック効果音");
    SetComment(r.String("コメント"));
    textureSuspend = r.Bool("テクスチャサスペンド");
    speedUpEnabled = r.Bool("スピードアップ有効", 1);
    return true;
}

}  // namespace partsengine

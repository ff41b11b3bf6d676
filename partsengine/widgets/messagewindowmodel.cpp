/*
 * Holds the state of one message window and carries it between memory, a binary save image, a
 * readable text dump and a keyed EX tree. Changes raise m_changed, which the view polls before it
 * rebuilds its parts and clears when a build starts. SaveImage and LoadImage are a pair bound by
 * field order alone, while WriteText and ReadEX are a pair bound by their key names, so a field
 * added or renamed on one side must follow on the other. The two loaders write mostly straight
 * into the members and raise the flag themselves at the end.
 */
#include "partsengine/widgets/messagewindowmodel.h"

#include "adv/msgskip/msgskip.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

namespace {

// Escaping comes before the outer quotes are added, so those two stay plain delimiters.
std::string Quoted(const std::string& text) { return "\"" + EscapeTextValue(text) + "\""; }

}  // namespace

// LoadImage also falls back on the size held here when a record ends before its size field.
CGUIMessageWindowModel::CGUIMessageWindowModel() { m_property.size = 26; }

void CGUIMessageWindowModel::SetActive(bool value) { Assign(m_active, value, m_changed); }

// The channels are compared one by one, and a single difference is enough to mark the model.
// Nothing is clamped here: the view limits the result when it applies the colour.
void CGUIMessageWindowModel::SetInactiveMulColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_inactive[0], r, m_changed);
    Assign(m_inactive[1], g, m_changed);
    Assign(m_inactive[2], b, m_changed);
}

void CGUIMessageWindowModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_changed); }
void CGUIMessageWindowModel::SetFlatName(const std::string& name) { Assign(m_flatName, name, m_changed); }

// The three numbers also choose the kind of mark: if any of them is not 0 the view builds a loop,
// and with all three at 0 the name is taken as a still CG.
void CGUIMessageWindowModel::SetKeyWaitMarkLoopCG(const std::string& name, int32_t start, int32_t count, int32_t time) {
    Assign(m_mark.cgName, name, m_changed);
    Assign(m_mark.loopStart, start, m_changed);
    Assign(m_mark.loopCount, count, m_changed);
    Assign(m_mark.loopTime, time, m_changed);
}

void CGUIMessageWindowModel::SetKeyWaitMarkFlat(const std::string& name) { Assign(m_mark.flatName, name, m_changed); }

void CGUIMessageWindowModel::SetKeyWaitMarkPos(int32_t x, int32_t y, int32_t z) {
    Assign(m_mark.x, x, m_changed);
    Assign(m_mark.y, y, m_changed);
    Assign(m_mark.z, z, m_changed);
}

void CGUIMessageWindowModel::SetKeyWaitMarkShown(bool shown) { Assign(m_mark.shown, shown, m_changed); }

void CGUIMessageWindowModel::SetTextArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    Assign(m_areaX, x, m_changed);
    Assign(m_areaY, y, m_changed);
    Assign(m_areaW, w, m_changed);
    Assign(m_areaH, h, m_changed);
}

void CGUIMessageWindowModel::SetTextPosition(uint8_t position) { Assign(m_textPosition, position, m_changed); }

// An equal style returns early, so setting the same one repeatedly causes no rebuild. The property
// does not go through Assign, hence the flag raised by hand.
void CGUIMessageWindowModel::SetTextSurfaceProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameTextStyle(property, m_property)) return;
    m_property = property;
    m_changed = true;
}

void CGUIMessageWindowModel::SetCharSpeed(int32_t speed) { Assign(m_charSpeed, speed, m_changed); }

void CGUIMessageWindowModel::SetSpacing(int32_t characterSpacing, int32_t lineSpacing) {
    Assign(m_characterSpacing, characterSpacing, m_changed);
    Assign(m_lineSpacing, lineSpacing, m_changed);
}

void CGUIMessageWindowModel::SetMessage(const std::string& text, int32_t number, const std::string& blockName,
                                        int32_t blockId, int32_t messageIndex) {
    m_text = text;
    m_messageNumber = number;
    // The service may be absent. A positive number or a block name then gives unread instead of
    // keeping the earlier flag.
    const msgskip::CMsgSkip* skip = msgskip::GetMsgSkip();
    if (number > 0) m_read = skip && skip->IsRead(number);
    // HasMark is false before set-up, without a record of the name or with another id.
    if (!blockName.empty()) m_read = skip && skip->HasMark(blockName, blockId, messageIndex);
    m_changed = true;
}

// Fields carry no names, so their order is the format. A new field needs a data version test in
// LoadImage, like the one for the text position, or older images would be read out of step. The
// flat check frame and the mark's shown flag are left out.
bool CGUIMessageWindowModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteByte(m_active ? 1 : 0);
    for (int32_t c : m_inactive) out.WriteInt32(c);
    out.WriteString(m_cgName);
    out.WriteString(m_flatName);
    out.WriteString(m_mark.cgName);
    out.WriteString(m_mark.flatName);
    for (int32_t v : {m_mark.loopStart, m_mark.loopCount, m_mark.loopTime, m_mark.x, m_mark.y, m_mark.z})
        out.WriteInt32(v);
    out.WriteString(m_text);
    for (int32_t v : {m_areaX, m_areaY, m_areaW, m_areaH}) out.WriteInt32(v);
    out.WriteByte(m_textPosition);
    // LoadImage reads this block back as ten values: type, size, blue, green, red, weight, edge,
    // then the edge's blue, green and red.
    WriteTextStyle(out, m_property);
    out.WriteInt32(m_charSpeed);
    out.WriteInt32(m_characterSpacing);
    out.WriteInt32(m_lineSpacing);
    out.WriteByte(m_read ? 1 : 0);
    out.WriteInt32(m_messageNumber);
    return true;
}

bool CGUIMessageWindowModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    m_mark.shown = false;
    uint8_t byte = 0;
    if (!in.ReadByte(byte)) return false;
    // Just the value 1 means active; any other byte reads as inactive.
    m_active = byte == 1;
    for (int32_t& c : m_inactive)
        if (!in.ReadInt32(c)) return false;
    // The window's two names pass through a local, so a failed read leaves the earlier name in
    // place.
    std::string name;
    if (!in.ReadString(name)) return false;
    SetCGName(name);
    if (!in.ReadString(name)) return false;
    SetFlatName(name);
    if (!in.ReadString(m_mark.cgName) || !in.ReadString(m_mark.flatName)) return false;
    for (int32_t* v : {&m_mark.loopStart, &m_mark.loopCount, &m_mark.loopTime, &m_mark.x, &m_mark.y, &m_mark.z})
        if (!in.ReadInt32(*v)) return false;
    if (!in.ReadString(m_text)) return false;
    for (int32_t* v : {&m_areaX, &m_areaY, &m_areaW, &m_areaH})
        if (!in.ReadInt32(*v)) return false;
    // The older four-byte form keeps its low byte: 261 becomes 5, and -1 becomes 255, which the
    // view treats as outside its 1 to 9 grid.
    if (dataVersion >= 39) {
        if (!in.ReadByte(m_textPosition)) return false;
    } else {
        int32_t position = 0;
        if (!in.ReadInt32(position)) return false;
        m_textPosition = static_cast<uint8_t>(position & 0xFF);
    }
    auto& p = m_property;
    // The locals start from the present values, because the chain of reads stops at the first
    // failure and the property is then built from whatever the locals hold. Both colour arrays run
    // blue, green, red, as in the image.
    int32_t type = p.fontType, size = p.size;
    int32_t colour[3] = {p.colour.b, p.colour.g, p.colour.r};
    int32_t edgeColour[3] = {p.edgeColour.b, p.edgeColour.g, p.edgeColour.r};
    float weight = p.weight, edge = p.edge;
    // Each value lands in the property as soon as it is read, so a cut record keeps what came.
    const bool ok = in.ReadInt32(type) && in.ReadInt32(size) && in.ReadInt32(colour[0]) && in.ReadInt32(colour[1]) &&
                    in.ReadInt32(colour[2]) && in.ReadFloat(weight) && in.ReadFloat(edge) &&
                    in.ReadInt32(edgeColour[0]) && in.ReadInt32(edgeColour[1]) && in.ReadInt32(edgeColour[2]);
    // Red goes first here, so the indexes run backwards: stored values 10, 20, 30 arrive as red
    // 30, green 20, blue 10.
    p.ConstructFromValues(type, size, colour[2], colour[1], colour[0], weight, edge, edgeColour[2], edgeColour[1],
                          edgeColour[0]);
    // Tested only after the property is built, so that the values read before a cut are kept.
    if (!ok) return false;
    if (!in.ReadInt32(m_charSpeed) || !in.ReadInt32(m_characterSpacing) || !in.ReadInt32(m_lineSpacing)) return false;
    if (!in.ReadByte(byte)) return false;
    m_read = byte == 1;
    if (!in.ReadInt32(m_messageNumber)) return false;
    // Needed because most fields above were read directly into members, without Assign.
    m_changed = true;
    return true;
}

// The keys must match those in ReadEX exactly. Flags are written as 0 or 1, and ReadEX takes only
// 1 as true.
bool CGUIMessageWindowModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    // Only the key is converted to code page 932; the value is passed on as it stands.
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    line("アクティブ", number(m_active ? 1 : 0));
    line("非アクティブ時の乗算カラー", rgb(m_inactive[0], m_inactive[1], m_inactive[2]));
    line("ＣＧ名", Quoted(m_cgName));
    line("フラット名", Quoted(m_flatName));
    // A heading without a value. The six lines below it, marked with an asterisk and a tab, are
    // the entries ReadEX looks up inside the tree of this name.
    writer.WriteLine(common::Cp932("キー待ちマーク"));
    line("*\tＣＧ名", Quoted(m_mark.cgName));
    line("*\tフラット名", Quoted(m_mark.flatName));
    line("*\tループＣＧ開始番号", number(m_mark.loopStart));
    line("*\tループＣＧ枚数", number(m_mark.loopCount));
    line("*\tループＣＧ切り替え時間", number(m_mark.loopTime));
    // Not a colour: the helper is borrowed for its three-number list, here x, y and z.
    line("*\t座標", rgb(m_mark.x, m_mark.y, m_mark.z));
    line("テキスト", Quoted(m_text));
    line("テキストエリア", common::FormatString("[%d, %d, %d, %d]", m_areaX, m_areaY, m_areaW, m_areaH));
    line("テキスト位置", number(m_textPosition));
    const auto& p = m_property;
    line("フォントタイプ", number(p.fontType));
    line("フォントサイズ", number(p.size));
    // Red comes first in the text form, unlike the blue-first order of the save image.
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("字速度", number(m_charSpeed));
    line("文字間隔", number(m_characterSpacing));
    line("行間隔", number(m_lineSpacing));
    line("既読判定", number(m_read ? 1 : 0));
    line("メッセージ番号", number(m_messageNumber));
    return true;
}

// No missing key makes this fail; each lookup supplies its own default and the result is true.
bool CGUIMessageWindowModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const common::CEXTreeReader& tree, const char* utf8) {
        return common::CEXArrayReader(tree.GetArray(key(utf8)));
    };
    const auto integer = [&](const char* utf8) { return reader.GetInt(key(utf8), 0); };
    m_active = integer("アクティブ") == 1;
    const auto inactive = array(reader, "非アクティブ時の乗算カラー");
    for (int32_t i = 0; i < 3; ++i) m_inactive[i] = inactive.GetInt(i, 0);
    SetCGName(reader.GetString(key("ＣＧ名"), std::string()));
    SetFlatName(reader.GetString(key("フラット名"), std::string()));
    // Without the record every member reads empty or 0.
    const common::CEXTreeReader mark(reader.GetTree(key("キー待ちマーク")));
    // The whole mark is reset first, so nothing of the old one survives a missing record, and the
    // mark is hidden again as after LoadImage.
    m_mark = SKeyWaitMark{};
    if (mark.Get()) {
        m_mark.cgName = mark.GetString(key("ＣＧ名"), std::string());
        m_mark.flatName = mark.GetString(key("フラット名"), std::string());
        m_mark.loopStart = mark.GetInt(key("ループＣＧ開始番号"), 0);
        m_mark.loopCount = mark.GetInt(key("ループＣＧ枚数"), 0);
        m_mark.loopTime = mark.GetInt(key("ループＣＧ切り替え時間"), 0);
        const auto position = array(mark, "座標");
        m_mark.x = position.GetInt(0, 0), m_mark.y = position.GetInt(1, 0), m_mark.z = position.GetInt(2, 0);
    }
    m_text = reader.GetString(key("テキスト"), std::string());
    const auto area = array(reader, "テキストエリア");
    m_areaX = area.GetInt(0, 0), m_areaY = area.GetInt(1, 0), m_areaW = area.GetInt(2, 0), m_areaH = area.GetInt(3, 0);
    // Cut to the low byte, as LoadImage does for older images.
    m_textPosition = static_cast<uint8_t>(integer("テキスト位置") & 0xFF);
    const auto text = array(reader, "フォント色");
    const auto edge = array(reader, "フォント縁取り色");
    m_property.ConstructFromValues(integer("フォントタイプ"), integer("フォントサイズ"), text.GetInt(0, 0),
                                   text.GetInt(1, 0), text.GetInt(2, 0), reader.GetFloat(key("フォント太さ"), 0.0f),
                                   reader.GetFloat(key("フォント縁取り"), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                                   edge.GetInt(2, 0));
    m_charSpeed = integer("字速度");
    m_characterSpacing = integer("文字間隔");
    m_lineSpacing = integer("行間隔");
    m_read = integer("既読判定") == 1;
    // The default is -1, the number of a new window, where the other integers default to 0.
    m_messageNumber = reader.GetInt(key("メッセージ番号"), -1);
    m_changed = true;
    return true;
}

}  // namespace partsengine

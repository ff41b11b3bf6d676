/*
 * Converts a text style and its two spacings to and from the save image, the activity text and the
 * activity keys. The save image relies on position alone, so its write and read order must match
 * word for word, while the activity forms go by key. Both readers end in the property's
 * ConstructFromValues, which takes the colour channels red first.
 */
#include "partsengine/sprites/text/textdecoration.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"

namespace partsengine {

namespace {

// An array of three ints (red, green, blue); 0 for each missing element, black without it.
void DecorationReadColour(const common::CEXTreeReader& reader, const char* utf8Key, int32_t out[3]) {
    const common::CEXArrayReader array(reader.GetArray(common::Cp932(utf8Key)));
    for (int32_t i = 0; i < 3; ++i) out[i] = array.GetInt(i, 0);
}

// The channels are written red first, the order DecorationReadColour takes them in; the save
// record has blue first.
std::string DecorationColourLine(const char* utf8Key, const common::SColor& c) {
    return common::FormatString(common::Cp932(utf8Key) + " = [%d, %d, %d]", c.r, c.g, c.b);
}

}  // namespace

void WriteTextStyle(fileimage::CFileImageMaker& out, const textsurface::CTextSurfaceProperty& p) {
    // The channels are converted because the braced list needs a single element type. With the
    // floats and the outline colour the style takes ten words, 40 bytes.
    for (int32_t v : {p.fontType, p.size, int32_t{p.colour.b}, int32_t{p.colour.g}, int32_t{p.colour.r}})
        out.WriteInt32(v);
    out.WriteFloat(p.weight);
    out.WriteFloat(p.edge);
    for (int32_t v : {int32_t{p.edgeColour.b}, int32_t{p.edgeColour.g}, int32_t{p.edgeColour.r}}) out.WriteInt32(v);
}

bool ReadTextStyle(fileimage::CFileImageAnalyser& in, textsurface::CTextSurfaceProperty& style) {
    int32_t type = 0, size = 0, b = 0, g = 0, r = 0, eb = 0, eg = 0, er = 0;
    float weight = 0.0f, edge = 0.0f;
    if (!in.ReadInt32(type) || !in.ReadInt32(size) || !in.ReadInt32(b) || !in.ReadInt32(g) || !in.ReadInt32(r) ||
        !in.ReadFloat(weight) || !in.ReadFloat(edge) || !in.ReadInt32(eb) || !in.ReadInt32(eg) || !in.ReadInt32(er))
        return false;
    // The record's blue, green, red turns into red, green, blue here; swapping the arguments would
    // exchange red and blue without any read failing.
    style.ConstructFromValues(type, size, r, g, b, weight, edge, er, eg, eb);
    return true;
}

// The two spacings after the 40-byte style bring the record to the 48 bytes of
// kTextDecorationRecordSize.
void CTextDecoration::Save(fileimage::CFileImageMaker& out) const {
    WriteTextStyle(out, property);
    out.WriteInt32(characterSpacing);
    out.WriteInt32(lineSpacing);
}

// All twelve words go into locals first, so a record that ends within the spacings does not leave
// a new style beside old spacings.
bool CTextDecoration::Load(fileimage::CFileImageAnalyser& in) {
    textsurface::CTextSurfaceProperty style;
    int32_t chars = 0, lines = 0;
    if (!ReadTextStyle(in, style) || !in.ReadInt32(chars) || !in.ReadInt32(lines)) return false;
    property = style;
    characterSpacing = chars;
    lineSpacing = lines;
    return true;
}

bool CTextDecoration::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter w(prefix, output);
    const textsurface::CTextSurfaceProperty& p = property;
    // The keys must stay the same as those LoadFromEX asks for, since a key it cannot find reads
    // as 0 and reports no failure.
    w.WriteLine(common::FormatString(common::Cp932("フォントタイプ = %d"), p.fontType));
    w.WriteLine(common::FormatString(common::Cp932("フォントサイズ = %d"), p.size));
    w.WriteLine(DecorationColourLine("フォント色", p.colour));
    w.WriteLine(common::FormatString(common::Cp932("フォント太さ = %f"), p.weight));
    w.WriteLine(common::FormatString(common::Cp932("フォント縁取り = %f"), p.edge));
    w.WriteLine(DecorationColourLine("フォント縁取り色", p.edgeColour));
    w.WriteLine(common::FormatString(common::Cp932("字間隔 = %d"), characterSpacing));
    w.WriteLine(common::FormatString(common::Cp932("行間隔 = %d"), lineSpacing));
    return true;
}

bool CTextDecoration::LoadFromEX(const common::CEXTreeReader& reader) {
    int32_t colour[3], edgeColour[3];
    DecorationReadColour(reader, "フォント色", colour);
    DecorationReadColour(reader, "フォント縁取り色", edgeColour);
    property.ConstructFromValues(
        reader.GetInt(common::Cp932("フォントタイプ"), 0), reader.GetInt(common::Cp932("フォントサイズ"), 0), colour[0],
        colour[1], colour[2], reader.GetFloat(common::Cp932("フォント太さ"), 0.0f),
        reader.GetFloat(common::Cp932("フォント縁取り"), 0.0f), edgeColour[0], edgeColour[1], edgeColour[2]);
    characterSpacing = reader.GetInt(common::Cp932("字間隔"), 0);
    lineSpacing = reader.GetInt(common::Cp932("行間隔"), 0);
    return true;
}

}  // namespace partsengine

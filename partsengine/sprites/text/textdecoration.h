// The style of a run of laid-out text: the glyph style (font type, size, colour, bold weight,
// outline width and colour) and the spacing between characters and between rows, with the three
// record forms every parts sprite has (the parts save image, the activity text, activity data).
#pragma once

#include <cstdint>
#include <string>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

// The size of the decoration's record in the parts save image.
inline constexpr size_t kTextDecorationRecordSize = 48;

// A glyph style's ten record words: type, size, colour blue, green, red, weight, outline, outline
// blue, green, red (floats as their bits), as every record with a font writes it.
void WriteTextStyle(fileimage::CFileImageMaker& out, const textsurface::CTextSurfaceProperty& style);
// False, with nothing changed, when the record ends early. Colours are clamped, alphas 255.
bool ReadTextStyle(fileimage::CFileImageAnalyser& in, textsurface::CTextSurfaceProperty& style);

class CTextDecoration {
public:
    CTextDecoration() = default;
    CTextDecoration(const CTextDecoration&) = default;
    CTextDecoration& operator=(const CTextDecoration&) = default;
    virtual ~CTextDecoration() = default;

    // Every field of the style and both spacings.
    bool operator==(const CTextDecoration& other) const {
        return property == other.property && characterSpacing == other.characterSpacing &&
               lineSpacing == other.lineSpacing;
    }
    bool operator!=(const CTextDecoration& other) const { return !(*this == other); }

    // Twelve little-endian words: type, size, colour blue, green, red, weight, outline, outline
    // blue, green, red (floats as their bits), character spacing, line spacing.
    void Save(fileimage::CFileImageMaker& out) const;
    // False, with nothing changed, when the record ends early. Colours are clamped, alphas 255.
    bool Load(fileimage::CFileImageAnalyser& in);
    // Eight lines, each prefix + key + " = " + value + CR LF.
    bool WriteText(const std::string& prefix, std::string& output) const;
    // Every key is read: a missing one gives 0 (black for a colour), not the construction default.
    bool LoadFromEX(const common::CEXTreeReader& reader);

    textsurface::CTextSurfaceProperty property;
    // Added after every character of a run but the last; may be negative.
    int32_t characterSpacing = 0;
    // Added below a row that a line break ends; for ruby, the gap above the text.
    int32_t lineSpacing = 0;
};

}  // namespace partsengine

// System fonts: the only code that finds font files (fontconfig) and rasterises them (FreeType,
// with HarfBuzz for vertical forms).
//
// Games name two faces, a gothic and a mincho, each also in a vertical ("@") form. They map to
// the installed Japanese fonts: the gothic to "IPAGothic", else the best monospace face for
// Japanese; the mincho to "IPAMincho", else the best serif face for Japanese. A machine without
// any Japanese font still gets the nearest face fontconfig has (its missing glyphs draw as the
// face's empty box).
//
// A vertical face draws a double-byte character as a vertical line of text wants it, lying on
// its side: the font's vertical form of the character (its 'vert' substitute, when it has one)
// rotated a quarter turn counter-clockwise inside its em square. Single-byte characters stay
// upright. A line drawn this way reads top to bottom once the whole line is turned a quarter
// turn clockwise, which is how games show vertical text with these faces.
//
// Drawing writes anti-aliased coverage (0..255, FreeType's rendering of this machine's version;
// never compare it exactly across machines) into an 8-bit canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::fonts {

enum class EFace { kGothic, kMincho };

// The font file fontconfig chooses for the face; empty when it finds none.
std::string FindFontFile(EFace face);

class CFont {
public:
    // The face at a character (em) height of emPixels; null when no font file is found, the
    // file cannot be read as a font, or emPixels is below 1.
    static std::unique_ptr<CFont> Create(EFace face, bool vertical, int32_t emPixels);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Draws the cp932 text with the top-left corner of its first character cell at (0, 0), the
    // baseline at the face's ascent, each character after the advance of the one before. Each
    // canvas byte becomes the larger of what it held and the glyph's coverage; nothing outside
    // width x height is touched. Characters the font lacks draw what the font draws for them.
    // False for a null canvas or a stride below the width; an empty text draws nothing.
    bool Draw(std::string_view cp932, uint8_t* canvas, int32_t width, int32_t height, int32_t stride);

    // The width Draw gives the text: the sum of the characters' advances.
    int32_t Measure(std::string_view cp932);

    // Changes the character height (cheaper than a new font); false for a height below 1 or one
    // the face cannot take, which leaves the font as it was.
    bool SetEmPixels(int32_t emPixels);
    int32_t GetEmPixels() const { return m_em; }

private:
    struct SImpl;
    CFont(std::unique_ptr<SImpl> impl, bool vertical, int32_t em);

    std::unique_ptr<SImpl> m_impl;
    bool m_vertical;
    int32_t m_em;
};

}  // namespace platform::fonts

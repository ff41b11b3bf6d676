#include "platform/fonts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/cp932.h"

namespace platform::fonts {

namespace {

struct SFontFile {
    std::string path;
    int index = 0;
};

std::mutex& ConfigLock() {
    static std::mutex lock;
    return lock;
}

// Fontconfig's answer for each face, asked once per process.
std::optional<SFontFile> g_found[2];

SFontFile MatchFace(EFace face) {
    // Named first: the IPA fonts' fixed-pitch forms stand closest to what games were made with.
    const char* pattern = face == EFace::kGothic ? "IPAGothic,monospace:lang=ja" : "IPAMincho,serif:lang=ja";
    SFontFile found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted) {
        FcConfigSubstitute(config, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, wanted, &result);
        if (match) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                found.path = reinterpret_cast<const char*>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(wanted);
    }
    FcConfigDestroy(config);
    return found;
}

SFontFile FindFace(EFace face) {
    std::lock_guard lk(ConfigLock());
    std::optional<SFontFile>& slot = g_found[face == EFace::kGothic ? 0 : 1];
    if (!slot) slot = MatchFace(face);
    return *slot;
}

// The characters of a cp932 text, split as the code page splits them (see platform/cp932.h).
struct SCharacter {
    uint32_t codepoint = 0;  // 0: nothing to draw
    bool doubleByte = false;
};

std::vector<SCharacter> SplitCharacters(std::string_view text) {
    std::vector<SCharacter> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const bool single = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
        const size_t n = single ? 1 : 2;
        SCharacter c;
        c.doubleByte = !single;
        std::string utf8;
        if (i + n <= text.size() && cp932::ToUtf8(text.substr(i, n), utf8) && !utf8.empty()) {
            // One character in, one code point out: decode it.
            const auto* u = reinterpret_cast<const uint8_t*>(utf8.data());
            if (u[0] < 0x80)
                c.codepoint = u[0];
            else if (utf8.size() == 2)
                c.codepoint = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
            else if (utf8.size() == 3)
                c.codepoint = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

}  // namespace

std::string FindFontFile(EFace face) { return FindFace(face).path; }

struct CFont::SImpl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;  // vertical faces only
    int32_t ascent = 0;
    std::vector<uint8_t> cell;  // the em square a vertical glyph is drawn in before it turns

    ~SImpl() {
        if (shaper) hb_font_destroy(shaper);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    bool SetSize(int32_t em) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return false;
        // The baseline sits where the desktop's text drawing puts it: the face's Windows ascent.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const int32_t units = face->units_per_EM;
        if (os2 && os2->version != 0xFFFF && units > 0)
            ascent = static_cast<int32_t>(
                std::lround(static_cast<double>(os2->usWinAscent) * em / static_cast<double>(units)));
        else
            ascent = static_cast<int32_t>((face->size->metrics.ascender + 32) >> 6);
        if (shaper) hb_ft_font_changed(shaper);
        return true;
    }

    // The glyph a vertical line uses for the code point: the face's 'vert' substitute when it
    // has one, else the ordinary glyph.
    FT_UInt VerticalGlyph(uint32_t codepoint) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_codepoints(buffer, &codepoint, 1, 0, 1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(shaper, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const FT_UInt glyph = count == 1 ? info[0].codepoint : FT_Get_Char_Index(face, codepoint);
        hb_buffer_destroy(buffer);
        return glyph;
    }

    // Renders the glyph and takes the larger coverage into the area at (x, y) (the pen, with the
    // baseline at y + ascent). Returns the glyph's advance in pixels.
    int32_t Blit(FT_UInt glyph, int32_t x, uint8_t* canvas, int32_t width, int32_t height, int32_t stride) {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return 0;
        const auto advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
        // The faces' hinting snaps a thin stroke such as the underscore to nothing at many
        // sizes; such a glyph is drawn from its plain outline instead (at the hinted advance,
        // which Measure gives).
        if ((face->glyph->bitmap.rows == 0 || face->glyph->bitmap.width == 0) &&
            FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
            return advance;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if ((mono || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) && bitmap.pitch > 0 && bitmap.buffer) {
            const int32_t left = x + slot->bitmap_left;
            const int32_t top = ascent - slot->bitmap_top;
            for (int32_t r = 0; r < static_cast<int32_t>(bitmap.rows); ++r) {
                const int32_t cy = top + r;
                if (cy < 0 || cy >= height) continue;
                const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
                uint8_t* out = canvas + static_cast<ptrdiff_t>(cy) * stride;
                for (int32_t c = 0; c < static_cast<int32_t>(bitmap.width); ++c) {
                    const int32_t cx = left + c;
                    if (cx < 0 || cx >= width) continue;
                    const uint8_t v = mono ? ((row[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0) : row[c];
                    out[cx] = std::max(out[cx], v);
                }
            }
        }
        return advance;
    }
};

CFont::CFont(std::unique_ptr<SImpl> impl, bool vertical, int32_t em)
    : m_impl(std::move(impl)), m_vertical(vertical), m_em(em) {}

CFont::~CFont() = default;

std::unique_ptr<CFont> CFont::Create(EFace face, bool vertical, int32_t emPixels) {
    if (emPixels < 1) return nullptr;
    const SFontFile file = FindFace(face);
    if (file.path.empty()) return nullptr;
    auto impl = std::make_unique<SImpl>();
    if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Face(impl->library, file.path.c_str(), file.index, &impl->face) != 0) return nullptr;
    if (!impl->SetSize(emPixels)) return nullptr;
    if (vertical) {
        impl->shaper = hb_ft_font_create_referenced(impl->face);
        if (!impl->shaper) return nullptr;
    }
    return std::unique_ptr<CFont>(new CFont(std::move(impl), vertical, emPixels));
}

bool CFont::SetEmPixels(int32_t emPixels) {
    if (emPixels < 1) return false;
    if (emPixels == m_em) return true;
    if (!m_impl->SetSize(emPixels)) {
        m_impl->SetSize(m_em);
        return false;
    }
    m_em = emPixels;
    return true;
}

int32_t CFont::Measure(std::string_view cp932) {
    SImpl& f = *m_impl;
    int32_t pen = 0;
    for (const SCharacter& c : SplitCharacters(cp932)) {
        if (m_vertical && c.doubleByte) {
            pen += m_em;
        } else if (c.codepoint == 0) {
            pen += c.doubleByte ? m_em : (m_em + 1) / 2;
        } else if (FT_Load_Glyph(f.face, FT_Get_Char_Index(f.face, c.codepoint), FT_LOAD_DEFAULT) == 0) {
            pen += static_cast<int32_t>((f.face->glyph->advance.x + 32) >> 6);
        }
    }
    return pen;
}

bool CFont::Draw(std::string_view cp932, uint8_t* canvas, int32_t width, int32_t height, int32_t stride) {
    if (!canvas || width < 0 || height < 0 || stride < width) return false;
    SImpl& f = *m_impl;
    int32_t pen = 0;
    for (const SCharacter& c : SplitCharacters(cp932)) {
        if (pen >= width) break;
        if (!m_vertical || !c.doubleByte) {
            if (c.codepoint == 0)
                pen += c.doubleByte ? m_em : (m_em + 1) / 2;
            else
                pen += f.Blit(FT_Get_Char_Index(f.face, c.codepoint), pen, canvas, width, height, stride);
            continue;
        }
        // Upright into the em square, then a quarter turn counter-clockwise onto the canvas:
        // cell (x, y) lands on (pen + y, em - 1 - x).
        if (c.codepoint != 0) {
            const auto em = static_cast<size_t>(m_em);
            f.cell.assign(em * em, 0);
            f.Blit(f.VerticalGlyph(c.codepoint), 0, f.cell.data(), m_em, m_em, m_em);
            for (int32_t y = 0; y < m_em; ++y) {
                const int32_t cx = pen + y;
                if (cx >= width) break;
                for (int32_t x = 0; x < m_em; ++x) {
                    const uint8_t v = f.cell[static_cast<size_t>(y) * em + static_cast<size_t>(x)];
                    const int32_t cy = m_em - 1 - x;
                    if (v == 0 || cy >= height) continue;
                    uint8_t& out = canvas[static_cast<ptrdiff_t>(cy) * stride + cx];
                    out = std::max(out, v);
                }
            }
        }
        pen += m_em;
    }
    return true;
}

}  // namespace platform::fonts

/*
 * Turns a line-based text description into the bytes of a polygon, motion or bone file in two
 * stages: a parse function fills a plain structure, and the matching build function serialises it
 * in little-endian order. Parsing splits the whole text into words first, then walks the lines
 * once; nested blocks draw from the same cursor until their own end line. A failure puts one
 * message with its line number in the caller's string and travels up as false. The builders check
 * nothing: indices, versions and stated counts go out as held, so a file can contradict itself,
 * and a cut shortens the finished bytes last.
 */
#include "tools/plovpack/plovmodel.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "foundation/common/codepage.h"

namespace plovpack {

namespace {

// A motion key as written: position, rotation and the 16 bytes the reader skips.
constexpr int64_t kMotKeyBytes = 44;
// A model archive entry unpacks to at most 256 MiB; a longer motion could never be read.
constexpr int64_t kMaxMotBytes = int64_t{1} << 28;

// Collects the output in memory, low byte first whatever the host's byte order. Nothing is aligned
// or padded, so the order of the calls is the file layout.
class CWriter {
public:
    void U8(uint8_t v) { m_out.push_back(v); }
    // Only the low 16 bits are kept: -1 becomes FF FF, and 70000 is written as 4464.
    void I16(int32_t v) {
        const auto u = static_cast<uint16_t>(v);
        U8(static_cast<uint8_t>(u));
        U8(static_cast<uint8_t>(u >> 8));
    }
    // The 64-bit parameter lets signed fields, unsigned colours and container sizes all pass
    // through one method. Only the low 32 bits are written: 0x12345678 gives 78 56 34 12, and -1
    // gives four FF bytes.
    void I32(int64_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    // The bits are copied, not the number converted, so 1.0 is written as 00 00 80 3F and a bit
    // pattern given in a description reaches the file.
    void F32(float v) { I32(std::bit_cast<uint32_t>(v)); }
    // No length is stored; the zero byte is the only mark of where a string ends. With nul false
    // the next field follows the last character directly.
    void Str(const std::string& s, bool nul = true) {
        m_out.insert(m_out.end(), s.begin(), s.end());
        if (nul) U8(0);
    }
    void Triple(const std::array<int32_t, 3>& v) {
        for (int32_t i : v) I32(i);
    }
    // Must be the last call on a writer, since the buffer is moved out. A cut only shortens: with
    // 100 bytes written, a cut of 40 leaves the first 40, and a cut of 200 changes nothing.
    std::vector<uint8_t> Take(std::optional<size_t> cut) {
        if (cut && *cut < m_out.size()) m_out.resize(*cut);
        return std::move(m_out);
    }

private:
    std::vector<uint8_t> m_out;
};

void WriteTextures(CWriter& w, const std::vector<SPolTexture>& textures, int32_t version) {
    w.I32(static_cast<int64_t>(textures.size()));
    for (const SPolTexture& t : textures) {
        w.Str(t.name);
        w.I32(t.type);
        if (version >= 3) {
            w.F32(t.uScale);
            w.F32(t.vScale);
        }
    }
}

// Writes a node before its children, each with its own flag and child count, so a reader can
// rebuild any depth. The fixed 4 given to WriteTextures only turns the scales on; this function is
// reached from version 4 upwards, where they belong.
void WriteMaterialTree(CWriter& w, const SPolMaterial& m) {
    w.Str(m.name);
    w.I32(m.flag);
    WriteTextures(w, m.textures, 4);
    w.I32(static_cast<int64_t>(m.children.size()));
    for (const SPolMaterial& child : m.children) WriteMaterialTree(w, child);
}

void WriteMaterials(CWriter& w, const SPolFile& file) {
    w.I32(static_cast<int64_t>(file.materials.size()));
    for (const SPolMaterial& m : file.materials) {
        if (file.version >= 4) {
            WriteMaterialTree(w, m);
            continue;
        }
        w.Str(m.name);
        WriteTextures(w, m.textures, file.version);
        // Below version 4 the flag has no field of its own. A material without children puts it in
        // the child count, -1 for flagged and 0 for not; with children the real count stands there
        // and the flag is not written.
        if (m.children.empty()) {
            w.I32(m.flag != 0 ? -1 : 0);
            continue;
        }
        w.I32(static_cast<int64_t>(m.children.size()));
        // The older layout has a single level of children, each just a name and textures. Their
        // flags and their own children are left out.
        for (const SPolMaterial& child : m.children) {
            w.Str(child.name);
            WriteTextures(w, child.textures, file.version);
        }
    }
}

void WriteObject(CWriter& w, const SPolObject& o, int32_t version) {
    w.I32(o.tag);
    // A tag of -1 marks an empty slot, and its record is these four bytes alone. The slot still
    // counts in the object total, so the objects after it keep their positions.
    if (o.tag == -1) return;
    w.Str(o.name);
    w.I32(o.material);
    w.I32(static_cast<int64_t>(o.vertices.size()));
    for (const SPolVertex& v : o.vertices) {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
        // Up to version 1 the weight count and bone number take 32 bits, from version 2 on 16
        // bits. A vertex with one weight is thus 24 bytes in the old form and 20 in the new.
        if (version <= 1) {
            w.I32(static_cast<int64_t>(v.weights.size()));
            for (const SPolWeight& weight : v.weights) {
                w.I32(weight.bone);
                w.F32(weight.weight);
            }
        } else {
            w.I16(static_cast<int32_t>(v.weights.size()));
            for (const SPolWeight& weight : v.weights) {
                w.I16(weight.bone);
                w.F32(weight.weight);
            }
        }
    }
    // An empty set still writes its count of 0. Versions 1 and 3 each add a set, so the number of
    // counts in the file depends on the version, not on the data.
    auto uvSet = [&](const std::vector<std::array<float, 2>>& set) {
        w.I32(static_cast<int64_t>(set.size()));
        for (const auto& uv : set) {
            w.F32(uv[0]);
            w.F32(uv[1]);
        }
    };
    uvSet(o.uv1);
    if (version >= 1) uvSet(o.uv2);
    if (version >= 3) uvSet(o.uv3);
    // The version alone chooses the colour form. Colours the description gave in the other form
    // are not written, and neither are alphas up to version 1.
    if (version <= 1) {
        w.I32(static_cast<int64_t>(o.floatColours.size()));
        for (const auto& c : o.floatColours)
            for (float f : c) w.F32(f);
    } else {
        w.I32(static_cast<int64_t>(o.colours.size()));
        for (uint32_t c : o.colours) w.I32(c);
        w.I32(static_cast<int64_t>(o.alphas.size()));
        for (uint8_t a : o.alphas) w.U8(a);
    }
    // These flags must follow the same version and emptiness tests as the lists written above. A
    // face record has no field saying which index triples it holds, so the list counts are the
    // only sign of its size.
    const bool hasExtras = version >= 3 && !o.extras.empty();
    if (version >= 3) {
        w.I32(static_cast<int64_t>(o.extras.size()));
        for (uint8_t e : o.extras) w.U8(e);
    }
    const bool hasUv2 = version >= 1 && !o.uv2.empty();
    const bool hasUv3 = version >= 3 && !o.uv3.empty();
    const bool hasAlphas = version >= 2 && !o.alphas.empty();
    w.I32(static_cast<int64_t>(o.faces.size()));
    // Position, uv and colour triples are present in every face and take 36 bytes; each optional
    // triple adds 12. A uv2, uv3, alpha or extra triple given on a face is dropped when the object
    // has no such list.
    for (const SPolFace& f : o.faces) {
        w.Triple(f.position);
        w.Triple(f.uv);
        if (hasUv2) w.Triple(f.uv2);
        if (hasUv3) w.Triple(f.uv3);
        w.Triple(f.colour);
        if (hasAlphas) w.Triple(f.alpha);
        if (hasExtras) w.Triple(f.extra);
        for (float n : f.normals) w.F32(n);
        w.I32(f.subMaterial);
    }
}

}  // namespace

std::vector<uint8_t> BuildPol(const SPolFile& file) {
    CWriter w;
    w.Str(file.magic);
    w.I32(file.version);
    WriteMaterials(w, file);
    w.I32(static_cast<int64_t>(file.objects.size()));
    for (const SPolObject& o : file.objects) WriteObject(w, o, file.version);
    // The second object list and its marker exist only up to version 1, between the objects and
    // the bones. From version 2 on, a legacy block in the description has no effect on the file.
    if (file.version <= 1) {
        w.I32(file.legacyMarker);
        w.I32(static_cast<int64_t>(file.legacy.size()));
        for (const SPolObject& o : file.legacy) WriteObject(w, o, file.version);
    }
    w.I32(static_cast<int64_t>(file.bones.size()));
    for (const SPolBone& b : file.bones) {
        w.Str(b.name);
        w.I32(b.id);
        w.I32(b.parent);
        // Position comes first, then the rotation with w ahead of its three other components.
        for (float f : {b.x, b.y, b.z, b.w, b.rx, b.ry, b.rz}) w.F32(f);
    }
    return w.Take(file.cut);
}

std::vector<uint8_t> BuildMot(const SMotFile& file) {
    CWriter w;
    w.Str(file.magic, file.magicNul);
    w.I32(file.version);
    w.I32(file.frames);
    // A stated count replaces only this number. Every bone record is still written below, so the
    // count and the data can disagree.
    w.I32(file.boneCount ? *file.boneCount : static_cast<int64_t>(file.bones.size()));
    for (const SMotBone& b : file.bones) {
        w.Str(b.name);
        w.I32(b.id);
        w.I32(b.parent);
        // The frame count rules how many keys are written. With 3 frames and one key given, the
        // bone gets that key and two default ones; keys past the last frame are left out. A count
        // of 0 or less writes none.
        for (int32_t f = 0; f < file.frames; ++f) {
            const SMotKey k = static_cast<size_t>(f) < b.keys.size() ? b.keys[static_cast<size_t>(f)] : SMotKey();
            for (float v : {k.x, k.y, k.z, k.w, k.rx, k.ry, k.rz}) w.F32(v);
            // The seven floats above make 28 bytes, and the tail brings the key to the 44 that
            // kMotKeyBytes states. That constant feeds the size limit in ParseMotDescription and
            // has to change with this layout.
            for (float v : k.tail) w.F32(v);
        }
    }
    return w.Take(file.cut);
}

std::vector<uint8_t> BuildBon(const SBonFile& file) {
    CWriter w;
    w.Str(file.magic);
    w.I32(file.version);
    w.I32(file.boneCount ? *file.boneCount : static_cast<int64_t>(file.bones.size()));
    for (const SBonBone& b : file.bones) {
        w.I32(b.enabled);
        for (float f : b.minimum) w.F32(f);
        for (float f : b.maximum) w.F32(f);
        w.F32(b.damping);
        w.F32(b.mass);
        w.F32(b.collisionFactor);
    }
    w.I32(file.groupCount ? *file.groupCount : static_cast<int64_t>(file.groups.size()));
    for (const SBonGroup& g : file.groups) {
        w.I32(g.kind);
        for (float f : g.centre) w.F32(f);
        for (float f : g.second) w.F32(f);
        w.F32(g.radius);
        w.I32(g.bone);
        // As with the bone and group totals, a stated member count changes this number only; the
        // members that follow are those really listed.
        w.I32(g.memberCount ? *g.memberCount : static_cast<int64_t>(g.members.size()));
        for (int32_t m : g.members) w.I32(m);
    }
    return w.Take(file.cut);
}

// ---- Descriptions -----------------------------------------------------------------------------

namespace {

// The quoted mark keeps names and numbers apart: Name refuses an unquoted word, and Int and Float
// refuse a quoted one. Keywords are compared by text alone, so quoting them makes no difference.
struct SWord {
    std::string text;
    bool quoted = false;
};

// Splits one line; false on an unterminated string.
bool SplitLine(const std::string& line, std::vector<SWord>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # starts a comment outside quotes only; within a quoted name it is an ordinary
        // character.
        if (c == '#') break;
        SWord word;
        if (c == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes the next character as it stands, which is how a quote or a
                // backslash gets into a name. There are no other escapes: \n gives the letter n.
                if (d == '\\' && i < line.size()) d = line[i++];
                word.text += d;
            }
            if (!closed) return false;
        } else {
            // A bare word ends at a blank or at #, so 12#x gives 12. A quote inside a bare word
            // does not start a string. After a closing quote no blank is needed, so "a"b gives two
            // words.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                word.text += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Holds the split lines and one forward cursor that all the parsing functions share. There is no
// way back: a line taken with Next is consumed, and nested blocks rely on this.
class CParser {
public:
    explicit CParser(std::string& error) : m_error(error) {}

    // Gives false so that callers can return it directly. Each call replaces the message before
    // it, so where a caller fails again after a helper did, its broader text is the one the user
    // sees.
    bool Fail(const std::string& what) {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }

    // Reads the text line by line into m_lines (words per line, with line numbers).
    bool Load(const std::string& text) {
        // The test is <= so that a text without a final newline, or an empty one, still ends
        // cleanly. A text that does end in a newline adds one empty last line, which is dropped
        // below.
        size_t start = 0;
        int line = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++line;
            std::vector<SWord> words;
            // Set before the split, so that Fail can name the line with the open quote.
            m_line = line;
            if (!SplitLine(text.substr(start, end - start), words)) return Fail("unterminated name");
            // Lines that are blank or hold only a comment are left out, which is why callers may
            // read words[0] without a test. The number stored with each line keeps messages true
            // to the text.
            if (!words.empty()) m_lines.push_back({line, std::move(words)});
            start = end + 1;
        }
        m_pos = 0;
        return true;
    }

    bool AtEnd() const { return m_pos >= m_lines.size(); }
    // The caller must have checked AtEnd. The reference stays good for the whole parse because
    // m_lines does not grow after Load; ParseMaterial depends on this when it goes on using its
    // head line after taking more lines.
    const std::vector<SWord>& Next() {
        m_line = m_lines[m_pos].first;
        return m_lines[m_pos++].second;
    }

    bool Int(const SWord& w, int64_t& out) {
        if (w.quoted || w.text.empty()) return Fail("a number is needed, found \"" + w.text + "\"");
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(w.text.c_str(), &end, 0);
        // Accepts the signed and the unsigned 32-bit range together, -2147483648 to 4294967295, so
        // that both -1 and 0xFFFFFFFF can be written.
        if (*end != '\0' || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
            return Fail("not a 32-bit number: " + w.text);
        out = v;
        return true;
    }
    bool Int32(const SWord& w, int32_t& out) {
        int64_t v = 0;
        if (!Int(w, v)) return false;
        // Values above 2147483647 wrap to negative ones: 0xFFFFFFFF and 4294967295 both give -1.
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    bool Float(const SWord& w, float& out) {
        if (w.quoted || w.text.empty()) return Fail("a number is needed, found \"" + w.text + "\"");
        // A 0x word is a bit pattern, not a number: 0x3F800000 gives 1.0. Without this branch
        // strtof would read it as a hexadecimal value. It allows exact bits, including those of a
        // NaN, to be put in a file.
        if (w.text.size() > 2 && w.text[0] == '0' && (w.text[1] == 'x' || w.text[1] == 'X')) {
            int64_t bits = 0;
            if (!Int(w, bits)) return false;
            out = std::bit_cast<float>(static_cast<uint32_t>(bits));
            return true;
        }
        char* end = nullptr;
        out = std::strtof(w.text.c_str(), &end);
        if (*end != '\0') return Fail("not a number: " + w.text);
        return true;
    }
    bool Name(const SWord& w, std::string& out) {
        if (!w.quoted) return Fail("a name in double quotes is needed, found " + w.text);
        out = common::Cp932(w.text);
        return true;
    }
    // words[first ..] as n floats.
    template <size_t N>
    bool Floats(const std::vector<SWord>& words, size_t first, std::array<float, N>& out) {
        // Only too few words are refused here. Extra ones are the caller's matter, since a vertex
        // goes on with its weights after the three coordinates.
        if (words.size() < first + N) return Fail(words[0].text + " needs " + std::to_string(N) + " numbers");
        for (size_t i = 0; i < N; ++i)
            if (!Float(words[first + i], out[i])) return false;
        return true;
    }
    // first must be at least 1, because the word before the indices is named in the message: "uv
    // needs 3 indices". The indices are not compared with any list size.
    bool Ints3(const std::vector<SWord>& words, size_t first, std::array<int32_t, 3>& out) {
        if (words.size() < first + 3) return Fail(words[first - 1].text + " needs 3 indices");
        for (size_t i = 0; i < 3; ++i)
            if (!Int32(words[first + i], out[i])) return false;
        return true;
    }

    std::string& m_error;
    // Each entry is the line's number in the text and its words.
    std::vector<std::pair<int, std::vector<SWord>>> m_lines;
    size_t m_pos = 0;
    // The line being loaded, or the last one Next gave out; Fail reports this one.
    int m_line = 0;
};

// Takes the already consumed head line and reads on through the matching end. Top-level materials
// have depth 0, so 65 levels pass and the next is refused. This limit also bounds the recursion in
// WriteMaterialTree, which has none of its own.
bool ParseMaterial(CParser& p, const std::vector<SWord>& head, SPolMaterial& m, int depth) {
    if (depth > 64) return p.Fail("materials nest too deep");
    if (head.size() < 2 || !p.Name(head[1], m.name)) return p.Fail("material needs a name");
    for (size_t i = 2; i < head.size(); i += 2) {
        if (head[i].text != "flag" || i + 1 >= head.size()) return p.Fail("unknown material option " + head[i].text);
        if (!p.Int32(head[i + 1], m.flag)) return false;
    }
    while (!p.AtEnd()) {
        const std::vector<SWord>& words = p.Next();
        const std::string& key = words[0].text;
        // A nested material consumes its own end in the recursive call, so an end seen here closes
        // this material.
        if (key == "end") return true;
        if (key == "texture") {
            SPolTexture t;
            if (words.size() != 3 && words.size() != 5) return p.Fail("texture takes NAME TYPE [USCALE VSCALE]");
            if (!p.Name(words[1], t.name) || !p.Int32(words[2], t.type)) return false;
            if (words.size() == 5 && (!p.Float(words[3], t.uScale) || !p.Float(words[4], t.vScale))) return false;
            m.textures.push_back(t);
        } else if (key == "material") {
            // The child is added first and filled in place. The reference holds because the call
            // below adds to the child's own list, not to this one.
            m.children.emplace_back();
            if (!ParseMaterial(p, words, m.children.back(), depth + 1)) return false;
        } else {
            return p.Fail("unknown material statement " + key);
        }
    }
    return p.Fail("material without end");
}

bool ParseFace(CParser& p, const std::vector<SWord>& words, SPolFace& f) {
    if (!p.Ints3(words, 1, f.position)) return false;
    // Words 1 to 3 were the position, so the named parts start at 4. They may come in any order, a
    // repeated one overwrites the earlier, and those not given keep the defaults of SPolFace.
    size_t i = 4;
    while (i < words.size()) {
        const std::string& key = words[i].text;
        std::array<int32_t, 3>* triple = key == "uv"       ? &f.uv
                                         : key == "uv2"    ? &f.uv2
                                         : key == "uv3"    ? &f.uv3
                                         : key == "colour" ? &f.colour
                                         : key == "alpha"  ? &f.alpha
                                         : key == "extra"  ? &f.extra
                                                           : nullptr;
        if (triple) {
            if (!p.Ints3(words, i + 1, *triple)) return false;
            i += 4;
        } else if (key == "normal") {
            // Three numbers: one normal for every corner; nine: one each.
            size_t n = 0;
            // The numbers are counted by their first character, since the part names all start
            // with a letter. In "normal 0 0 1 sub 2" the count stops at sub with 3. The test for
            // empty text guards the look at text[0] against a quoted empty word.
            while (i + 1 + n < words.size() && n < 9 && !words[i + 1 + n].text.empty() &&
                   (std::isdigit(static_cast<unsigned char>(words[i + 1 + n].text[0])) ||
                    words[i + 1 + n].text[0] == '-' || words[i + 1 + n].text[0] == '.' ||
                    words[i + 1 + n].text[0] == '+'))
                ++n;
            if (n != 3 && n != 9) return p.Fail("normal takes 3 or 9 numbers");
            // With three numbers, k % 3 repeats them for each corner: 0 0 1 becomes 0 0 1 0 0 1 0
            // 0 1.
            for (size_t k = 0; k < 9; ++k)
                if (!p.Float(words[i + 1 + (n == 3 ? k % 3 : k)], f.normals[k])) return false;
            i += 1 + n;
        } else if (key == "sub") {
            if (i + 1 >= words.size() || !p.Int32(words[i + 1], f.subMaterial)) return p.Fail("sub takes a number");
            i += 2;
        } else {
            return p.Fail("unknown face part " + key);
        }
    }
    return true;
}

bool ParseObject(CParser& p, const std::vector<SWord>& head, SPolObject& o) {
    if (head.size() < 3 || !p.Name(head[1], o.name) || !p.Int32(head[2], o.material))
        return p.Fail("object takes NAME MATERIAL [tag N]");
    if (head.size() == 5 && head[3].text == "tag") {
        if (!p.Int32(head[4], o.tag)) return false;
    } else if (head.size() != 3) {
        return p.Fail("object takes NAME MATERIAL [tag N]");
    }
    while (!p.AtEnd()) {
        const std::vector<SWord>& words = p.Next();
        const std::string& key = words[0].text;
        if (key == "end") return true;
        if (key == "vertex") {
            SPolVertex v;
            std::array<float, 3> xyz{};
            if (!p.Floats(words, 1, xyz)) return false;
            v.x = xyz[0], v.y = xyz[1], v.z = xyz[2];
            // Floats has already made sure of four words, so this unsigned subtraction cannot
            // wrap. For "vertex 0 0 0 2 0.5" the size is 6, which leaves one pair: bone 2 with
            // weight 0.5.
            if ((words.size() - 4) % 2 != 0) return p.Fail("vertex weights come as BONE WEIGHT pairs");
            for (size_t i = 4; i < words.size(); i += 2) {
                SPolWeight weight;
                if (!p.Int32(words[i], weight.bone) || !p.Float(words[i + 1], weight.weight)) return false;
                v.weights.push_back(weight);
            }
            o.vertices.push_back(std::move(v));
        } else if (key == "uv" || key == "uv2" || key == "uv3") {
            std::array<float, 2> uv{};
            if (words.size() != 3 || !p.Floats(words, 1, uv)) return p.Fail(key + " takes U V");
            (key == "uv" ? o.uv1 : key == "uv2" ? o.uv2 : o.uv3).push_back(uv);
        } else if (key == "colour") {
            // The word count tells the two forms apart: three floats or one packed number. They go
            // to separate lists, and WriteObject picks one by version.
            if (words.size() == 4) {
                std::array<float, 3> rgb{};
                if (!p.Floats(words, 1, rgb)) return false;
                o.floatColours.push_back(rgb);
            } else if (words.size() == 2) {
                int64_t argb = 0;
                if (!p.Int(words[1], argb)) return false;
                o.colours.push_back(static_cast<uint32_t>(argb));
            } else {
                return p.Fail("colour takes R G B or one ARGB number");
            }
        } else if (key == "alpha" || key == "extra") {
            int64_t v = 0;
            if (words.size() != 2 || !p.Int(words[1], v) || v < 0 || v > 255) return p.Fail(key + " takes 0 to 255");
            (key == "alpha" ? o.alphas : o.extras).push_back(static_cast<uint8_t>(v));
        } else if (key == "face") {
            // A face may come before the vertices it uses, because its indices are not checked
            // against the lists.
            SPolFace f;
            if (!ParseFace(p, words, f)) return false;
            o.faces.push_back(f);
        } else {
            return p.Fail("unknown object statement " + key);
        }
    }
    return p.Fail("object without end");
}

// The cut is kept for the writer's Take and affects nothing while parsing. The optional keeps "cut
// 0", which gives an empty file, apart from no cut at all.
bool ParseCut(CParser& p, const std::vector<SWord>& words, std::optional<size_t>& cut) {
    int64_t n = 0;
    if (words.size() != 2 || !p.Int(words[1], n) || n < 0) return p.Fail("cut takes a byte count");
    cut = static_cast<size_t>(n);
    return true;
}

}  // namespace

bool ParsePolDescription(const std::string& text, SPolFile& out, std::string& error) {
    // Starting from a fresh structure keeps an earlier parse from showing through. After a failure
    // out holds whatever was read up to the faulty line.
    out = SPolFile();
    CParser p(error);
    if (!p.Load(text)) return false;
    if (p.AtEnd()) return p.Fail("empty description");
    {
        // The version is not limited to known values. The writer only compares it with thresholds,
        // so 9 is laid out like 4.
        const std::vector<SWord>& head = p.Next();
        if (head[0].text != "pol" || head.size() != 2 || !p.Int32(head[1], out.version))
            return p.Fail("a description starts with: pol VERSION");
    }
    while (!p.AtEnd()) {
        const std::vector<SWord>& words = p.Next();
        const std::string& key = words[0].text;
        if (key == "magic") {
            if (words.size() != 2 || !p.Name(words[1], out.magic)) return p.Fail("magic takes a name");
        } else if (key == "material") {
            out.materials.emplace_back();
            if (!ParseMaterial(p, words, out.materials.back(), 0)) return false;
        } else if (key == "object") {
            out.objects.emplace_back();
            if (!ParseObject(p, words, out.objects.back())) return false;
        } else if (key == "empty") {
            // The slot takes a place in the same list as real objects, so its position among the
            // object statements decides its index.
            SPolObject slot;
            slot.tag = -1;
            out.objects.push_back(slot);
        } else if (key == "legacy") {
            if (words.size() == 2 && !p.Int32(words[1], out.legacyMarker)) return false;
            while (true) {
                if (p.AtEnd()) return p.Fail("legacy without end");
                const std::vector<SWord>& inner = p.Next();
                // ParseObject consumes the end of each object, so the one found here closes the
                // legacy block. A second block adds to the same list.
                if (inner[0].text == "end") break;
                if (inner[0].text != "object") return p.Fail("legacy holds objects only");
                out.legacy.emplace_back();
                if (!ParseObject(p, inner, out.legacy.back())) return false;
            }
        } else if (key == "bone") {
            SPolBone b;
            if ((words.size() != 7 && words.size() != 11) || !p.Name(words[1], b.name) || !p.Int32(words[2], b.id) ||
                !p.Int32(words[3], b.parent))
                return p.Fail("bone takes NAME ID PARENT X Y Z [W X Y Z]");
            std::array<float, 3> xyz{};
            if (!p.Floats(words, 4, xyz)) return false;
            b.x = xyz[0], b.y = xyz[1], b.z = xyz[2];
            // Without the four rotation numbers the defaults of SPolBone stay in place.
            if (words.size() == 11) {
                std::array<float, 4> q{};
                if (!p.Floats(words, 7, q)) return false;
                b.w = q[0], b.rx = q[1], b.ry = q[2], b.rz = q[3];
            }
            out.bones.push_back(b);
        } else if (key == "cut") {
            if (!ParseCut(p, words, out.cut)) return false;
        } else {
            return p.Fail("unknown statement " + key);
        }
    }
    return true;
}

bool ParseMotDescription(const std::string& text, SMotFile& out, std::string& error) {
    out = SMotFile();
    CParser p(error);
    if (!p.Load(text)) return false;
    if (p.AtEnd()) return p.Fail("empty description");
    {
        // The frame count has to come first because the size test on each bone statement below
        // multiplies by it.
        const std::vector<SWord>& head = p.Next();
        if (head[0].text != "mot" || head.size() != 2 || !p.Int32(head[1], out.frames))
            return p.Fail("a description starts with: mot FRAMES");
    }
    while (!p.AtEnd()) {
        const std::vector<SWord>& words = p.Next();
        const std::string& key = words[0].text;
        if (key == "magic") {
            if (words.size() < 2 || words.size() > 3 || !p.Name(words[1], out.magic))
                return p.Fail("magic takes a name [nonul]");
            if (words.size() == 3) {
                if (words[2].text != "nonul") return p.Fail("magic takes a name [nonul]");
                out.magicNul = false;
            }
        } else if (key == "version") {
            if (words.size() != 2 || !p.Int32(words[1], out.version)) return p.Fail("version takes a number");
        } else if (key == "bonecount") {
            int32_t n = 0;
            if (words.size() != 2 || !p.Int32(words[1], n)) return p.Fail("bonecount takes a number");
            out.boneCount = n;
        } else if (key == "cut") {
            if (!ParseCut(p, words, out.cut)) return false;
        } else if (key == "bone") {
            SMotBone b;
            if (words.size() != 4 || !p.Name(words[1], b.name) || !p.Int32(words[2], b.id) ||
                !p.Int32(words[3], b.parent))
                return p.Fail("bone takes NAME ID PARENT");
            // Each bone writes a key of 44 bytes for every frame, given or not.
            if (out.frames > 0 && static_cast<int64_t>(out.bones.size() + 1) * out.frames * kMotKeyBytes > kMaxMotBytes)
                return p.Fail("the bones' keys, " + std::to_string(kMotKeyBytes) + " bytes a frame, pass " +
                              std::to_string(kMaxMotBytes) + " bytes (more than a model archive entry holds)");
            // The test above counts this bone before it is added. 268435456 bytes hold 6100805
            // keys of 44 bytes, so at 1000 frames 6100 bones pass and the next is refused. The
            // header and names are not counted.
            out.bones.push_back(std::move(b));
        } else if (key == "key") {
            if (out.bones.empty()) return p.Fail("key before the first bone");
            if (words.size() != 4 && words.size() != 8) return p.Fail("key takes X Y Z [W X Y Z]");
            SMotKey k;
            std::array<float, 3> xyz{};
            if (!p.Floats(words, 1, xyz)) return false;
            k.x = xyz[0], k.y = xyz[1], k.z = xyz[2];
            if (words.size() == 8) {
                std::array<float, 4> q{};
                if (!p.Floats(words, 4, q)) return false;
                k.w = q[0], k.rx = q[1], k.ry = q[2], k.rz = q[3];
            }
            // Keys belong to the latest bone statement, in the order given. Their number is not
            // compared with the frame count here; BuildMot fills up or leaves out as needed.
            out.bones.back().keys.push_back(k);
        } else {
            return p.Fail("unknown statement " + key);
        }
    }
    return true;
}

bool ParseBonDescription(const std::string& text, SBonFile& out, std::string& error) {
    out = SBonFile();
    CParser p(error);
    if (!p.Load(text)) return false;
    if (p.AtEnd()) return p.Fail("empty description");
    if (const std::vector<SWord>& head = p.Next(); head[0].text != "bon" || head.size() != 1)
        return p.Fail("a description starts with: bon");
    // Shared by the statements that override a count. The field is set only by a good number, so
    // without the statement it stays empty and BuildBon uses the real size.
    auto count = [&](const std::vector<SWord>& words, std::optional<int32_t>& field) {
        int32_t n = 0;
        if (words.size() != 2 || !p.Int32(words[1], n)) return p.Fail(words[0].text + " takes a number");
        field = n;
        return true;
    };
    while (!p.AtEnd()) {
        const std::vector<SWord>& words = p.Next();
        const std::string& key = words[0].text;
        if (key == "magic") {
            if (words.size() != 2 || !p.Name(words[1], out.magic)) return p.Fail("magic takes a name");
        } else if (key == "version") {
            if (words.size() != 2 || !p.Int32(words[1], out.version)) return p.Fail("version takes a number");
        } else if (key == "bonecount") {
            if (!count(words, out.boneCount)) return false;
        } else if (key == "groupcount") {
            if (!count(words, out.groupCount)) return false;
        } else if (key == "cut") {
            if (!ParseCut(p, words, out.cut)) return false;
        } else if (key == "bone") {
            SBonBone b;
            if ((words.size() != 2 && words.size() != 11) || !p.Int32(words[1], b.enabled))
                return p.Fail("bone takes ENABLED [MINX MINY MINZ MAXX MAXY MAXZ DAMPING MASS FACTOR]");
            // The short form, as in "bone 0", leaves the box and the three factors at their
            // defaults. In the long form the nine numbers are the minimum, the maximum, then
            // damping, mass and factor.
            if (words.size() == 11) {
                std::array<float, 9> v{};
                if (!p.Floats(words, 2, v)) return false;
                b.minimum = {v[0], v[1], v[2]};
                b.maximum = {v[3], v[4], v[5]};
                b.damping = v[6], b.mass = v[7], b.collisionFactor = v[8];
            }
            out.bones.push_back(b);
        } else if (key == "group") {
            SBonGroup g;
            std::array<float, 7> v{};
            if (words.size() < 10 || !p.Int32(words[1], g.kind) || !p.Floats(words, 2, v) || !p.Int32(words[9], g.bone))
                return p.Fail("group takes KIND CX CY CZ QX QY QZ RADIUS BONE [MEMBER]...");
            g.centre = {v[0], v[1], v[2]};
            g.second = {v[3], v[4], v[5]};
            g.radius = v[6];
            // Words 2 to 8 are the seven floats and word 9 the bone, so members start at 10. A
            // group without members is accepted.
            for (size_t i = 10; i < words.size(); ++i) {
                int32_t m = 0;
                if (!p.Int32(words[i], m)) return false;
                g.members.push_back(m);
            }
            out.groups.push_back(std::move(g));
        } else if (key == "membercount") {
            // The count goes to the latest group, so the statement has to follow the group it
            // concerns and come before the next one.
            if (out.groups.empty()) return p.Fail("membercount before the first group");
            if (!count(words, out.groups.back().memberCount)) return false;
        } else {
            return p.Fail("unknown statement " + key);
        }
    }
    return true;
}

}  // namespace plovpack

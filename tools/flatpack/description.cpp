// The text description of a flat: one directive a line, blocks closed by "end". See README.md.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "foundation/common/codepage.h"
#include "tools/common/toolfile.h"
#include "tools/flatpack/flatpack.h"

namespace flatpack {

namespace {

// Split drops lines that are blank or hold only a comment, so words[0] exists on every line the
// parser reads. The number counts from 1 over all lines of the text, dropped ones included, so an
// error names the line as an editor shows it.
struct SLine {
    int number = 0;
    std::vector<std::string> words;
};

// A parser over lines that are split once, in the constructor. Parse takes the top-level
// directives, and each block method takes lines through NextInBlock up to its own end, all moving
// the one cursor m_next. A method returns false once Fail has stored the error, and its callers
// hand that false up. An object parses its text once: the cursor, the version and the frame totals
// are not reset.
class CDescription {
public:
    // Split runs in the body, after the member initializers, so the m_unclosed it sets is not
    // wiped by the default of 0.
    CDescription(const std::string& text, std::string base) : m_base(std::move(base)) { Split(text); }

    // Chunks are appended in the order of the directives, and that order counts: a header sets the
    // version for what follows it, both here and in WriteFlat. An "end" at this level belongs to
    // no block and fails as an unknown directive. On failure flat may already hold the chunks read
    // so far.
    bool Parse(SFlat& flat) {
        while (m_next < m_lines.size()) {
            const SLine& line = m_lines[m_next++];
            // Fail takes its line number from m_line. The pointer stays valid because m_lines does
            // not grow after the constructor.
            m_line = &line;
            const std::string& verb = line.words[0];
            if (verb == "header") {
                SHeader header;
                if (!ParseHeader(line, header)) return false;
                // Library images, timelines and emitters are encoded while they are parsed, with
                // the version known at that moment, so the header has to come before the library.
                // Until a header is read the version is 0.
                m_version = header.version;
                flat.chunks.push_back(HeaderChunk(header));
            } else if (verb == "marker") {
                if (line.words.size() != 1) return Fail("marker takes nothing");
                flat.chunks.push_back(MarkerChunk());
            } else if (verb == "raw") {
                // WriteChunk copies at most four tag bytes, so a longer tag would be cut short.
                // "raw AB 01 02" gives the tag AB, filled up with two zeros on writing, and a
                // payload of two bytes.
                if (line.words.size() < 2 || line.words[1].size() > 4) return Fail("raw takes a tag of 1-4 characters");
                std::vector<uint8_t> payload;
                if (!Hex(line, 2, payload)) return false;
                flat.chunks.push_back(RawChunk(line.words[1], std::move(payload)));
            } else if (verb == "timeline") {
                if (line.words.size() != 1) return Fail("the main timeline has no name");
                STimeline timeline;
                if (!ParseTimeline(timeline)) return false;
                flat.chunks.push_back(TimelineChunk(timeline));
            } else if (verb == "library") {
                SChunk chunk = LibraryChunk({});
                if (line.words.size() == 3 && line.words[1] == "count") {
                    int32_t count = 0;
                    if (!Int(line.words[2], count)) return false;
                    // Written in place of the real number of items: "library count 5" with two
                    // items in the block writes 5 and then the two items.
                    chunk.library.countField = count;
                } else if (line.words.size() != 1) {
                    return Fail("library takes nothing or \"count N\"");
                }
                if (!ParseLibrary(chunk.library)) return false;
                flat.chunks.push_back(std::move(chunk));
            } else if (verb == "atlases") {
                std::vector<SAtlas> atlases;
                if (!ParseAtlases(atlases)) return false;
                flat.chunks.push_back(AtlasChunk(std::move(atlases)));
            } else {
                return Fail("unknown directive " + verb);
            }
        }
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    // ---- Lines and words

    void Split(const std::string& text) {
        // Quotes join what they touch: ab"c d"e is the one word abc de. Outside quotes a # ends
        // the line even inside a word, so a#b gives a; inside quotes it is an ordinary character.
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            SLine line;
            line.number = number;
            std::string word;
            // inWord is kept apart from the text of the word so that "" counts as an empty word
            // and is not lost. Both flags start afresh on each line, so a quote cannot run on into
            // the next one.
            bool inWord = false, quoted = false;
            for (size_t i = 0; i < raw.size(); ++i) {
                const char c = raw[i];
                if (quoted) {
                    // Only \" and \\ are escapes: other backslashes stay, as in Windows names.
                    if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
                        // Taking the escaped character here steps i past it, so an escaped quote
                        // is not seen again as the closing one.
                        word += raw[++i];
                    } else if (c == '"') {
                        quoted = false;
                    } else {
                        word += c;
                    }
                } else if (c == '"') {
                    quoted = inWord = true;
                } else if (c == '#') {
                    break;
                } else if (c == ' ' || c == '\t' || c == '\r') {
                    // A carriage return counts as a blank, since getline leaves it on lines that
                    // end in CR LF.
                    if (inWord) line.words.push_back(word);
                    word.clear();
                    inWord = false;
                } else {
                    word += c;
                    inWord = true;
                }
            }
            // Only noted, as a constructor has no result to return; ParseDescription asks for it
            // before parsing. With several such lines the last one is kept.
            if (quoted) m_unclosed = number;
            if (inWord) line.words.push_back(word);
            if (!line.words.empty()) m_lines.push_back(std::move(line));
        }
    }

    bool Fail(const std::string& why) {
        // The result is false in every case, so callers can write "return Fail(...)". A later call
        // replaces the message. The number is left out while no line has been taken.
        m_error = (m_line ? "line " + std::to_string(m_line->number) + ": " : std::string()) + why;
        return false;
    }

    bool Int(const std::string& word, int32_t& value) {
        char* end = nullptr;
        errno = 0;
        // Base 0 goes by the prefix: 0x10 is 16, 010 is 8. *end is not zero when something follows
        // the digits, as in 12px. errno catches what does not fit long long, and has to be cleared
        // first because strtoll does not do so; the range test catches values such as 3000000000.
        const long long v = std::strtoll(word.c_str(), &end, 0);
        if (word.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX)
            return Fail("\"" + word + "\" is not a 32-bit whole number");
        value = static_cast<int32_t>(v);
        return true;
    }

    bool Float(const std::string& word, float& value) {
        char* end = nullptr;
        const float v = std::strtof(word.c_str(), &end);
        // strtof gives infinity on overflow and also reads the words inf and nan; isfinite turns
        // all of these away.
        if (word.empty() || *end || !std::isfinite(v)) return Fail("\"" + word + "\" is not a number");
        value = v;
        return true;
    }

    // The words after the verb from `first` on, as values of the given kinds.
    template <class... T>
    bool Values(const SLine& line, size_t first, T&... values) {
        // Only a shortage is caught: with first = 2 and two values the line needs at least four
        // words. Extra words are left to the caller.
        if (line.words.size() < first + sizeof...(T)) return Fail(line.words[0] + " needs more values");
        size_t i = first;
        // The type of each target picks the Value overload that reads its word. && goes from left
        // to right and stops at the first failure, so i++ keeps words and targets in step, and
        // targets before the bad word are already set.
        return (Value(line.words[i++], values) && ...);
    }
    bool Value(const std::string& word, int32_t& v) { return Int(word, v); }
    bool Value(const std::string& word, float& v) { return Float(word, v); }
    bool Value(const std::string& word, std::string& v) {
        // Callers that take a word directly, such as the layer's item, have to make this call
        // themselves.
        v = common::Cp932(word);
        return true;
    }

    bool Hex(const SLine& line, size_t first, std::vector<uint8_t>& out) {
        std::string digits;
        // Words are joined first, so blanks between digits do not matter: "0a 0b", "0a0b" and "0
        // a0b" all give the bytes 10 and 11.
        for (size_t i = first; i < line.words.size(); ++i) digits += line.words[i];
        if (digits.size() % 2 != 0) return Fail("hex bytes need an even count of digits");
        for (size_t i = 0; i < digits.size(); i += 2) {
            const std::string pair = digits.substr(i, 2);
            char* end = nullptr;
            const long v = std::strtol(pair.c_str(), &end, 16);
            // strtol accepts a sign or a blank before the digit, as in +5, so the first character
            // is tested on its own. *end catches a bad second character, also in 0x, where strtol
            // stops at the x.
            if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return Fail("bad hex byte " + pair);
            out.push_back(static_cast<uint8_t>(v));
        }
        return true;
    }

    bool ReadFile(const std::string& name, std::vector<uint8_t>& bytes) {
        // An absolute name is used as it stands, others are looked up under the base folder. File
        // names do not go through Cp932, unlike the names stored in the flat.
        const std::string path = name.empty() || name[0] == '/' ? name : m_base + "/" + name;
        std::string why;
        return toolfile::ReadWhole(path, bytes, &why) || Fail(why);
    }

    // The next line of a block; false at the end of the text (the block is not closed).
    const SLine* NextInBlock(const char* block) {
        // The error is set here, so a block method just returns false when its loop runs out.
        // m_line is left alone and still names the last line read.
        if (m_next >= m_lines.size()) {
            Fail(std::string(block) + " is not closed by end");
            return nullptr;
        }
        m_line = &m_lines[m_next++];
        return m_line;
    }

    // ---- Directives

    bool ParseHeader(const SLine& line, SHeader& h) {
        if (line.words.size() < 2 || (line.words[1] != "old" && line.words[1] != "new"))
            return Fail("header takes old or new first");
        // The form picks the layout in HeaderPayload and also counts in WriteFlat, where a new
        // header above version 11 turns on the scrambling of the library.
        h.newForm = line.words[1] == "new";
        // Fields come in any order, and one given twice keeps its last value. Each branch moves i
        // past the field name and its values, so "view 640 480" moves it by 3. ok is tested in the
        // same turn: after a field cut short i may lie past the end, and the loop would otherwise
        // finish as a success.
        for (size_t i = 2; i < line.words.size();) {
            const std::string& key = line.words[i];
            bool ok = false;
            if (key == "version")
                ok = Values(line, i + 1, h.version), i += 2;
            else if (key == "fps")
                ok = Values(line, i + 1, h.fps), i += 2;
            else if (key == "view")
                ok = Values(line, i + 1, h.viewWidth, h.viewHeight), i += 3;
            else if (key == "camera")
                ok = Values(line, i + 1, h.cameraDistance, h.viewWidthMetres), i += 3;
            else if (key == "part")
                ok = Values(line, i + 1, h.partWidth, h.partHeight), i += 3;
            else if (key == "reserved")
                ok = Values(line, i + 1, h.reserved), i += 2;
            else
                return Fail("unknown header field " + key);
            if (!ok) return false;
        }
        return true;
    }

    bool ParseKey(const SLine& line, SGraphicKey& k) {
        // Works like the loop in ParseHeader. Fields not named keep the defaults of SGraphicKey,
        // the same ones WriteLayer writes for a frame without keys before version 15. The two
        // flips are switches without a value, so they move i by one.
        for (size_t i = 1; i < line.words.size();) {
            const std::string& f = line.words[i];
            bool ok = true;
            if (f == "x")
                ok = Values(line, i + 1, k.x), i += 2;
            else if (f == "y")
                ok = Values(line, i + 1, k.y), i += 2;
            else if (f == "scale")
                ok = Values(line, i + 1, k.scaleX, k.scaleY), i += 3;
            else if (f == "rotate")
                ok = Values(line, i + 1, k.rotationX, k.rotationY, k.rotationZ), i += 4;
            else if (f == "add")
                ok = Values(line, i + 1, k.addR, k.addG, k.addB), i += 4;
            else if (f == "multiply")
                ok = Values(line, i + 1, k.multiplyR, k.multiplyG, k.multiplyB), i += 4;
            else if (f == "alpha")
                ok = Values(line, i + 1, k.alpha), i += 2;
            else if (f == "area")
                ok = Values(line, i + 1, k.areaX, k.areaY, k.areaWidth, k.areaHeight), i += 5;
            else if (f == "filter")
                ok = Values(line, i + 1, k.drawFilter), i += 2;
            else if (f == "mode")
                ok = Values(line, i + 1, k.modeFlag), i += 2;
            else if (f == "origin")
                ok = Values(line, i + 1, k.originX, k.originY), i += 3;
            else if (f == "origin-mode")
                ok = Values(line, i + 1, k.originMode), i += 2;
            else if (f == "flip-tb")
                k.flipTopBottom = true, ++i;
            else if (f == "flip-lr")
                k.flipLeftRight = true, ++i;
            else
                return Fail("unknown key field " + f);
            if (!ok) return false;
        }
        return true;
    }

    bool ParseScriptKey(const SLine& line, SScriptKey& key) {
        // The frame is required and stands right after the verb. The order of the other fields is
        // not kept, since WriteLayer writes value, flag, label and the other tags in that fixed
        // order; the tags keep their order among themselves.
        if (!Values(line, 1, key.frame)) return false;
        for (size_t i = 2; i < line.words.size();) {
            const std::string& f = line.words[i];
            bool ok = true;
            if (f == "value") {
                int32_t v = 0;
                ok = Values(line, i + 1, v), i += 2;
                // Values needs a plain int32_t to pick its overload, hence the local. The
                // assignment also runs after a failed read, but then false is returned below and
                // the caller drops the key.
                key.value = v;
            } else if (f == "label") {
                std::string label;
                ok = Values(line, i + 1, label), i += 2;
                key.label = label;
            } else if (f == "tag") {
                int32_t tag = 0;
                ok = Values(line, i + 1, tag), i += 2;
                key.otherTags.push_back(tag);
            } else if (f == "flag") {
                key.flag = true, ++i;
            } else if (f == "open") {
                // Leaves out the zero that WriteLayer otherwise puts after the key's tags.
                key.terminated = false, ++i;
            } else {
                return Fail("unknown script key field " + f);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool ParseTimeline(STimeline& timeline) {
        // layer and frame are the place that later lines write to. A new layer sets frame back to
        // 0, so a key before any frame line lands on frame 0.
        SLayer* layer = nullptr;
        int32_t frame = 0;
        while (const SLine* line = NextInBlock("timeline")) {
            const std::string& verb = line->words[0];
            if (verb == "end") return true;
            if (verb == "layer") {
                SLayer l;
                if (!Values(*line, 1, l.name, l.type, l.start, l.length)) return false;
                // "layer bg 3 0 60" has 5 words and "layer bg 3 0 60 item logo" has 7; other
                // counts are refused.
                if (line->words.size() == 7 && line->words[5] == "item") {
                    l.item = common::Cp932(line->words[6]);
                } else if (line->words.size() != 5) {
                    return Fail("layer takes NAME TYPE START LENGTH [item ITEM]");
                }
                // A graphic layer writes a record (or a key count) for every frame of its length,
                // and its keys are kept by frame: a few words must not make gigabytes.
                if (l.type == 3 && l.length > 0) {
                    // A frame is a key count from version 15, else one whole key record.
                    const int64_t frameBytes = m_version >= 15 ? 4 : m_version >= 9 ? 100 : m_version >= 8 ? 96 : 92;
                    // The totals cover the main timeline and those in the library together, as
                    // they are not reset between calls. Negative lengths do not get here, so they
                    // cannot lower them. The sizes match WriteGraphicKey: 23 fields of 4 bytes
                    // make 92, with one more field from version 8 and another from version 9. A
                    // layer of 1000 frames at version 8 adds 96000 bytes.
                    m_graphicFrames += l.length;
                    m_graphicFrameBytes += l.length * frameBytes;
                    if (m_graphicFrames > kMaxGraphicFrames)
                        return Fail("the graphic layers pass " + std::to_string(kMaxGraphicFrames) + " frames in all");
                    if (m_graphicFrameBytes > kMaxGraphicFrameBytes)
                        return Fail("the graphic layers' frames pass " + std::to_string(kMaxGraphicFrameBytes) +
                                    " bytes in all (" + std::to_string(frameBytes) + " a frame at version " +
                                    std::to_string(m_version) + ")");
                }
                timeline.layers.push_back(std::move(l));
                // push_back may move the layers and leave an older pointer dangling, so the
                // pointer is taken again after each one.
                layer = &timeline.layers.back();
                frame = 0;
                continue;
            }
            if (!layer) return Fail(verb + " before any layer");
            if (verb == "frame") {
                if (!Values(*line, 1, frame)) return false;
                // Frames count from the start of the layer: a length of 60 allows 0 to 59.
                if (frame < 0 || frame >= layer->length) return Fail("frame outside the layer");
            } else if (verb == "key") {
                SGraphicKey key;
                if (!ParseKey(*line, key)) return false;
                // frames reaches only to the highest frame with a key; WriteLayer treats those
                // past its end as empty. A frame can hold several keys, in the order of their
                // lines.
                if (static_cast<int32_t>(layer->frames.size()) <= frame) layer->frames.resize(frame + 1);
                layer->frames[frame].push_back(key);
            } else if (verb == "sound") {
                for (size_t i = 1; i < line->words.size(); ++i) {
                    int32_t f = 0;
                    if (!Int(line->words[i], f)) return false;
                    // Several sound lines in one layer add to the same list.
                    layer->soundFrames.push_back(f);
                }
            } else if (verb == "script") {
                SScriptKey key;
                if (!ParseScriptKey(*line, key)) return false;
                layer->scriptKeys.push_back(std::move(key));
            } else {
                return Fail("unknown timeline line " + verb);
            }
        }
        return false;
    }

    bool ParseEmitter(SEmitter& e) {
        // Fields may come in any order, one a line. EmitterBytes puts them in file order and
        // leaves out those the version does not have, without an error here. Fields not given keep
        // the defaults of SEmitter.
        while (const SLine* line = NextInBlock("emitter")) {
            const SLine& l = *line;
            const std::string& f = l.words[0];
            bool ok = true;
            if (f == "end") return true;
            if (f == "particle")
                ok = Values(l, 1, e.particleName);
            else if (f == "origin-mode")
                ok = Values(l, 1, e.originMode);
            else if (f == "area")
                ok = Values(l, 1, e.areaShape, e.areaA, e.areaB);
            else if (f == "total")
                ok = Values(l, 1, e.particleTotal);
            else if (f == "lifetime")
                ok = Values(l, 1, e.lifetime);
            else if (f == "scale" || f == "scale-x" || f == "scale-y") {
                // Rows 0, 1 and 2 are overall, x and y, as EmitterBytes writes them. "scale-x 1
                // 0.1 2 0.2" fills row 1 with start 1, spread 0.1, end 2, spread 0.2.
                auto& s = e.scale[f == "scale" ? 0 : f == "scale-x" ? 1 : 2];
                ok = Values(l, 1, s[0], s[1], s[2], s[3]);
            } else if (f == "scale-shared")
                e.scaleSpreadShared = true;
            else if (f == "direction")
                ok = Values(l, 1, e.directionMode, e.direction[0], e.direction[1], e.direction[2]);
            else if (f == "spread")
                ok = Values(l, 1, e.spreadAngle);
            else if (f == "history")
                ok = Values(l, 1, e.historyMode);
            else if (f == "inherit-position")
                ok = Values(l, 1, e.positionInherit);
            else if (f == "inherit-origin")
                ok = Values(l, 1, e.originInherit);
            else if (f == "inherit")
                ok = Values(l, 1, e.inherit[0], e.inherit[1], e.inherit[2], e.inherit[3], e.inherit[4], e.inherit[5],
                            e.inherit[6], e.inherit[7]);
            else if (f == "speed")
                ok = Values(l, 1, e.speed);
            else if (f == "acceleration")
                ok = Values(l, 1, e.acceleration);
            else if (f == "eased")
                ok = Values(l, 1, e.easedDistance, e.easingPower);
            else if (f == "speed-spread")
                ok = Values(l, 1, e.speedSpread);
            else if (f == "gravity")
                e.gravity = true;
            else if (f == "mass")
                ok = Values(l, 1, e.mass);
            else if (f == "air")
                ok = Values(l, 1, e.airResistance);
            else if (f == "face-motion")
                e.faceMotion = true;
            else if (f == "rotate-x" || f == "rotate-y" || f == "rotate-z") {
                // Rows 0 to 2 are x, y and z. As with scale, the second and fourth values reach
                // the file only from version 1.
                auto& r = e.rotation[f == "rotate-x" ? 0 : f == "rotate-y" ? 1 : 2];
                ok = Values(l, 1, r[0], r[1], r[2], r[3]);
            } else if (f == "rotation-shared")
                e.rotationSpreadShared = true;
            else if (f == "fade")
                ok = Values(l, 1, e.fadeInFrames, e.fadeOutFrames);
            else if (f == "filter")
                ok = Values(l, 1, e.drawFilter);
            else if (f == "seed")
                ok = Values(l, 1, e.seed);
            else if (f == "target") {
                ok = Values(l, 1, e.targetMode, e.target[0], e.target[1], e.target[2]);
                // The image name is optional. The verb, the mode and three values are words 0 to
                // 4, so the name is word 5.
                if (ok && l.words.size() > 5) e.targetImageName = common::Cp932(l.words[5]);
            } else
                return Fail("unknown emitter field " + f);
            if (!ok) return false;
        }
        return false;
    }

    bool ParseLibrary(SLibrary& library) {
        while (const SLine* line = NextInBlock("library")) {
            const SLine& l = *line;
            const std::string& verb = l.words[0];
            // Tested before the name below, because end stands alone on its line.
            if (verb == "end") return true;
            std::string name;
            if (l.words.size() < 2) return Fail(verb + " needs a name");
            name = common::Cp932(l.words[1]);
            if (verb == "image") {
                std::vector<uint8_t> file;
                int32_t mipmap = 0;
                // With too few words ReadFile is not called and the usage text becomes the error.
                // After a failed read the message is already set and must not be replaced.
                if (l.words.size() < 3 || !ReadFile(l.words[2], file))
                    return l.words.size() < 3 ? Fail("image NAME FILE") : false;
                if (l.words.size() == 5 && l.words[3] == "mipmap") {
                    if (!Int(l.words[4], mipmap)) return false;
                } else if (l.words.size() != 3) {
                    return Fail("image NAME FILE [mipmap N]");
                }
                library.items.push_back(ImageItem(name, file, mipmap, m_version));
            } else if (verb == "sound") {
                std::vector<uint8_t> file;
                if (l.words.size() != 3) return Fail("sound NAME FILE");
                if (!ReadFile(l.words[2], file)) return false;
                library.items.push_back(SoundItem(name, file));
            } else if (verb == "timeline") {
                STimeline timeline;
                if (l.words.size() != 2) return Fail("timeline NAME");
                // Takes the lines up to the timeline's own end, so the next line read here is a
                // library line again.
                if (!ParseTimeline(timeline)) return false;
                library.items.push_back(TimelineItem(name, timeline, m_version));
            } else if (verb == "stopmotion") {
                SStopMotion motion;
                // m_error tells two failures apart: it is empty when the word count was wrong and
                // filled when Values refused a word. This works because parsing stops at the first
                // error.
                if (l.words.size() != 5 || !Values(l, 2, motion.baseName, motion.framesPerImage, motion.sequenceMode))
                    return m_error.empty() ? Fail("stopmotion NAME BASE FRAMES-PER-IMAGE MODE") : false;
                library.items.push_back(StopMotionItem(name, motion));
            } else if (verb == "emitter") {
                SEmitter emitter;
                if (l.words.size() != 2) return Fail("emitter NAME");
                if (!ParseEmitter(emitter)) return false;
                library.items.push_back(EmitterItem(name, emitter, m_version));
            } else if (verb == "item") {
                SItem item;
                item.name = name;
                if (l.words.size() < 3 || !Int(l.words[2], item.type))
                    return m_error.empty() ? Fail("item NAME TYPE HEX") : false;
                // The bytes go in as given, without the mipmap number or the compression that
                // other verbs add. They are given unscrambled: LibraryPayload still masks types 6
                // and 7 in a marked flat.
                if (!Hex(l, 3, item.data)) return false;
                library.items.push_back(std::move(item));
            } else {
                return Fail("unknown library item " + verb);
            }
        }
        return false;
    }

    bool ParseAtlases(std::vector<SAtlas>& atlases) {
        while (const SLine* line = NextInBlock("atlases")) {
            const SLine& l = *line;
            const std::string& verb = l.words[0];
            if (verb == "end") return true;
            if (verb == "atlas") {
                if (l.words.size() != 2) return Fail("atlas FILE (or none)");
                SAtlas atlas;
                // "none" gives an atlas with an empty image, which still has its entry and its
                // sprites in the file. A file really called none can be named ./none.
                if (l.words[1] != "none" && !ReadFile(l.words[1], atlas.image)) return false;
                atlases.push_back(std::move(atlas));
            } else if (verb == "sprite") {
                if (atlases.empty()) return Fail("sprite before any atlas");
                SAtlasSprite sprite;
                if (!Values(l, 1, sprite.name, sprite.x, sprite.y, sprite.width, sprite.height)) return false;
                atlases.back().sprites.push_back(std::move(sprite));
            } else {
                return Fail("unknown atlas line " + verb);
            }
        }
        return false;
    }

    std::string m_base;
    std::vector<SLine> m_lines;
    size_t m_next = 0;
    const SLine* m_line = nullptr;
    int32_t m_version = 0;
    int64_t m_graphicFrames = 0;      // the lengths of every graphic layer so far
    int64_t m_graphicFrameBytes = 0;  // and what their frames write
    // 0 means there is none, as line numbers start at 1.
    int m_unclosed = 0;
    std::string m_error;

public:
    int UnclosedQuoteLine() const { return m_unclosed; }
};

}  // namespace

bool ParseDescription(const std::string& text, const std::string& baseFolder, SFlat& flat, std::string* error) {
    CDescription description(text, baseFolder);
    // Checked before parsing, since an open quote swallows the rest of its line and would show up
    // as some less clear error.
    if (description.UnclosedQuoteLine() != 0) {
        if (error) *error = "line " + std::to_string(description.UnclosedQuoteLine()) + ": a quote is not closed";
        return false;
    }
    // Filled apart and moved out at the end, so the caller's flat stays as it was when parsing
    // fails.
    SFlat parsed;
    if (!description.Parse(parsed)) {
        if (error) *error = description.Error();
        return false;
    }
    flat = std::move(parsed);
    return true;
}

}  // namespace flatpack

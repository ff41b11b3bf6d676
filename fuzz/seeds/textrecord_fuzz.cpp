// Seeds for textrecord_fuzz: a decoration record, and text sprite records at the current and an
// old data version (markup, ruby, highlights, a surface area, a line break).
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// The version byte is the data version less 34 and must match the layout of the record, because
// nothing here checks that the two agree.
std::vector<uint8_t> With(uint8_t which, uint8_t version, const fileimage::CFileImageMaker& record) {
    std::vector<uint8_t> out{which, version};
    out.insert(out.end(), record.GetData().begin(), record.GetData().end());
    return out;
}

void Decoration(fileimage::CFileImageMaker& m, int32_t type, int32_t size, int32_t r, int32_t g, int32_t b,
                float weight) {
    // Colours are passed as r, g, b but stored as b, g, r: 10, 20, 30 is written as 30, 20, 10. A
    // whole decoration takes 48 bytes.
    for (int32_t v : {type, size, b, g, r}) m.WriteInt32(v);
    m.WriteFloat(weight);
    m.WriteFloat(1.0f);
    for (int32_t v : {0, 0, 0, 2, 3}) m.WriteInt32(v);
}

void Sprite(fileimage::CFileImageMaker& m, bool oldPosition, const std::string& text) {
    Decoration(m, 256, 16, 255, 255, 255, 0.0f);
    // The second decoration has red 300 and green -1, both outside 0 to 255, so the reader also
    // meets colours that do not fit a byte.
    Decoration(m, 256, 8, 300, -1, 128, 0.5f);
    m.WriteByte(1);
    m.WriteInt32(100);
    m.WriteInt32(40);
    // The old layout stores this field as an int32, the current one as a byte. 0x105 has 5 as its
    // low byte, so cutting it to a byte gives the value of the current form.
    if (oldPosition)
        m.WriteInt32(0x105);
    else
        m.WriteByte(5);
    for (int32_t v : {0, 0, 64, 24}) m.WriteInt32(v);
    // The count 2 covers the ten values that follow, five for each highlight, and must change
    // along with them.
    m.WriteInt32(2);
    for (int32_t v : {0, 2, 255, 0, 0, 3, 4, 0, 0, 255}) m.WriteInt32(v);
    m.WriteString(text);
    m.WriteByte(1);
    m.WriteByte(1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    const uint8_t v45 = 11, v38 = 4;  // 34 + n

    fileimage::CFileImageMaker decoration, current, old;
    Decoration(decoration, 0, 16, 10, 20, 30, 2.0f);
    seeds.push_back(With(0, v45, decoration));
    Sprite(current, false,
           "${pos \x89\x45\x8F\xE3}${font size=24 r=255}ab${/font}\n${time 50}${ruby text=\x82\xA9\x82\xC8}"
           "\x89\xBC\x96\xBC${/ruby}\x81\x5C\x81\x5C\x81\x5C");
    seeds.push_back(With(0x81, v45, current));
    // The old layout is paired with version 38 below; its text ends in an unclosed tag.
    Sprite(old, true, "abc\n\ndef${bogus");
    seeds.push_back(With(1, v38, old));

    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

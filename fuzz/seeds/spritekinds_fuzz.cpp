// Seeds for spritekinds_fuzz: records of each kind as the sprites write them (numerals of every
// display type, at both data versions), movie and 3-D layer records with their creation bytes
// set, flat records with pairs, and alpha-clipper tables.
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/numeral.h"

namespace {

using namespace partsengine;

// Two bytes go in front of the record: the selector, then the data version less 34, so version 45
// is stored as 11 and version 38 as 4.
std::vector<uint8_t> With(uint8_t which, uint8_t version, const std::vector<uint8_t>& record) {
    std::vector<uint8_t> out{which, version};
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// A new maker for each call keeps records apart; the sprite itself is not reset, so it carries its
// settings into the next save.
std::vector<uint8_t> SaveOf(CSprite& s) {
    fileimage::CFileImageMaker out;
    s.Save(out);
    return out.TakeData();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    const uint8_t v45 = 11, v38 = 4;  // 34 + n

    // One sprite is changed in steps and saved after each, so the order of setters and saves
    // decides what each seed holds. The value -1234 and the spacing are set once and not repeated
    // for the later records.
    common::CInterfacePtr<CNumeralSprite> numeral(new CNumeralSprite());
    numeral->SetCommaDisplay(true);
    numeral->SetDigitCount(6);
    numeral->SetZeroPadding(false);
    numeral->SetSpacing(2);
    numeral->SetSurfaceArea(0, 0, 30, 10);
    numeral->SetValue(-1234);
    numeral->SetCG("num%d");
    seeds.push_back(With(0, v45, SaveOf(*numeral.Get())));
    numeral->SetCGWithWidths("strip", {10, 12, 8, 9, 9, 9, 9, 9, 9, 9, 4, 3});
    const std::vector<uint8_t> strip = SaveOf(*numeral.Get());
    seeds.push_back(With(0x80, v45, strip));
    std::vector<uint8_t> old = strip;  // the display type as an int32 before version 39
    // Byte 6 holds the display type. Three zero bytes after it turn it into a little-endian int32,
    // so 02 becomes 02 00 00 00 and the rest of the record moves up by three. The offset 7 depends
    // on the fields before the type keeping their size.
    old.insert(old.begin() + 7, 3, 0);
    // The widened record must go with the old version byte, since the version tells the reader
    // which width to expect.
    seeds.push_back(With(0, v38, old));
    textsurface::CTextSurfaceProperty font;
    font.ConstructFromValues(1, 24, 255, 128, 0, 1.5f, 2.0f, 0, 0, 64);
    numeral->SetFont(font);
    numeral->SetFullWidth(true);
    seeds.push_back(With(0, v45, SaveOf(*numeral.Get())));

    common::CInterfacePtr<CLoopCGSprite> loop(new CLoopCGSprite());
    loop->SetSurfaceArea(1, 2, 3, 4);
    loop->SetLoopCG("anim%03d", 5, 0, 100);
    seeds.push_back(With(1, v45, SaveOf(*loop.Get())));

    common::CInterfacePtr<CHGaugeSprite> gauge(new CHGaugeSprite());
    gauge->SetFraction(50.0f, 200.0f);
    gauge->SetReverse(true);
    gauge->SetSurfaceArea(0, 0, 100, 10);
    // The same bytes serve selectors 2 and 3, so these two seeds differ only in their first byte.
    const std::vector<uint8_t> gaugeRecord = SaveOf(*gauge.Get());
    seeds.push_back(With(2, v45, gaugeRecord));
    seeds.push_back(With(3, v45, gaugeRecord));

    // Both movie records are built by hand, field by field, and differ only in the last int32,
    // which is 1234 in one and -1 in the other.
    for (const int32_t time : {1234, -1}) {
        fileimage::CFileImageMaker movie;
        movie.WriteByte(1);
        movie.WriteString("op.ovk");
        for (const int32_t v : {3, 2, 10, 20, 30, time}) movie.WriteInt32(v);
        seeds.push_back(With(4, v45, movie.GetData()));
    }
    fileimage::CFileImageMaker layer;
    layer.WriteByte(1);
    layer.WriteInt32(0);
    layer.WriteInt32(700);
    seeds.push_back(With(5, v45, layer.GetData()));

    common::CInterfacePtr<CFlatSprite> flat(new CFlatSprite(nullptr, nullptr));
    flat->SetSurfaceArea(1, 2, 30, 40);
    flat->SetCGPair("img", "cg");
    flat->SetSoundPair("se", "se.ogg");
    flat->SetSpeed(2.0f);
    seeds.push_back(With(0x60, v45, SaveOf(*flat.Get())));

    fileimage::CFileImageMaker table;
    // Five int32 values make 20 bytes, or 22 with the prefix; unlike the sprite records, this one
    // carries 0 as its version byte.
    for (const int32_t v : {2, 5, 2, 9, 0}) table.WriteInt32(v);
    seeds.push_back(With(0x70, 0, table.GetData()));

    // Files are numbered in the order of the pushes: the four numerals are seed-0 to seed-3 and
    // the table is seed-11. A push added in the middle renames all that follow.
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

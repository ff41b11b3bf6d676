// Seeds for partsrecord_fuzz: each record kind at the old and the current data version, and a
// low-level part with one state of each kind.
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// Writes sprite records and whole parts field by field, then puts two selector bytes, record kind
// and data version, in front of each. The order and width of the writes are the format, so a
// changed call shifts all that follows it. The current part reuses the bytes of the rectangle and
// detection records, which must therefore be filled first.
std::vector<uint8_t> With(uint8_t which, uint8_t version, const fileimage::CFileImageMaker& record) {
    std::vector<uint8_t> out{which, version};
    out.insert(out.end(), record.GetData().begin(), record.GetData().end());
    return out;
}

void Area(fileimage::CFileImageMaker& m, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t v : {x, y, w, h}) m.WriteInt32(v);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds;
    // The byte holds the offset from 34: 11 selects version 45 and 4 selects version 38.
    const uint8_t v45 = 11, v38 = 4;  // 34 + n

    fileimage::CFileImageMaker cg45, cg38, detection, rect, part;
    cg45.WriteString("");
    cg45.WriteByte(1);
    Area(cg45, 0, 0, 10, 10);
    cg38.WriteString("");
    // The older record has a four-byte value where the version 45 record has a single byte.
    cg38.WriteInt32(0x102);
    Area(cg38, 5, 5, 0, 0);
    detection.WriteString("bg01");
    Area(detection, -1, 0, 10, 10);
    rect.WriteByte(1);
    for (float f : {0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 20.0f, 50.0f, 20.0f}) rect.WriteFloat(f);
    Area(rect, 0, 0, 30, 10);
    seeds.push_back(With(0, v45, cg45));
    seeds.push_back(With(0, v38, cg38));
    seeds.push_back(With(1, v45, detection));
    seeds.push_back(With(2, v45, rect));

    part.WriteByte(1);
    // The number of states that follow, each an int32 kind and then its record; adding a state
    // means raising it.
    part.WriteByte(4);
    part.WriteInt32(17);
    part.WriteString("");
    part.WriteByte(0);
    Area(part, 0, 0, 0, 0);
    part.WriteInt32(23);
    // The bare record is copied, without the two selector bytes that With adds.
    part.WriteBytes(rect.GetData().data(), static_cast<int32_t>(rect.GetSize()));
    part.WriteInt32(25);
    part.WriteBytes(detection.GetData().data(), static_cast<int32_t>(detection.GetSize()));
    part.WriteInt32(99);  // not a sprite kind: a CG sprite
    part.WriteString("");
    part.WriteByte(2);
    Area(part, 1, 2, 3, 4);
    seeds.push_back(With(0xC0, v45, part));

    fileimage::CFileImageMaker oldPart;
    oldPart.WriteByte(0);
    // The state count takes four bytes here, against one byte in the current part.
    oldPart.WriteInt32(1);
    oldPart.WriteInt32(17);
    oldPart.WriteString("");
    oldPart.WriteInt32(1);
    Area(oldPart, 0, 0, 0, 0);
    seeds.push_back(With(0xC1, v38, oldPart));

    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

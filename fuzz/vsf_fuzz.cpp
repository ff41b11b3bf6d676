// VSFile reading from arbitrary file bytes. Every read must end inside the bytes, and each read
// takes at least its tag byte, so a script loop of reads always ends. Where every read finds the
// tag it asks for, writing the values read gives the file back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "libraries/vsfile/vsfile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    const std::vector<uint8_t> file(data, data + size);

    // Reads that follow the tags: each read asks for the kind the next byte names.
    {
        vsfile::CVSFile reader;
        if (!reader.StartReading(file, "fuzz") || !reader.IsReading()) return 0;
        fileimage::CFileImageMaker rebuilt;
        rebuilt.WriteString("VSF");
        rebuilt.WriteInt32(0);
        bool whole = true;
        for (size_t pos = 8; pos < size;) {
            int32_t i = 0;
            float f = 0;
            std::string s;
            bool ok = false;
            switch (data[pos]) {
            case vsfile::kTagBool:
                ok = reader.ReadBool(i);
                if (ok) rebuilt.WriteByte(0), rebuilt.WriteByte(static_cast<uint8_t>(i));
                break;
            case vsfile::kTagInt:
                ok = reader.ReadInt(i);
                if (ok) rebuilt.WriteByte(1), rebuilt.WriteInt32(i);
                break;
            case vsfile::kTagFloat:
                ok = reader.ReadFloat(f);
                if (ok) rebuilt.WriteByte(2), rebuilt.WriteFloat(f);
                break;
            case vsfile::kTagString:
                ok = reader.ReadString(s);
                if (ok) rebuilt.WriteByte(3), rebuilt.WriteString(s);
                break;
            default:
                Check(!reader.ReadBool(i));  // a foreign tag is refused and taken
                break;
            }
            if (!ok) {
                whole = false;
                break;
            }
            pos = rebuilt.GetSize();
        }
        if (whole) Check(rebuilt.GetData() == file);
    }

    // Reads of a fixed kind in turn: each one takes at least one byte until none is left.
    vsfile::CVSFile reader;
    Check(reader.StartReading(file, "fuzz"));
    for (size_t n = 0; n <= size; ++n) {
        int32_t i = 0;
        float f = 0;
        std::string s;
        // Every reader runs, whatever the others answer.
        reader.ReadBool(i);
        reader.ReadInt(i);
        reader.ReadFloat(f);
        reader.ReadString(s);
    }
    int32_t i = 0;
    Check(!reader.ReadBool(i));  // everything was taken
    return 0;
}

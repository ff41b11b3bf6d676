// Light-parameter blocks and the 3-D files' binary value readers over hostile bytes: a block that
// reads must write back to the same 172 bytes; one that does not leaves the defaults; the vector
// and int-list readers never read past the end nor size a list beyond the bytes left.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "plovengine/resource/lightparam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        plovengine::CLightParamList list;
        fileimage::CFileImageAnalyser reader(data, size);
        if (list.Read(reader)) {
            if (size < static_cast<size_t>(plovengine::kLightParamBlockSize)) std::abort();
            fileimage::CFileImageMaker maker;
            list.Write(maker);
            if (maker.GetSize() != static_cast<size_t>(plovengine::kLightParamBlockSize) ||
                std::memcmp(maker.GetData().data(), data, maker.GetSize()) != 0)
                std::abort();
        } else {
            for (size_t i = 0; i < list.GetValues().size(); ++i)
                if (std::bit_cast<uint32_t>(list.GetValues()[i]) !=
                    std::bit_cast<uint32_t>(plovengine::CLightParamList::Defaults()[i]))
                    std::abort();
        }
    }
    // The helpers one after another, as a file reader would call them.
    fileimage::CFileImageAnalyser reader(data, size);
    std::vector<int32_t> list;
    math3d::S3D v3;
    plovengine::SVector4 v4;
    for (int step = 0; step < 64 && !reader.IsEnd(); ++step) {
        const size_t before = reader.GetRemaining();
        bool ok = false;
        switch (step % 3) {
        case 0: ok = plovengine::ReadIntVector(reader, list); break;
        case 1: ok = plovengine::ReadVector3(reader, v3); break;
        default: ok = plovengine::ReadVector4(reader, v4); break;
        }
        if (ok && step % 3 == 0 && list.size() > before / 4) std::abort();
        if (!ok && step % 3 != 0 && reader.GetRemaining() != before) std::abort();
        if (!ok) break;
    }
    return 0;
}

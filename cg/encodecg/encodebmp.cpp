// BMP encoder: the screenshot format, 24 bits per pixel, rows bottom-up padded to 4 bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cg/encodecg/encodecg.h"
#include "cg/encodecg/encodeutil.h"
#include "foundation/fileimage/fileimage.h"

namespace encodecg {

namespace {

constexpr int32_t kBmpHeaderBytes = 54;

class CEncodeBMP : public common::SuicideRefCounter<IEncodeCG> {
public:
    IMemory* Encode(ISurface* surface, int32_t) override {
        int32_t width = 0, height = 0;
        if (!GetEncodableSize(surface, width, height)) return nullptr;
        // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, (15 + 3) & ~3 = 16. The
        // 64-bit arithmetic lets the size test below see the true total before anything is
        // narrowed to 32 bits.
        const int64_t rowBytes = (int64_t{width} * 3 + 3) & ~int64_t{3};
        const int64_t imageBytes = rowBytes * height;
        if (imageBytes + kBmpHeaderBytes > INT32_MAX) return nullptr;

        auto* memory = new common::CIMemory();
        if (!memory->Reset(static_cast<int32_t>(imageBytes + kBmpHeaderBytes))) {
            memory->Release();
            return nullptr;
        }
        fileimage::CFileImageMaker header;
        // The writes must add up to kBmpHeaderBytes, since pixels are stored from that offset: 2 +
        // 3 * 4 = 14 bytes of file header, then the 40-byte info header.
        header.WriteText("BM");
        header.WriteInt32(static_cast<int32_t>(kBmpHeaderBytes + imageBytes));
        header.WriteInt32(0);
        header.WriteInt32(kBmpHeaderBytes);
        header.WriteInt32(40);
        header.WriteInt32(width);
        header.WriteInt32(height);  // positive: bottom-up rows
        header.WriteInt16(1);
        header.WriteInt16(24);
        header.WriteInt32(0);  // no compression
        header.WriteInt32(static_cast<int32_t>(imageBytes));
        for (int i = 0; i < 4; ++i) header.WriteInt32(0);

        uint8_t* out = memory->GetData();
        const std::vector<uint8_t>& head = header.GetData();
        std::copy(head.begin(), head.end(), out);
        // Reset zero-filled the block, so row padding is already 0.
        for (int32_t y = 0; y < height; ++y) {
            // File row 0 is the surface's last row: with height 10, y = 0 reads surface row 9.
            const uint8_t* src = surface->GetPixelAddress(0, height - 1 - y);
            uint8_t* dst = out + kBmpHeaderBytes + rowBytes * y;
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
                // BMP stores B, G, R while the surface holds R, G, B, A, so bytes 0 and 2 change
                // places and the fourth is skipped.
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        return memory;
    }
};

}  // namespace

IEncodeCG* CreateEncodeBMP() { return new CEncodeBMP(); }

}  // namespace encodecg

// Seeds for sf_compiled_fuzz: whole entries compiled by sfpack (mode 0) and their inflated
// bodies (mode 1), each with the mode byte in front.
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/wembly/zlibcodec.h"
#include "fuzz/seeds/seedwriter.h"
#include "tools/sfpack/sfpack.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The source goes through common::Cp932 before it is compiled, so the double-byte function and
    // attribute names reach sfpack as cp932 bytes.
    const std::string text = common::Cp932(
        "void A() [\"k\", \"v\"] { 'Hello.' F(30, -x, \"s\", , 1.5, true); if(C(\"x\")==1){ 'a' } IF(D()==0) {} }\n"
        "void 場面 [\"背景\", \"bg\"] [\"bgm\", \"01\"] { 'こんにちは' }\n"
        "void Empty {}\n");
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    if (!sfpack::CompileText(text, "seed", entries, error)) seedwriter::Fail(error);
    int n = 0;
    for (const zpkpack::SEntry& e : entries) {
        // The vector starts with mode byte 0 and the untouched entry follows, so entry offsets are
        // one higher in the seed file.
        std::vector<uint8_t> whole{0};
        whole.insert(whole.end(), e.data.begin(), e.data.end());
        seedwriter::Write(dir, "entry-" + std::to_string(n), whole);
        // Bytes 12 to 15 hold the inflated size, low byte first: 00 01 00 00 gives 256. The top
        // byte is widened to uint32_t before the shift because 0x80 or more would not fit a signed
        // int there.
        const uint32_t unpacked =
            e.data[12] | e.data[13] << 8 | e.data[14] << 16 | static_cast<uint32_t>(e.data[15]) << 24;
        // One byte more than the inflated size, so the mode byte takes index 0 and the inflated
        // data starts at index 1.
        std::vector<uint8_t> body(unpacked + 1);
        body[0] = 1;
        auto inflater = wembly::CreateZlibDecompressor();
        // The compressed stream follows the 16 header bytes, so each entry must hold at least
        // those.
        if (!inflater->Decompress(body.data() + 1, unpacked, e.data.data() + 16,
                                  static_cast<uint32_t>(e.data.size() - 16)))
            seedwriter::Fail("body " + std::to_string(n));
        seedwriter::Write(dir, "body-" + std::to_string(n), body);
        ++n;
    }
    return 0;
}

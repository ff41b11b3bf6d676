// Seeds for msk_fuzz: files as a store saves them (no marks, marks, a carried text), each behind
// the message count of the game reading it: the same, more and fewer messages.
#include <cstdint>
#include <string>
#include <vector>

#include "adv/msgskip/msgskip.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

std::vector<uint8_t> WithCount(int32_t count, std::vector<uint8_t> image) {
    image.insert(image.begin(), {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    msgskip::CMsgSkip plain;
    plain.Init(20, "");
    for (int32_t n : {0, 3, 9, 19}) plain.SetRead(n);
    const std::vector<uint8_t> plainImage = plain.MakeImage();
    seedwriter::Write(dir, "same-count", WithCount(20, plainImage));
    seedwriter::Write(dir, "more-messages", WithCount(30, plainImage));
    seedwriter::Write(dir, "fewer-messages", WithCount(10, plainImage));

    msgskip::CMsgSkip marked;
    marked.Init(100, "");
    marked.SetRead(42);
    marked.RecordMark("route-a", 1, 5);
    marked.RecordMark("\x8C\xAE", 2, 9);
    seedwriter::Write(dir, "marks", WithCount(100, marked.MakeImage()));
    return 0;
}

// Seeds for textedit_fuzz: typing double-byte text and moving over it, selecting with Shift and
// copying, cutting and pasting, a small maximum, a script's text, and a spin box field fixed
// with a number and with a word; lines typed into a multi-line box and walked up and down.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

namespace {

// Operation bytes as the target reads them: op, key index, then any text.
std::vector<uint8_t> Ops(uint8_t first, std::initializer_list<std::vector<uint8_t>> steps) {
    std::vector<uint8_t> out{first};
    for (const auto& step : steps) out.insert(out.end(), step.begin(), step.end());
    return out;
}

std::vector<uint8_t> Type(const std::string& text) {
    std::vector<uint8_t> out{4, 0, static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Key indices: 0 button, 1 Backspace, 2 Enter, 3 Shift, 4 Ctrl, 5 End, 6 Home, 7 Left, 8 Up,
// 9 Right, 10 Down, 11 Delete, 12 A, 13 C, 14 V, 15 X.
std::vector<uint8_t> Tap(uint8_t key) { return {0, key, 1, key, 2, key, 3, key}; }
const std::vector<uint8_t> kFrame{8, 0};

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "type_and_move",
                      Ops(0, {Type("a\x82\xa0\x88\x9f"
                                   "b"),
                              kFrame, Tap(7), Tap(7), Tap(1), Tap(9), kFrame}));
    seedwriter::Write(dir, "select_copy_paste",
                      Ops(0, {Type("abcdef"),
                              kFrame,
                              Tap(6),
                              {1, 3},
                              Tap(9),
                              Tap(9),
                              {3, 3},
                              {1, 4},
                              Tap(13),
                              Tap(15),
                              Tap(5),
                              Tap(14),
                              {3, 4},
                              kFrame}));
    seedwriter::Write(dir, "maximum",
                      Ops(0, {{6, 0, 3}, Type("\x82\xa0\x82\xa0\x82\xa0\x82\xa0"), kFrame, {6, 0, 0}, kFrame}));
    seedwriter::Write(dir, "script_text", Ops(0, {{7, 0, 4, 'x', 'y', 0x81, 'z'}, kFrame, Tap(5), Tap(7), kFrame}));
    seedwriter::Write(dir, "spin_number", Ops(1, {{2}, Type("3.5"), kFrame, Tap(2)}));
    seedwriter::Write(dir, "spin_word", Ops(1, {{0}, Tap(4), Type("abc"), kFrame}));
    seedwriter::Write(dir, "multi_lines",
                      Ops(2, {Type("ab"),
                              Tap(2),
                              Type("cdef"),
                              kFrame,
                              Tap(8),
                              Tap(10),
                              Tap(6),
                              Tap(5),
                              {8 | 0x30, 0},
                              Tap(1),
                              kFrame}));
    return 0;
}

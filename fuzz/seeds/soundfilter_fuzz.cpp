// Seeds for soundfilter_fuzz: the filter sets of the sound tests, one set holding every kind
// with its parameters, and sets of hostile values, as cp932 EX text.
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// One set under the filter key; `entries` are lines at depth 2 and below, without the set line.
std::string Set(const std::string& name, const std::string& entries) {
    // The set name sits one star deep under the key, so the entries passed in must start at two
    // stars, which is the default of Entry.
    return "Ｅ＿音声加工\r\n*\t" + name + "\r\n" + entries;
}

// The name line gets `stars` and everything that belongs to it gets one star more. With the
// default, the "gain" entry becomes a two-star line "gain" followed by three-star lines for its
// kind and "ratio = 1.5". A larger `stars` makes the entry a child of whatever line stands above
// it at one star less.
std::string Entry(const std::string& name, const std::string& kind, const std::vector<std::string>& values,
                  const std::string& stars = "*\t*\t") {
    std::string out = stars + name + "\r\n" + stars + "*\t種類 = \"" + kind + "\"\r\n";
    // Values are copied as they stand, while the kind is quoted above. A caller can therefore pass
    // numbers, lists such as "tapL = [3, 5]", or a bare name such as "reverb" that opens a node
    // for nested entries.
    for (const std::string& v : values) out += stars + "*\t" + v + "\r\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Order matters here, because nesting comes only from the star count and the line above. "rev"
    // ends with the bare three-star line "reverb", so the four-star entry "c" right after it
    // becomes its child; "light", "pitch" and "dual" take their children the same way. An entry
    // moved between such a pair would take the child's place under the wrong parent or leave the
    // node empty.
    const std::string every =
        Entry("lp", "ローパスフィルタ", {"freq = 1000.0", "qFactor = 0.7071"}) +
        Entry("hp", "ハイパスフィルタ", {"freq = 200.0", "qFactor = 0.5"}) +
        Entry("bp", "バンドパスフィルタ", {"freq = 1500.0", "bandwidth = 2.0"}) +
        Entry("eq", "イコライザ", {"freq = 3000.0", "qFactor = 1.0", "ratio = 2.0"}) +
        Entry("ap", "オールパスフィルタ", {"delayTime = 5", "a = 0.7"}) +
        Entry("comb", "コムフィルタ", {"delayTime = 10", "inputRatio = 1.0", "feedbackRatio = 0.5"}) +
        Entry("mc", "マルチコムフィルタ", {"tapL = [3, 5]", "tapR = [4]", "feedbackRatio = 0.6"}) +
        Entry("mt", "マルチタップディレイ", {"tapL = [0, 2]", "tapR = [1]", "delaySignalRatio = 0.3"}) +
        Entry("gain", "ゲイン", {"ratio = 1.5"}) + Entry("limit", "リミット", {"ratio = 0.5", "returnTime = 10"}) +
        Entry("clip", "クリップ", {"ratio = 0.8"}) +
        Entry("shift", "ピッチシフト", {"stretch = 0.5", "windowWidth = 64", "fadeWidth = 16"}) +
        Entry("speed", "スピード", {"ratio = 0.5"}) +
        Entry("ts", "タイムストレッチ", {"ratio = 1.5", "windowWidth = 64", "fadeWidth = 16"}) +
        Entry("rev", "リバーブ", {"preDelay = 2", "reverbSignalRatio = 0.3", "reverb"}) +
        Entry("c", "コムフィルタ", {"delayTime = 3", "feedbackRatio = 0.7"}, "*\t*\t*\t*\t") +
        Entry("light", "リバーブ（軽量）", {"reverbSignalRatio = 0.5", "reverb"}) +
        Entry("a", "オールパスフィルタ", {"delayTime = 1", "a = 0.5"}, "*\t*\t*\t*\t") +
        Entry("pitch", "ピッチ", {"ratio = 0.5", "pitchShift"}) +
        Entry("s", "ピッチシフト", {"stretch = 2.0", "windowWidth = 32", "fadeWidth = 8"}, "*\t*\t*\t*\t") +
        Entry("dual", "ピッチデュアル", {"ratio = 0.5", "ratio1 = 0.3", "ratio2 = 0.2", "pitch1"}) +
        Entry("g", "ゲイン", {"ratio = 2.0"}, "*\t*\t*\t*\t");
    // Each entry breaks a different expectation: no parameters at all, zero or negative values, a
    // fade of 20 against a window of 10, a delay of 2000000000 that still fits an int32, an empty
    // kind and an unknown one. They share one set, so a reader that stops at the first bad entry
    // would not get to the later ones.
    const std::string hostile =
        Entry("lp", "ローパスフィルタ", {}) + Entry("bp", "バンドパスフィルタ", {"freq = 0.0", "bandwidth = 1.0"}) +
        Entry("comb", "コムフィルタ", {"delayTime = 2000000000", "feedbackRatio = 1.5"}) +
        Entry("ap", "オールパスフィルタ", {"delayTime = -5", "a = 2.0"}) +
        Entry("mt", "マルチタップディレイ", {"inputRatio = 1.0"}) +
        Entry("shift", "ピッチシフト", {"stretch = 0.0", "windowWidth = 0", "fadeWidth = 5"}) +
        Entry("ts", "タイムストレッチ", {"ratio = 1000000.0", "windowWidth = 10", "fadeWidth = 20"}) +
        Entry("speed", "スピード", {"ratio = 0.0"}) + Entry("limit", "リミット", {"ratio = -1.0", "returnTime = -4"}) +
        Entry("empty", "", {}) + Entry("unknown", "謎", {"ratio = 1.0"});
    // The position in this list becomes the number in the file name, so new texts belong at the
    // end if existing names are to stay. The last text skips Set and passes a single star, which
    // puts its entries directly under "T" and their parameters at two stars.
    const std::vector<std::string> utf8 = {
        Set("combLowPass", Entry("echo", "コムフィルタ", {"delayTime = 10", "feedbackRatio = 0.5"}) +
                               Entry("lp", "ローパスフィルタ", {"freq = 1000.0", "qFactor = 0.7071"})),
        Set("cave", Entry("room", "リバーブ", {"preDelay = 20", "reverbSignalRatio = 0.35", "earlyReflection"}) +
                        Entry("taps", "マルチタップディレイ", {"tapL = [0, 7, 13]", "tapR = [0, 5]"}, "*\t*\t*\t*\t")),
        Set("every", every),
        Set("hostile", hostile),
        // A top-level tree read as a set of its own.
        "T\r\n" + Entry("g", "ゲイン", {"ratio = 2.0"}, "*\t") + Entry("s", "スピード", {"ratio = 2.0"}, "*\t"),
    };
    std::vector<std::string> seeds;
    // Conversion comes last, on the assembled text, so keys, kinds and names all end up in the
    // same encoding.
    for (const std::string& text : utf8) seeds.push_back(common::Cp932(text));
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

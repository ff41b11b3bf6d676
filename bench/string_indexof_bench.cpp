// String IndexOf (the String library's FindFirst / FindLast) on a 1 MB cp932 text: ASCII mixed
// with two-byte characters, a third of them with the second byte 0x5C, so the byte search keeps
// meeting matches that start on a second byte and must be thrown away. Measured both on the
// plain text operation and through the dispatcher with the text in a script string page.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "libraries/string/stringlib.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllvalue.h"
#include "vm/vm.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

const std::string& Text() {
    static const std::string text = [] {
        benchdata::XorShift32 rng{0x5EED1234u};
        std::string t;
        t.reserve(kTextBytes + 2);
        while (t.size() < kTextBytes) {
            const uint32_t r = rng() % 6;
            if (r < 3) {
                t.push_back(static_cast<char>('a' + rng() % 26));
            } else if (r == 3) {
                t += "\x95\x5C";  // 表: the second byte is a backslash
            } else if (r == 4) {
                t += "\x82\xA0";  // あ
            } else {
                t.push_back('\\');
            }
        }
        return t;
    }();
    return text;
}

// A needle that occurs once, at the very end.
std::string TailNeedle() { return "\\\\XYZ\x95\x5C"; }
std::string TextWithTail() { return Text() + TailNeedle(); }

void BM_FindFirstAtEnd(benchmark::State& state) {
    const std::string text = TextWithTail();
    const std::string needle = TailNeedle();
    if (stringlib::text::FindFirst(text, needle) != stringlib::text::CountChars(Text()))
        state.SkipWithError("wrong index");
    for (auto _ : state) benchmark::DoNotOptimize(stringlib::text::FindFirst(text, needle));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindFirstAtEnd)->Unit(benchmark::kMillisecond);

// Yardstick: the plain walk over every character start with a strncmp at each.
int32_t CharacterWalkFindFirst(const std::string& text, const std::string& needle) {
    int32_t index = 0;
    for (size_t pos = 0; pos < text.size(); ++index) {
        if (std::strncmp(text.c_str() + pos, needle.c_str(), needle.size()) == 0) return index;
        const auto b = static_cast<unsigned char>(text[pos]);
        pos += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) && pos + 1 < text.size() ? 2 : 1;
    }
    return -1;
}

void BM_FindFirstAtEndCharacterWalk(benchmark::State& state) {
    const std::string text = TextWithTail();
    const std::string needle = TailNeedle();
    if (CharacterWalkFindFirst(text, needle) != stringlib::text::FindFirst(text, needle))
        state.SkipWithError("differs");
    for (auto _ : state) benchmark::DoNotOptimize(CharacterWalkFindFirst(text, needle));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindFirstAtEndCharacterWalk)->Unit(benchmark::kMillisecond);

// Every 0x5C in the text is a byte candidate; only the single-byte ones count.
void BM_FindLastBackslash(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) benchmark::DoNotOptimize(stringlib::text::FindLast(text, "\\"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindLastBackslash)->Unit(benchmark::kMillisecond);

void BM_FindFirstAbsent(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) benchmark::DoNotOptimize(stringlib::text::FindFirst(text, "QQ"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FindFirstAbsent)->Unit(benchmark::kMillisecond);

// The whole library call: argument 0 a string page holding the text, the needle a string value.
void BM_DispatchFindFirstAtEnd(benchmark::State& state) {
    using namespace vormelvm;
    auto* vm = new CPellamVM();
    SetVM(vm);
    std::string error;
    const std::vector<uint8_t> code = okbasm::AssembleOrError(".main main\n.function void main\n EndOfFile\n", error);
    if (code.empty() || !vm->LoadForTest(code.data(), code.size(), false, -1)) {
        state.SkipWithError("script did not load");
    } else {
        const std::string text = TextWithTail();
        CHLLValue subject;
        subject.InitString(text);
        for (auto _ : state) {
            std::vector<CHLLArg> args;
            subject.PushToStack(vm->Stack());
            args.emplace_back(CObjType(kTypeString), vm->Stack());
            CHLLValue needle;
            needle.InitString(TailNeedle());
            needle.PushToStack(vm->Stack());
            args.emplace_back(CObjType(kTypeString), vm->Stack());
            CHLLValue result;
            stringlib::Dispatch(&result, stringlib::kFindFirst, args);
            benchmark::DoNotOptimize(result.value);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    }
    SetVM(nullptr);
    vm->Release();
}
BENCHMARK(BM_DispatchFindFirstAtEnd)->Unit(benchmark::kMillisecond);

}  // namespace

// Scenario functions, read the two ways the engine gets them, each beside its yardstick in the
// same run:
// - compiled: 1,000 functions of 30 lines from an sfpack archive, read through ReadCompiled,
//   against inflating the same entries alone through wembly (the part no reader can avoid);
// - text: finding and building the last of 1,000 functions in a 1 MB scenario text, against the
//   EX tokenizer turning 1 MB of EX text into its token vector.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "adv/advengine/functionsyntax.h"
#include "exfile/extokenizer.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "tools/sfpack/sfpack.h"

namespace {

constexpr int kFunctions = 1000;

// One function of 30 lines: messages, calls with arguments, a condition with its block.
std::string FunctionText(int n) {
    const std::string i = std::to_string(n);
    std::string t = "void Scene" + i + "() [\"背景\", \"bg_" + i + "\"] [\"bgm\", \"track\"]\n{\n";
    for (int k = 0; k < 5; ++k) {
        const std::string kk = std::to_string(k);
        t += "\t'今日は良い天気ですね。散歩にでも行きましょうか、" + kk + "番目の台詞です。'\n";
        t += "\tShowCharacter(\"chara_" + kk + "\", " + kk + ", -1.5, true);\n";
        t += "\tif(CheckFlag(\"flag_" + i + "_" + kk + "\")==1)\n\t{\n";
        t += "\t\tSetVoice(voice" + kk + ", \"v_" + i + "_" + kk + "\");\n\t}\n";
    }
    return t + "}\n\n";
}

const std::string& ScenarioText() {
    static const std::string text = [] {
        std::string utf8;
        for (int n = 0; n < kFunctions; ++n) utf8 += FunctionText(n);
        return common::Cp932(utf8);
    }();
    return text;
}

// The compiled entries as the archive reader hands them out.
const std::vector<std::vector<uint8_t>>& Entries() {
    static const std::vector<std::vector<uint8_t>> entries = [] {
        std::vector<zpkpack::SEntry> packed;
        std::string error;
        if (!sfpack::CompileText(ScenarioText(), "bench", packed, error)) std::abort();
        std::vector<std::vector<uint8_t>> out;
        for (zpkpack::SEntry& e : packed) out.push_back(std::move(e.data));
        return out;
    }();
    return entries;
}

void BM_AdvReadCompiled(benchmark::State& state) {
    const auto& entries = Entries();
    advengine::CFunctionSyntax function;  // the engine keeps one function and loads into it
    int64_t lines = 0;
    for (auto _ : state) {
        for (const auto& entry : entries) {
            fileimage::CFileImageBitAnalyser reader(entry);
            if (!function.ReadCompiled(reader)) state.SkipWithError("read failed");
            lines += function.GetLineCount();
        }
    }
    if (lines != static_cast<int64_t>(state.iterations()) * kFunctions * 30) state.SkipWithError("not 30 lines each");
    state.SetItemsProcessed(state.iterations() * kFunctions);
}
BENCHMARK(BM_AdvReadCompiled)->Unit(benchmark::kMillisecond);

// Yardstick: the header fields and the inflate of the same entries, nothing else.
void BM_AdvInflateEntriesYardstick(benchmark::State& state) {
    const auto& entries = Entries();
    std::vector<uint8_t> body;
    for (auto _ : state) {
        for (const auto& entry : entries) {
            fileimage::CFileImageAnalyser in(entry);
            std::string tag;
            int32_t version = 0, packed = 0, unpacked = 0;
            in.ReadFixedString(tag, 4);
            in.ReadInt32(version);
            in.ReadInt32(packed);
            in.ReadInt32(unpacked);
            body.assign(static_cast<size_t>(unpacked), 0);
            auto inflater = wembly::CreateZlibDecompressor();
            if (!inflater->Decompress(body.data(), static_cast<uint32_t>(unpacked), in.GetCursor(),
                                      static_cast<uint32_t>(packed)))
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFunctions);
}
BENCHMARK(BM_AdvInflateEntriesYardstick)->Unit(benchmark::kMillisecond);

void BM_AdvFindAndBuildLastFunction(benchmark::State& state) {
    const std::string& text = ScenarioText();
    const std::string last = "Scene" + std::to_string(kFunctions - 1);
    advengine::CFunctionSyntax function;
    for (auto _ : state) {
        advengine::CToken token;
        std::string message;
        if (!function.ParseFunctionText(text, last) || !function.BuildLines(token, message) ||
            function.GetLineCount() != 30)
            state.SkipWithError("build failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AdvFindAndBuildLastFunction)->Unit(benchmark::kMillisecond);

// Yardstick: 1 MB of EX text (constants, strings, a table) through the EX tokenizer.
void BM_AdvExTokenizeYardstick(benchmark::State& state) {
    static const std::string ex = [] {
        std::string utf8;
        for (int n = 0; utf8.size() < ScenarioText().size(); ++n) {
            const std::string i = std::to_string(n);
            utf8 += "// 設定 " + i + "\nconst int Value" + i + " = " + i + "\nTitle" + i + " = \"タイトル" + i +
                    "の文字列です。\"\nRow" + i + " (int id, string name, float rate = 1.5)\n{\n\t" + i + ", \"name_" +
                    i + "\", 0.5\n}\n";
        }
        return common::Cp932(utf8);
    }();
    for (auto _ : state) {
        std::string log;
        exfile::CTokenizer tokenizer(&log);
        tokenizer.Init(ex.data(), ex.data() + ex.size());
        std::vector<exfile::SToken> tokens;
        if (!tokenizer.Tokenize(tokens)) state.SkipWithError("EX text did not tokenize");
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ex.size()));
}
BENCHMARK(BM_AdvExTokenizeYardstick)->Unit(benchmark::kMillisecond);

}  // namespace

// Seeds for particleeffect_fuzz: effects using every emitter kind, shape, direction, posture and
// link type, keyed lists in both evaluations, loop copies, carried emitters and folders.
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// Builds effect descriptions as tab-indented text and writes each one as a numbered seed. Key
// makes one property line and Emitter puts a quoted id line above a run of them, so an effect is
// nested calls joined into a string. The shared position, rotation and colour lists are made once
// and reused by the 30 grid effects; two hand-made effects follow. Text stays in the source
// encoding until the final loop converts it to cp932.
std::string Emitter(const std::string& id, const std::string& body) { return "*\t\"" + id + "\"\n" + body; }
std::string Key(const std::string& line) { return "*\t*\t" + line + "\n"; }

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // Key prefixes the first line alone, so the rows and closing brace of a list start at the
    // margin. The last row is at frame 30, the loop end frame set below.
    const std::string path =
        Key("位置リスト (int f, int i, float x, float y, float z, float r, float a) {\n"
            "0, 1, 0, 0, 0, 1, 90\n10, 2, 4, 1, 0, 0, 0\n20, 1, 4, 3, 2, 2, 45\n30, 0, 0, 0, 0, 0, 0\n}");
    const std::string rotation =
        Key("回転リスト (int f, int i, float x, float y, float z) {\n0, 2, 0, 0, 0\n10, 1, 0, 180, 0\n}");
    const std::string colours =
        Key("乗算カラーリスト (int f, int i, float r, float g, float b) {\n0, 1, 1, 0, 0\n20, 0, 0, 1, 0\n}") +
        Key("パーティクル加算カラーリスト (int f, int i, float r, float g, float b) {\n0, 1, 0, 0, 0\n9, 1, 1, 1, 1\n}") +
        Key("アルファリスト (int f, int i, float v) {\n0, 1, 0\n5, 1, 1\n}");
    std::vector<std::string> seeds;
    // Shape also drives the other settings, so they vary without more loops: kind 5 with shape 4
    // gives direction 4 + 5 % 3 = 6, posture 6 and link type 4 % 4 = 0, and becomes seed24.
    for (int kind : {0, 2, 3, 4, 5, 6})
        for (int shape = 0; shape <= 4; ++shape)
            seeds.push_back(
                "ループ開始フレーム = 0\nループ終了フレーム = 30\nエミッタリスト\n" +
                Emitter("1", Key("エミッタ名 = \"a\"") + Key("種類 = " + std::to_string(kind)) +
                                 Key("参照エミッタ = \"b\"") + Key("個数 = 4") + Key("寿命 = [20, 6]") +
                                 Key("生成位置タイプ = " + std::to_string(shape)) +
                                 Key("生成乱数タイプ = " + std::to_string(shape)) + Key("生成範囲 = [1, 2, 3]") +
                                 Key("方向タイプ = " + std::to_string(shape + kind % 3)) + Key("方向 = [0, 1, 0]") +
                                 Key("方向角度 = 30") + Key("姿勢タイプ = " + std::to_string(shape + 2)) +
                                 Key("エミッタ連動タイプ = " + std::to_string(shape % 4)) +
                                 Key("移動タイプ = " + std::to_string(shape % 2)) + Key("速度 = [4, 1]") +
                                 Key("加速度 = [-2]") + Key("自由落下 = 1") + Key("ループコピー数 = 2") +
                                 Key("生成後インスタンス独立 = " + std::to_string(shape % 2)) +
                                 Key("ゴールタイプ = 1") + Key("ゴールエミッタ名 = \"b\"") + path + rotation +
                                 colours) +
                Emitter("2", Key("エミッタ名 = \"b\"") + Key("種類 = 6")) +
                Emitter("3", Key("ParentFolderUID = 2") + Key("個数 = 2") + Key("サイズ = [1.5, 0.2, 0.5, 0.1, 0]")));
    // Each emitter names the other as its reference, which makes a cycle.
    seeds.push_back("エミッタリスト\n" +
                    Emitter("1", Key("エミッタ名 = \"a\"") + Key("種類 = 2") + Key("参照エミッタ = \"b\"")) +
                    Emitter("2", Key("エミッタ名 = \"b\"") + Key("種類 = 2") + Key("参照エミッタ = \"a\"")));
    // The count is the largest int32 value.
    seeds.push_back("エミッタリスト\n" + Emitter("1", Key("個数 = 2147483647")));
    for (size_t i = 0; i < seeds.size(); ++i)
        seedwriter::Write(dir, "seed" + std::to_string(i), common::Cp932(seeds[i]));
    return 0;
}

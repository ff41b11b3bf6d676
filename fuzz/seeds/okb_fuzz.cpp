// Seeds for okb_fuzz: small valid compiled scripts that use every chunk, each once as a whole
// file and once as the bare body that the target packs itself.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tests/vm/okbbuilder.h"

using namespace okbtest;

namespace {

// Builds three script bodies, one rich, one minimal and one with nested types, and returns each in
// two forms, so six seeds come out. The code bytes are assembled first because the function and
// switch tables need an offset into them. main only numbers and writes what this returns.
std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<COkbBody> bodies;

    CCodeBytes code;
    code.Op(97, {0}).Op(0, {1}).Op(0, {2}).Op(9).Op(1).Op(126, {0}).Op(47);
    // Taken between the two runs of ops, so it is the offset where the second run starts. Both f
    // entries and two switch cases use it; appending ops above this line moves it along with them.
    const uint32_t second = code.Here();
    code.Op(97, {1}).Op(89, {0}).Op(96, {1}).Op(47).Op(98);

    TFunc main = IntFunc("main", 0);
    TFunc f = IntFunc("f", second, 2);
    // Has to happen before f is listed in Func below, because the initializer list copies it.
    f.variables.push_back(TVar{"local", T(79, {T(12)})});
    COkbBody full;
    full.Vers()
        .Code(code.bytes)
        .Msg1({"hello", "\x82\xA0"})
        .Func({main, f, IntFunc("f", second, 1)})
        .Delg({TFunc{0, "D", T(10), 1, {TVar{"x", T(10)}}, 0, 0}})
        .Strt({TStruct{"S", {{1, 2}}, -1, -1, {TVar{"m", T(11), true, 0, 1.5f}, TVar{"s", T(12), true, 0, 0, "d"}}}})
        .Glob({{"g", "g", TN(13, 0), -1}, {"h", "h", T(86, {T(10)}), 0}})
        .Objg({"grp"})
        .Enum({"E"})
        .Str0({"a", "b"})
        .Swi0({TSwitch{2, -1, {{1, 0}, {2, second}}}, TSwitch{4, 0, {{0, 0}, {1, second}}}})
        .Hll0({THll{"system", {THllFunc{"Exit", T(0), {T(10)}}}}})
        .Main(0)
        .Gver(101);
    bodies.push_back(full);

    COkbBody minimal;
    minimal.Vers().Main(0);
    bodies.push_back(minimal);

    // Calls neither Vers nor Main, so this body holds only globals, whose types nest up to four
    // deep.
    COkbBody types;
    types.Glob({{"a", "a", T(79, {T(79, {T(82, {T(10)})})}), -1}, {"o", "o", T(87, {T(86, {T(10)})}), -1}});
    bodies.push_back(types);

    std::vector<std::vector<uint8_t>> seeds;
    for (const COkbBody& body : bodies) {
        seeds.push_back(PackOkb(body));
        seeds.push_back(body.bytes);
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::WriteNumbered(dir, Seeds());
    return 0;
}

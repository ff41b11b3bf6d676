// Seeds for sf_text_fuzz: scenario texts with every line form, comments, attributes, escapes,
// double-byte text and the usual syntax errors.
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::vector<std::string> seeds = {
        "void A() [\"k\", \"v\"] { 'Hello.' F(30); if(C(\"x\")==1){ 'a' } }",
        common::Cp932(
            "// 台本\nvoid 場面 [\"背景\", \"bg\"]\n{\n\t'こんにちは　世界\\n'\n\tShow(-x, -1.5, -true, \"文字\", 3);\n"
            "\tf(,1); g(1,); h(,);\n\tIF(G(\"y\") = = 2) {}\n}\n"),
        "void A { 'x' } void B { 'y' } /* a /* nested */ comment */ void C { Wait; }",
        ". a comment line\nvoid A { ## another\n F(a, b\x82",
        "void A { 'a'; Func() }",
        "void A { Func(1 2); Func(;); if (F(1)==1) if(F()==1.5) if(F()>1) IF; a / b }",
        "void A { 'it\\'s' \"q\\\"\" 1.2.3 1.5f; 1f }",
    };
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

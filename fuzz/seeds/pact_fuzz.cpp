// Seeds for pact_fuzz: a tree written by the activity itself (a root with two children, flags,
// end keys, an odd name, an extension), and short hand-written texts: a hidden block, a child
// without its block, an old activity version with a numeric part type, and no tree at all.
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "fuzz/seeds/seedwriter.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"

using namespace partsengine;

// Produces one seed by building a live component tree and letting the activity serialise it, then
// adds four texts written by hand. The components and the activity's named parts are tied together
// by number, and WriteText gets the stack as well as the activity so that it can draw on both. All
// texts end up in one list and are written as seed0 to seed4, the serialised tree first.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // This global set-up runs before any component is created below.
    surfacefactory::CreateSurfaceFactory();
    graph::CreateGraphImplement();
    RegisterTextSpriteKind();
    RegisterConstructionSpriteKind();
    std::vector<std::string> seeds;
    {
        // Locals are destroyed in reverse order, so the stack goes before the messages, services
        // and worker whose addresses were passed on.
        CConstructionWorker worker;
        SPartsServices services;
        services.constructionWorker = &worker;
        CGUIMessageList messages;
        CGUIControllerStack stack(&messages, &services);
        CActivityData activity;
        for (int32_t n : {10, 11, 12}) stack.GetOrCreateComponent(n);
        activity.AddPart(common::Cp932("ルートパーツ"), 10);
        // The backslash, line break and quotes in this name make the writer deal with characters
        // that clash with its quoted strings.
        activity.AddPart("a\\b\n\"c\"", 11);
        activity.AddPart(common::Cp932("表示"), 12);
        stack.GetOrCreateComponent(10)->GetRelation().AddChild(11);
        stack.GetOrCreateComponent(10)->GetRelation().AddChild(12);
        stack.GetOrCreateComponent(12)->GetModel().x = 5;
        // Closed and locked parts are given by name, so these strings must match the AddPart names
        // exactly: part 12 here, part 11 on the next line.
        activity.SetClosed(common::Cp932("表示"));
        activity.SetLocked("a\\b\n\"c\"");
        activity.AddEndKey(27);
        activity.AddEndKey(13);
        activity.SetExtension("k = 1;");
        activity.SetBackgroundPicture("bg");
        std::string text;
        activity.WriteText(&text, &stack);
        seeds.push_back(text);
    }
    // In the second text the child list names b and c but only c has a block, and in the first b
    // has none either. The literals are UTF-8 and are converted to cp932 before they are stored.
    for (
        const char* utf8 : {
            "バージョン = 6\r\nアクティビティ\r\n\r\n*\t\"a\"\r\n*\t*\tエディタ上表示 = 0\r\n*\t*\t子パーツリスト = [\"b\", ]\r\n",
            "アクティビティ\r\n\r\n*\t\"a\"\r\n*\t*\t子パーツリスト = [\"b\", \"c\", ]\r\n*\t*\t子パーツ\r\n\r\n*\t*\t*\t\"c\"\r\n"
            "*\t*\t*\t*\t閉じている = 1\r\n",
            "パーツバージョン = 45\r\nバージョン = 3\r\nアクティビティ\r\n\r\n*\t\"a\"\r\n*\t*\t種類別情報\r\n"
            "*\t*\t*\tパーツタイプ = 10\r\n",
            "終了キー = [1, 2, ]\r\n拡張 = \"x\"\r\n背景画像 = \"y\"\r\n",
        })
        seeds.push_back(common::Cp932(utf8));
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed" + std::to_string(i), seeds[i]);
    return 0;
}

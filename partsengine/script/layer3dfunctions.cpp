// The parts view's 3-D layer: a part shows one layer of the 3-D engine, made, numbered and
// released here (the 3-D engine installs the host the sprite reaches). The view makes its state's
// sprite a 3-D layer first; a part number below 1 gives the default.
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/scriptcommon.h"

namespace partsengine::script {
namespace {

// The part's parts view, the part made when missing; null below 1.
CGUIPartsView* View(std::vector<vormelvm::CHLLArg>& args) {
    const int32_t part = args[0].ToInt();
    return part < 1 ? nullptr : MainStack().GetPartsView(part);
}

void Create3DLayer(vormelvm::CHLLValue& result, std::vector<vormelvm::CHLLArg>& args) {
    CGUIPartsView* view = View(args);
    const int32_t state = args[1].ToInt();
    result.InitBool(view && view->Create3DLayer(state));
}

void Get3DLayerPluginNumber(vormelvm::CHLLValue& result, std::vector<vormelvm::CHLLArg>& args) {
    CGUIPartsView* view = View(args);
    const int32_t state = args[1].ToInt();
    result.InitInt(view ? view->Get3DLayerPluginNumber(state) : -1);
}

void Release3DLayer(vormelvm::CHLLValue& result, std::vector<vormelvm::CHLLArg>& args) {
    CGUIPartsView* view = View(args);
    const int32_t state = args[1].ToInt();
    result.InitBool(view && view->Release3DLayer(state));
}

constexpr SBodyRow kRows[] = {
    {kPartsView_Create3DLayer, &Create3DLayer},
    {kPartsView_Get3DLayerPluginNumber, &Get3DLayerPluginNumber},
    {kPartsView_Release3DLayer, &Release3DLayer},
};

}  // namespace

std::span<const SBodyRow> Layer3DBodies() { return kRows; }

}  // namespace partsengine::script

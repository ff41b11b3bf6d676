// What the PartsEngine library's bodies share: the engine they act on and the part lookups of
// the library's rules (numbers below 1 name no part). The dispatcher calls a body only while the
// engine exists.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guiengine.h"
#include "vm/api/vmarray.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

inline CGUIEngine& Engine() { return *GetGUIEngine(); }
inline CGUIScene& MainScene() { return Engine().GetMainScene(); }
inline CGUIControllerStack& MainStack() { return MainScene().GetControllerStack(); }

// The main scene's part, made when missing; empty below 1.
inline std::shared_ptr<CGUIComponent> GetOrCreatePart(int32_t part) {
    return part < 1 ? nullptr : Engine().GetOrCreateComponent(part);
}
// The main scene's part only when it exists.
inline std::shared_ptr<CGUIComponent> FindPart(int32_t part) {
    return part < 1 ? nullptr : Engine().FindComponent(part);
}

// Reference outputs: a reference of another kind gives a null slot, so nothing is written.
inline void WriteInt(const vormelvm::CHLLArg& arg, int32_t value) {
    if (int32_t* slot = arg.GetRefInt()) *slot = value;
}
inline void WriteFloat(const vormelvm::CHLLArg& arg, float value) {
    if (int32_t* slot = arg.GetRefFloat()) *slot = std::bit_cast<int32_t>(value);
}

// Values for the script's int array: none leave it as it was and succeed; otherwise it is resized
// to their number (false when there is no array or the resize fails) and filled in order.
inline bool StoreInts(const vormelvm::CHLLArg& arg, const std::vector<int32_t>& values) {
    if (values.empty()) return true;
    vormelvm::IVMArray* array = arg.GetArray();
    if (!array || !array->Resize(static_cast<int32_t>(values.size()))) return false;
    for (size_t i = 0; i < values.size(); ++i) array->SetInt(static_cast<int32_t>(i), values[i]);
    return true;
}

// A text property as ten arguments from `first`, in script order: type, size, r, g, b, weight,
// edge r, g, b, edge weight.
inline textsurface::CTextSurfaceProperty TextPropertyFrom(const std::vector<vormelvm::CHLLArg>& args, size_t first) {
    textsurface::CTextSurfaceProperty p;
    p.ConstructFromValues(args[first].ToInt(), args[first + 1].ToInt(), args[first + 2].ToInt(),
                          args[first + 3].ToInt(), args[first + 4].ToInt(), args[first + 5].ToFloat(),
                          args[first + 9].ToFloat(), args[first + 6].ToInt(), args[first + 7].ToInt(),
                          args[first + 8].ToInt());
    return p;
}
inline void WriteTextProperty(const std::vector<vormelvm::CHLLArg>& args, size_t first,
                              const textsurface::CTextSurfaceProperty& p) {
    WriteInt(args[first], p.fontType);
    WriteInt(args[first + 1], p.size);
    WriteInt(args[first + 2], p.colour.r);
    WriteInt(args[first + 3], p.colour.g);
    WriteInt(args[first + 4], p.colour.b);
    WriteFloat(args[first + 5], p.weight);
    WriteInt(args[first + 6], p.edgeColour.r);
    WriteInt(args[first + 7], p.edgeColour.g);
    WriteInt(args[first + 8], p.edgeColour.b);
    WriteFloat(args[first + 9], p.edge);
}

}  // namespace partsengine::script

// What the container widgets' tests share: a child view of a size the test sets.
#pragma once

#include <cstdint>
#include <string>

#include "partsengine/widgets/guiview.h"

namespace containertest {

using namespace partsengine;

// A simple view of a fixed size; its kind is whatever number the test registers it under.
class CSizedView final : public common::SuicideRefCounter<CGUIView> {
public:
    CSizedView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
        SetUpView(context, registry, component);
    }
    int32_t GetStateType(int32_t) override { return 15; }
    int32_t GetType() override { return 15; }
    void Update(int32_t, CDrawState*, int32_t, int32_t) override {}
    void GetSize(int32_t* w, int32_t* h, int32_t) override { *w = width, *h = height; }
    bool SaveImage(fileimage::CFileImageMaker&) override { return true; }
    bool WriteText(const std::string&, std::string&, const IActivityContext*) override { return true; }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser&) override { return true; }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader&, const IActivityContext*) override { return true; }
    int32_t width = 0;
    int32_t height = 0;
};

inline CGUIView* MakeSized(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) { return new CSizedView(c, r, o); }

}  // namespace containertest

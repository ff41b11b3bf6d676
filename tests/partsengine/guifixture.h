// GUI parts over the parts fixture: a registry of numbered parts, the machine's error box and a
// window scale the tests set, the text and construction sprite kinds (which the GUI engine's
// start registers), and two stand-in widget views: kind 0, a composite of three sub-parts, and
// kind 15, a simple "probe" view that logs what is asked of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/guiview.h"
#include "tests/partsengine/partsfixture.h"
#include "vm/api/errormsgbox.h"

namespace guitest {

using namespace partsengine;

// Every event an observer hears, as type numbers, with the senders.
class CRecorder : public IEventObserver {
public:
    void Notify(IEventSender* sender, const IEventArgs* args) override {
        types.push_back(args->GetType());
        senders.push_back(sender);
    }
    int32_t Count(int32_t type) const {
        int32_t n = 0;
        for (int32_t t : types) n += t == type;
        return n;
    }
    void Clear() { types.clear(), senders.clear(); }
    std::vector<int32_t> types;
    std::vector<IEventSender*> senders;
};

// What the probe views were asked, in order: "<id> <operation>".
inline std::vector<std::string>& ProbeLog() {
    static std::vector<std::string> log;
    return log;
}

// Kind 15's stand-in: answers hit tests and focus as told, logs the operations that reach it.
class CProbeView final : public common::SuicideRefCounter<CGUIView> {
public:
    CProbeView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
        SetUpView(context, registry, component);
    }
    int32_t GetStateType(int32_t) override { return 15; }
    int32_t GetType() override { return 15; }
    void Update(int32_t, CDrawState*, int32_t, int32_t) override {}
    void GetSize(int32_t* w, int32_t* h, int32_t) override { *w = *h = 0; }
    bool HasFocus() override { return focus; }
    void SetFocus(bool on) override {
        Log(on ? "focus" : "unfocus");
        focus = on;
    }
    bool HitTest(int32_t, int32_t, int32_t) override {
        Log("hit");
        return hit;
    }
    void UpdateSprites(DeferredPartsList&, bool) override { Log("sprites"); }
    void CollectInputTargets(InputTargetList&, InputTargetList&, bool) override { Log("targets"); }
    void SuspendTexture() override { Log("suspend"); }
    bool SaveImage(fileimage::CFileImageMaker& out) override {
        out.WriteInt32(0x15);
        return true;
    }
    bool WriteText(const std::string&, std::string&, const IActivityContext*) override { return true; }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override {
        int32_t v = 0;
        return in.ReadInt32(v) && v == 0x15;
    }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader&, const IActivityContext*) override { return true; }
    void OnChildEvent(CGUIComponent* child, CEventSubject*, const IEventArgs* args) override {
        Log("child " + std::to_string(child->GetPartsNumber()) + " " + std::to_string(args->GetType()));
    }

    void Log(const std::string& what) { ProbeLog().push_back(std::to_string(id) + " " + what); }

    int32_t id = 0;
    bool hit = false;
    bool focus = false;
};

inline CGUIView* MakeProbeView(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) {
    return new CProbeView(c, r, o);
}

// Kind 0's stand-in: three sub-parts (parts views until a test makes them probes); state 1 is
// 30 x 20, the others 99 x 99. Its record is the int32 0x600D.
class CCompositeStandIn final : public CGUICompositeView {
public:
    CCompositeStandIn(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
        : CGUICompositeView(context, registry, component) {
        for (int i = 0; i < 3; ++i) GetComponentSet().CreateComponent();
    }
    int32_t GetStateType(int32_t) override { return 0; }
    int32_t GetType() override { return 0; }
    void GetSize(int32_t* w, int32_t* h, int32_t state) override {
        *w = state == 1 ? 30 : 99;
        *h = state == 1 ? 20 : 99;
    }
    bool SaveImage(fileimage::CFileImageMaker& out) override {
        out.WriteInt32(0x600D);
        return true;
    }
    bool WriteText(const std::string&, std::string&, const IActivityContext*) override { return true; }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override {
        int32_t v = 0;
        return in.ReadInt32(v) && v == 0x600D;
    }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader&, const IActivityContext*) override { return true; }

    // Sub-part i as a probe with the id i.
    CProbeView* Probe(size_t i) {
        auto* view = static_cast<CProbeView*>(GetComponentSet().GetComponent(i)->GetWidgetView(15));
        view->id = static_cast<int32_t>(i);
        return view;
    }
    CGUIComponent* Sub(size_t i) { return GetComponentSet().GetComponent(i); }
};

inline CGUIView* MakeCompositeStandIn(SPartsServices* c, CPartsRegistry* r, CGUIComponent* o) {
    return new CCompositeStandIn(c, r, o);
}

class CErrorBox : public vormelvm::IErrorMsgBox {
public:
    void Show(const char* text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
};

// The window with the scale a test sets.
class CScaledWindow : public spritetest::FakeMainWindow {
public:
    float GetScale() override { return scale; }
    float scale = 1.0f;
};

// The sprite fixture's system, answering the machine's error box as well.
class CSystemWithErrorBox : public spritetest::FakeMainSystem {
public:
    void* QueryInterface(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, vormelvm::kErrorMsgBoxGuid)) return static_cast<vormelvm::IErrorMsgBox*>(box);
        return FakeMainSystem::QueryInterface(iid);
    }
    CErrorBox* box = nullptr;
};

class GUIFixture : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        m_window.option = window.option;
        m_system.window = &m_window;
        m_system.timer = system.timer;
        m_system.graph = system.graph;
        m_system.box = &m_box;
        mainsystem::SetMainSystem(&m_system);
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        RegisterViewKind(0, MakeCompositeStandIn);
        RegisterViewKind(15, MakeProbeView);
        ProbeLog().clear();
        m_worker = std::make_unique<CConstructionWorker>();
        m_services.constructionWorker = m_worker.get();
        m_registry = std::make_unique<CPartsRegistry>(&m_messages, &m_services);
    }
    void TearDown() override {
        m_registry.reset();
        m_worker.reset();
        RegisterViewKind(0, nullptr);
        RegisterViewKind(15, nullptr);
        RegisterSpriteKind(kKindText, nullptr);
        RegisterSpriteKind(kKindConstruction, nullptr);
        mainsystem::SetMainSystem(&system);
        PartsFixture::TearDown();
    }

    std::shared_ptr<CGUIComponent> Part(int32_t number) { return m_registry->GetOrCreateComponent(number); }
    std::vector<int32_t> Children(int32_t number) { return Part(number)->GetModel().children; }
    // Part `to` read back from the save-image record of part `from`; its new view.
    CGUIView* Restore(int32_t from, int32_t to) {
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(Part(from)->SaveImage(out));
        const auto part = Part(to);
        fileimage::CFileImageAnalyser in(out.GetData());
        EXPECT_TRUE(part->LoadImage(kPartsDataVersion, in));
        return part->GetViewPointer();
    }

    CScaledWindow m_window;
    CSystemWithErrorBox m_system;
    CErrorBox m_box;
    CRecorder m_messages;
    std::unique_ptr<CConstructionWorker> m_worker;
    SPartsServices m_services;
    std::unique_ptr<CPartsRegistry> m_registry;
};

// The same with every widget kind registered, as the engine's start registers them.
class WidgetFixture : public GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        for (int32_t kind = 1; kind < 16; ++kind) RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
};

}  // namespace guitest

// The view of a GUI part: what gives a component its kind. Every part shows itself through
// exactly one view, which the component owns through a locked pointer and replaces (never
// changes) when the part's kind changes. Kinds 0..15 are the widget views, which their own code
// registers here (RegisterViewKind); kind 16 is the parts view over a low-level part.
//
// CGUIView holds what every view shares (its event subject, the three values it was built with)
// and the bodies of the views without sub-parts ("simple" views). CGUICompositeView adds the
// component set of the views built of sub-parts and their shared bodies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/gui/activitycontext.h"
#include "partsengine/gui/events.h"
#include "partsengine/widgets/componentset.h"

namespace partsengine {

class CDrawState;
class CGUIComponent;
class CLLParts;
class CPartsController;
class CPartsRegistry;
struct SPartsServices;

// The per-part input state machines a layer's input controller drives.
using InputTargetList = std::vector<std::shared_ptr<CPartsController>>;
// Low-level parts whose sprites are queued later in the frame.
using DeferredPartsList = std::vector<common::CInterfacePtr<CLLParts>>;

// Held while a view sizes itself from its children. A damaged child list (a part listed under
// itself, or two under each other) leads back into the same view: the inner ask is not entered
// and answers 0 x 0 instead of recursing until the stack runs out.
class CSizingScope {
public:
    explicit CSizingScope(bool& sizing) : m_sizing(sizing), m_entered(!sizing) { sizing = true; }
    ~CSizingScope() {
        if (m_entered) m_sizing = false;
    }
    CSizingScope(const CSizingScope&) = delete;
    CSizingScope& operator=(const CSizingScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool& m_sizing;
    bool m_entered;
};

class CGUIView : public IInterface, public IEventSender {
public:
    CGUIView(const CGUIView&) = delete;
    CGUIView& operator=(const CGUIView&) = delete;

    // The kind shown in a state: a widget's own type whatever the state, the parts view the kind
    // of that state's sprite.
    virtual int32_t GetStateType(int32_t state) = 0;
    // 0..15 widgets, 16 the parts view.
    virtual int32_t GetType() = 0;
    // An event raised by a part inside this view's part, with the child it came through.
    virtual void OnChildEvent(CGUIComponent* child, CEventSubject* source, const IEventArgs* args);
    // Once per frame, with the part's draw state just composed and the size change handed down.
    virtual void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) = 0;
    virtual bool HasFocus();
    virtual void SetFocus(bool focused);
    virtual void GetSize(int32_t* width, int32_t* height, int32_t state) = 0;
    // The size of state 1 whatever the state asked for.
    virtual int32_t GetWidth(int32_t state);
    virtual int32_t GetHeight(int32_t state);
    virtual void SetState(int32_t state);
    // 1 normal, 2 on cursor.
    virtual int32_t GetState();
    virtual void OnFocus();
    virtual void OnLostFocus();
    virtual void CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack);
    // With defer set the low-level parts are appended to the list, else their sprites are queued.
    virtual void UpdateSprites(DeferredPartsList& parts, bool defer);
    // (x, y) in window pixels.
    virtual bool HitTest(int32_t x, int32_t y, int32_t state);
    virtual bool IsOnCursor();
    virtual void SuspendTexture();
    virtual void ResumeTexture();
    // The view's record of the parts save image and its activity text lines.
    virtual bool SaveImage(fileimage::CFileImageMaker& out) = 0;
    virtual bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) = 0;
    // Reading a record back into a view the component has just made: the save image at a data
    // version, and the "種類別情報" sub-tree of activity data. False when the data is short or
    // refused.
    virtual bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) = 0;
    virtual bool ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                        const IActivityContext* context) = 0;

    // What the component asks of the widget of its kind; the widgets that have these answer
    // them, every other view gives the neutral value.
    // Scroll bars (2, 3).
    virtual int32_t GetScrollPosition();
    virtual float GetScrollRate();
    // Check boxes (1).
    virtual bool IsChecked();
    // Radio-button boxes (9): bind the check boxes named in the model again.
    virtual void BindCheckBoxes();
    // Radio-button boxes (9): observe the listed parts that already are check boxes, changing no
    // part and not the list.
    virtual void ObserveCheckBoxes();
    // After a record was read into a new view (the spin box shows the value just read).
    virtual void OnRecordRead();
    // Layout boxes (8) in free layout: the part is not anchored, its children get the parent's
    // size change as it came.
    virtual bool IsFreeLayout();
    // The engine sprite a part lends as an alpha clipper (panel, form, parts view); empty.
    virtual std::shared_ptr<quabbit::CSprite> GetClipSprite();

    // What the view observes (its component set, the parts view's controller) arrives here:
    // by default sent on to the view's own observers with the same sender.
    virtual void NotifyEvent(IEventSender* sender, const IEventArgs* args);
    // The view as an observer (its name for the reference counter's Notify is taken).
    IEventObserver* GetObserver() { return &m_observer; }

    CEventSubject& GetSubject() { return m_subject; }
    SPartsServices* GetContext() const { return m_context; }
    CPartsRegistry* GetRegistry() const { return m_registry; }
    CGUIComponent* GetComponent() const { return m_component; }

protected:
    // The reference counter in between takes no arguments: every view's constructor calls
    // SetUpView first.
    CGUIView() : m_subject(this) {}
    virtual ~CGUIView() = default;
    // Keeps the three construction values; the owning component becomes the first observer of
    // the view's subject.
    void SetUpView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

private:
    class CObserver final : public IEventObserver {
    public:
        explicit CObserver(CGUIView& view) : m_view(view) {}
        void Notify(IEventSender* sender, const IEventArgs* args) override { m_view.NotifyEvent(sender, args); }

    private:
        CGUIView& m_view;
    };

    CObserver m_observer{*this};
    CEventSubject m_subject;
    SPartsServices* m_context = nullptr;
    CPartsRegistry* m_registry = nullptr;
    CGUIComponent* m_component = nullptr;
};

// A widget view built of sub-parts: the defaults go to the component set, which holds them.
class CGUICompositeView : public common::SuicideRefCounter<CGUIView> {
public:
    bool HasFocus() override;
    // True: the primary sub-part (the first made) alone gets the focus; false: none keeps it.
    void SetFocus(bool focused) override;
    // 2 while the mouse is over any sub-part.
    int32_t GetState() override;
    void CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) override;
    void UpdateSprites(DeferredPartsList& parts, bool defer) override;
    bool HitTest(int32_t x, int32_t y, int32_t state) override;
    bool IsOnCursor() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    // The shared frame of a composite widget: hover, the sub-parts, then Created (delivered once
    // in the view's life). Widgets that lay out or work per frame put their steps between.
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;

    CComponentSet& GetComponentSet() { return m_set; }
    // The sub-part made first; null while there is none.
    CGUIComponent* GetPrimary();

protected:
    // The view observes its set, so the sub-parts' events reach Notify.
    CGUICompositeView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);
    ~CGUICompositeView() override;

    void AnnounceCreated();

private:
    CComponentSet m_set;
};

// The factory of a widget kind: a new view with one reference, which the component takes over.
using ViewKindFactory = CGUIView* (*)(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);
// For kinds 0..15; false for any other kind. A second registration replaces the first, null
// removes it.
bool RegisterViewKind(int32_t kind, ViewKindFactory factory);
// Null for a kind without a registered view.
ViewKindFactory GetViewKindFactory(int32_t kind);

}  // namespace partsengine

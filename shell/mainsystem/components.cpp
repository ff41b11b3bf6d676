/*
 * Keeps the table of engine components, runs its create and teardown steps, and hands some engines
 * out by GUID. CComponentManager copies the table, sorts pointers to its entries by step number
 * and calls their functions; the components themselves live process-wide, outside the manager.
 * Create begins with a full teardown, so a restart takes the same path as a first start.
 * CComponentSupplier looks up the live engines on each request, so what it answers depends on
 * which create steps have run.
 */
#include "shell/mainsystem/components.h"

#include <algorithm>

#include "adv/advengine/advengine.h"
#include "adv/grenlow/advloglist.h"
#include "adv/msgskip/msgskip.h"
#include "adv/tessick/logviewer.h"
#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "debug/dpanalysis/controller.h"
#include "exfile/mainexfile.h"
#include "exfile/script/exwriterlib.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "graphengine/quabbit/spriteengine.h"
#include "libraries/clipboard/clipboard.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/dravin/dravin.h"
#include "libraries/hashmap/hashmap.h"
#include "libraries/httpdownloader/httpdownloader.h"
#include "libraries/inputstring/inputstring.h"
#include "libraries/math/mathlib.h"
#include "libraries/passregister/passregister.h"
#include "libraries/systemservice/systemservice.h"
#include "libraries/textfile/textfile.h"
#include "libraries/vsfile/vsfile.h"
#include "partsengine/gui/guiengine.h"
#include "plovengine/scene/app.h"
#include "shell/input/inputengine.h"
#include "sound/engine/soundengine.h"

namespace mainsystem {
namespace {

// Fits a function that reports no result to the create signature; its step can never stop the
// start. The function is a template argument because SComponent holds a plain function pointer,
// which cannot carry captured state.
template <void (*F)()>
bool Always(const SComponentContext&) {
    F();
    return true;
}

// Drops the context for create functions that need none and passes their bool on, so a false ends
// Create.
template <bool (*F)()>
bool Plain(const SComponentContext&) {
    return F();
}

// Serves as both steps of its entry: at the start it only clears a sink left from before and makes
// none.
void ReleaseOutputLogSink() { outputlog::ReleaseOutputLog(); }

// Needs the instance from the context, so it cannot go through Plain; CreatePlovEngine likewise
// needs the supplier.
bool CreateLogViewer(const SComponentContext& context) { return tessick::CreateLogViewer(context.instance); }

bool CreatePlovEngine(const SComponentContext& context) { return plovengine::CreatePlovEngine(context.supplier); }

// A new reference for the caller, taken from a holder that keeps its own.
template <class T>
IInterface* Hand(const common::CInterfacePtr<T>& held) {
    T* p = held.Get();
    // An empty holder gives null and no reference is taken, so a component not made yet reads as
    // absent.
    if (p) p->AddRef();
    return p;
}

// fresh lets go of its own reference on return, so the one Hand adds is what keeps the new object
// alive; the caller must release it.
template <class T>
IInterface* Give(common::CInterfacePtr<T> fresh) {
    return Hand(fresh);
}

}  // namespace

// name, create step, teardown step, create, teardown.
const std::vector<SComponent>& DefaultComponents() {
    // Each entry that creates something has a teardown step of 31 minus its create step, so
    // teardown runs in exact reverse: the main EX file state is made first (1) and goes last (30).
    // The debugger tool controller has create step 0 and only takes part in teardown, as its first
    // step. A component put in the middle needs the steps around it renumbered in both columns to
    // keep this mirror.
    static const std::vector<SComponent> kComponents = {
        {"debugger tool controller", 0, 1, nullptr, &dpanalysis::ReleaseController},
        {"main EX file state", 1, 30, &Plain<mainexfile::CreateMainEXFile>, &mainexfile::DestroyMainEXFile},
        {"surface factory", 2, 29, &Plain<surfacefactory::CreateSurfaceFactory>,
         &surfacefactory::ReleaseSurfaceFactory},
        {"CPU surface operations", 3, 28, &Plain<graph::CreateGraphImplement>, &graph::ReleaseGraphImplement},
        {"archive factory", 4, 27, &Always<zpkfactory::CreateZPKFactory>, &zpkfactory::DestroyZPKFactory},
        {"image decoder", 5, 26, &Plain<decodecg::CreateDecodeCG>, &decodecg::ReleaseDecodeCG},
        {"text-surface manager", 6, 25, &Plain<textsurface::CreateTextSurfaceManager>,
         &textsurface::DestroyTextSurfaceManager},
        {"random generators", 7, 24, &Always<math::CreateRandomGenerators>, &math::DestroyRandomGenerators},
        {"system-service object", 8, 23, &Plain<systemservice::CreateApp>, &systemservice::DestroyApp},
        {"output-log sink", 9, 22, &Always<ReleaseOutputLogSink>, &ReleaseOutputLogSink},
        {"message skip", 10, 21, &Plain<msgskip::CreateMsgSkip>, &msgskip::DeleteMsgSkip},
        {"Dravin model engine", 11, 20, &Plain<dravin::CreateDravinModelEngine>, &dravin::DestroyDravinModelEngine},
        {"InputString library object", 12, 19, &Plain<inputstring::CreateApp>, &inputstring::DestroyApp},
        {"PassRegister store", 13, 18, &Plain<passregister::CreatePassRegister>, &passregister::ReleasePassRegister},
        {"VSFile object", 14, 17, &Plain<vsfile::CreateVSFile>, &vsfile::ReleaseVSFile},
        {"input engine", 15, 16, &Plain<suvo::CreateInputEngine>, &suvo::DestroyInputEngine},
        {"CG manager", 16, 15, &Plain<cgmanager::CreateCGManager>, &cgmanager::DestroyCGManager},
        {"sprite engine", 17, 14, &Plain<quabbit::CreateSpriteEngine>, &quabbit::DeleteSpriteEngine},
        {"sound engine", 18, 13, &Plain<fenno::CreateSoundEngine>, &fenno::DestroySoundEngine},
        {"parts engine", 19, 12, &Plain<partsengine::StartPartsEngine>, &partsengine::DeletePartsEngine},
        {"3-D engine application object", 20, 11, &CreatePlovEngine, &plovengine::DestroyPlovEngine},
        {"ADV log list", 21, 10, &Plain<grenlow::CreateADVLogList>, &grenlow::DeleteADVLogList},
        {"common-system-data store", 22, 9, &Plain<commonsystemdata::CreateCommonSystemData>,
         &commonsystemdata::ReleaseCommonSystemData},
        {"log-viewer window object", 23, 8, &CreateLogViewer, &tessick::DeleteLogViewer},
        {"HTTP downloader", 24, 7, &Plain<httpdownloader::CreateHTTPDownloader>,
         &httpdownloader::ReleaseHTTPDownloader},
        {"clipboard object", 25, 6, &Plain<clipboard::CreateClipboard>, &clipboard::ReleaseClipboard},
        {"TextFile library tables", 26, 5, &Plain<textfile::CreateTextFileManager>, &textfile::ReleaseTextFileManager},
        {"ADV engine", 27, 4, &Plain<advengine::CreateADVEngine>, &advengine::DeleteADVEngine},
        {"EXWriter handle table", 28, 3, &Always<exwriter::ClearHandles>, &exwriter::ClearHandles},
        {"HashMap library table", 29, 2, &Always<hashmap::CreateHashMapTable>, &hashmap::ReleaseHashMapTable},
    };
    return kComponents;
}

CComponentManager::CComponentManager(std::vector<SComponent> components) : m_components(std::move(components)) {}

CComponentManager::~CComponentManager() {
    if (m_created) Teardown();
}

// The pointers lead into m_components, which does not change after construction, so they hold as
// long as the manager does.
std::vector<const SComponent*> CComponentManager::CreateOrder() const {
    std::vector<const SComponent*> order;
    for (const SComponent& c : m_components)
        if (c.createStep > 0) order.push_back(&c);
    // Entries with the same step keep their table order. Teardown sorts the same way, so two such
    // entries would not be reversed there.
    std::stable_sort(order.begin(), order.end(),
                     [](const SComponent* a, const SComponent* b) { return a->createStep < b->createStep; });
    return order;
}

// Not simply CreateOrder backwards: it has its own step column and includes entries that are never
// created, such as the debugger tool controller.
std::vector<const SComponent*> CComponentManager::TeardownOrder() const {
    std::vector<const SComponent*> order;
    for (const SComponent& c : m_components)
        if (c.teardownStep > 0) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const SComponent* a, const SComponent* b) { return a->teardownStep < b->teardownStep; });
    return order;
}

bool CComponentManager::Create(std::uintptr_t instance, IMainSystem* mainSystem, IComponentSupplier* supplier) {
    // Set before any step runs, so the destructor also cleans up after a start that stopped
    // halfway.
    m_created = true;
    Teardown();
    // Must follow Teardown, which ends by clearing this same pointer; the create steps then find
    // the new main system in place.
    SetMainSystem(mainSystem);
    const SComponentContext context{instance, mainSystem, supplier};
    for (const SComponent* c : CreateOrder()) {
        // Told before the step runs, so when a step fails its name is the last one the observer
        // heard.
        if (m_observer) m_observer(true, c->name);
        // An entry without a create function counts as done. After a false the later components
        // stay unmade.
        if (c->create && !c->create(context)) return false;
    }
    return true;
}

void CComponentManager::Teardown() {
    // Runs over every entry with a teardown step, made or not, even on the very first Create. Each
    // teardown function must therefore cope with a component that does not exist.
    for (const SComponent* c : TeardownOrder()) {
        if (m_observer) m_observer(false, c->name);
        if (c->teardown) c->teardown();
    }
    if (m_observer) m_observer(false, "main-system pointer");
    // Cleared last, so the pointer stays set while the components are being torn down.
    SetMainSystem(nullptr);
}

// The namespace must be spelled out: a bare GetMainSystem() would find this member and call itself
// without end.
IMainSystem* CComponentSupplier::GetMainSystem() { return mainsystem::GetMainSystem(); }

// Null answers a null iid, an unknown GUID and an engine whose holder is empty alike, so the
// caller cannot tell these apart.
IInterface* CComponentSupplier::GetComponent(const common::GUID* iid) {
    if (!iid) return nullptr;
    namespace c = iid::component;
    const common::GUID& g = *iid;
    // Two GUIDs lead to the same decoder object.
    if (common::IsSameGUID(g, c::DecodeCG) || common::IsSameGUID(g, c::DecodeCG2)) return Hand(decodecg::GetDecodeCG());
    if (common::IsSameGUID(g, c::Graph)) return Hand(graph::GetGraph());
    if (common::IsSameGUID(g, c::SurfaceFactory)) return Hand(surfacefactory::GetSurfaceFactory());
    if (common::IsSameGUID(g, c::PartsEngine)) return partsengine::QueryPartsEngine(iid);
    // The one answer without a reference: the registry is not counted.
    if (common::IsSameGUID(g, c::DravinModelEngine)) return dravin::GetDravinModelEngine();
    // The zlib GUIDs make an object for each request instead of sharing a held one; the four
    // compressor GUIDs differ only in the mode passed.
    if (common::IsSameGUID(g, c::ZlibDecompressor)) return Give(wembly::CreateZlibDecompressor());
    if (common::IsSameGUID(g, c::ZlibCompressorDefault))
        return Give(wembly::CreateZlibCompressor(wembly::kZlibModeDefault));
    if (common::IsSameGUID(g, c::ZlibCompressorFast)) return Give(wembly::CreateZlibCompressor(wembly::kZlibModeFast));
    if (common::IsSameGUID(g, c::ZlibCompressorBest)) return Give(wembly::CreateZlibCompressor(wembly::kZlibModeBest));
    if (common::IsSameGUID(g, c::ZlibCompressorStored))
        return Give(wembly::CreateZlibCompressor(wembly::kZlibModeStored));
    return nullptr;
}

}  // namespace mainsystem

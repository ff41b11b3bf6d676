/*
 * Starts the engines in table order and stops at the first that fails. The steps pass data along
 * in the shared SEngineContext: the debug mode read first goes to the CG manager, the message
 * count goes to message skip, and a file that could not be read goes into the error text.
 * RunEngineStarts knows nothing of the single engines; it only calls the steps, shows the message
 * of a failed one and reports its name.
 */
#include "shell/mainsystem/engines.h"

#include "adv/advengine/advengine.h"
#include "adv/msgskip/msgskip.h"
#include "archive/zpkfactory.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "graphengine/quabbit/spriteengine.h"
#include "libraries/math/mathlib.h"
#include "partsengine/gui/guiengine.h"
#include "sound/engine/soundengine.h"
#include "vm/views.h"
#include "vm/vm.h"

namespace mainsystem {
namespace {

// A main system that does not offer IDebugMode means debug mode is off, not a failed start.
// c.mainSystem must be set, as it is used without a test.
bool ReadDebugMode(SEngineContext& c) {
    auto* mode = static_cast<IDebugMode*>(c.mainSystem->QueryInterface(&iid::IDebugMode));
    c.debugMode = mode && mode->IsDebugMode();
    return true;
}

// Hands over failedFile to be filled in, so that the message of RunEngineStarts can name the file.
bool LoadMainEX(SEngineContext& c) { return mainexfile::LoadMainEXFile(c.mainSystem, &c.failedFile); }

bool StartCGManager(SEngineContext& c) {
    // A game without its CG archive starts (its CGs may lie in debug folders), but says so: the
    // manager's notice speaks only of an archive that cannot be read.
    std::string stem;
    IZPKFactory* factory = zpkfactory::GetZPKFactory();
    // This check only writes a trace line; its outcome never stops the start. Without a factory or
    // a code stem there is no name to look for, so nothing is written.
    if (factory && zpkfactory::GetCodeStem(stem) && !factory->Exists((stem + "CG.zpk").c_str()))
        common::TraceOutputLine("CG manager: " + filesystem::ShownPath(filesystem::MakeFullPath(stem + "CG.zpk")) +
                                ": not found (no CG archive: only the debug CG folders can answer)");
    // The archive is passed on without a test, so Init alone decides whether the start can go on
    // with what was opened.
    common::CInterfacePtr<IZPKFile> archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->Init(archive, c.debugMode);
}

bool StartSoundEngine(SEngineContext&) { return fenno::InitSoundEngine(); }

bool StartTextSurfaceManager(SEngineContext&) { return textsurface::InitTextSurfaceManager(); }

bool StartSpriteEngine(SEngineContext&) { return quabbit::InitSpriteEngine(); }

bool ReadMessageCount(SEngineContext& c) {
    // A missing VM or message interface ends the whole start, and silently, since this step has no
    // message in the table.
    if (!c.vm) return false;
    auto* messages = static_cast<vormelvm::IVMGameMsg*>(c.vm->QueryInterface(&vormelvm::kGameMsgGuid));
    if (!messages) return false;
    c.messageCount = messages->GetMessageCount();
    return true;
}

// Set up with the message count read just before and the game's save-name prefix.
bool StartMsgSkip(SEngineContext& c) {
    msgskip::CMsgSkip* store = msgskip::GetMsgSkip();
    // No store means the message-skip step failed before it, and the user sees this step's
    // message.
    if (!store) return false;
    // The list stays held while its tree face is read.
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    const common::CEXTreeReader ex(GetEXTreeFace(list.Get()));
    return store->Init(c.messageCount, ex.GetString(common::Cp932("Ｅ＿セーブファイル名＿接頭語"), ""));
}

bool StartGUIEngine(SEngineContext&) { return partsengine::InitializeGUIEngine(); }

// Both generators are seeded from the clock, so their sequences vary between runs. The step cannot
// fail and so needs no message.
bool SeedRandomGenerators(SEngineContext&) {
    math::SeedMSequenceRandFromClock();
    math::SeedMTRandFromClock();
    return true;
}

bool StartADVEngine(SEngineContext&) {
    advengine::CADVEngine* engine = advengine::GetADVEngine();
    return engine && engine->Init();
}

}  // namespace

// name, failure message, start.
const std::vector<SEngineStart>& DefaultEngineStarts() {
    // The order carries dependencies: debug mode must come before the CG manager, and both the
    // main EX file and the message count before message skip, which reads the prefix from the one
    // and takes the other. A null message suits a step that cannot fail or should fail without a
    // notice.
    static const std::vector<SEngineStart> kSteps = {
        {"debug mode", nullptr, &ReadDebugMode},
        {"main EX file", "外部定義ファイルの解析に失敗しました。\n詳細はIDEに出力します。\nIDEから起動してください。",
         &LoadMainEX},
        {"sound engine", "サウンドエンジンの初期化に失敗しました。", &StartSoundEngine},
        {"CG manager", "ＣＧマネージャの初期化に失敗しました。", &StartCGManager},
        {"text-surface manager", "テキストサーフェイスの初期化に失敗しました。", &StartTextSurfaceManager},
        {"sprite engine", "スプライトエンジンの初期化に失敗しました。", &StartSpriteEngine},
        {"message count", nullptr, &ReadMessageCount},
        {"message skip", "既読スキップの初期化に失敗しました。", &StartMsgSkip},
        {"random seeds", nullptr, &SeedRandomGenerators},
        {"parts engine GUI", "PartsEngineの初期化に失敗しました。", &StartGUIEngine},
        {"ADV engine", "ADVEngineの初期化に失敗しました。", &StartADVEngine},
    };
    return kSteps;
}

// Engines started before the failing step are left running; nothing is undone here, so cleaning up
// falls to the caller.
bool RunEngineStarts(const std::vector<SEngineStart>& steps, SEngineContext& context, std::string* failed) {
    for (const SEngineStart& step : steps) {
        if (step.start(context)) continue;
        // The file name is added on a line of its own only when one was recorded. It is cp932
        // already and is joined as it is, while the literals around it are converted first.
        if (step.failureMessage)
            usernotice::Error(
                common::Cp932(step.failureMessage) +
                (context.failedFile.empty() ? "" : common::Cp932("\n【 ") + context.failedFile + common::Cp932(" 】")));
        // Set only on failure; after a full run the caller's string keeps its old contents.
        if (failed) *failed = step.name;
        return false;
    }
    return true;
}

}  // namespace mainsystem

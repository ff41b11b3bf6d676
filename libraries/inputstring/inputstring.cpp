/*
 * Forwards the script's text input and IME calls to the main system's IInputString service.
 * Dispatch asks the one CApp for the service on each call, and CApp looks it up on first use and
 * keeps the pointer. Without an app or a service, the void functions do nothing, the queries give
 * false and the text is empty.
 */
#include "libraries/inputstring/inputstring.h"

#include <memory>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"

namespace inputstring {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

std::unique_ptr<CApp> g_app;

}  // namespace

// Only a pointer that was found is kept: while there is no main system or it offers no such
// service, each call asks again.
IInputString* CApp::Service() {
    if (m_service) return m_service;
    if (IMainSystem* mainSystem = mainsystem::GetMainSystem())
        m_service = static_cast<IInputString*>(mainSystem->QueryInterface(&iid::IInputString));
    return m_service;
}

bool CreateApp() {
    g_app = std::make_unique<CApp>();
    return true;
}

void DestroyApp() { g_app.reset(); }

CApp* GetApp() { return g_app.get(); }

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (!result) return result;
    // kHasCandidates has to remain the highest function number, or those above it would be refused
    // here.
    if (function > kHasCandidates) {
        result->InitInvalid();
        return result;
    }
    // Null when the app or the service is absent, so each case below tests it before use.
    IInputString* s = g_app ? g_app->Service() : nullptr;
    switch (function) {
    case kSetFont: {
        const int32_t size = ArgAt(args, 0).ToInt();
        const std::string face = ArgAt(args, 1).ToString();
        const int32_t weight = ArgAt(args, 2).ToInt();
        if (s) s->SetFont(size, face.c_str(), weight);
        result->InitVoid();
        break;
    }
    case kSetCompositionPos: {
        const int32_t x = ArgAt(args, 0).ToInt(), y = ArgAt(args, 1).ToInt();
        if (s) s->SetCompositionPos(x, y);
        result->InitVoid();
        break;
    }
    case kBegin:
        if (s) s->Begin();
        result->InitVoid();
        break;
    case kEnd:
        if (s) s->End();
        result->InitVoid();
        break;
    case kOpenIME:
        if (s) s->OpenIME();
        result->InitVoid();
        break;
    case kCloseIME:
        if (s) s->CloseIME();
        result->InitVoid();
        break;
    case kIsIMEOpen: result->InitBool(s && s->IsIMEOpen()); break;
    case kGetText: result->InitString(s ? s->GetText() : ""); break;
    case kClear:
        if (s) s->Clear();
        result->InitVoid();
        break;
    case kIsComposing: result->InitBool(s && s->IsComposing()); break;
    case kHasCandidates: result->InitBool(s && s->HasCandidates()); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace inputstring

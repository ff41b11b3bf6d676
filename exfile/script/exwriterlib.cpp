#include "exfile/script/exwriterlib.h"

#include <memory>
#include <string>

#include "exfile/exanalyser.h"
#include "exfile/exdata.h"
#include "exfile/exloader.h"
#include "exfile/exwriter.h"

namespace exwriter {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

struct SDocument {
    exfile::CDefineDataFactory factory;
    exfile::CEXAnalyser analyser;
};

// Indexed by handle; a null entry is a free handle. Used on the main thread only.
std::vector<std::unique_ptr<SDocument>> g_documents;

SDocument* Document(int32_t handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= g_documents.size()) return nullptr;
    return g_documents[static_cast<size_t>(handle)].get();
}

int32_t Create() {
    for (size_t i = 0; i < g_documents.size(); ++i)
        if (!g_documents[i]) {
            g_documents[i] = std::make_unique<SDocument>();
            return static_cast<int32_t>(i);
        }
    g_documents.push_back(std::make_unique<SDocument>());
    return static_cast<int32_t>(g_documents.size() - 1);
}

}  // namespace

void ClearHandles() { g_documents.clear(); }

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > 20) {
        result->InitInvalid();
        return result;
    }
    auto arg = [&](size_t i) -> const CHLLArg* { return i < args.size() ? &args[i] : nullptr; };
    auto toInt = [&](size_t i) { return arg(i) ? arg(i)->ToInt() : 0; };
    auto toFloat = [&](size_t i) { return arg(i) ? arg(i)->ToFloat() : 0.0f; };
    auto toBool = [&](size_t i) { return arg(i) ? arg(i)->ToBool() : false; };
    auto toString = [&](size_t i) { return arg(i) ? arg(i)->ToString() : std::string(); };

    if (function == 0) {
        result->InitInt(Create());
        return result;
    }
    const int32_t handle = toInt(0);
    if (function == 1) {
        if (Document(handle)) g_documents[static_cast<size_t>(handle)].reset();
        result->InitVoid();
        return result;
    }
    SDocument* doc = Document(handle);
    if (!doc) {
        result->InitBool(false);
        return result;
    }
    exfile::CDefineDataFactory& factory = doc->factory;
    const std::string path = toString(1);
    bool ok = false;
    switch (function) {
    case 2:
        // A parse error keeps what was read before it; the loader traces its log.
        factory.Clear();
        ok = doc->analyser.LoadTextFile(factory, path.c_str(), exfile::QueryDebugFile());
        break;
    case 3: ok = exfile::SaveEXText(factory, path.c_str()); break;
    case 4:
        factory.Clear();
        ok = doc->analyser.LoadTextString(factory, path, exfile::QueryDebugFile());
        break;
    case 5: ok = exfile::GetEXText(factory, arg(1) ? arg(1)->GetRefString() : nullptr); break;
    case 6: ok = factory.RemovePath(path); break;
    case 7: ok = factory.MovePath(path, toString(2)); break;
    case 8:
        if (!path.empty() && path.find('.') == std::string::npos) {
            factory.GetOrCreate(path, -1)->SetExtend(toBool(2));
            ok = true;
        }
        break;
    case 9: ok = exfile::SetDefineInt(factory.GetOrCreatePath(path), toInt(2)); break;
    case 10:
        if (exfile::CDefineData* def = factory.GetOrCreatePath(path)) {
            def->SetFloatValueTyped(toFloat(2));
            ok = true;
        }
        break;
    case 11:
        if (exfile::CDefineData* def = factory.GetOrCreatePath(path)) {
            def->SetStringValue(toString(2));
            ok = true;
        }
        break;
    case 12: ok = factory.AppendArrayInt(path, toInt(2)); break;
    case 13: ok = factory.AppendArrayFloat(path, toFloat(2)); break;
    case 14: ok = factory.AppendArrayString(path, toString(2)); break;
    case 15: ok = factory.AddIntColumn(path, toString(2), toBool(3)); break;
    case 16: ok = factory.AddFloatColumn(path, toString(2)); break;
    case 17: ok = factory.AddStringColumn(path, toString(2), toBool(3)); break;
    case 18: ok = factory.AppendTableInt(path, toInt(2)); break;
    case 19: ok = factory.AppendTableFloat(path, toFloat(2)); break;
    case 20: ok = factory.AppendTableString(path, toString(2)); break;
    default: break;
    }
    result->InitBool(ok);
    return result;
}

}  // namespace exwriter

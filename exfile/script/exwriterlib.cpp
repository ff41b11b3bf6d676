/*
 * Runs script calls on editable EX documents that live in one module-wide vector indexed by
 * handle. Dispatch deals with create and release first, then finds the document named by argument
 * 0, applies one operation to its factory and answers with a bool for success. A document lives
 * from its creation until its release or ClearHandles; after that its number may be given to a new
 * document, so a script must drop a handle it has released.
 */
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

// The analyser sits beside the factory it fills, and each load passes that factory in. Documents
// are held by unique_ptr, so growing the vector moves only pointers and not the documents.
struct SDocument {
    exfile::CDefineDataFactory factory;
    exfile::CEXAnalyser analyser;
};

// Indexed by handle; a null entry is a free handle. Used on the main thread only.
std::vector<std::unique_ptr<SDocument>> g_documents;

// Negative, too large and released handles all give null, so callers need a single check.
SDocument* Document(int32_t handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= g_documents.size()) return nullptr;
    return g_documents[static_cast<size_t>(handle)].get();
}

// Takes the lowest free slot before growing the vector: with 0, 1 and 2 made and 1 released, the
// next call returns 1 and the one after it 3.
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
    if (function >= kFunctionCount) {
        result->InitInvalid();
        return result;
    }
    // Null past the end of the arguments; the converters below turn that into 0, 0.0, false or an
    // empty string, so a short call never indexes outside args.
    auto arg = [&](size_t i) -> const CHLLArg* { return i < args.size() ? &args[i] : nullptr; };
    auto toInt = [&](size_t i) { return arg(i) ? arg(i)->ToInt() : 0; };
    auto toFloat = [&](size_t i) { return arg(i) ? arg(i)->ToFloat() : 0.0f; };
    auto toBool = [&](size_t i) { return arg(i) ? arg(i)->ToBool() : false; };
    auto toString = [&](size_t i) { return arg(i) ? arg(i)->ToString() : std::string(); };

    if (function == kEXCreate) {
        result->InitInt(Create());
        return result;
    }
    const int32_t handle = toInt(0);
    if (function == kEXRelease) {
        // Only empties the slot. Erasing it would shift the later documents and change what their
        // handles mean. An unknown handle is ignored.
        if (Document(handle)) g_documents[static_cast<size_t>(handle)].reset();
        result->InitVoid();
        return result;
    }
    SDocument* doc = Document(handle);
    if (!doc) {
        // The same answer as a failed operation, so a script cannot tell a bad handle from a
        // refused path.
        result->InitBool(false);
        return result;
    }
    exfile::CDefineDataFactory& factory = doc->factory;
    // Argument 1 is read once for all the cases: it is a file path, a whole EX text, a key path or
    // a plain name, depending on the function.
    const std::string path = toString(1);
    bool ok = false;
    switch (function) {
    case kEXLoadTextFile:
        // A parse error keeps what was read before it; the loader traces its log.
        factory.Clear();
        ok = doc->analyser.LoadTextFile(factory, path.c_str(), exfile::QueryDebugFile());
        break;
    case kEXSaveTextFile: ok = exfile::SaveEXText(factory, path.c_str()); break;
    case kEXLoadText:
        // Cleared before parsing, so the old content is gone even when the new text fails to load.
        factory.Clear();
        ok = doc->analyser.LoadTextString(factory, path, exfile::QueryDebugFile());
        break;
    case kEXGetText: ok = exfile::GetEXText(factory, arg(1) ? arg(1)->GetRefString() : nullptr); break;
    case kEXRemovePath: ok = factory.RemovePath(path); break;
    case kEXMovePath: ok = factory.MovePath(path, toString(2)); break;
    case kEXSetExtend:
        // Only a plain top-level name is taken: "Foo" is marked, while "Foo.Bar" or an empty name
        // answers false and creates nothing.
        if (!path.empty() && path.find('.') == std::string::npos) {
            factory.GetOrCreate(path, -1)->SetExtend(toBool(2));
            ok = true;
        }
        break;
    case kEXSetInt: ok = exfile::SetDefineInt(factory.GetOrCreatePath(path), toInt(2)); break;
    case kEXSetFloat:
        // A null entry leaves ok false; once there is an entry, the set counts as done.
        if (exfile::CDefineData* def = factory.GetOrCreatePath(path)) {
            def->SetFloatValueTyped(toFloat(2));
            ok = true;
        }
        break;
    case kEXSetString:
        if (exfile::CDefineData* def = factory.GetOrCreatePath(path)) {
            def->SetStringValue(toString(2));
            ok = true;
        }
        break;
    case kEXAppendArrayInt: ok = factory.AppendArrayInt(path, toInt(2)); break;
    case kEXAppendArrayFloat: ok = factory.AppendArrayFloat(path, toFloat(2)); break;
    case kEXAppendArrayString: ok = factory.AppendArrayString(path, toString(2)); break;
    case kEXAddIntColumn: ok = factory.AddIntColumn(path, toString(2), toBool(3)); break;
    case kEXAddFloatColumn: ok = factory.AddFloatColumn(path, toString(2)); break;
    case kEXAddStringColumn: ok = factory.AddStringColumn(path, toString(2), toBool(3)); break;
    case kEXAppendTableInt: ok = factory.AppendTableInt(path, toInt(2)); break;
    case kEXAppendTableFloat: ok = factory.AppendTableFloat(path, toFloat(2)); break;
    case kEXAppendTableString: ok = factory.AppendTableString(path, toString(2)); break;
    // Keeps ok false for a number below kFunctionCount that has no case here, such as a function
    // newly added to the table.
    default: break;
    }
    result->InitBool(ok);
    return result;
}

}  // namespace exwriter

#include "exfile/script/mainexfilelib.h"

#include <string>

#include "exfile/mainexfile.h"
#include "foundation/common/values.h"
#include "vm/hllvalue.h"

namespace mainexfile {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

IEXTreeReader* TreeOf(const common::CInterfacePtr<IEXReader>& reader) { return GetEXTreeFace(reader.Get()); }

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > 32) {
        result->InitInvalid();
        return result;
    }
    auto arg = [&](size_t i) -> const CHLLArg* { return i < args.size() ? &args[i] : nullptr; };
    auto toInt = [&](size_t i) { return arg(i) ? arg(i)->ToInt() : 0; };
    auto toFloat = [&](size_t i) { return arg(i) ? arg(i)->ToFloat() : 0.0f; };
    auto toString = [&](size_t i) { return arg(i) ? arg(i)->ToString() : std::string(); };
    // The handle is the last argument.
    auto handleReader = [&]() { return GetReader(args.empty() ? -1 : args.back().ToInt()); };

    switch (function) {
    case 0: {
        common::CInterfacePtr<IEXReaderList> list = GetEXReaderList();
        result->InitBool(list.IsValid() ? list->Reload() : false);
        return result;
    }
    case 1: result->InitInt(LoadEXFile(toString(0))); return result;
    case 2:
        ReleaseReader(toInt(0));
        result->InitVoid();
        return result;
    case 3: result->InitBool(AddBinaryFileFront(toString(0))); return result;
    case 4: result->InitBool(AddTextFileFront(toString(0))); return result;
    case 5: result->InitBool(arg(0) && SaveState(arg(0)->GetArray())); return result;
    case 6: result->InitBool(arg(0) && LoadState(arg(0)->GetArray())); return result;
    case 31:
    case 32: {
        // path, string array, handle
        common::CInterfacePtr<IEXReader> reader = handleReader();
        IVMArray* list = arg(1) ? arg(1)->GetArray() : nullptr;
        const std::string path = toString(0);
        bool ok = false;
        if (reader.IsValid() && list)
            ok = function == 31 ? reader->GetTreeNames(list, path.c_str()) : reader->GetValueNames(list, path.c_str());
        result->InitBool(ok);
        return result;
    }
    default: break;
    }

    common::CInterfacePtr<IEXReader> reader = handleReader();
    IEXTreeReader* tree = TreeOf(reader);
    const std::string name = toString(0);
    const char* key = name.c_str();
    IEXTableReader* table = nullptr;
    IEXArrayReader* array = nullptr;
    IEXTreeReader* subtree = nullptr;
    if (tree) {
        if (function >= 27) {
            subtree = tree->GetTree(key);
        } else if (function != 9 && function != 12 && !(function >= 15 && function <= 17)) {
            table = tree->GetTable(key);
            array = tree->GetArray(key);
        }
    }

    switch (function) {
    case 7: result->InitInt(table ? table->GetRowCount() : 0); break;
    case 8: result->InitInt(array ? array->GetCount() : table ? table->GetColumnCount() : 0); break;
    case 9: result->InitInt(tree ? tree->GetType(key) : 0); break;
    case 10: result->InitInt(array ? array->GetType(toInt(1)) : 0); break;
    case 11: result->InitInt(table ? table->GetType(toInt(1), toInt(2)) : 0); break;
    case 12: result->InitBool(tree ? tree->Exists(key) : false); break;
    case 13: result->InitBool(array ? array->Exists(toInt(1)) : false); break;
    case 14: result->InitBool(table ? table->Exists(toInt(1), toInt(2)) : false); break;
    case 15: result->InitInt(tree ? tree->GetInt(key, toInt(1)) : toInt(1)); break;
    case 16: result->InitFloat(tree ? tree->GetFloat(key, toFloat(1)) : toFloat(1)); break;
    case 17: {
        const std::string fallback = toString(1);
        common::CStringWrapper out(fallback);
        if (tree) tree->GetString(&out, key, fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    case 18: result->InitInt(array ? array->GetInt(toInt(1), toInt(2)) : toInt(2)); break;
    case 19: result->InitFloat(array ? array->GetFloat(toInt(1), toFloat(2)) : toFloat(2)); break;
    case 20: {
        const std::string fallback = toString(2);
        common::CStringWrapper out(fallback);
        if (array) array->GetString(&out, toInt(1), fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    case 21: result->InitInt(table ? table->GetInt(toInt(1), toInt(2), toInt(3)) : toInt(3)); break;
    case 22: result->InitFloat(table ? table->GetFloat(toInt(1), toInt(2), toFloat(3)) : toFloat(3)); break;
    case 23: {
        const std::string fallback = toString(3);
        common::CStringWrapper out(fallback);
        if (table) table->GetString(&out, toInt(1), toInt(2), fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    case 24: result->InitInt(table ? table->FindIntKeyRow(toInt(1)) : -1); break;
    case 25: {
        const std::string column = toString(1);
        result->InitInt(table ? table->FindStringKeyRow(column.c_str()) : -1);
        break;
    }
    case 26: {
        const std::string column = toString(1);
        result->InitInt(table ? table->FindColumn(column.c_str()) : -1);
        break;
    }
    case 27: result->InitInt(subtree ? subtree->CountTrees() : 0); break;
    case 28: result->InitInt(subtree ? subtree->CountValues() : 0); break;
    case 29:
    case 30: {
        bool ok = false;
        IString* out = arg(2) ? arg(2)->GetRefString() : nullptr;
        if (subtree && out) {
            ok = function == 29 ? subtree->GetTreeName(out, toInt(1)) : subtree->GetValueName(out, toInt(1));
        }
        result->InitBool(ok);
        break;
    }
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace mainexfile

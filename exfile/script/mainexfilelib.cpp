/*
 * Answers script reads of EX data through the reader registered under a handle. Dispatch has two
 * stages: a first switch completes the calls that manage the main list, handles and saved state or
 * that fill name lists, and the other calls go through a shared lookup of reader, tree and then
 * table, array or subtree. A lookup that finds nothing leaves a null pointer, which the second
 * switch turns into the script's own default, 0, false or -1. No state is kept here; it belongs to
 * the functions of mainexfile.h.
 */
#include "exfile/script/mainexfilelib.h"

#include <string>

#include "exfile/mainexfile.h"
#include "foundation/common/values.h"
#include "vm/hllvalue.h"

namespace mainexfile {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// Gives a raw pointer and takes no reference the caller can see, so the caller keeps its own
// reader reference while using the result. Dispatch also passes empty readers and relies on a null
// result for them.
IEXTreeReader* TreeOf(const common::CInterfacePtr<IEXReader>& reader) { return GetEXTreeFace(reader.Get()); }

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    auto arg = [&](size_t i) -> const CHLLArg* { return i < args.size() ? &args[i] : nullptr; };
    auto toInt = [&](size_t i) { return arg(i) ? arg(i)->ToInt() : 0; };
    auto toFloat = [&](size_t i) { return arg(i) ? arg(i)->ToFloat() : 0.0f; };
    auto toString = [&](size_t i) { return arg(i) ? arg(i)->ToString() : std::string(); };
    // The handle is the last argument.
    auto handleReader = [&]() { return GetReader(args.empty() ? -1 : args.back().ToInt()); };

    // These cases return before the shared lookup, which would take the last argument for a
    // handle: for LoadEXFile that argument is the file name.
    switch (function) {
    case kReload: {
        common::CInterfacePtr<IEXReaderList> list = GetEXReaderList();
        result->InitBool(list.IsValid() ? list->Reload() : false);
        return result;
    }
    case kLoadEXFile: result->InitInt(LoadEXFile(toString(0))); return result;
    case kReleaseEXFile:
        ReleaseReader(toInt(0));
        result->InitVoid();
        return result;
    case kAddBinaryFileFront: result->InitBool(AddBinaryFileFront(toString(0))); return result;
    case kAddTextFileFront: result->InitBool(AddTextFileFront(toString(0))); return result;
    // A missing argument answers false without calling SaveState. A value that holds no int array
    // is left to SaveState, which answers false for it.
    case kSaveState: result->InitBool(arg(0) && SaveState(arg(0)->GetArray())); return result;
    case kLoadState: result->InitBool(arg(0) && LoadState(arg(0)->GetArray())); return result;
    case kGetTreeNames:
    case kGetValueNames: {
        // path, string array, handle
        common::CInterfacePtr<IEXReader> reader = handleReader();
        // The names go into the script's own array. Without a reader or an array nothing is called
        // and the answer is false.
        IVMArray* list = arg(1) ? arg(1)->GetArray() : nullptr;
        const std::string path = toString(0);
        bool ok = false;
        if (reader.IsValid() && list)
            ok = function == kGetTreeNames ? reader->GetTreeNames(list, path.c_str())
                                           : reader->GetValueNames(list, path.c_str());
        result->InitBool(ok);
        return result;
    }
    default: break;
    }

    // This reference is held until the function returns, because tree, table, array and subtree
    // below are raw pointers reached through it.
    common::CInterfacePtr<IEXReader> reader = handleReader();
    IEXTreeReader* tree = TreeOf(reader);
    const std::string name = toString(0);
    const char* key = name.c_str();
    IEXTableReader* table = nullptr;
    IEXArrayReader* array = nullptr;
    IEXTreeReader* subtree = nullptr;
    if (tree) {
        // Depends on the order in mainexfiletable.h: the functions from kCountTrees on work on the
        // subtree at the path, and kGetInt to kGetString must stay adjacent, with only GetFloat
        // between them. A function inserted in either range would get the wrong lookup.
        if (function >= kCountTrees) {
            subtree = tree->GetTree(key);
        } else if (function != kGetType && function != kExists && !(function >= kGetInt && function <= kGetString)) {
            // Both are looked up because GetCount accepts either kind; the other functions
            // reaching this point use just one. GetType, Exists and the plain value reads are left
            // out, as they ask the tree by key themselves.
            table = tree->GetTable(key);
            array = tree->GetArray(key);
        }
    }

    switch (function) {
    case kGetTableRowCount: result->InitInt(table ? table->GetRowCount() : 0); break;
    // An array wins over a table, and a table answers with its columns: one of 5 rows and 3
    // columns gives 3 here and 5 from GetTableRowCount.
    case kGetCount: result->InitInt(array ? array->GetCount() : table ? table->GetColumnCount() : 0); break;
    case kGetType: result->InitInt(tree ? tree->GetType(key) : 0); break;
    case kGetArrayType: result->InitInt(array ? array->GetType(toInt(1)) : 0); break;
    case kGetTableType: result->InitInt(table ? table->GetType(toInt(1), toInt(2)) : 0); break;
    case kExists: result->InitBool(tree ? tree->Exists(key) : false); break;
    case kArrayExists: result->InitBool(array ? array->Exists(toInt(1)) : false); break;
    case kTableExists: result->InitBool(table ? table->Exists(toInt(1), toInt(2)) : false); break;
    // The script's default is used twice: handed to the tree for a key it cannot read, and
    // returned directly when there is no tree.
    case kGetInt: result->InitInt(tree ? tree->GetInt(key, toInt(1)) : toInt(1)); break;
    case kGetFloat: result->InitFloat(tree ? tree->GetFloat(key, toFloat(1)) : toFloat(1)); break;
    case kGetString: {
        const std::string fallback = toString(1);
        // Starts out holding the default, so the script gets that text when there is no tree to
        // ask.
        common::CStringWrapper out(fallback);
        if (tree) tree->GetString(&out, key, fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    // The default follows the indexes, so it is argument 2 for arrays and argument 3 for tables,
    // which take a row and a column first.
    case kGetArrayInt: result->InitInt(array ? array->GetInt(toInt(1), toInt(2)) : toInt(2)); break;
    case kGetArrayFloat: result->InitFloat(array ? array->GetFloat(toInt(1), toFloat(2)) : toFloat(2)); break;
    case kGetArrayString: {
        const std::string fallback = toString(2);
        common::CStringWrapper out(fallback);
        if (array) array->GetString(&out, toInt(1), fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    case kGetTableInt: result->InitInt(table ? table->GetInt(toInt(1), toInt(2), toInt(3)) : toInt(3)); break;
    case kGetTableFloat: result->InitFloat(table ? table->GetFloat(toInt(1), toInt(2), toFloat(3)) : toFloat(3)); break;
    case kGetTableString: {
        const std::string fallback = toString(3);
        common::CStringWrapper out(fallback);
        if (table) table->GetString(&out, toInt(1), toInt(2), fallback.c_str());
        result->InitString(out.Text());
        break;
    }
    // -1 stands for no table, so the answer cannot be mistaken for row 0.
    case kFindIntKeyRow: result->InitInt(table ? table->FindIntKeyRow(toInt(1)) : -1); break;
    case kFindStringKeyRow: {
        const std::string column = toString(1);
        result->InitInt(table ? table->FindStringKeyRow(column.c_str()) : -1);
        break;
    }
    case kFindColumn: {
        const std::string column = toString(1);
        result->InitInt(table ? table->FindColumn(column.c_str()) : -1);
        break;
    }
    case kCountTrees: result->InitInt(subtree ? subtree->CountTrees() : 0); break;
    case kCountValues: result->InitInt(subtree ? subtree->CountValues() : 0); break;
    case kGetTreeName:
    case kGetValueName: {
        bool ok = false;
        // The name is returned through the ref string in argument 2 and the bool tells whether
        // there was one. Without a subtree the script's string is not touched.
        IString* out = arg(2) ? arg(2)->GetRefString() : nullptr;
        if (subtree && out) {
            ok = function == kGetTreeName ? subtree->GetTreeName(out, toInt(1)) : subtree->GetValueName(out, toInt(1));
        }
        result->InitBool(ok);
        break;
    }
    // There is no range check at the top, so a number outside the table passes through the lookup
    // and ends here with an invalid value.
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace mainexfile

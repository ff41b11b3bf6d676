// Library binding: the built-in table, extension modules found by full path, the binding run at
// the end of a load, and native calls of an extension module's exports.
#include "libraries/binding/binding.h"

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/binding/loaddll.h"
#include "platform/dynlib.h"
#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "tests/vm/support/vmrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/hllnative.h"
#include "vm/hllvalue.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace {

namespace fs = std::filesystem;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;
using vormelvm::SNativeArgument;
using vormelvm::SNativeResult;

// These builders fill every field in declaration order: the kind, the integer, the float, a flag
// and the pointer. Only the payload that matches the kind carries a value and the others stay zero
// or null, so Float(1.5f) holds 1.5 in the float field and 0 in the integer field.
SNativeArgument Int(int32_t v) { return {SNativeArgument::kInt32, v, 0.0f, false, nullptr}; }
SNativeArgument Float(float v) { return {SNativeArgument::kFloat, 0, v, false, nullptr}; }
SNativeArgument Pointer(void* p) { return {SNativeArgument::kPointer, 0, 0.0f, false, p}; }

// A fixture folder holding copies of the test module under the names a test needs, with the
// binding installed and every module and dispatcher given back afterwards.
class BindingTest : public testsupport::TempDirTest {
protected:
    // Installing the binding here puts it in place before a test body loads a program. The members
    // are constructed before this body runs, so the console guard already exists at this point.
    BindingTest() : TempDirTest("binding") { hllbinder::InstallBinding(); }
    ~BindingTest() override {
        // The built-in dispatchers and the two hooks are set through free functions and belong to
        // no fixture object. Without this reset, a dispatcher one test installs for "Math" would
        // still answer in the next test, where an uninstalled library is expected.
        loader.Free();
        hllbinder::ResetBuiltinDispatchers();
        vormelvm::SetHllBindHook(nullptr);
        vormelvm::SetHllNativeCall(nullptr);
    }

    // Copies the module to rel below the root; returns the folder's path.
    std::string Place(const std::string& rel) {
        // This creates the missing parent folders and accepts ones that already exist, so a test
        // can place several modules in the same folder.
        fs::create_directories(N(rel).parent_path());
        fs::copy_file(TAMSEL_TEST_EXTMODULE, N(rel), fs::copy_options::overwrite_existing);
        return N(rel).parent_path().string();
    }
    std::string Folder(const std::string& rel) const { return N(rel).string(); }

    // The module "ext" (ext.so in the fallback folder), loaded.
    void* LoadExt() {
        // The first folder is empty, so the module can come only from the fallback folder. The
        // load is checked with EXPECT because a gtest ASSERT cannot be used in a function that
        // returns a value; callers therefore assert that the returned handle is not null.
        Place("game/DLL/ext.so");
        EXPECT_TRUE(loader.Load({"ext.so"}, "", Folder("game/DLL"))) << guard.console;
        return mainsystem::FindLoadedModule("ext");
    }

    // Declared before the loader, so it is destroyed after it. Its console text accumulates over a
    // test, which is why a test that must tie a message to one step clears it first.
    vmtest::ConsoleGuard guard;
    mainsystem::CLoadDLL loader;
};

TEST_F(BindingTest, BuiltinTableNamesEveryLibraryCaseSensitively) {
    std::vector<vormelvm::SHllLibraryInfo> libraries;
    for (const char* name : hllbinder::kBuiltinLibraryNames) {
        EXPECT_NE(hllbinder::CHLLBinder(name).Bind(), nullptr) << name;
        // Each entry starts with no functions and a null dispatcher. BindLibraries writes the
        // dispatcher into the entry itself, which the loop after it reads back.
        libraries.push_back({name, {}, nullptr});
    }
    EXPECT_TRUE(hllbinder::BindLibraries(libraries)) << guard.console;
    for (const auto& library : libraries) EXPECT_NE(library.dispatcher, nullptr) << library.name;

    // Each name misses the table by a small difference: "string" and "SYSTEM" by case from
    // "String" and "system", the last one by a trailing space. A null result means the name is not
    // built in at all, unlike a built-in name whose library is merely not installed.
    for (const char* name : {"string", "SYSTEM", "", "system "}) {
        EXPECT_EQ(hllbinder::CHLLBinder(name).Bind(), nullptr) << name;
    }
    // A library not installed answers the invalid result, which the call reports.
    CHLLValue result;
    std::vector<CHLLArg> args;
    // Bind gives a callable function even though nothing is installed for "Math", so callers need
    // no null check for a built-in name. This check has to come before the dispatcher is set
    // below.
    EXPECT_FALSE(hllbinder::CHLLBinder("Math").Bind()(&result, 0, args)->IsValid());

    // The unary plus turns the captureless lambda into a plain function pointer, which can be both
    // installed and compared with what Bind returns.
    auto dispatcher = +[](CHLLValue* r, uint32_t f, std::vector<CHLLArg>&) {
        r->InitInt(static_cast<int32_t>(f) * 2);
        return r;
    };
    EXPECT_TRUE(hllbinder::SetBuiltinDispatcher("Math", dispatcher));
    // Installing works only for names in the built-in table and matches case as the lookup does,
    // so "math" is refused and the dispatcher set for "Math" stays in place.
    EXPECT_FALSE(hllbinder::SetBuiltinDispatcher("math", dispatcher));
    EXPECT_EQ(hllbinder::CHLLBinder("Math").Bind(), dispatcher);
}

// The position of a row is its function number: "Answer" is 0 and "Later" is 1, which makes 2 the
// first number past the table. The table is a template argument of the dispatcher below, so it
// needs static storage and cannot be a local of the test.
constexpr vormelvm::SHllFunctionDecl kRows[] = {{"int", "Answer", ""}, {"void", "Later", ""}};
constexpr vormelvm::SHllLibraryTable kTable{"Math", "", kRows, ""};

// An implementation writes into the result its caller supplies and returns that same pointer, the
// shape every dispatcher here shares.
CHLLValue* Answer(CHLLValue* r, uint32_t, std::vector<CHLLArg>&) {
    r->InitInt(42);
    return r;
}

// A built-in name whose library is not installed, and a number past an installed library's
// table, leave the call invalid (the machine reports the failed call); the number past the table
// is traced with the library's name.
TEST_F(BindingTest, CallsNoLibraryServesAreAnsweredInvalid) {
    CHLLValue result;
    std::vector<CHLLArg> args;
    EXPECT_FALSE(hllbinder::CHLLBinder("PlovEngine").Bind()(&result, 12, args)->IsValid());

    // One implementation is supplied for two rows. Number 0 is served by Answer, while number 1,
    // the void "Later", has none and is still expected to answer with a valid result.
    ASSERT_TRUE(hllbinder::SetBuiltinLibrary(kTable, &hllbinder::TableDispatcher<kTable, &Answer>));
    vormelvm::HLLDispatchFunc math = hllbinder::CHLLBinder("Math").Bind();
    EXPECT_EQ(hllbinder::BuiltinTable("Math"), &kTable);
    EXPECT_TRUE(math(&result, 1, args)->IsValid());
    // A fresh value is needed here because the call before it left its result valid, which could
    // hide a dispatcher that leaves the result untouched.
    CHLLValue past;
    EXPECT_FALSE(math(&past, 2, args)->IsValid());
    EXPECT_NE(guard.console.find("no function 2 in Math\n"), std::string::npos) << guard.console;
}

TEST_F(BindingTest, UnservedLibrariesAndMissingExportsAreListedInOneNotice) {
    ASSERT_NE(LoadExt(), nullptr);
    std::vector<vormelvm::SHllLibraryInfo> libraries(3);
    libraries[0].name = "string";  // not the built-in String, and no module of that name
    libraries[1].name = "ext";
    for (const char* fn : {"AddInts", "Missing1", "Greeting", "Missing2"}) {
        libraries[1].functions.push_back({});
        libraries[1].functions.back().name = fn;
    }
    // The built-in name is "system" in lower case, so this spelling is neither built in nor the
    // name of a loaded module and lands in the notice.
    libraries[2].name = "System";
    EXPECT_FALSE(hllbinder::BindLibraries(libraries));
    // Searching for one unbroken string checks the grouping and the order together. Entries follow
    // the order of the libraries; an unserved library appears as its bare name, and a missing
    // export of a found module as library.function().
    EXPECT_NE(guard.console.find(
                  "以下のHLL関数アドレス取得に失敗しました\n\nstring\next.Missing1()\next.Missing2()\nSystem\n"),
              std::string::npos)
        << guard.console;
    // A module's library keeps a null dispatcher, and its functions are reached through their
    // export addresses. The exports that exist are filled in even though the binding as a whole
    // fails.
    EXPECT_EQ(libraries[1].dispatcher, nullptr);
    EXPECT_NE(libraries[1].functions[0].exportAddress, nullptr);
    EXPECT_EQ(libraries[1].functions[1].exportAddress, nullptr);
    EXPECT_NE(libraries[1].functions[2].exportAddress, nullptr);
}

TEST_F(BindingTest, BuiltinNameNeverLooksAtModules) {
    Place("game/DLL/String.so");
    // The module is really loaded under the name "String" and does export AddInts, so the null
    // export address below shows that the built-in name took precedence and not that a lookup
    // failed.
    ASSERT_TRUE(loader.Load({"String.so"}, "", Folder("game/DLL")));
    std::vector<vormelvm::SHllLibraryInfo> libraries(1);
    libraries[0].name = "String";
    libraries[0].functions.push_back({});
    libraries[0].functions.back().name = "AddInts";
    EXPECT_TRUE(hllbinder::BindLibraries(libraries));
    EXPECT_NE(libraries[0].dispatcher, nullptr);
    EXPECT_EQ(libraries[0].functions[0].exportAddress, nullptr);
}

TEST_F(BindingTest, ModulesLoadByFullPathOnly) {
    // The D folder comes first; the fallback folder serves what it lacks.
    Place("d/first.so");
    Place("game/DLL/second.so");
    Place("game/DLL/sub/third.so");
    // The first name is found in the D folder and the other two in the fallback folder. The
    // backslash in the third name works as a folder separator, and the module is then known by its
    // stem alone, "third".
    ASSERT_TRUE(loader.Load({"first.so", "second.so", "sub\\third.so"}, Folder("d"), Folder("game/DLL")))
        << guard.console;
    ASSERT_EQ(loader.GetHandles().size(), 3u);
    for (void* handle : loader.GetHandles()) EXPECT_NE(handle, nullptr);
    EXPECT_NE(mainsystem::FindLoadedModule("third"), nullptr);
    loader.Free();
    EXPECT_EQ(mainsystem::FindLoadedModule("first"), nullptr);

    // A name the folders do not have is not looked for elsewhere, not even a system library;
    // nor may a name climb out of its folder.
    struct SCase {
        const char* name;
    };
    // The file d/first.so exists, so "../d/first.so" would resolve from the D folder. Its refusal
    // therefore comes from the form of the name and not from a missing file.
    for (const SCase& c : {SCase{"libc.so.6"}, SCase{"../d/first.so"}, SCase{"missing.so"}}) {
        // Clearing the console ties the message found below to this name and not to an earlier
        // pass.
        guard.console.clear();
        EXPECT_FALSE(loader.Load({c.name}, Folder("d"), Folder("game/DLL"))) << c.name;
        EXPECT_NE(guard.console.find(std::string("DLL【 ") + c.name + " 】の読み込みに失敗しました"), std::string::npos)
            << guard.console;
    }
    // The platform layer refuses the bare name as well. Handed straight to dlopen, a name without
    // a slash would be searched for in the system's library folders.
    EXPECT_EQ(platform::OpenSharedObject("libc.so.6"), nullptr);
}

TEST_F(BindingTest, DuplicateStemsWarnButBothLoad) {
    Place("d/dup.so");
    Place("game/DLL/x/dup.SO");
    Place("game/DLL/Dup.so");
    // The stems are "dup", "dup" and "Dup". The expected single warning fits a comparison that
    // respects case: the first two collide and the third does not.
    ASSERT_TRUE(loader.Load({"dup.so", "x/dup.SO", "Dup.so"}, Folder("d"), Folder("game/DLL"))) << guard.console;
    EXPECT_NE(guard.console.find("DLL【 dup.so 】は重複してロードされています"), std::string::npos) << guard.console;
    // The inner search finds the first warning and the outer one starts just past it, so a result
    // of npos means there is no second warning.
    EXPECT_EQ(guard.console.find("重複", guard.console.find("重複") + 1), std::string::npos) << guard.console;
    for (void* handle : loader.GetHandles()) EXPECT_NE(handle, nullptr);
}

TEST_F(BindingTest, SupplierIsHandedToModulesThatAsk) {
    // The supplier lives on the stack, so its counting methods return a constant and never delete
    // the object.
    struct SSupplier : IInterface {
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 1; }
    } supplier;
    void* module = LoadExt();
    ASSERT_NE(module, nullptr);
    auto supplied = reinterpret_cast<IInterface* (*)()>(platform::FindSharedObjectSymbol(module, "SuppliedComponent"));
    EXPECT_EQ(supplied(), nullptr);
    // The module is unloaded and loaded again to receive a supplier. The export has to be looked
    // up again afterwards, because an address taken before the unload belongs to the old mapping.
    loader.Free();
    ASSERT_TRUE(loader.Load({"ext.so"}, "", Folder("game/DLL"), &supplier));
    module = mainsystem::FindLoadedModule("ext");
    supplied = reinterpret_cast<IInterface* (*)()>(platform::FindSharedObjectSymbol(module, "SuppliedComponent"));
    EXPECT_EQ(supplied(), &supplier);
}

TEST_F(BindingTest, DynaCallPassesNaturalTypesAndReadsEachResultKind) {
    void* module = LoadExt();
    ASSERT_NE(module, nullptr);
    auto fn = [&](const char* name) { return platform::FindSharedObjectSymbol(module, name); };
    common::CStringWrapper text("abcde");
    int32_t slot = 41;

    SNativeResult r;
    ASSERT_TRUE(hllbinder::DynaCall(fn("AddInts"), {Int(40), Int(2)}, vormelvm::kTypeInt, r));
    EXPECT_EQ(r.i, 42);
    // Integers and floats alternate so that a mix-up between the two kinds would change the
    // result: 2 * 1.5 + 3 * 0.25 = 3.75.
    ASSERT_TRUE(hllbinder::DynaCall(fn("Scale"), {Int(2), Float(1.5f), Int(3), Float(0.25f)}, vormelvm::kTypeFloat, r));
    EXPECT_FLOAT_EQ(r.f, 3.75f);
    ASSERT_TRUE(hllbinder::DynaCall(fn("IsPositive"), {Int(-3)}, vormelvm::kTypeBool, r));
    EXPECT_EQ(r.i, 0);
    ASSERT_TRUE(hllbinder::DynaCall(fn("IsPositive"), {Int(3)}, vormelvm::kTypeBool, r));
    EXPECT_EQ(r.i, 1);
    // The cast to IString* comes before the conversion to void*. The module reads the address as
    // that interface, and a base class pointer may differ from the address of the whole object.
    ASSERT_TRUE(hllbinder::DynaCall(fn("TextLength"), {Pointer(static_cast<IString*>(&text))}, vormelvm::kTypeInt, r));
    EXPECT_EQ(r.i, 5);
    ASSERT_TRUE(hllbinder::DynaCall(fn("Greeting"), {}, vormelvm::kTypeString, r));
    EXPECT_STREQ(r.text, "hello from the module");
    // A null pointer is passed on as it is. The export still bumps the first slot, from 41 to 42.
    ASSERT_TRUE(hllbinder::DynaCall(fn("Bump"), {Pointer(&slot), Pointer(nullptr)}, vormelvm::kTypeVoid, r));
    EXPECT_EQ(slot, 42);

    std::vector<SNativeArgument> many;
    int32_t expected = 0;
    // Argument i holds 3 * i and is weighted by its position, so two swapped arguments would
    // change the sum. For 26 arguments it is 3 * 6201 = 18603.
    for (int32_t i = 1; i <= 26; ++i) {
        many.push_back(Int(i * 3));
        expected += i * i * 3;
    }
    ASSERT_TRUE(hllbinder::DynaCall(fn("Weighted26"), many, vormelvm::kTypeInt, r));
    EXPECT_EQ(r.i, expected);

    // Refusals: no call, a zero result and the notice with the number.
    many.push_back(Int(0));
    // The 7 left here shows that a refused call overwrites the old result with zero and does not
    // just leave it alone.
    r.i = 7;
    EXPECT_FALSE(hllbinder::DynaCall(fn("Weighted26"), many, vormelvm::kTypeInt, r));
    EXPECT_EQ(r.i, 0);
    EXPECT_NE(guard.console.find("CCallDLL::DynaCall() Couldn't receive number of args [27]"), std::string::npos);
    slot = 1;
    // The slot would become 2 if the export ran. It stays 1, so the result type is checked before
    // the call is made.
    EXPECT_FALSE(hllbinder::DynaCall(fn("Bump"), {Pointer(&slot), Pointer(nullptr)}, vormelvm::kTypeEnum, r));
    EXPECT_EQ(slot, 1);
    EXPECT_NE(guard.console.find("CCallDLL::DynaCall() Couldn't receive result object type [92]"), std::string::npos);
}

// The tests address this program by position. Library 0 is "system" and 1 is "ext"; the functions
// of "ext" run from AddInts as 0 to Callback as 9; the globals are counter 0, ratio 1 and name 2.
// Inserting a line in the middle shifts the numbers used below.
constexpr const char* kExtProgram = R"(
.main main
.global int counter
.global float ratio
.global string name
.library system
    .hllfunc void Exit(int code)
.library ext
    .hllfunc int AddInts(int a, int b)
    .hllfunc float Scale(int a, float f, int b, float g)
    .hllfunc bool IsPositive(int v)
    .hllfunc void Bump(ref int slot, ref float fslot)
    .hllfunc int TextLength(string text)
    .hllfunc void Shout(ref string text)
    .hllfunc string Greeting()
    .hllfunc string Nothing()
    .hllfunc int Takes(array<int> a)
    .hllfunc int Callback(type(63) d)
.function void main
    FunctionStart main
    Return
    FunctionEnd main
)";

// The binding runs at the end of the load, and the DLL branch of a library call turns argument
// records into native arguments and the native result into a script value.
TEST_F(BindingTest, LoadBindsAndDllCallsConvertArgumentsAndResults) {
    // The module has to be loaded before the program, since the binding at the end of the
    // program's load looks up its exports and fails the load when one is missing.
    ASSERT_NE(LoadExt(), nullptr);
    vmtest::SMachine machine;
    ASSERT_TRUE(machine.Load(kExtProgram, vormelvm::EDispatch::kSwitch)) << guard.console;
    vormelvm::CPellamVM& vm = *machine.vm;
    vmtest::SValueHeapGuard heapGuard(vm);
    vormelvm::CPageHeap& heap = vm.GetPageHeap();
    const vormelvm::SHllLibraryInfo& ext = *vm.GetCodeModelRef().GetHllLibrary(1);
    // The null dispatcher marks "ext" as a library called through export addresses, while "system"
    // in the same program gets a built-in dispatcher.
    ASSERT_EQ(ext.dispatcher, nullptr);
    EXPECT_NE(vm.GetCodeModelRef().GetHllLibrary(0)->dispatcher, nullptr);

    const int32_t globals = heap.GetGlobalPageNumber();
    vormelvm::CVarListPage* list = heap.GetVarListPage(globals);
    ASSERT_NE(list, nullptr);
    list->SetWord(0, 5);
    // Page slots hold 32-bit words, so a float is stored as its bit pattern and not converted to
    // an integer.
    list->SetWord(1, std::bit_cast<int32_t>(2.5f));
    int32_t namePage = -1;
    ASSERT_TRUE(list->GetWord(2, namePage));
    // A string global may not have a page yet, which shows as a negative number. In that case a
    // page is made and its number stored in the slot, so the global owns it.
    if (namePage < 0) {
        namePage = heap.NewStringPage("");
        list->SetWord(2, namePage);
    }
    heap.GetStringPage(namePage)->SetString("quiet");

    // Argument records made as the instruction makes them: the words on the stack (a string
    // value with the stack's own page reference, which the record takes over; a reference's
    // words as a variable's, the record adding its own), then popped by the declared type.
    memory::CFastIntVector stack;
    auto arg = [&](int32_t code, CHLLValue value) {
        if (code == vormelvm::kTypeString) {
            EXPECT_TRUE(value.PushToStack(stack));
        } else {
            std::vector<int32_t> words;
            EXPECT_TRUE(value.AppendWords(words));
            for (int32_t word : words) stack.PushBack(word);
        }
        return CHLLArg(CObjType(code, -1), stack);
    };
    auto intValue = [](int32_t v) {
        CHLLValue value;
        value.InitInt(v);
        return value;
    };
    auto floatValue = [](float v) {
        CHLLValue value;
        value.InitFloat(v);
        return value;
    };
    // A reference to an int or float needs a page and an index. A string reference is the page
    // alone, so the index is ignored for it.
    auto refValue = [](int32_t code, int32_t page, int32_t index) {
        CHLLValue value;
        if (code == vormelvm::kTypeRefInt) value.InitRefInt(page, index);
        if (code == vormelvm::kTypeRefFloat) value.InitRefFloat(page, index);
        if (code == vormelvm::kTypeRefString) value.InitRefString(page);
        return value;
    };
    // The records are taken by value, so they are destroyed once the call is over and give their
    // page references back before the counts are compared at the end.
    auto call = [&](int32_t function, std::vector<CHLLArg> args, CHLLValue& result, std::string& error) {
        return vormelvm::CallDllFunction(ext, ext.functions[static_cast<size_t>(function)], args, result, error);
    };
    // The baselines are read after the string page is in place and before the first record exists,
    // so any later difference comes from the calls.
    const int32_t globalsCount = heap.GetPageRefCount(globals);
    const int32_t nameCount = heap.GetPageRefCount(namePage);
    std::string error;
    {
        CHLLValue result;
        std::vector<CHLLArg> args;
        args.push_back(arg(vormelvm::kTypeInt, intValue(40)));
        args.push_back(arg(vormelvm::kTypeInt, intValue(2)));
        ASSERT_EQ(call(0, std::move(args), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        EXPECT_EQ(result.type, vormelvm::kTypeInt);
        EXPECT_EQ(result.value, 42);
    }
    {
        CHLLValue result;
        std::vector<CHLLArg> args;
        args.push_back(arg(vormelvm::kTypeInt, intValue(2)));
        args.push_back(arg(vormelvm::kTypeFloat, floatValue(1.5f)));
        args.push_back(arg(vormelvm::kTypeInt, intValue(3)));
        args.push_back(arg(vormelvm::kTypeFloat, floatValue(0.25f)));
        ASSERT_EQ(call(1, std::move(args), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        EXPECT_EQ(result.type, vormelvm::kTypeFloat);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(result.value), 3.75f);  // the float, not its integer reading
    }
    {
        CHLLValue result;
        std::vector<CHLLArg> args;
        // Both references point into the globals page. The export's changes show up in its words:
        // the counter goes from 5 to 6 and the ratio from 2.5 to 5.0.
        args.push_back(arg(vormelvm::kTypeRefInt, refValue(vormelvm::kTypeRefInt, globals, 0)));
        args.push_back(arg(vormelvm::kTypeRefFloat, refValue(vormelvm::kTypeRefFloat, globals, 1)));
        ASSERT_EQ(call(3, std::move(args), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        int32_t word = 0;
        list->GetWord(0, word);
        EXPECT_EQ(word, 6);
        list->GetWord(1, word);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(word), 5.0f);
    }
    {
        CHLLValue result;
        std::vector<CHLLArg> args;
        // The value is built as a string reference only to name an existing page; the code
        // kTypeString makes the record pass it as a string value. The result 5 is the length of
        // "quiet".
        args.push_back(arg(vormelvm::kTypeString, refValue(vormelvm::kTypeRefString, namePage, 0)));
        ASSERT_EQ(call(4, std::move(args), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        EXPECT_EQ(result.value, 5);
        std::vector<CHLLArg> none;
        none.push_back(arg(vormelvm::kTypeString, refValue(vormelvm::kTypeRefString, -1, 0)));
        ASSERT_EQ(call(4, std::move(none), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        EXPECT_EQ(result.value, -1);  // no page: a null interface
        std::vector<CHLLArg> shout;
        shout.push_back(arg(vormelvm::kTypeRefString, refValue(vormelvm::kTypeRefString, namePage, 0)));
        // The reference lets the export replace the text in the page itself, so the global reads
        // "LOUD" afterwards under the same page number.
        ASSERT_EQ(call(5, std::move(shout), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        EXPECT_STREQ(heap.GetStringPage(namePage)->GetString(), "LOUD");
    }
    // Both functions return strings, and each result gets a string page of its own, even when its
    // text is empty as for function 7.
    for (const auto& [function, text] : {std::pair{6, "hello from the module"}, std::pair{7, ""}}) {
        CHLLValue result;
        std::vector<CHLLArg> args;
        ASSERT_EQ(call(function, std::move(args), result, error), vormelvm::EDllCallStatus::kCalled) << error;
        ASSERT_EQ(result.type, vormelvm::kTypeString);
        ASSERT_NE(heap.GetStringPage(result.page), nullptr);
        EXPECT_STREQ(heap.GetStringPage(result.page)->GetString(), text);
        EXPECT_EQ(heap.GetPageRefCount(result.page), 1);  // the result's own reference only
    }
    // The records gave back every reference they took.
    EXPECT_EQ(stack.size, 0u);
    EXPECT_EQ(heap.GetPageRefCount(globals), globalsCount);
    EXPECT_EQ(heap.GetPageRefCount(namePage), nameCount);
}

TEST_F(BindingTest, RefusedDllCallsGiveTheDeclaredEmptyValue) {
    ASSERT_NE(LoadExt(), nullptr);
    vmtest::SMachine machine;
    ASSERT_TRUE(machine.Load(kExtProgram, vormelvm::EDispatch::kSwitch)) << guard.console;
    vmtest::SValueHeapGuard heapGuard(*machine.vm);
    // This is a copy, not a reference, so that clearing an export address below leaves the loaded
    // program's own table alone.
    vormelvm::SHllLibraryInfo ext = *machine.vm->GetCodeModelRef().GetHllLibrary(1);
    std::string error;

    // A delegate argument cannot be passed: no call, and the declared int comes back as 0.
    CHLLValue result;
    std::vector<CHLLArg> args(1);
    // Only the type is set, because the refusal is decided from the type before a value is needed.
    args[0].type = CObjType(vormelvm::kTypeDelegate, -1);
    EXPECT_EQ(vormelvm::CallDllFunction(ext, ext.functions[9], args, result, error),
              vormelvm::EDllCallStatus::kRefusedArgument);
    EXPECT_EQ(vmtest::Utf8(error), "対応してない形式のＨＬＬ引数型【 delegate 】が現れました");
    EXPECT_EQ(result.type, vormelvm::kTypeInt);

    // A missing export: the string result is an empty string, not a read of a stray pointer.
    ext.functions[6].exportAddress = nullptr;
    std::vector<CHLLArg> none;
    EXPECT_EQ(vormelvm::CallDllFunction(ext, ext.functions[6], none, result, error),
              vormelvm::EDllCallStatus::kNoExport);
    EXPECT_EQ(vmtest::Utf8(error), "HLL関数ポインタの取得に失敗しました\nHLL名 = ext\n\nHLL関数名 = Greeting");
    ASSERT_EQ(result.type, vormelvm::kTypeString);
    EXPECT_STREQ(machine.vm->GetPageHeap().GetStringPage(result.page)->GetString(), "");
    // The result still holds a reference to its string page. It has to be released while the heap
    // is set, before the next step takes the heap away.
    result.InitVoid();

    // No heap to read from: nothing is called rather than every argument passing as zero.
    vormelvm::SetValueHeap(nullptr);
    std::vector<CHLLArg> noHeap;
    EXPECT_EQ(vormelvm::CallDllFunction(ext, ext.functions[0], noHeap, result, error),
              vormelvm::EDllCallStatus::kNoHeap);
    EXPECT_EQ(vmtest::Utf8(error), "HLL関数の呼び出しに失敗しました\nHLL名 = ext\n\nHLL関数名 = AddInts");
}

TEST_F(BindingTest, LoadFailsWhenADeclaredLibraryIsUnservedUnlessBindingIsOff) {
    const std::vector<uint8_t> bytes = vmtest::Assemble(kExtProgram);  // "ext" is not loaded
    {
        // The notice lists "ext" alone because "system" is built in. One unserved library is
        // enough to fail the whole load.
        vormelvm::CCodeModel model;
        EXPECT_FALSE(model.LoadFromMemory(bytes.data(), bytes.size(), "ext.okb"));
        EXPECT_NE(guard.console.find("以下のHLL関数アドレス取得に失敗しました\n\next\n"), std::string::npos)
            << guard.console;
    }
    vormelvm::CCodeModel model;
    // The switch has to be set before the load, since the binding runs as its last step. With it
    // off, even the built-in "system" is left without a dispatcher.
    model.SetLibraryBinding(false);
    EXPECT_TRUE(model.LoadFromMemory(bytes.data(), bytes.size(), "ext.okb")) << guard.console;
    ASSERT_NE(model.GetHllLibrary(1), nullptr);
    EXPECT_EQ(model.GetHllLibrary(0)->dispatcher, nullptr);
    // The disassembler reads such a file whatever the binding would say.
    std::string text, error;
    EXPECT_TRUE(okbasm::Disassemble(bytes.data(), bytes.size(), text, error)) << error;
    EXPECT_NE(text.find("AddInts"), std::string::npos);
}

}  // namespace

namespace {

// The whole path: a script calls an extension module's exports through the library call.
TEST_F(BindingTest, ScriptCallsModuleExportsThroughTheLibraryCall) {
    ASSERT_NE(LoadExt(), nullptr);
    scriptrun::CScriptRun run;
    vmtest::SValueHeapGuard heapGuard(run.Vm());
    const std::string decls = R"(
.library system
    .hllfunc void Exit(int code)
.library ext
    .hllfunc int AddInts(int a, int b)
    .hllfunc float Scale(int a, float f, int b, float g)
    .hllfunc void Bump(ref int slot, ref float fslot)
    .hllfunc string Greeting()
)";
    // Local n is slot 0 and f is slot 1; each reference is pushed as the page and then the slot.
    // The script sets n to 5, and Bump raises it to 6 and leaves nothing on the stack. AddInts,
    // Scale and Greeting each leave one word, so three remain: 42, the bits of 3.75 and a string
    // page number.
    const std::string body = R"(
    PushLocalPage
    Push 0
    Push 5
    Assign 1
    Pop
    PushLocalPage
    Push 0
    PushLocalPage
    Push 1
    CallHll ext, Bump, 0
    Push 40
    Push 2
    CallHll ext, AddInts, 0
    Push 2
    Push f:1.5
    Push 3
    Push f:0.25
    CallHll ext, Scale, 0
    CallHll ext, Greeting, 0
)";
    ASSERT_TRUE(run.LoadAndRun(scriptrun::MainScript(body, ".local int n\n.local float f", decls))) << guard.console;
    // Reading front() is fine here because gtest evaluates the streamed message only when the
    // check fails, and then the list is not empty.
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Local(0), 6) << guard.console;
    const std::vector<int32_t> stack = run.Stack();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], 42);
    EXPECT_EQ(stack[1], scriptrun::Bits(3.75f));
    EXPECT_EQ(run.Text(stack[2]), "hello from the module");
    // A count of one means the word on the stack is the sole owner of the returned string, so the
    // call left no extra reference behind.
    EXPECT_EQ(run.RefCount(stack[2]), 1);
}

}  // namespace

// Library binding: which built-in dispatcher or extension module serves each library a script
// declares, and the native call of an extension module's export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vm/codemodel.h"
#include "vm/hllnative.h"
#include "vm/hlltable.h"
#include "vm/hllvalue.h"

namespace hllbinder {

// The built-in libraries, in the order in which a name is tested (byte for byte, case-sensitive).
constexpr int32_t kBuiltinLibraryCount = 36;
extern const char* const kBuiltinLibraryNames[kBuiltinLibraryCount];

// Made for each library during binding.
class CHLLBinder {
public:
    explicit CHLLBinder(std::string name) : m_name(std::move(name)) {}
    virtual ~CHLLBinder() = default;

    // The dispatcher of the built-in library with the held name, or null when no built-in
    // library has that name. A built-in name whose library this program did not install (a
    // test's partial set-up; the runner installs every one) answers a dispatcher that leaves
    // every result invalid, so that each call reports its failure.
    vormelvm::HLLDispatchFunc Bind() const;

    const std::string& GetName() const { return m_name; }
    void* GetModule() const { return m_module; }

private:
    std::string m_name;
    void* m_module = nullptr;  // the built-in test does not set it
};

// Installs a built library's dispatcher under its table name (the libraries do this at
// start-up). False for a name the table does not have, or a null dispatcher. Libraries with a
// function table register through RegisterBuiltinLibrary instead; this form (tests' stand-ins)
// clears the name's table.
bool SetBuiltinDispatcher(std::string_view name, vormelvm::HLLDispatchFunc dispatcher);
// The same with the library's function table, which then answers BuiltinTable.
bool SetBuiltinLibrary(const vormelvm::SHllLibraryTable& table, vormelvm::HLLDispatchFunc dispatcher);
// Back to no library installed under any name.
void ResetBuiltinDispatchers();
// The function table registered under the name; null when none (not installed, or a stand-in).
const vormelvm::SHllLibraryTable* BuiltinTable(std::string_view name);

// The dispatcher registered for a table: a number past the table is traced ("no function <n> in
// <library>") and answered invalid before the library's own dispatcher sees it.
template <const vormelvm::SHllLibraryTable& Table, vormelvm::HLLDispatchFunc Dispatch>
vormelvm::CHLLValue* TableDispatcher(vormelvm::CHLLValue* result, uint32_t function,
                                     std::vector<vormelvm::CHLLArg>& args) {
    if (function >= Table.Count()) return vormelvm::HllNoFunction(Table, function, result);
    return Dispatch(result, function, args);
}

// How a library with a function table registers: hllbinder::RegisterBuiltinLibrary<kTable, &Dispatch>().
template <const vormelvm::SHllLibraryTable& Table, vormelvm::HLLDispatchFunc Dispatch>
bool RegisterBuiltinLibrary() {
    return SetBuiltinLibrary(Table, &TableDispatcher<Table, Dispatch>);
}

// Binds every library record in order: built-in names get their dispatcher; every other name
// must be an extension module already loaded (see loaddll.h), whose declared functions are then
// looked up by name. Every miss is collected, one line each ("%s" for a library, "%s.%s()" for a
// function), and shown together in one notice; false then (the load fails).
bool BindLibraries(std::vector<vormelvm::SHllLibraryInfo>& libraries);

// Calls `address` with the C calling convention and the arguments in their natural C types.
// At most 26 arguments; result codes 0 (void), 10 (int), 11 (float), 12 (string: the returned
// pointer), 47 (bool). Any other count or code shows its notice, makes no call and gives false
// with a zero result.
bool DynaCall(void* address, const std::vector<vormelvm::SNativeArgument>& args, int32_t resultCode,
              vormelvm::SNativeResult& result);

// Installs BindLibraries and DynaCall as the machine's binding and native call.
void InstallBinding();

}  // namespace hllbinder

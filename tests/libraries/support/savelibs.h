// Shared by the tests of the libraries that keep small files: a fresh save folder per test, an
// installed machine whose globals the libraries write through references, and argument makers
// for the kinds dispatchrun.h lacks.
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/tempdir.h"
#include "vm/pages/stringpage.h"

namespace savelibs {

using Bytes = std::vector<uint8_t>;

// Globals: 0 int, 1 float, 2 bool.
inline constexpr const char* kScript =
    ".main main\n.global int i\n.global float f\n.global bool b\n.function void main\n EndOfFile\n";

// Each test gets its own folder and machine, while the save folder, console capture and write
// fault are set through functions outside the fixture and so have to be undone in TearDown. A test
// builds argument records with the makers below, passes them to a library's dispatcher through
// Call, and then reads the result, the globals, the strings or the files.
class CSaveLibTest : public testsupport::TempDirTest {
protected:
    explicit CSaveLibTest(const std::string& prefix) : TempDirTest(prefix) {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        // The folder is passed on with its closing backslash, in the engine's path form rather
        // than the host's.
        savedata::SetSaveFolder(folder + "\\");
        ASSERT_TRUE(vm.Load(kScript));
        // Set after the load, so notices holds only what the test itself causes.
        platform::SetConsoleCapture(&notices);
    }
    void TearDown() override {
        // The capture points at a member of this fixture and must be detached before that member
        // is destroyed. TearDown also runs when an ASSERT in SetUp failed.
        platform::SetConsoleCapture(nullptr);
        platform::files::SetWriteFaultForTests(-1);
        savedata::SetSaveFolder("");
    }

    using Dispatcher = vormelvm::CHLLValue* (*)(vormelvm::CHLLValue*, uint32_t, std::vector<vormelvm::CHLLArg>&);
    static vormelvm::CHLLValue Call(Dispatcher d, uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        // A fresh result for each call, so a value left by an earlier one cannot pass for an
        // answer. The pointer the dispatcher returns is not looked at.
        vormelvm::CHLLValue result;
        d(&result, function, args);
        return result;
    }
    // 1 true, 0 false, -1 not a bool result.
    static int BoolOf(const vormelvm::CHLLValue& v) { return v.type == vormelvm::kTypeBool ? (v.value ? 1 : 0) : -1; }

    vormelvm::CHLLArg Float(float f) {
        // The stack holds 32-bit words, so the float travels as its bit pattern: 1.0f is pushed as
        // 0x3F800000, not as 1.
        vm.Vm().Stack().PushBack(std::bit_cast<int32_t>(f));
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeFloat), vm.Vm().Stack());
    }
    vormelvm::CHLLArg Bool(bool b) {
        vm.Vm().Stack().PushBack(b ? 1 : 0);
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), vm.Vm().Stack());
    }
    // The index and the reference kind here and in the next two have to follow the order of the
    // globals in kScript.
    vormelvm::CHLLArg RefInt() { return vm.RefGlobalInt(0); }
    vormelvm::CHLLArg RefFloat() { return vm.RefGlobalFloat(1); }
    vormelvm::CHLLArg RefBool() { return vm.Ref(vormelvm::kTypeRefBool, vm.Globals(), 2); }
    // A reference to a new string page holding `initial`; StringAt reads it back.
    vormelvm::CHLLArg RefString(const std::string& initial, int32_t& page) {
        // The value is kept in m_strings so that the fixture holds on to the page while the test
        // uses it. Only the page number is pushed, where Ref pushes a page and an index.
        m_strings.emplace_back();
        m_strings.back().InitString(initial);
        page = m_strings.back().page;
        vm.Vm().Stack().PushBack(page);
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeRefString), vm.Vm().Stack());
    }
    std::string StringAt(int32_t page) {
        vormelvm::CStringPage* p = vm.Vm().GetPageHeap().GetStringPage(page);
        // The marker stands for a missing page or a page without text, so a failed comparison
        // prints something readable.
        return p && p->GetText() ? p->GetText() : "<none>";
    }
    // Reads the word back as a float, the reverse of what Float does.
    float GlobalFloat() { return std::bit_cast<float>(vm.Global(1)); }

    Bytes ReadFile(const std::string& name) {
        const std::string s = Slurp(N(name));
        return Bytes(s.begin(), s.end());
    }
    void WriteFile(const std::string& name, const Bytes& bytes) {
        // Opening the stream this way empties an existing file first, so the file ends up with
        // exactly these bytes.
        std::ofstream(N(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The console shows notices in UTF-8.
    bool NoticeShown(const std::string& utf8Part) const { return notices.find(utf8Part) != std::string::npos; }

    dispatchrun::CInstalledMachine vm;
    std::string notices;

private:
    // Declared after vm and therefore destroyed before it, while the machine that holds the pages
    // is still there.
    std::list<vormelvm::CHLLValue> m_strings;
};

}  // namespace savelibs

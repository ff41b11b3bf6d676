// A page heap over the shared mini script, with a settable current local page, and a capture of
// what the player would be shown.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/vm/support/miniscript.h"
#include "vm/codemodel.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace pagetest {

// Collects console output (notices are written there outside console mode) for its lifetime.
class CNoticeCapture {
public:
    CNoticeCapture() { platform::SetConsoleCapture(&m_text); }
    ~CNoticeCapture() { platform::SetConsoleCapture(nullptr); }
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    std::string m_text;
};

class CHost : public vormelvm::IPageHeapHost {
public:
    int32_t GetCurrentLocalPage() override { return current; }
    int32_t current = -1;
};

class PageHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(minis::Load(model, minis::PageTestScript()));
        heap.SetCodeModel(&model);
        heap.SetHost(&host);
    }

    int32_t FunctionNumber(const char* name) const { return model.FindFunctionNumber(name); }
    const vormelvm::SFunctionInfo* Function(const char* name) const { return model.GetFunction(FunctionNumber(name)); }
    std::string TextOf(int32_t page) const {
        vormelvm::CStringPage* p = heap.GetStringPage(page);
        return p && p->GetText() ? p->GetText() : "<none>";
    }
    int32_t Refs(int32_t page) const { return heap.GetPageRefCount(page); }
    int32_t NewText(const char* text) { return heap.NewStringPage(text); }

    CNoticeCapture notices;
    vormelvm::CCodeModel model;
    vormelvm::CPageHeap heap;
    CHost host;
};

}  // namespace pagetest

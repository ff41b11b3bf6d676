// The Dravin model engine: registration order, the per-frame update through the library, and the
// registry the component supplier hands the 3-D engine.
#include "libraries/dravin/dravin.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "shell/mainsystem/components.h"

namespace {

using dravin::CDravinModelEngine;

// Drives a registry of updatable models, partly through the engine's own methods and partly
// through the library's Dispatch, and checks who was called and in what order. Models push their
// names into a vector owned by the fixture, so its contents are the call order. The fixture
// creates the engine before a test and destroys it afterwards; the models are locals of the test,
// registered by plain pointer.
class CModel final : public IDravinModel {
public:
    CModel(std::string name, std::vector<std::string>& calls, bool answer = true)
        : m_name(std::move(name)), m_calls(calls), answer(answer) {}
    bool UpdateModels() override {
        m_calls.push_back(m_name);
        // Runs after the name is recorded and before the answer is given, so a callback that
        // changes the registry acts in the middle of the engine's pass. An empty std::function
        // would throw when called, hence the test.
        if (during) during();
        return answer;
    }

private:
    std::string m_name;
    // Held by reference: the vector must outlive the model, and models sharing it produce one
    // common order.
    std::vector<std::string>& m_calls;

public:
    bool answer;
    std::function<void()> during;
};

class DravinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dravin::CreateDravinModelEngine()); }
    void TearDown() override { dravin::DestroyDravinModelEngine(); }

    CDravinModelEngine& Engine() { return *dravin::GetDravinModelEngine(); }
    // The library's function: 1 true, 0 false, -1 not a bool.
    static int Update(uint32_t function = dravin::kUpdateModels) {
        vormelvm::CHLLValue result;
        std::vector<vormelvm::CHLLArg> args;
        dravin::Dispatch(&result, function, args);
        return result.type == vormelvm::kTypeBool ? (result.value ? 1 : 0) : -1;
    }

    std::vector<std::string> calls;
};

TEST_F(DravinTest, WithoutModelsTheUpdateSucceeds) {
    EXPECT_EQ(Update(), 1);
    // Update now runs with no engine at all and still reports true. TearDown destroys a second
    // time, so destroying must tolerate an engine that is already gone.
    dravin::DestroyDravinModelEngine();
    EXPECT_EQ(Update(), 1);
    EXPECT_EQ(Update(1), -1);  // the library has one function
}

TEST_F(DravinTest, ModelsUpdateInRegistrationOrderAndAFailureStopsTheRest) {
    CModel a("a", calls), b("b", calls), c("c", calls);
    EXPECT_TRUE(Engine().Register(&a));
    EXPECT_TRUE(Engine().Register(&b));
    EXPECT_TRUE(Engine().Register(&c));
    // Registering again moves the model to the end, once.
    EXPECT_TRUE(Engine().Register(&a));
    EXPECT_EQ(Engine().GetModels(), (std::vector<IDravinModel*>{&b, &c, &a}));
    EXPECT_EQ(Update(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "a"}));

    calls.clear();
    c.answer = false;
    // With the order b, c, a, the false answer from c ends the pass: b and c are recorded, a is
    // not reached.
    EXPECT_EQ(Update(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));

    EXPECT_TRUE(Engine().Unregister(&c));
    EXPECT_FALSE(Engine().Unregister(&c));
    EXPECT_EQ(Engine().GetModels(), (std::vector<IDravinModel*>{&b, &a}));
    EXPECT_FALSE(Engine().Register(nullptr));
    EXPECT_EQ(Engine().GetModels().size(), 2u);
}

TEST_F(DravinTest, AModelMayLeaveTheRegistryWhileItUpdates) {
    CModel a("a", calls), b("b", calls);
    // Unregistering b does not cancel its call in the running pass, so b has to stay alive until
    // Update returns.
    a.during = [&] {
        Engine().Unregister(&a);
        Engine().Unregister(&b);
    };
    Engine().Register(&a);
    Engine().Register(&b);
    EXPECT_EQ(Update(), 1);
    // This frame's list was fixed when the update began.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Engine().GetModels().empty());
}

TEST_F(DravinTest, TheSupplierHandsOutTheRegistryUncounted) {
    mainsystem::CComponentSupplier* supplier = new mainsystem::CComponentSupplier();
    IInterface* given = supplier->GetComponent(&iid::component::DravinModelEngine);
    ASSERT_NE(given, nullptr);
    auto* engine = static_cast<IDravinModelEngine*>(given);
    EXPECT_EQ(engine, dravin::GetDravinModelEngine());
    given->Release();  // harmless: nothing is counted
    CModel a("a", calls);
    EXPECT_TRUE(engine->Register(&a));
    EXPECT_EQ(Update(), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    // A restart makes a new, empty registry.
    ASSERT_TRUE(dravin::CreateDravinModelEngine());
    EXPECT_TRUE(dravin::GetDravinModelEngine()->GetModels().empty());
    dravin::DestroyDravinModelEngine();
    // The same supplier gave an engine earlier and gives null now, so it looks the engine up at
    // each request and keeps no pointer of its own.
    EXPECT_EQ(supplier->GetComponent(&iid::component::DravinModelEngine), nullptr);
    supplier->Release();
}

}  // namespace

// A mesh list's buffers on the software device: made once, the sizes and counts the device got,
// binding with a buffer missing, and the draw ranges of each group; the caster draws of the groups
// on the recording engine (the palette handed over only for skinned blocks).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/resources.h"
#include "plovengine/draw/constmeshlist.h"
#include "tests/graphengine/drawparamfakes.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using graphdevice::ContextCall;
using plovengine::CConstMeshList;
using MeshListPtr = common::CInterfacePtr<CConstMeshList>;

// Mesh "a": four positions in two triangles on bone 1; a mesh without faces; mesh "b": three
// positions of its own in one triangle on bone 2.
constexpr char kTwoMeshes[] = R"(pol 5
material "skin"
end
object "a" 0
  vertex 0 0 0 1 1
  vertex 10 0 0 1 1
  vertex 0 10 0 1 1
  vertex 10 10 0 1 1
  uv 0 0
  face 0 1 2 normal 0 0 1
  face 1 3 2 normal 0 0 1
end
object "bare" 0
  vertex 0 0 0 1 1
end
object "b" 0
  vertex 5 5 5 2 1
  vertex 6 5 5 2 1
  vertex 5 6 5 2 1
  uv 0 0
  face 0 1 2 normal 0 0 1
end
bone "root" 0 -1 0 0 0
bone "one" 1 0 0 0 0
bone "two" 2 0 0 0 0
)";

// Answers option 0 with the value 0 and refuses other ids, a null result pointer and writes. The
// engine under test therefore runs without any stored setting.
class NoOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return false; }
    bool Get(int32_t id, int32_t* value) override {
        if (id != 0 || !value) return false;
        *value = 0;
        return true;
    }
};

// Runs a real CGraphEngine on the software device, whose call counts show what reached the device
// context. The engine gets `window` and `option` by address; both are declared before it, so they
// are destroyed after it.
class MeshBuffersTest : public plovtest::ModelTest {
protected:
    void SetUp() override {
        engine.Attach(new graphengined3d11::CGraphEngine({64, 48}, {64, 48}, &window, 0, &option, false));
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, then with an
        // empty `list`.
        ASSERT_TRUE(engine->Create());
        control = graphdevice::GetSoftDeviceControl(engine->GetDevice());
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        // The list may hold buffers made by the engine, so it is dropped while the engine still
        // exists.
        list.Reset();
        engine.Reset();
    }
    // Keeps the model in the fixture because CreateVertexBuffer and MakeVertexBytes read it again
    // after Build. A failed load returns false before a list is made, so callers wrap the call in
    // ASSERT_TRUE.
    bool BuildList(bool skinned) {
        model = Load(kTwoMeshes, "", {}, false);
        if (!model.IsValid()) return false;
        list = MeshListPtr(new CConstMeshList("m", nullptr));
        return list->Build(*model.Get(), skinned, surfaceTextures);
    }

    graphdevice::CMemoryPresentTarget window;
    NoOption option;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    // Borrowed from the engine's device and not released here; it must not be used once the engine
    // is reset.
    graphdevice::ISoftDeviceControl* control = nullptr;
    plovengine::CSurfaceTextureCache surfaceTextures;
    common::CInterfacePtr<plovengine::CPolyData> model;
    MeshListPtr list;
};

TEST_F(MeshBuffersTest, GroupsCountTheirIndicesAndVertexRanges) {
    ASSERT_TRUE(BuildList(false));
    ASSERT_EQ(model->GetMeshes().size(), 3u);
    const auto& groups = list->GetDrawGroups();
    ASSERT_EQ(groups.size(), 2u);  // the faceless mesh makes none
    struct Expected {
        const char* name;
        int32_t meshIndex, firstIndex, lowest, range, triangles;
    };
    // Mesh "b" keeps mesh index 2 although the faceless mesh before it makes no group. Its indices
    // start at 6, after the two triangles of "a" (2 * 3), and its vertices at 4, after the four of
    // "a".
    const Expected expected[] = {{"a", 0, 0, 0, 4, 2}, {"b", 2, 6, 4, 3, 1}};
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(expected[g].name);
        EXPECT_EQ(groups[g]->meshName, expected[g].name);
        EXPECT_EQ(groups[g]->meshIndex, expected[g].meshIndex);
        EXPECT_EQ(groups[g]->firstIndex, expected[g].firstIndex);
        EXPECT_EQ(groups[g]->lowestVertex, expected[g].lowest);
        EXPECT_EQ(groups[g]->vertexRange, expected[g].range);
        EXPECT_EQ(groups[g]->GetTriangleCount(), expected[g].triangles);
    }
    EXPECT_EQ(list->GetVertexCount(), 7);
    EXPECT_EQ(list->GetIndexCount(), 9);
}

TEST_F(MeshBuffersTest, TheDeviceGetsBothBuffersAndBindsThemTogether) {
    ASSERT_TRUE(BuildList(true));
    EXPECT_FALSE(list->IsVertexBufferReady());
    // Bind has to cope with neither buffer made, then with one of the two, and reports both cases
    // by returning false.
    EXPECT_FALSE(list->GetBuffers().Bind());

    ASSERT_TRUE(list->CreateVertexBuffer(*model.Get(), false, true, engine.Get()));
    EXPECT_TRUE(list->IsVertexBufferReady());
    // The index buffer is still missing: nothing is bound.
    control->ResetCallCounts();
    // The counts were reset just before, so the zeros below show that Bind checks both buffers
    // before it touches the device, rather than binding the one it has.
    EXPECT_FALSE(list->GetBuffers().Bind());
    EXPECT_EQ(control->GetCallCount(ContextCall::IASetIndexBuffer), 0u);
    EXPECT_EQ(control->GetCallCount(ContextCall::IASetVertexBuffers), 0u);

    ASSERT_TRUE(list->CreateIndexBuffer(engine.Get()));
    // The casts hold because the real engine made these buffers; a list filled by the recording
    // engine holds other classes.
    auto* vertex = static_cast<graphengined3d11::CVertexBuffer*>(list->GetBuffers().vertexBuffer.Get());
    auto* index = static_cast<graphengined3d11::CIndexBuffer*>(list->GetBuffers().indexBuffer.Get());
    EXPECT_EQ(vertex->GetVertexCount(), 7);
    EXPECT_EQ(vertex->GetByteSize(), 7 * plovengine::kMeshVertexSize);
    EXPECT_EQ(list->MakeVertexBytes(*model.Get(), false, true).size(), 7u * 88);
    EXPECT_TRUE(index->IsCreated() && index->IsFilled());
    EXPECT_EQ(index->GetIndexCount(), 9);
    EXPECT_TRUE(index->Is16Bit());
    // Nine indices of two bytes each.
    EXPECT_EQ(index->GetByteSize(), 18);
    // Corners are stored reversed: (2, 1, 0) numbers positions 2, 1, 0 as 0, 1, 2; (2, 3, 1) then
    // adds position 3 as 3.
    EXPECT_EQ(list->MakeIndexBytes(), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 1, 0, 4, 0, 5, 0, 6, 0}));

    control->ResetCallCounts();
    EXPECT_TRUE(list->GetBuffers().Bind());
    EXPECT_EQ(control->GetCallCount(ContextCall::IASetIndexBuffer), 1u);
    EXPECT_EQ(control->GetCallCount(ContextCall::IASetVertexBuffers), 1u);

    // Release undoes both creations at once, so the list is back in the state it had before
    // CreateVertexBuffer.
    list->GetBuffers().Release();
    EXPECT_FALSE(list->IsVertexBufferReady());
    EXPECT_FALSE(list->GetBuffers().Bind());
}

// A shadow map that records its caster draws and the bone list each block carried.
class RecordingCaster : public plovengine::IShadowCaster {
public:
    // Records the call before answering, so a refused draw also leaves an entry in `begun` and
    // `bones`.
    bool BeginCasterDraw(const IDrawParam& draw, bool instanced) override {
        begun.push_back(instanced);
        bones.push_back(draw.GetBoneIndices());
        return acceptBegin;
    }
    bool EndCasterDraw() override {
        ++ended;
        return true;
    }
    std::vector<bool> begun;
    // Pointers as the draw handed them over, so a test can tell by identity whether a group's
    // palette or the block's own list was used.
    std::vector<const IBoneIndexList*> bones;
    int ended = 0;
    bool acceptBegin = true;
};

// A block with a bone list of its own and five instances, so that both the swap of the bone list
// and the passing on of the instance count can be seen.
class InstancedDraw : public plovtest::CTexturedDraw<drawfakes::FakeDraw> {
public:
    const IBoneIndexList* GetBoneIndices() const override { return &own; }
    int32_t GetInstanceCount() const override { return 5; }
    drawfakes::FakeBoneList own;
};

TEST_F(MeshBuffersTest, CasterDrawsIssueEachGroupsRangeWithItsPalette) {
    ASSERT_TRUE(BuildList(true));
    // Takes the place of the fixture's engine for this test, since its vertex buffers keep a
    // record of their draws.
    common::CInterfacePtr<plovtest::CRecordingEngine> recording{new plovtest::CRecordingEngine()};
    ASSERT_TRUE(list->CreateVertexBuffer(*model.Get(), false, true, recording.Get()));
    ASSERT_TRUE(list->CreateIndexBuffer(recording.Get()));
    auto* vertex = recording->vertexBuffers.back();
    const auto& groups = list->GetDrawGroups();
    RecordingCaster caster;
    InstancedDraw draw;

    draw.skinned = true;
    ASSERT_TRUE(groups[1]->DrawShadow(draw, caster));
    ASSERT_TRUE(groups[0]->DrawShadowInstanced(draw, caster));
    // Unskinned blocks keep their own bone list.
    draw.skinned = false;
    ASSERT_TRUE(groups[1]->DrawShadow(draw, caster));
    EXPECT_EQ(caster.begun, (std::vector<bool>{false, true, false}));
    // Skinned blocks carry the palette of the group being drawn, because the slots in the vertices
    // refer to it.
    EXPECT_EQ(caster.bones, (std::vector<const IBoneIndexList*>{&groups[1]->palette, &groups[0]->palette, &draw.own}));
    EXPECT_EQ(caster.ended, 3);
    // After the leading 0 come lowest vertex, vertex range, first index, triangles and instances.
    // Group 1 gives 4, 3, 6, 1 with 0 instances for a plain draw; group 0 gives 0, 4, 0, 2 with
    // the block's 5.
    const std::vector<plovtest::SDrawCall> draws = {{0, 4, 3, 6, 1, 0}, {0, 0, 4, 0, 2, 5}, {0, 4, 3, 6, 1, 0}};
    EXPECT_EQ(vertex->draws, draws);
    EXPECT_EQ(groups[1]->palette.Indices(), (std::vector<int32_t>{2}));

    // A caster draw the shadow map refuses draws nothing.
    caster.acceptBegin = false;
    EXPECT_FALSE(groups[0]->DrawShadow(draw, caster));
    // Still the three draws from above.
    EXPECT_EQ(vertex->draws.size(), 3u);
}

}  // namespace

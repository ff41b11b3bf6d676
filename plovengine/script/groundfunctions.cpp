// Picking, ground heights, moves against walls and routes: functions 217-224 and 237. Each finds
// the layer's scene, hands the values to the scene or its collision manager and copies the
// answer out. Reference outputs are written only on success, and only when every one of them is
// a variable of its declared type.
#include <bit>
#include <cmath>
#include <vector>

#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

using math3d::S3D;

// False as soon as one value is infinite or not a number; an empty list counts as finite.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Three float outputs at arguments i, i + 1, i + 2; false (nothing written) unless all exist.
struct SFloatOutputs {
    // Pointers into the script's variables, with null where an argument is not a float reference.
    // The null entries are kept so that slot k still belongs to argument i + k.
    std::vector<int32_t*> slots;
    SFloatOutputs(Args& args, size_t i, size_t count) {
        for (size_t k = 0; k < count; ++k) slots.push_back(ArgAt(args, i + k).GetRefFloat());
    }
    // Must have given true before Write is called, because Write follows the pointers without a
    // test.
    bool Valid() const {
        for (const int32_t* slot : slots)
            if (!slot) return false;
        return true;
    }
    // A script float lives in an integer slot as its bit pattern: 1.0 is stored as 0x3F800000. A
    // plain assignment would convert it to the integer 1.
    void Write(size_t k, float v) { *slots[k] = std::bit_cast<int32_t>(v); }
    // Fills slots k to k + 2, so the outputs must have been made with a count of at least k + 3.
    void Write(size_t k, const S3D& p) { Write(k, p.x), Write(k + 1, p.y), Write(k + 2, p.z); }
};

void PickInstance(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    SFloatOutputs out(args, 4, 3);
    S3D hit;
    // The outputs are tested before the search, so a wrong argument type costs no pick. The hit
    // goes to a local first, which leaves the script's variables alone on a miss.
    const bool found = scene && out.Valid() &&
                       scene->ScreenPointToInstance(Int(args, 1), common::CPoint(Int(args, 2), Int(args, 3)), hit);
    if (found) out.Write(0, hit);
    result.InitBool(found);
}

void GetCollisionHeight(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    int32_t* y = ArgAt(args, 3).GetRefFloat();
    bool found = false;
    float height = 0;
    if (scene && y) {
        CCollisionManager& collision = scene->Collision();
        // Taken before the map pointer is fetched and held until the height has been read, so a
        // change of map made under this lock cannot fall between the two.
        std::lock_guard lock(collision.MapLock());
        // A layer without a collision map is simply not found, like a position for which the map
        // gives no height.
        if (const CCollisionMap* map = collision.Map()) found = map->GetHeight(Float(args, 1), Float(args, 2), height);
    }
    if (found) *y = std::bit_cast<int32_t>(height);
    result.InitBool(found);
}

void MoveBodyWithCollision(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const S3D start{Float(args, 1), Float(args, 2), Float(args, 3)};
    const S3D target{Float(args, 4), Float(args, 5), Float(args, 6)};
    const float radius = Float(args, 7);
    SFloatOutputs out(args, 8, 3);
    S3D end;
    // Non-finite values would leave a non-finite point in the outputs: refused.
    const bool moved = scene && out.Valid() &&
                       Finite({start.x, start.y, start.z, target.x, target.y, target.z, radius}) &&
                       scene->Collision().MoveWithCollision(start, target, radius, end);
    // The end point is copied out here, after the move has succeeded; arguments 8 to 10 receive
    // it.
    if (moved) out.Write(0, end);
    result.InitBool(moved);
}

void PickGround(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    SFloatOutputs out(args, 3, 3);
    S3D nearPoint, farPoint, hit;
    // The order matters: the pixel must first give the near and far points of its ray, which the
    // intersection then uses together with the camera's view matrix.
    const bool found = scene && out.Valid() &&
                       scene->ScreenPointToRay(common::CPoint(Int(args, 1), Int(args, 2)), nearPoint, farPoint) &&
                       scene->Collision().IntersectRay(nearPoint, farPoint, GetViewMatrix(scene->Camera()), hit);
    if (found) out.Write(0, hit);
    result.InitBool(found);
}

void SearchRoute(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    const S3D start{Float(args, 1), Float(args, 2), Float(args, 3)};
    const S3D goal{Float(args, 4), Float(args, 5), Float(args, 6)};
    // The points are not returned here. A script fetches them afterwards with GetRoutePoints or
    // GetSmoothedRoutePoints, which read from the same collision manager.
    result.InitBool(scene && scene->Collision().FindPath(start, goal, scene->Camera(), scene->Projection()));
}

// Three float arrays sized to the points and filled; an empty list frees all three.
bool CopyPoints(const std::vector<S3D>& points, Args& args) {
    // The arrays run in parallel: point i has its x, y and z at index i of the first, second and
    // third.
    vormelvm::IVMArray* arrays[3] = {ArgAt(args, 1).GetArray(), ArgAt(args, 2).GetArray(), ArgAt(args, 3).GetArray()};
    // All three are tested before one is changed, so a wrong argument leaves the other arrays as
    // they were.
    for (vormelvm::IVMArray* array : arrays)
        if (!array) return false;
    if (points.empty()) {
        // No points is still a success, so a script should check the array size as well as the
        // result.
        for (vormelvm::IVMArray* array : arrays) array->Free();
        return true;
    }
    // Array sizes and indices are signed 32-bit numbers, so the count is checked before it is
    // narrowed.
    if (points.size() > static_cast<size_t>(INT32_MAX)) return false;
    const auto count = static_cast<int32_t>(points.size());
    // The arrays hold the full list only when the final answer is true.
    for (vormelvm::IVMArray* array : arrays)
        if (!array->Alloc(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const S3D& p = points[static_cast<size_t>(i)];
        if (!arrays[0]->SetFloat(i, p.x) || !arrays[1]->SetFloat(i, p.y) || !arrays[2]->SetFloat(i, p.z)) return false;
    }
    return true;
}

void GetRoutePoints(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && CopyPoints(scene->Collision().GetPathPoints(), args));
}

void GetSmoothedRoutePoints(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    result.InitBool(scene && CopyPoints(scene->Collision().GetSmoothedPathPoints(), args));
}

void WorldToPixel(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // Pixel positions are whole numbers, so these two outputs must be integer references and are
    // written without a bit cast.
    int32_t* px = ArgAt(args, 4).GetRefInt();
    int32_t* py = ArgAt(args, 5).GetRefInt();
    common::CPoint pixel;
    const bool found =
        scene && px && py && scene->WorldToScreen({Float(args, 1), Float(args, 2), Float(args, 3)}, pixel);
    // The comma joins both writes into one statement, so both depend on the test.
    if (found) *px = pixel.x, *py = pixel.y;
    result.InitBool(found);
}

void PixelToRay(CHLLValue& result, Args& args) {
    CScene* scene = Scene(args);
    // Six outputs in one block: arguments 3 to 5 take the near point and 6 to 8 the far point,
    // which is why the second write starts at slot 3.
    SFloatOutputs out(args, 3, 6);
    S3D nearPoint, farPoint;
    const bool found = scene && out.Valid() &&
                       scene->ScreenPointToRay(common::CPoint(Int(args, 1), Int(args, 2)), nearPoint, farPoint);
    if (found) out.Write(0, nearPoint), out.Write(3, farPoint);
    result.InitBool(found);
}

// The two route readers have rows of their own but share CopyPoints, so a change there alters
// both.
constexpr SBodyRow kRows[] = {
    {kPickInstance, &PickInstance},
    {kGetCollisionHeight, &GetCollisionHeight},
    {kMoveBodyWithCollision, &MoveBodyWithCollision},
    {kPickGround, &PickGround},
    {kSearchRoute, &SearchRoute},
    {kGetRoutePoints, &GetRoutePoints},
    {kGetSmoothedRoutePoints, &GetSmoothedRoutePoints},
    {kWorldToPixel, &WorldToPixel},
    {kPixelToRay, &PixelToRay},
};

}  // namespace

// The table is static, so the returned view stays valid after the call.
std::span<const SBodyRow> GroundBodies() { return kRows; }

}  // namespace plovengine::script

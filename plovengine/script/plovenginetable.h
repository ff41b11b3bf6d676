// The PlovEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/plovengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_PLOVENGINE_FUNCTIONS(F) \
    F("int", GetPluginCount, "") \
    F("bool", IsPluginValid, "int plugin") \
    F("bool", ExistsDataFile, "string name, int kind") \
    F("bool", ExistsMotionFolder, "string folder") \
    F("array<string>", GetMotionNameList, "string folder") \
    F("void", LoadTextureEXData, "") \
    F("void", SetSpeedFactor, "int factor") \
    F("int", CreateInstance, "int plugin") \
    F("bool", ReleaseInstance, "int plugin, int instance") \
    F("bool", LoadInstanceList, "int plugin, array<int> instances, array<string> names") \
    F("bool", LoadInstance, "int plugin, int instance, string name") \
    F("bool", SaveInstanceLightFile, "int plugin, int instance, string file") \
    F("bool", IsInstanceLoading, "int plugin, int instance") \
    F("bool", CreateInstancePolygon, "int plugin, int instance, array<float> x, array<float> y, array<float> z, array<int> r, array<int> g, array<int> b, bool collision") \
    F("bool", ExistsInstanceDataFile, "int plugin, int instance, string name") \
    F("bool", GetInstanceName, "int plugin, int instance, ref string name") \
    F("bool", SetInstanceKind, "int plugin, int instance, int kind") \
    F("bool", SetInstancePosition, "int plugin, int instance, float x, float y, float z") \
    F("bool", GetInstancePosition, "int plugin, int instance, ref float x, ref float y, ref float z") \
    F("bool", SetInstanceRotationY, "int plugin, int instance, float degrees") \
    F("bool", SetInstanceRotationX, "int plugin, int instance, float degrees") \
    F("bool", SetInstanceRotationZ, "int plugin, int instance, float degrees") \
    F("bool", GetInstanceRotationY, "int plugin, int instance, ref float degrees") \
    F("bool", GetInstanceRotationX, "int plugin, int instance, ref float degrees") \
    F("bool", GetInstanceRotationZ, "int plugin, int instance, ref float degrees") \
    F("float", GetInstanceScaleX, "int plugin, int instance") \
    F("float", GetInstanceScaleY, "int plugin, int instance") \
    F("float", GetInstanceScaleZ, "int plugin, int instance") \
    F("bool", SetInstanceScaleX, "int plugin, int instance, float value") \
    F("bool", SetInstanceScaleY, "int plugin, int instance, float value") \
    F("bool", SetInstanceScaleZ, "int plugin, int instance, float value") \
    F("bool", SetBillboardVertex, "int plugin, int instance, int n, float x, float y, float z") \
    F("bool", SetBillboardTexCoord, "int plugin, int instance, int n, float u, float v") \
    F("bool", SetInstanceMultiplyColor, "int plugin, int instance, float r, float g, float b") \
    F("bool", GetInstanceMultiplyColor, "int plugin, int instance, ref float r, ref float g, ref float b") \
    F("bool", SetInstanceAddColor, "int plugin, int instance, float r, float g, float b") \
    F("bool", GetInstanceAddColor, "int plugin, int instance, ref float r, ref float g, ref float b") \
    F("bool", SetInstanceAlpha, "int plugin, int instance, float value") \
    F("bool", GetInstanceAlpha, "int plugin, int instance, ref float value") \
    F("bool", SetInstanceExtraDrawValue, "int plugin, int instance, float value") \
    F("bool", GetInstanceExtraDrawValue, "int plugin, int instance, ref float value") \
    F("bool", SetInstanceVisible, "int plugin, int instance, bool value") \
    F("bool", SetInstanceReceiveShadow, "int plugin, int instance, bool value") \
    F("bool", SetInstanceCastShadow, "int plugin, int instance, bool value") \
    F("bool", IsInstanceVisible, "int plugin, int instance") \
    F("bool", GetInstanceReceiveShadow, "int plugin, int instance") \
    F("bool", GetInstanceCastShadow, "int plugin, int instance") \
    F("bool", SetInstanceDisplayFlag, "int plugin, int instance, int n, int value") \
    F("bool", GetInstanceDisplayFlag, "int plugin, int instance, int n, ref int value") \
    F("bool", LoadInstanceMotion, "int plugin, int instance, string motion") \
    F("bool", ExistsInstanceMotion, "int plugin, int instance, string motion") \
    F("int", GetMotionMode, "int plugin, int instance") \
    F("float", GetMotionFrame, "int plugin, int instance") \
    F("bool", SetMotionMode, "int plugin, int instance, int mode") \
    F("bool", SetMotionFrame, "int plugin, int instance, float frame") \
    F("bool", SetMotionFrameRange, "int plugin, int instance, float begin, float end") \
    F("bool", SetMotionLoopRange, "int plugin, int instance, float begin, float end") \
    F("bool", LoadNextMotion, "int plugin, int instance, string motion") \
    F("bool", SetNextMotionMode, "int plugin, int instance, int mode") \
    F("bool", SetNextMotionFrame, "int plugin, int instance, float frame") \
    F("bool", SetNextMotionFrameRange, "int plugin, int instance, float begin, float end") \
    F("bool", SetNextMotionLoopRange, "int plugin, int instance, float begin, float end") \
    F("bool", SetMotionBlendRate, "int plugin, int instance, float rate") \
    F("bool", SetMotionBlend, "int plugin, int instance, bool on") \
    F("bool", GetMotionBlend, "int plugin, int instance") \
    F("bool", SwapNextMotion, "int plugin, int instance") \
    F("bool", ClearNextMotion, "int plugin, int instance") \
    F("int", GetMaterialCount, "int plugin, int instance") \
    F("bool", GetMaterialName, "int plugin, int instance, int n, ref string name") \
    F("float", ReservedFunction69, "int a, int b, int c, int d") \
    F("bool", ReservedFunction70, "int a, int b, int c, int d, float e") \
    F("bool", ReservedFunction71, "int a, int b") \
    F("bool", SetInstanceLink, "int plugin, int instance, int n, int linked") \
    F("int", GetInstanceLink, "int plugin, int instance, int n") \
    F("float", GetMotionSpeed, "int plugin, int instance") \
    F("bool", SetMotionSpeed, "int plugin, int instance, float framesPerSecond") \
    F("int", GetBoneCount, "int plugin, int instance") \
    F("bool", GetBoneName, "int plugin, int instance, int n, ref string name") \
    F("bool", GetBoneParent, "int plugin, int instance, int n, ref int parent") \
    F("int", GetMotionBoneIndex, "int plugin, int instance, string bone") \
    F("bool", GetBoneWorldPosition, "int plugin, int instance, int bone, float x, float y, float z, ref float wx, ref float wy, ref float wz") \
    F("bool", SaveBoneFile, "int plugin, int instance") \
    F("bool", IsBoneSimulated, "int plugin, int instance, int bone") \
    F("bool", SetBoneSimulated, "int plugin, int instance, int bone, bool on") \
    F("bool", GetBoneRotation, "int plugin, int instance, int bone, ref float x, ref float y, ref float z") \
    F("bool", GetBoneAngleMin, "int plugin, int instance, int bone, ref float x, ref float y, ref float z") \
    F("bool", GetBoneAngleMax, "int plugin, int instance, int bone, ref float x, ref float y, ref float z") \
    F("bool", SetBoneAngleMin, "int plugin, int instance, int bone, float x, float y, float z") \
    F("bool", SetBoneAngleMax, "int plugin, int instance, int bone, float x, float y, float z") \
    F("bool", SetBoneMass, "int plugin, int instance, int bone, float value") \
    F("bool", SetBoneDrag, "int plugin, int instance, int bone, float value") \
    F("bool", SetBoneContactDamping, "int plugin, int instance, int bone, float value") \
    F("float", GetBoneMass, "int plugin, int instance, int bone") \
    F("float", GetBoneDrag, "int plugin, int instance, int bone") \
    F("float", GetBoneContactDamping, "int plugin, int instance, int bone") \
    F("int", GetBoneGroupCount, "int plugin, int instance") \
    F("int", GetBoneGroupType, "int plugin, int instance, int group") \
    F("bool", GetBoneGroupPointP, "int plugin, int instance, int group, ref float x, ref float y, ref float z") \
    F("bool", GetBoneGroupPointQ, "int plugin, int instance, int group, ref float x, ref float y, ref float z") \
    F("float", GetBoneGroupRadius, "int plugin, int instance, int group") \
    F("int", GetBoneGroupBone, "int plugin, int instance, int group") \
    F("bool", SetBoneGroupType, "int plugin, int instance, int group, int type") \
    F("bool", SetBoneGroupPointP, "int plugin, int instance, int group, float x, float y, float z") \
    F("bool", SetBoneGroupPointQ, "int plugin, int instance, int group, float x, float y, float z") \
    F("bool", SetBoneGroupRadius, "int plugin, int instance, int group, float radius") \
    F("bool", SetBoneGroupBone, "int plugin, int instance, int group, int bone") \
    F("bool", AddBoneGroup, "int plugin, int instance") \
    F("bool", RemoveBoneGroup, "int plugin, int instance, int group") \
    F("int", GetPolygonCount, "int plugin, int instance") \
    F("int", GetVertexCount, "int plugin, int instance") \
    F("int", GetNormalCount, "int plugin, int instance") \
    F("int", GetObjectCount, "int plugin, int instance") \
    F("bool", GetObjectName, "int plugin, int instance, int n, ref string name") \
    F("int", GetObjectMaterial, "int plugin, int instance, int n") \
    F("int", GetObjectSecondMaterial, "int plugin, int instance, int n") \
    F("int", GetObjectPolygonCount, "int plugin, int instance, int n") \
    F("bool", IsObjectAlpha, "int plugin, int instance, int n") \
    F("int", GetTextureMemorySize, "int plugin, int instance") \
    F("string", GetModelSummaryText, "int plugin, int instance") \
    F("string", GetMaterialSummaryText, "int plugin, int instance") \
    F("bool", GetInstanceBounds, "int plugin, int instance, ref float minX, ref float minY, ref float minZ, ref float maxX, ref float maxY, ref float maxZ") \
    F("bool", GetModelHeight, "int plugin, int instance, float x, float z, ref float height") \
    F("bool", ClearInstanceLines, "int plugin, int instance") \
    F("bool", AddInstanceLine, "int plugin, int instance, float x1, float y1, float z1, int colour1, float x2, float y2, float z2, int colour2") \
    F("float", GetInstanceShadowRadius, "int plugin, int instance") \
    F("bool", SetInstanceShadowRadius, "int plugin, int instance, float value") \
    F("bool", CopySceneLightToInstance, "int plugin, int instance") \
    F("bool", CopyInstanceLightToScene, "int plugin, int instance") \
    F("bool", SetInstanceFollowSpeedFactor, "int plugin, int instance, bool value") \
    F("bool", GetInstanceFollowSpeedFactor, "int plugin, int instance") \
    F("bool", GetInstanceUserFlag, "int plugin, int instance") \
    F("bool", SetInstanceUserFlag, "int plugin, int instance, bool value") \
    F("bool", DrawSkeletonLines, "int plugin, int lineInstance, int modelInstance, int boneA, int boneB") \
    F("bool", DrawBoneGroupLines, "int plugin, int lineInstance, int modelInstance, int groupA, int groupB") \
    F("bool", GetParticleFrameRange, "int plugin, int instance, ref int first, ref int last") \
    F("bool", SetCameraPosition, "int plugin, float x, float y, float z") \
    F("bool", SetCameraYaw, "int plugin, float degrees") \
    F("bool", SetCameraPitch, "int plugin, float degrees") \
    F("bool", GetCameraPosition, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", GetCameraYaw, "int plugin, ref float degrees") \
    F("bool", GetCameraPitch, "int plugin, ref float degrees") \
    F("bool", GetCameraRight, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", GetCameraUp, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", GetCameraForward, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", SetDepthOfField, "int plugin, bool on") \
    F("bool", SetDepthOfFieldValue1, "int plugin, float value") \
    F("bool", SetDepthOfFieldValue2, "int plugin, float value") \
    F("bool", SetDepthOfFieldValue3, "int plugin, float value") \
    F("bool", GetDepthOfField, "int plugin, ref bool on") \
    F("bool", GetDepthOfFieldValue1, "int plugin, ref float value") \
    F("bool", GetDepthOfFieldValue2, "int plugin, ref float value") \
    F("bool", GetDepthOfFieldValue3, "int plugin, ref float value") \
    F("bool", SetShadowLightDirection, "int plugin, float x, float y, float z") \
    F("bool", GetShadowLightDirection, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", SetShadowStrength, "int plugin, float value") \
    F("float", GetShadowStrength, "int plugin") \
    F("float", GetShadowMargin, "int plugin, int n") \
    F("int", GetShadowSizeLevel, "int plugin") \
    F("float", GetShadowSplit, "int plugin, int n") \
    F("bool", SetShadowFitMethod, "int plugin, int method") \
    F("bool", SetLightDirection, "int plugin, float x, float y, float z") \
    F("bool", SetShadowDepthBias, "int plugin, float value") \
    F("bool", SetShadowMargin, "int plugin, int n, float value") \
    F("bool", SetShadowSizeLevel, "int plugin, int level") \
    F("bool", SetShadowSplit, "int plugin, int n, float value") \
    F("bool", SetShadowCasterSpread, "int plugin, float value") \
    F("float", GetShadowCasterSpread, "int plugin") \
    F("bool", SetLightValue0, "int plugin, int value") \
    F("bool", SetLightValue1, "int plugin, float value") \
    F("bool", SetLightValue2, "int plugin, float value") \
    F("bool", SetLightColour, "int plugin, float r, float g, float b") \
    F("int", GetLightValue0, "int plugin") \
    F("float", GetLightValue1, "int plugin") \
    F("float", GetLightValue2, "int plugin") \
    F("void", GetLightColour, "int plugin, ref float r, ref float g, ref float b") \
    F("bool", SetLightValue7, "int plugin, float value") \
    F("float", GetLightValue7, "int plugin") \
    F("bool", SetShadingValue0, "int plugin, float value") \
    F("float", GetShadingValue0, "int plugin") \
    F("bool", SetShadingValue1, "int plugin, float value") \
    F("float", GetShadingValue1, "int plugin") \
    F("bool", SetShadingColour, "int plugin, float x, float y, float z") \
    F("bool", GetShadingColour, "int plugin, ref float x, ref float y, ref float z") \
    F("bool", SetViewRect, "int plugin, int x, int y, int width, int height") \
    F("bool", SetProjection, "int plugin, float width, float height, float near, float far, float fieldOfView") \
    F("bool", SetLayerDrawMode, "int plugin, int mode") \
    F("int", GetLayerDrawMode, "int plugin") \
    F("bool", SetOptionKey, "int plugin, int key, int value") \
    F("int", GetOptionKey, "int plugin, int key") \
    F("bool", SetShadowCount, "int plugin, int value") \
    F("bool", SetOptionValue0, "int plugin, int value") \
    F("bool", SetOptionValue3, "int plugin, int value") \
    F("bool", SetOptionValue4, "int plugin, int value") \
    F("bool", SetOptionValue5, "int plugin, int value") \
    F("bool", SetOptionValue6, "int plugin, int value") \
    F("bool", SetOptionValue7, "int plugin, int value") \
    F("bool", SetScriptValue, "int plugin, int value") \
    F("int", GetShadowCount, "int plugin") \
    F("int", GetOptionValue0, "int plugin") \
    F("int", GetOptionValue3, "int plugin") \
    F("int", GetOptionValue4, "int plugin") \
    F("int", GetOptionValue5, "int plugin") \
    F("int", GetOptionValue6, "int plugin") \
    F("int", GetOptionValue7, "int plugin") \
    F("int", GetScriptValue, "int plugin") \
    F("bool", SetDisplayOption, "int plugin, int index, int value") \
    F("int", GetDisplayOption, "int plugin, int index") \
    F("int", GetTextureReduction, "int plugin") \
    F("int", GetTextureFilter, "int plugin") \
    F("bool", SetTextureReduction, "int plugin, int value") \
    F("bool", SetTextureFilter, "int plugin, int value") \
    F("int", GetOptionValue1, "int plugin") \
    F("bool", SetOptionValue1, "int plugin, int value") \
    F("int", GetOptionValue2, "int plugin") \
    F("bool", SetOptionValue2, "int plugin, int value") \
    F("float", GetOcclusionValue, "int plugin, int index") \
    F("bool", SetOcclusionValue, "int plugin, int index, float value") \
    F("bool", PickInstance, "int plugin, int instance, int px, int py, ref float x, ref float y, ref float z") \
    F("bool", GetCollisionHeight, "int plugin, float x, float z, ref float y") \
    F("bool", MoveBodyWithCollision, "int plugin, float sx, float sy, float sz, float tx, float ty, float tz, float radius, ref float x, ref float y, ref float z") \
    F("bool", PickGround, "int plugin, int px, int py, ref float x, ref float y, ref float z") \
    F("bool", SearchRoute, "int plugin, float sx, float sy, float sz, float gx, float gy, float gz") \
    F("bool", GetRoutePoints, "int plugin, array<float> x, array<float> y, array<float> z") \
    F("bool", GetSmoothedRoutePoints, "int plugin, array<float> x, array<float> y, array<float> z") \
    F("bool", WorldToPixel, "int plugin, float x, float y, float z, ref int px, ref int py") \
    F("bool", IsLayerLoading, "int plugin") \
    F("bool", ResetLightParams, "int plugin") \
    F("bool", SetLightParam, "int plugin, int index, float value") \
    F("float", GetLightParam, "int plugin, int index") \
    F("bool", SetLayerThreadLoading, "int plugin, bool on") \
    F("bool", GetLayerThreadLoading, "int plugin") \
    F("bool", ClearResourceCaches, "int plugin") \
    F("bool", SuspendLayer, "int plugin") \
    F("bool", IsLayerSuspended, "int plugin") \
    F("bool", ResumeLayer, "int plugin") \
    F("bool", GetColourHistogram, "int plugin, array<int> counts") \
    F("int", GetInstanceSlotCount, "int plugin") \
    F("bool", PixelToRay, "int plugin, int px, int py, ref float nx, ref float ny, ref float nz, ref float fx, ref float fy, ref float fz") \
    F("bool", LoadParticleEffectText, "int plugin, int instance, string text") \
    F("bool", GetEmitterPosition, "int plugin, int instance, int emitter, ref float x, ref float y, ref float z") \
    F("bool", GetEmitterFrameRange, "int plugin, int instance, int emitter, ref int first, ref int last") \
    F("bool", SetEmitterListSwitch, "int plugin, int instance, int emitter, int list, bool on") \
    F("bool", SetEmitterGizmo, "int plugin, int instance, int emitter, bool on") \
    F("bool", SetEmitterParticleGizmo, "int plugin, int instance, int emitter, bool on") \
    F("float", EvaluateCubicBezier, "float x1, float y1, float x2, float y2, float x") \
    F("bool", ApplyModelEXText, "string model, string text") \
    F("bool", ApplyMotionEXText, "string model, string motion, string text") \
    F("string", ExportFbxText, "int plugin, int instance")

// clang-format on

namespace plovengine {

// The enumerators come from the rows of the macro above, so a function's number is its zero-based
// position in that list: GetPluginCount is 0, SetInstancePosition 17, GetLightValue7 176 and
// ExportFbxText 247. kFunctionCount follows the last row and so equals the number of rows, 248,
// one past the highest valid number. A row inserted, removed or moved in the middle shifts the
// number of each row after it, and whatever holds a plain number instead of the enumerator then
// means another function; a row added at the end leaves the existing numbers alone.
enum EFunction : uint32_t { TAMSEL_PLOVENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Expanded from the same list as EFunction, so the entry at index n describes the function
// numbered n, and there is no entry for kFunctionCount. The parameter text of a row is also the
// layout its body reads by position: for "int plugin, int index, float value" the body takes
// argument 0, 1 and 2. Parameters marked ref take a position like the others, which is why
// GetShadingColour writes its outputs from argument 1 on. Reordering or retyping parameters here
// therefore needs the same change in the body, since the compiler doesn't compare the text with
// the code.
inline constexpr vormelvm::SHllFunctionDecl kPlovEngineFunctions[] = {TAMSEL_PLOVENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Ties the library's name to its rows and to the note on what plug-in and instance numbers mean.
// Being inline constexpr, the table can sit in a header included by many source files and still be
// one object in the program. It is built from kPlovEngineFunctions, so that array has to stay
// declared before it.
inline constexpr vormelvm::SHllLibraryTable kPlovEngineLibrary{
    "PlovEngine", "plovengine", kPlovEngineFunctions,
    "A plug-in number names a 3-D layer (made by a 3-D layer part), an instance number an object of its "
    "scene."};

}  // namespace plovengine

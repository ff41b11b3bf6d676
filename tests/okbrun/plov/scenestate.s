;; The 3-D scene in the parts save image end to end: a 3-D layer part (PartsEngine 782) with a
;; model instance (its motion at frame 2) and a plain one, the camera, instances and settings
;; changed by scripts, the full parts image saved (801); everything changed again, one instance
;; released; the image loaded (803); the values traced as "label=value" are the saved ones, and
;; the motion is loaded again (its bone track found). The layer draws at mode 2: the screen saved
;; after the load (after.bmp) is byte for byte the one saved before the save (before.bmp). A load
;; refused after the scene was emptied for it (an image cut short in the stack's record) follows
;; the good one: the 3-D scene, its values and the screen stay as that one left them.
.main main
.include "../../../tools/okbasm/include/macros.s"
.global int layer
.global int hero
.global int plain
.global float fx
.global float fy
.global float fz
.global array<int> img
.global array<int> cut

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/plovengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"
.include "../../../tools/okbasm/include/dravinmodelengine.s"

;; One frame of the game: models, parts, sprites, the window.
.function void frame at=frame_body
    FunctionStart frame
frame_body:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    Return
    FunctionEnd frame

.function void main at=body
    FunctionStart main
body:
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    Pop
    PushGlobalPage
    Push 0
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Get3DLayerPluginNumber, 0
    Assign 1
    Pop
    PushGlobal 0
    Push 0
    CallHll PlovEngine, SetLayerThreadLoading, 0
    Pop
    PushGlobal 0
    Push 2
    CallHll PlovEngine, SetLayerDrawMode, 0
    Pop
    PushGlobalPage
    Push 1
    PushGlobal 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceKind, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    NewString "chara\\hero"
    CallHll PlovEngine, LoadInstance, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    NewString "walk"
    CallHll PlovEngine, LoadInstanceMotion, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:2.0
    CallHll PlovEngine, SetMotionFrame, 0
    Pop
    PushGlobalPage
    Push 2
    PushGlobal 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:1.5
    Push f:6.0
    Push f:-2.0
    CallHll PlovEngine, SetInstancePosition, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:30.0
    CallHll PlovEngine, SetInstanceRotationY, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:2.0
    CallHll PlovEngine, SetInstanceScaleX, 0
    Pop
    PushGlobal 0
    PushGlobal 2
    Push f:0.5
    Push f:0.25
    Push f:0.125
    CallHll PlovEngine, SetInstanceAddColor, 0
    Pop
    PushGlobal 0
    PushGlobal 2
    Push 1
    CallHll PlovEngine, SetInstanceUserFlag, 0
    Pop
    PushGlobal 0
    PushGlobal 2
    Push 0
    PushGlobal 1
    CallHll PlovEngine, SetInstanceLink, 0
    Pop
    PushGlobal 0
    Push f:-3.0
    Push f:5.0
    Push f:-10.0
    CallHll PlovEngine, SetCameraPosition, 0
    Pop
    PushGlobal 0
    Push f:-30.0
    CallHll PlovEngine, SetCameraYaw, 0
    Pop
    PushGlobal 0
    Push f:15.0
    CallHll PlovEngine, SetCameraPitch, 0
    Pop
    PushGlobal 0
    Push 2
    CallHll PlovEngine, SetShadowCount, 0
    Pop
    ;; A small shadow map keeps the frame quick on the software device.
    PushGlobal 0
    Push 5
    CallHll PlovEngine, SetShadowSizeLevel, 0
    Pop
    PushGlobal 0
    Push 2
    Push 1
    CallHll PlovEngine, SetOptionKey, 0
    Pop
    PushGlobal 0
    Push 0
    Push f:0.75
    CallHll PlovEngine, SetOcclusionValue, 0
    Pop
    PushGlobal 0
    Push 40
    Push f:2.5
    CallHll PlovEngine, SetLightParam, 0
    Pop
    PushGlobal 0
    Push f:640.0
    Push f:480.0
    Push f:1.0
    Push f:100.0
    Push f:60.0
    CallHll PlovEngine, SetProjection, 0
    Pop
    PushGlobalPage
    Push 6
    Push 1
    ArrayAlloc 1
    Pop
    CallFunc frame
    CallFunc frame
    NewString "before.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved="
    GlobalRefArg 6
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 0
    Push f:90.0
    CallHll PlovEngine, SetCameraYaw, 0
    Pop
    PushGlobal 0
    Push f:1.0
    Push f:1.0
    Push f:1.0
    CallHll PlovEngine, SetCameraPosition, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:9.0
    Push f:9.0
    Push f:9.0
    CallHll PlovEngine, SetInstancePosition, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    Push f:0.0
    CallHll PlovEngine, SetInstanceRotationY, 0
    Pop
    PushGlobal 0
    PushGlobal 2
    Push 0
    CallHll PlovEngine, SetInstanceUserFlag, 0
    Pop
    PushGlobal 0
    Push 0
    CallHll PlovEngine, SetShadowCount, 0
    Pop
    PushGlobal 0
    Push 2
    Push 0
    CallHll PlovEngine, SetOptionKey, 0
    Pop
    PushGlobal 0
    Push 40
    Push f:0.0
    CallHll PlovEngine, SetLightParam, 0
    Pop
    PushGlobal 0
    Push f:1280.0
    Push f:720.0
    Push f:10.0
    Push f:70.0
    Push f:45.0
    CallHll PlovEngine, SetProjection, 0
    Pop
    PushGlobal 0
    PushGlobal 2
    CallHll PlovEngine, ReleaseInstance, 0
    Pop
    NewString "loaded="
    GlobalRefArg 6
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 7
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobal 7
    Push 1
    Push 45
    Assign 1
    Pop
    NewString "refused="
    GlobalRefArg 7
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 0
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Get3DLayerPluginNumber, 0
    Assign 1
    Pop
    NewString "layer="
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll PlovEngine, GetCameraPosition, 0
    Pop
    NewString "camera-y="
    PushGlobal 4
    ToString 11
    StringPlus
    TraceLine
    NewString "camera-z="
    PushGlobal 5
    ToString 11
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobalPage
    Push 3
    CallHll PlovEngine, GetCameraYaw, 0
    Pop
    NewString "yaw="
    PushGlobal 3
    ToString 11
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobalPage
    Push 3
    CallHll PlovEngine, GetCameraPitch, 0
    Pop
    NewString "pitch="
    PushGlobal 3
    ToString 11
    StringPlus
    TraceLine
    NewString "slots="
    PushGlobal 0
    CallHll PlovEngine, GetInstanceSlotCount, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobal 1
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll PlovEngine, GetInstancePosition, 0
    Pop
    NewString "hero-x="
    PushGlobal 3
    ToString 11
    StringPlus
    TraceLine
    NewString "hero-z="
    PushGlobal 5
    ToString 11
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobal 1
    PushGlobalPage
    Push 3
    CallHll PlovEngine, GetInstanceRotationY, 0
    Pop
    NewString "hero-turn="
    PushGlobal 3
    ToString 11
    StringPlus
    TraceLine
    NewString "hero-scale-x="
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, GetInstanceScaleX, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "hero-loading="
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, IsInstanceLoading, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hero-motion-frame="
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, GetMotionFrame, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "hero-motion-spine="
    PushGlobal 0
    PushGlobal 1
    NewString "spine"
    CallHll PlovEngine, GetMotionBoneIndex, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 0
    PushGlobal 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll PlovEngine, GetInstanceAddColor, 0
    Pop
    NewString "add-r="
    PushGlobal 3
    ToString 11
    StringPlus
    TraceLine
    NewString "add-b="
    PushGlobal 5
    ToString 11
    StringPlus
    TraceLine
    NewString "user-flag="
    PushGlobal 0
    PushGlobal 2
    CallHll PlovEngine, GetInstanceUserFlag, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "link="
    PushGlobal 0
    PushGlobal 2
    Push 0
    CallHll PlovEngine, GetInstanceLink, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "shadows="
    PushGlobal 0
    CallHll PlovEngine, GetShadowCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "option-key-2="
    PushGlobal 0
    Push 2
    CallHll PlovEngine, GetOptionKey, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "occlusion-0="
    PushGlobal 0
    Push 0
    CallHll PlovEngine, GetOcclusionValue, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "light-40="
    PushGlobal 0
    Push 40
    CallHll PlovEngine, GetLightParam, 0
    ToString 11
    StringPlus
    TraceLine
    CallFunc frame
    CallFunc frame
    NewString "after.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"

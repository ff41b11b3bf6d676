;; Shared by the 3-D golden-frame scripts: a 3-D layer part (PartsEngine 782) at draw mode 2 over
;; the whole 1280 x 720 screen, point-sampled textures, helpers for instances and light values,
;; one game frame and the saved screen. Every failed call ends the game with status 1.
;; Globals 0 and 1 are the kit's; a script's own globals follow its include of this file.
.include "../../../tools/okbasm/include/macros.s"
.global int layer
.global int inst

.function void ok at=kit_ok_body
    .param int result
    FunctionStart ok
kit_ok_body:
    PushLocal 0
    JumpIfZero kit_ok_fail
    Return
kit_ok_fail:
    NewString "plov-failed"
    TraceLine
    Push 1
    CallHll system, EndGame, 0
    Return
    FunctionEnd ok

;; One frame of the game: models, parts, sprites, the window.
.function void frame at=kit_frame_body
    FunctionStart frame
kit_frame_body:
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

;; The layer: part 5, thread loading off, draw mode 2, near 1, far 50, 45 degrees, point sampling.
.function void makeLayer at=kit_layer_body
    FunctionStart makeLayer
kit_layer_body:
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    CallFunc ok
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
    CallFunc ok
    PushGlobal 0
    Push 2
    CallHll PlovEngine, SetLayerDrawMode, 0
    CallFunc ok
    PushGlobal 0
    Push f:1280.0
    Push f:720.0
    Push f:1.0
    Push f:50.0
    Push f:45.0
    CallHll PlovEngine, SetProjection, 0
    CallFunc ok
    PushGlobal 0
    Push 0
    CallHll PlovEngine, SetTextureFilter, 0
    CallFunc ok
    Return
    FunctionEnd makeLayer

;; A new instance of the kind (its number in global 1) at (x, y, z); kinds other than 9 load the
;; model of that name.
.function void addInstance at=kit_instance_body
    .param int kind
    .param string name
    .param float x
    .param float y
    .param float z
    FunctionStart addInstance
kit_instance_body:
    PushGlobalPage
    Push 1
    PushGlobal 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    PushGlobal 0
    PushGlobal 1
    PushLocal 0
    CallHll PlovEngine, SetInstanceKind, 0
    CallFunc ok
    PushLocal 0
    Push 9
    IntEqualTo
    JumpIfNotZero kit_instance_place
    PushGlobal 0
    PushGlobal 1
    PushLocal 1
    CallHll PlovEngine, LoadInstance, 0
    CallFunc ok
kit_instance_place:
    PushGlobal 0
    PushGlobal 1
    PushLocal 2
    PushLocal 3
    PushLocal 4
    CallHll PlovEngine, SetInstancePosition, 0
    CallFunc ok
    Return
    FunctionEnd addInstance

;; Light values from..to (inclusive) of the scene set to one value.
.function void lightValues at=kit_light_body
    .param int from
    .param int to
    .param float value
    FunctionStart lightValues
kit_light_body:
    PushGlobal 0
    PushLocal 0
    PushLocal 2
    CallHll PlovEngine, SetLightParam, 0
    CallFunc ok
    PushLocal 0
    PushLocal 1
    IntLess
    JumpIfZero kit_light_done
    PushLocal 0
    Push 1
    IntPlus
    PushLocal 1
    PushLocal 2
    CallFunc lightValues
kit_light_done:
    Return
    FunctionEnd lightValues

;; The whole screen saved as the named file in the game folder.
.function void save at=kit_save_body
    .param string file
    FunctionStart save
kit_save_body:
    PushLocal 0
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    CallFunc ok
    Return
    FunctionEnd save

;; The end of a run that reached its last frame.
.function void done at=kit_done_body
    FunctionStart done
kit_done_body:
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd done

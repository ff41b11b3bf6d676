// The input of partsengine_calls_fuzz, shared with its seed generator. An input is a list of
// calls of the PartsEngine library, each a selector byte, the function (one byte into a short
// list of the calls that meet most, or two bytes into the library's whole table) and one byte per
// argument. Inside the engine, when a message window asks the script for its text speed or read
// colour, the script's callback calls back into the fuzz program, which reads one count byte and
// plays that many more calls from the same input, chosen from the calls that change what the
// engine stands in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/common/codepage.h"
#include "partsengine/script/partsenginetable.h"

namespace pecalls {

using namespace partsengine;

// The calls a top-level selector below kShortListShare picks by one byte.
inline constexpr EFunction kTopLevel[] = {
    kMessageWindow_SetText,
    kMessageWindow_ShowAllText,
    kUpdateParts,
    kRefreshParts,
    kSavePartsImage,
    kLoadPartsImage,
    kSavePartsTreeImage,
    kLoadPartsTreeImage,
    kSaveSelectedPartsImage,
    kLoadSelectedPartsImage,
    kLoadActivityText,
    kDeleteActivity,
    kDeleteParts,
    kSetPartsKind,
    kPushLayer,
    kPopLayer,
    kAddPartsChild,
    kRadioBox_AddCheckBox,
    kCheckBox_SetChecked,
    kMessageWindow_SetCharSpeed,
    kResetSubScene,
    kSetCurrentLayer,
    kRemovePartsChild,
    kRadioBox_RemoveCheckBox,
};

// What a callback picks by one byte below kShortListShare: what deletes, replaces or reloads.
inline constexpr EFunction kFromInside[] = {
    kDeleteParts,
    kSetPartsKind,
    kLoadPartsImage,
    kSavePartsImage,
    kLoadPartsTreeImage,
    kSavePartsTreeImage,
    kLoadSelectedPartsImage,
    kResetSubScene,
    kPushLayer,
    kPopLayer,
    kLoadActivityText,
    kDeleteActivity,
    kMessageWindow_ShowAllText,
    kMessageWindow_SetText,
    kUpdateParts,
    kRefreshParts,
    kRadioBox_AddCheckBox,
    kCheckBox_SetChecked,
    kAddPartsChild,
    kRadioBox_Clear,
};

// Selector bytes below this pick from the short list.
inline constexpr uint8_t kShortListShare = 0xA0;
// Calls that reach outside the engine (files, threads) are skipped: the run stays the same
// every time.
inline bool IsSkipped(uint32_t function) {
    switch (function) {
    case kCaptureThumbnail:
    case kLoadActivity:
    case kSaveActivity:
    case kExistsActivityFile:
    case kPartsView_LoadFlatAsync: return true;
    default: return false;
    }
}

// Part numbers: one byte; most fall on 1..8, so that calls meet.
inline int32_t PartNumber(uint8_t b) {
    if (b < 0xF0) return 1 + b % 8;
    constexpr int32_t kOther[] = {0,          -1,         9,          10,         1000010000, 1000010001,
                                  1000010002, 1000010003, 1000010004, 1000010005, 1000010006, 1000010007,
                                  1000010008, 999,        100,        1};
    return kOther[b & 15];
}

inline constexpr int32_t kInts[] = {0,   1,   2,   3,    -1,   4, 5, 8,  10, 16, 20, 24, 32, 64, 100, 200,
                                    255, 256, 300, 1000, -100, 7, 9, 15, 17, 23, 26, 28, 30, 31, 6,   12};
inline constexpr float kFloats[] = {0.0f, 1.0f, 0.5f, 2.0f, -1.0f, 100.0f, 0.25f, 1e6f};

// Texts: a few plain ones, then activities whose parts call the script while they are read: a
// message window, and a radio box listing a check box, a message window and itself.
inline const std::vector<std::string>& Strings() {
    static const std::vector<std::string> strings = [] {
        std::vector<std::string> list = {"", "a", "abc", "window", "b"};
        for (const char* utf8 :
             {"パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"w\"\r\n*\t*\t種類別情報\r\n"
              "*\t*\t*\tパーツタイプ = \"メッセージウィンドウ\"\r\n*\t*\t*\tテキスト = \"abc\"\r\n",
              "パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"r\"\r\n*\t*\t種類別情報\r\n"
              "*\t*\t*\tパーツタイプ = \"ラジオボタンボックス\"\r\n"
              "*\t*\t*\tチェックボックスリスト = [\"c\", \"r\", \"w\", ]\r\n"
              "*\t*\t子パーツリスト = [\"c\", \"w\", ]\r\n*\t*\t子パーツ\r\n"
              "*\t*\t*\t\"c\"\r\n*\t*\t*\t*\t種類別情報\r\n*\t*\t*\t*\t*\tパーツタイプ = \"チェックボックス\"\r\n"
              "*\t*\t*\t\"w\"\r\n*\t*\t*\t*\t種類別情報\r\n"
              "*\t*\t*\t*\t*\tパーツタイプ = \"メッセージウィンドウ\"\r\n"})
            list.push_back(common::Cp932(utf8));
        return list;
    }();
    return strings;
}

// The script: the three message callbacks (the two a message window asks call back into the fuzz
// program first), and the globals that reference arguments point into. Library 0 is the system
// library, whose first functions the call instruction carries out itself.
inline constexpr std::string_view kScript = R"(.main main
.global int i0
.global int i1
.global float f0
.global bool b0
.global string s0
.library system
.library FuzzHook
    .hllfunc void Act()
.function void main at=main_body
    FunctionStart main
main_body:
    Return
    FunctionEnd main
.function void message at=message_body
    .param int number
    .param int count
    .param string text
    FunctionStart message
message_body:
    Return
    FunctionEnd message
.function float "message::detail::GetMessageSpeedRate" at=rate_body
    FunctionStart "message::detail::GetMessageSpeedRate"
rate_body:
    CallHll FuzzHook, Act, 0
    Push f:0.5
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"
.function void "message::detail::GetReadMessageTextColor" at=colour_body
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
colour_body:
    CallHll FuzzHook, Act, 0
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
)";

// The selector and function bytes of a call (the argument bytes follow, one per argument).
inline void AppendCall(std::vector<uint8_t>& out, uint32_t function, bool fromInside) {
    const auto& list = fromInside ? std::span<const EFunction>(kFromInside) : std::span<const EFunction>(kTopLevel);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != function) continue;
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(i));
        return;
    }
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(function));
    out.push_back(static_cast<uint8_t>(function >> 8));
}

}  // namespace pecalls

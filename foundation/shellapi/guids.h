// Interface identifiers of the main system, its window and the services found through them.
// Written in the registry form and parsed at compile time, so each value is copied once, as text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/common/interface.h"

namespace iid {
namespace detail {

consteval uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    throw "not a hexadecimal digit";  // a compile error in a consteval context
}

consteval uint32_t Hex(const char* s, std::size_t from, std::size_t count) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 4) | HexDigit(s[from + i]);
    return v;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
template <std::size_t N>
consteval common::GUID Parse(const char (&s)[N]) {
    static_assert(N == 39, "a GUID is written as {8-4-4-4-12}");
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "malformed GUID";
    common::GUID g{};
    g.Data1 = Hex(s, 1, 8);
    g.Data2 = static_cast<uint16_t>(Hex(s, 10, 4));
    g.Data3 = static_cast<uint16_t>(Hex(s, 15, 4));
    g.Data4[0] = static_cast<uint8_t>(Hex(s, 20, 2));
    g.Data4[1] = static_cast<uint8_t>(Hex(s, 22, 2));
    for (std::size_t i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(Hex(s, 25 + 2 * i, 2));
    return g;
}

}  // namespace detail

// Answered by the main window.
inline constexpr common::GUID IWinMsg = detail::Parse("{17540B16-68CB-49C0-9960-8BF5DA1E2B37}");
inline constexpr common::GUID IShutdown = detail::Parse("{F9E568C8-0B04-4360-96F4-A1AE3C58A805}");
inline constexpr common::GUID IWindowSetting = detail::Parse("{F66E7994-A2E7-4CA4-80E2-B96D709364DF}");
inline constexpr common::GUID IMouseCursorConfig = detail::Parse("{D0B5F8ED-8B8C-4992-A336-1E18E2013475}");
inline constexpr common::GUID IDisableScreensaver = detail::Parse("{CD76455F-53E4-4589-B94E-6B87172FCD76}");
inline constexpr common::GUID IDXOption = detail::Parse("{7D53FB48-B44D-4D8A-AAD7-307EB0837501}");
inline constexpr common::GUID IOpenWeb = detail::Parse("{A35D64B3-E0B7-4A7F-BAF8-73AFC7B2EA00}");
// The window's input services (foundation/shellapi/windowservices.h); the joystick and the
// IME text object belong to the input engine.
inline constexpr common::GUID IInputDevice = detail::Parse("{BB684490-CB5A-4F65-87C1-759495155205}");
inline constexpr common::GUID IMouseWheel = detail::Parse("{A7DA89EA-C1BB-48C9-BD0D-7F1EBD5A042A}");
inline constexpr common::GUID IJoystick = detail::Parse("{6693000C-EFA5-43F5-9E77-DED9398F1422}");
inline constexpr common::GUID IMouseCursorPos = detail::Parse("{4C59A2AD-2752-4E0B-86DD-C27400D32963}");
inline constexpr common::GUID IHideMouseCursorByGame = detail::Parse("{CA7B00C8-DBF5-4419-8686-860493EFC5C4}");
inline constexpr common::GUID IInputString = detail::Parse("{6DD02307-C02F-4259-90E9-092F597B233D}");
// The graphics engine (graphengine/graphengine/graphengine.h).
inline constexpr common::GUID IGraphEngine = detail::Parse("{0C03E68B-24CE-459D-96F1-EE307D3B9DFF}");

// Answered by the main system.
inline constexpr common::GUID IMainWindow = detail::Parse("{860DCAD5-DE1F-4B97-A27A-14FFF74A0CF5}");
inline constexpr common::GUID ITimer = detail::Parse("{9FAE069B-74A3-4931-8CB1-5B61D62FE89A}");
inline constexpr common::GUID IVormidIni = detail::Parse("{E9249BF2-BEB1-4881-9AF4-ACCC143780AE}");
// The same start-up ini object under its second identifier.
inline constexpr common::GUID IVormidIni2 = detail::Parse("{6219FD92-CC7F-44EA-85ED-C629EA0C15E8}");
inline constexpr common::GUID ISetCallback = detail::Parse("{CE3D9012-0362-450C-8E04-BC9990DD5069}");
inline constexpr common::GUID IGameVersion = detail::Parse("{E9642CD4-0016-4768-8631-3B719569C32E}");
inline constexpr common::GUID IVormexPath = detail::Parse("{9103988B-00F2-4F63-8431-D3916FFC5722}");
inline constexpr common::GUID IVM = detail::Parse("{F40C5955-DB84-4024-8A98-DFC301D75C89}");
inline constexpr common::GUID IIDEWnd = detail::Parse("{64502E7C-721E-4B2A-B4CC-F2750CAEFEDF}");
inline constexpr common::GUID IDebugMode = detail::Parse("{615DCC4A-BFC2-4686-885A-86F02EA206D6}");
inline constexpr common::GUID IDebugFile = detail::Parse("{7D3CBDE4-0B1B-48CD-AFAE-DB70ED0E39E0}");
// The main EX reader list (exfile/mainexfile.h).
inline constexpr common::GUID IEXReaderList = detail::Parse("{7383F8C7-04E0-4AA3-ACB7-2A6F8BF41952}");
inline constexpr common::GUID ISystemVariable = detail::Parse("{1B96F63E-7E8D-4A68-AB9B-153E59641FE4}");

// Answered by the main window's services.
inline constexpr common::GUID IWindowActiveState = detail::Parse("{E8799FC1-0D83-4611-AC6F-B947337C6EA6}");

// Components the component supplier hands out (IComponentSupplier::GetComponent).
namespace component {
inline constexpr common::GUID DecodeCG = detail::Parse("{49DFC85D-8828-4A86-958C-4A6B37DF1FE9}");
inline constexpr common::GUID DecodeCG2 = detail::Parse("{B69DA3CA-91BD-42F2-95FD-775D66B5CBAF}");
inline constexpr common::GUID Graph = detail::Parse("{A3D3E0BE-2B8F-417F-B817-EA5C075DB470}");
inline constexpr common::GUID SurfaceFactory = detail::Parse("{379EAAEC-3599-4511-8B31-43F3EC8F516D}");
inline constexpr common::GUID PartsEngine = detail::Parse("{E8E1172B-49C5-4DF7-8527-D0F140E344EE}");
inline constexpr common::GUID DravinModelEngine = detail::Parse("{2B63D887-EBF3-41F7-BCF9-70B88E6651CD}");
inline constexpr common::GUID ZlibDecompressor = detail::Parse("{EDC55CD4-613C-43B9-A515-EC5472F5690C}");
inline constexpr common::GUID ZlibCompressorDefault = detail::Parse("{F5AAE46B-53A2-40DF-B6DE-BAD5E407EA57}");
inline constexpr common::GUID ZlibCompressorFast = detail::Parse("{E581A213-2231-48E6-890D-7C536605BE7C}");
inline constexpr common::GUID ZlibCompressorBest = detail::Parse("{06B99829-AC15-40B4-BB0A-A5A49846A261}");
inline constexpr common::GUID ZlibCompressorStored = detail::Parse("{4365362D-691A-4819-BEEF-09AF1FF7EEC6}");
}  // namespace component

// Provided by the log viewer of the debugging tools, when it is attached.
inline constexpr common::GUID IOutputLog = detail::Parse("{7CF012DE-5DC3-46C3-A20B-3CACB2786835}");

}  // namespace iid

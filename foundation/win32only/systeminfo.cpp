#include "foundation/win32only/systeminfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string_view>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "platform/backend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace win32only {
namespace {

// Atomic because a test may swap the function while another thread is reading the processor.
std::atomic<CpuidFunction> g_cpuidForTests{nullptr};

bool Cpuid(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
    eax = ebx = ecx = edx = 0;
    // The pointer is loaded once into a local, so a reset to null between the test and the call
    // cannot matter.
    if (const CpuidFunction seam = g_cpuidForTests.load()) return seam(leaf, eax, ebx, ecx, edx);
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The form with a count sets ECX to sub-leaf 0; leaf 7 depends on it and would otherwise
    // answer for whatever ECX held.
    __cpuid_count(leaf, 0, a, b, c, d);
    eax = a;
    ebx = b;
    ecx = c;
    edx = d;
    return true;
#else
    (void)leaf;
    return false;
#endif
}

// Appends the four bytes lowest first, the order in which CPUID packs its text: 0x756E6547 gives
// "Genu".
void AppendRegister(std::string& text, uint32_t value) {
    for (int i = 0; i < 4; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Up to the first NUL.
std::string UpToNul(const std::string& bytes) { return bytes.substr(0, std::min(bytes.find('\0'), bytes.size())); }

bool Bit(uint32_t value, int bit) { return ((value >> bit) & 1u) != 0; }

// Shifting by 20 divides by 1 MiB and rounds down, so 1,572,864 bytes give 1. The cap keeps the
// narrowing cast from turning a huge size negative.
int32_t ClampMB(uint64_t bytes) {
    const uint64_t mb = bytes >> 20;
    return mb > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(mb);
}

struct SCountry {
    const char* territory;
    const char* code;
};
// The locale's territory (ISO 3166) and the calling code the desktop reports for it.
constexpr SCountry kCountries[] = {
    {"JP", "81"},  {"US", "1"},   {"CA", "2"},   {"GB", "44"},  {"IE", "353"}, {"DE", "49"},  {"FR", "33"},
    {"IT", "39"},  {"ES", "34"},  {"PT", "351"}, {"NL", "31"},  {"BE", "32"},  {"CH", "41"},  {"AT", "43"},
    {"SE", "46"},  {"NO", "47"},  {"DK", "45"},  {"FI", "358"}, {"PL", "48"},  {"CZ", "420"}, {"HU", "36"},
    {"RU", "7"},   {"UA", "380"}, {"TR", "90"},  {"GR", "30"},  {"CN", "86"},  {"TW", "886"}, {"HK", "852"},
    {"MO", "853"}, {"KR", "82"},  {"SG", "65"},  {"MY", "60"},  {"TH", "66"},  {"VN", "84"},  {"ID", "62"},
    {"PH", "63"},  {"IN", "91"},  {"AU", "61"},  {"NZ", "64"},  {"BR", "55"},  {"MX", "52"},  {"AR", "54"},
};

}  // namespace

bool ExecuteCpuid(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
    return Cpuid(leaf, eax, ebx, ecx, edx);
}

void SetCpuidForTests(CpuidFunction cpuid) { g_cpuidForTests.store(cpuid); }

// The outputs are cleared first, so each early return leaves the fields not yet reached empty or
// 0.
void GetCpuInfo(std::string& vendor, int32_t& signature, int32_t& features, std::string& brand) {
    vendor.clear();
    brand.clear();
    signature = 0;
    features = 0;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    if (!ExecuteCpuid(0, a, b, c, d)) return;
    const uint32_t highest = a;
    std::string id;
    // The vendor text lies in EBX, EDX, ECX, not in alphabetical order.
    AppendRegister(id, b);
    AppendRegister(id, d);
    AppendRegister(id, c);
    vendor = UpToNul(id);
    if (highest < 1) return;

    ExecuteCpuid(1, a, b, c, d);
    signature = static_cast<int32_t>(a);
    // Kept aside because the leaf 7 query below overwrites the same registers.
    const uint32_t ecx1 = c, edx1 = d;
    bool avx2 = false;
    // A leaf above the highest one may return another leaf's data, which would then pass for
    // feature bits.
    if (highest >= 7) {
        ExecuteCpuid(7, a, b, c, d);
        avx2 = Bit(b, 5);
    }
    struct SBit {
        bool on;
        int32_t flag;
    };
    const SBit bits[] = {
        {Bit(edx1, 23), kCpuMMX},   {Bit(edx1, 25), kCpuSSE},  {Bit(edx1, 26), kCpuSSE2},
        {Bit(ecx1, 0), kCpuSSE3},   {Bit(ecx1, 9), kCpuSSSE3}, {Bit(ecx1, 19), kCpuSSE41},
        {Bit(ecx1, 20), kCpuSSE42}, {Bit(ecx1, 28), kCpuAVX},  {avx2, kCpuAVX2},
    };
    for (const SBit& bit : bits)
        if (bit.on) features |= bit.flag;

    ExecuteCpuid(0x80000000u, a, b, c, d);
    // Leaf 0x80000000 reports the highest extended leaf. A value below 0x80000004 means the brand
    // text is not complete, and the upper bound rejects unrelated data from a processor without
    // extended leaves.
    if (a < 0x80000004u || a > 0x8000FFFFu) return;  // no extended leaves answer past the range
    std::string text;
    // Three leaves of four registers give 48 bytes, here in plain register order; the text is then
    // cut at its first NUL.
    for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        ExecuteCpuid(leaf, a, b, c, d);
        AppendRegister(text, a);
        AppendRegister(text, b);
        AppendRegister(text, c);
        AppendRegister(text, d);
    }
    brand = UpToNul(text);
}

bool GetPhysicalMemoryMB(int32_t& total, int32_t& used) {
    // Read into locals, so a failed query leaves the caller's values untouched.
    uint64_t totalBytes = 0, availableBytes = 0;
    if (!platform::machine::QueryPhysicalMemory(totalBytes, availableBytes)) return false;
    total = ClampMB(totalBytes);
    // The subtraction is unsigned: more available than total would wrap to a huge number, so that
    // case counts as 0 used.
    used = ClampMB(availableBytes > totalBytes ? 0 : totalBytes - availableBytes);
    return true;
}

bool IsOSVersion(int32_t, int32_t) { return false; }
bool IsServicePack(int32_t number) { return number == 0; }
bool IsServerOS() { return false; }

// Other leaves the switch and shares the final return with values outside the enumeration.
std::string ArchitectureLabel(platform::machine::Architecture architecture) {
    using platform::machine::Architecture;
    switch (architecture) {
    case Architecture::X86: return common::Cp932("32：");
    case Architecture::Arm: return common::Cp932("ARM：");
    case Architecture::IA64: return common::Cp932("IA64：");
    case Architecture::X64: return common::Cp932("64：");
    case Architecture::Other: break;
    }
    return common::Cp932("etc：");
}

std::string GetOSName() {
    // Edition: none of the Windows versions answers here, so the client list's last label.
    std::string name = common::Cp932(IsServerOS() ? "" : "不明：");
    // Service pack, highest first as the desktop's labels are tried.
    static constexpr const char* kPacks[] = {"SP5：", "SP4：", "SP3：", "SP2：", "SP1：", "："};
    bool found = false;
    // Pack 5 maps to index 0 and pack 0 to index 5. Here only pack 0 answers, so the bare "：" is
    // added and an x64 machine gets "不明：：64：".
    for (int32_t pack = 5; pack >= 0 && !found; --pack) {
        if (IsServicePack(pack)) {
            name += common::Cp932(kPacks[5 - pack]);
            found = true;
        }
    }
    if (!found) name += common::Cp932("SP6以上：");
    name += ArchitectureLabel(platform::machine::GetNativeArchitecture());
    return name;
}

std::string GetDisplayModeText() {
    platform::machine::SDisplayMode mode;
    if (!platform::machine::GetDesktopDisplayMode(mode)) return {};
    return common::FormatString("%d x %d (%dbpp)", mode.width, mode.height, mode.bitsPerPixel);
}

std::string CountryCodeOfLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string::npos) return {};
    const std::size_t end = locale.find_first_of(".@", underscore + 1);
    // For "ja_JP.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters from
    // index 3 give "JP". A name without an underscore, such as "C", has already returned empty.
    const std::string territory =
        locale.substr(underscore + 1, (end == std::string::npos ? locale.size() : end) - underscore - 1);
    // The comparison is exact, so a territory in lower case finds nothing.
    for (const SCountry& country : kCountries)
        if (territory == country.territory) return country.code;
    return {};
}

std::string GetLocaleCountryCode() {
    // An empty variable counts as unset, as the C library's own lookup has it.
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const auto value = platform::GetEnvironment(variable);
        // The first variable with a value decides alone: with LC_ALL set to "C" the result is
        // empty and LANG is not asked.
        if (value && !value->empty()) return CountryCodeOfLocale(*value);
    }
    return {};
}

}  // namespace win32only

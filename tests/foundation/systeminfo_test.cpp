// System information: the processor read through a stand-in CPUID (leaves asked only when they
// exist), the system's name, the display mode, the locale's country code and physical memory.
#include "foundation/win32only/systeminfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/memory/fastmemory.h"
#include "platform/backend.h"

namespace {

using platform::machine::Architecture;

// The zero defaults matter: a leaf the test never set reads as four empty registers, which means
// no feature bits and no higher leaves.
struct SRegisters {
    uint32_t a = 0, b = 0, c = 0, d = 0;
};

// The stand-in processor: its leaves, and every leaf asked for.
std::map<uint32_t, SRegisters> g_leaves;
std::vector<uint32_t> g_asked;
// False makes FakeCpuid refuse every leaf, as on a machine without the instruction.
bool g_hasCpuid = true;

// Matches the hook that SetCpuidForTests takes, so the code under test reads g_leaves instead of
// the real processor. A refusal returns false and leaves the four outputs untouched; a leaf
// missing from the map still succeeds, with zeros.
bool FakeCpuid(uint32_t leaf, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
    // Logged before the refusal and the lookup, so Asked also sees leaves that were refused or
    // never set.
    g_asked.push_back(leaf);
    if (!g_hasCpuid) return false;
    const auto it = g_leaves.find(leaf);
    const SRegisters r = it == g_leaves.end() ? SRegisters{} : it->second;
    a = r.a;
    b = r.b;
    c = r.c;
    d = r.d;
    return true;
}

// Four bytes of text as a register, lowest byte first.
uint32_t Chars(const char* four) {
    // Copies exactly four bytes and no terminator. On a little-endian machine "Genu" becomes
    // 0x756E6547, with 'G' in the lowest byte.
    uint32_t v = 0;
    std::memcpy(&v, four, 4);
    return v;
}

// Each test fills g_leaves through Processor and Brand, then calls Read, then may check Asked. The
// state is global because the hook is a plain function pointer, so SetUp has to empty it before
// every test.
class SystemInfo : public ::testing::Test {
protected:
    void SetUp() override {
        g_leaves.clear();
        g_asked.clear();
        g_hasCpuid = true;
        win32only::SetCpuidForTests(&FakeCpuid);
    }
    // Takes the fake out again, so tests outside this fixture do not run on leftover leaves.
    void TearDown() override { win32only::SetCpuidForTests(nullptr); }

    // A processor answering leaves up to `highest`, with a vendor, and leaf 1's registers.
    static void Processor(uint32_t highest, uint32_t leaf1Ecx, uint32_t leaf1Edx) {
        // The registers are listed a, b, c, d, but the vendor text runs b, d, c: "Genu", "ineI",
        // "ntel". That is why the last two pieces look swapped here.
        g_leaves[0] = {highest, Chars("Genu"), Chars("ntel"), Chars("ineI")};
        g_leaves[1] = {0x000906EA, 0, leaf1Ecx, leaf1Edx};
    }
    // The brand leaves holding the text (48 bytes at most, NUL-padded).
    static void Brand(const std::string& text) {
        char bytes[48] = {};
        std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 48));
        // The highest extended leaf. 0x80000008 lies above 0x80000004, the last brand leaf, so all
        // three count as present.
        g_leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
        // Each leaf carries 16 bytes, four per register: i = 1 puts bytes 16 to 31 into leaf
        // 0x80000003. A text of 48 bytes fills everything and leaves no NUL.
        for (uint32_t i = 0; i < 3; ++i) {
            SRegisters& r = g_leaves[0x80000002u + i];
            std::memcpy(&r.a, bytes + 16 * i, 4);
            std::memcpy(&r.b, bytes + 16 * i + 4, 4);
            std::memcpy(&r.c, bytes + 16 * i + 8, 4);
            std::memcpy(&r.d, bytes + 16 * i + 12, 4);
        }
    }
    // The log is emptied only in SetUp, so this covers every query since the test began, over all
    // its reads.
    static bool Asked(uint32_t leaf) { return std::find(g_asked.begin(), g_asked.end(), leaf) != g_asked.end(); }

    struct SInfo {
        std::string vendor;
        // Starts at -1, so a test expecting 0 also proves that the field was written.
        int32_t signature = -1;
        int32_t features = -1;
        std::string brand;
    };
    static SInfo Read() {
        SInfo info;
        win32only::GetCpuInfo(info.vendor, info.signature, info.features, info.brand);
        return info;
    }
};

// Five bits from ecx, three from edx and one from leaf 7 make nine features, hence 0x1FF. The
// highest leaf, 0x16, is above 7, so leaf 7 may be asked.
TEST_F(SystemInfo, AFullProcessorFillsEveryField) {
    // Every feature bit of leaf 1 and AVX2 in leaf 7.
    Processor(0x16, (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 28), (1u << 23) | (1u << 25) | (1u << 26));
    g_leaves[7] = {0, 1u << 5, 0, 0};
    // 46 characters, so two NULs of padding follow; the expected brand ends before them.
    Brand("       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    const SInfo info = Read();
    EXPECT_EQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.signature, 0x000906EA);
    EXPECT_EQ(info.features, 0x1FF);
    EXPECT_EQ(info.brand, "       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");  // leading blanks kept
}

TEST_F(SystemInfo, EachFeatureHasItsOwnBit) {
    struct SCase {
        uint32_t ecx, edx, leaf7Ebx;
        int32_t feature;
    };
    // Each row but the last sets one processor bit and expects exactly one flag. The last sets
    // every bit except those nine and expects 0, so a flag tied to a wrong bit shows up.
    const SCase cases[] = {
        {0, 1u << 23, 0, win32only::kCpuMMX},
        {0, 1u << 25, 0, win32only::kCpuSSE},
        {0, 1u << 26, 0, win32only::kCpuSSE2},
        {1u << 0, 0, 0, win32only::kCpuSSE3},
        {1u << 9, 0, 0, win32only::kCpuSSSE3},
        {1u << 19, 0, 0, win32only::kCpuSSE41},
        {1u << 20, 0, 0, win32only::kCpuSSE42},
        {1u << 28, 0, 0, win32only::kCpuAVX},
        {0, 0, 1u << 5, win32only::kCpuAVX2},
        {~0u & ~((1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 28)),
         ~0u & ~((1u << 23) | (1u << 25) | (1u << 26)), ~(1u << 5), 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.feature);
        g_leaves.clear();
        Processor(7, c.ecx, c.edx);
        g_leaves[7] = {0, c.leaf7Ebx, 0, 0};
        // Compares the whole value rather than masking it, so an extra flag fails too.
        EXPECT_EQ(Read().features, c.feature);
    }
}

TEST_F(SystemInfo, Leaf7IsNotAskedBelowIt) {
    Processor(6, 0, 0);
    g_leaves[7] = {0, 1u << 5, 0, 0};  // what the leaf would answer if asked anyway
    Brand("Some CPU");
    const SInfo info = Read();
    EXPECT_EQ(info.features & win32only::kCpuAVX2, 0);
    EXPECT_FALSE(Asked(7));
    EXPECT_EQ(info.brand, "Some CPU");
}

TEST_F(SystemInfo, WithoutBrandLeavesTheBrandIsEmptyAndTheRestFilled) {
    Processor(0xD, 1u << 0, 1u << 26);
    // 0x80000001 is below the brand leaves, so they must not be read even though the basic leaves
    // are complete.
    g_leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
    const SInfo info = Read();
    EXPECT_EQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.signature, 0x000906EA);
    EXPECT_EQ(info.features, win32only::kCpuSSE2 | win32only::kCpuSSE3);
    EXPECT_EQ(info.brand, "");
    EXPECT_FALSE(Asked(0x80000002u));
}

// The signature and features must become 0, not keep the -1 they start with.
TEST_F(SystemInfo, WithoutCpuidEverythingIsEmpty) {
    g_hasCpuid = false;
    const SInfo info = Read();
    EXPECT_EQ(info.vendor, "");
    EXPECT_EQ(info.signature, 0);
    EXPECT_EQ(info.features, 0);
    EXPECT_EQ(info.brand, "");
    EXPECT_FALSE(memory::IsSSE2Supported());
}

// The second Processor call replaces leaves 0 and 1. Leaf 1 then holds both bits, but a highest
// leaf of 0 rules it out. Going from true to false within one test also shows that the answer is
// not cached.
TEST_F(SystemInfo, TheSimdChecksReadTheSameInstruction) {
    Processor(1, 0, 1u << 26);
    EXPECT_TRUE(memory::IsSSE2Supported());
    EXPECT_FALSE(memory::IsSSESupported());
    Processor(0, 0, 1u << 25 | 1u << 26);  // no leaf 1
    EXPECT_FALSE(memory::IsSSE2Supported());
}

TEST(SystemInfoNames, OSNameOnThisMachine) {
    EXPECT_EQ(win32only::ArchitectureLabel(Architecture::X86), common::Cp932("32："));
    EXPECT_EQ(win32only::ArchitectureLabel(Architecture::X64), common::Cp932("64："));
    EXPECT_EQ(win32only::ArchitectureLabel(Architecture::Arm), common::Cp932("ARM："));
    EXPECT_EQ(win32only::ArchitectureLabel(Architecture::IA64), common::Cp932("IA64："));
    EXPECT_EQ(win32only::ArchitectureLabel(Architecture::Other), common::Cp932("etc："));
    // No Windows edition and no service pack.
    EXPECT_EQ(win32only::GetOSName(),
              common::Cp932("不明：：") + win32only::ArchitectureLabel(platform::machine::GetNativeArchitecture()));
#if defined(__x86_64__)
    EXPECT_EQ(win32only::GetOSName(), common::Cp932("不明：：64："));
#endif
}

// The backend is process-wide, so the previous one is put back. EXPECT_EQ does not leave the test
// on failure, so the restore still runs.
TEST(SystemInfoNames, DisplayModeOfTheHeadlessScreen) {
    const platform::Backend previous = platform::CurrentBackend();
    platform::SetBackend(platform::Backend::Headless);
    EXPECT_EQ(win32only::GetDisplayModeText(), "1920 x 1080 (32bpp)");
    platform::SetBackend(previous);
}

TEST(SystemInfoNames, CountryCodeOfTheLocale) {
    // The code comes from the territory, the part after the underscore and before any '.' or '@'.
    // A locale without a territory, or with an unknown one, gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "81"},
        {"ja_JP", "81"},
        {"ja_JP.eucJP@x", "81"},
        {"en_US.UTF-8", "1"},
        {"fr_CA.UTF-8", "2"},
        {"de_DE@euro", "49"},
        {"zh_TW.Big5", "886"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"en", ""},
        {"xx_ZZ.UTF-8", ""},
        {"", ""},
        {"ja_jp.UTF-8", ""},  // territories are upper case
    };
    for (const auto& [locale, code] : cases) EXPECT_EQ(win32only::CountryCodeOfLocale(locale), code) << locale;
}

// LC_ALL first, then LANG; an empty variable counts as unset.
TEST(SystemInfoNames, CountryCodeFromTheEnvironment) {
    // Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
    // variable stays distinct from an empty one, so both can be restored exactly.
    auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto lcAll = keep("LC_ALL"), lang = keep("LANG");
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    // In the fourth row LC_ALL is "C": it has no country but is not empty, so it still wins and
    // LANG's 81 is not used.
    const std::tuple<std::optional<std::string>, std::optional<std::string>, const char*> cases[] = {
        {"ja_JP.UTF-8", "en_US.UTF-8", "81"}, {"", "en_US.UTF-8", "1"},
        {std::nullopt, "de_DE.UTF-8", "49"},  {"C", "ja_JP.UTF-8", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& [all, language, code] : cases) {
        put("LC_ALL", all);
        put("LANG", language);
        EXPECT_EQ(win32only::GetLocaleCountryCode(), code) << all.value_or("-") << " " << language.value_or("-");
    }
    // The environment belongs to the whole process, so later tests must find it as it was.
    put("LC_ALL", lcAll);
    put("LANG", lang);
}

TEST(SystemInfoNames, PhysicalMemoryOfThisMachine) {
    // -1 fails the lower bounds below if either output is left unwritten.
    int32_t total = -1, used = -1;
    ASSERT_TRUE(win32only::GetPhysicalMemoryMB(total, used));
    EXPECT_GT(total, 0);
    EXPECT_GE(used, 0);
    EXPECT_LE(used, total);
}

}  // namespace

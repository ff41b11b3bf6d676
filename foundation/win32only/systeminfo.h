// What the runner plays on, for environment reports and support information: the processor,
// physical memory, the system's name, the desktop's display mode and the country of the locale.
// Read at each call; nothing is kept. Nothing here reports an error: what cannot be read stays
// empty or 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace win32only {

// ---- Processor ---------------------------------------------------------------------------

// CPUID for the leaf (sub-leaf 0). False, with the registers 0, on a processor without the
// instruction (not x86).
bool ExecuteCpuid(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);
// Tests: the instruction's stand-in; null puts the instruction back. Every CPUID reader of the
// program (also the SIMD checks of memory/fastmemory.h) goes through ExecuteCpuid.
using CpuidFunction = bool (*)(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);
void SetCpuidForTests(CpuidFunction cpuid);

// Feature bits of GetCpuInfo.
enum ECpuFeature : int32_t {
    kCpuMMX = 1 << 0,
    kCpuSSE = 1 << 1,
    kCpuSSE2 = 1 << 2,
    kCpuSSE3 = 1 << 3,
    kCpuSSSE3 = 1 << 4,
    kCpuSSE41 = 1 << 5,
    kCpuSSE42 = 1 << 6,
    kCpuAVX = 1 << 7,
    kCpuAVX2 = 1 << 8,
};

// Vendor (the 12 characters of leaf 0), signature (leaf 1 EAX), feature bits (above) and brand
// (the leaves 0x80000002-4 up to their first NUL, leading blanks kept; empty without them).
// Leaf 7 is asked only when leaf 0 says it exists. Without CPUID: empty texts and 0.
void GetCpuInfo(std::string& vendor, int32_t& signature, int32_t& features, std::string& brand);

// ---- Memory ------------------------------------------------------------------------------

// Physical memory in MiB: the total and the part not available (total - available), both
// rounded down and capped at INT32_MAX. False, with both left as they were, when unreadable.
bool GetPhysicalMemoryMB(int32_t& total, int32_t& used);

// ---- The system's name -------------------------------------------------------------------

// Edition, service pack and processor architecture as three labels, each ending in "：" (cp932).
// Linux is none of the Windows editions ("不明："), has no service pack ("："), and the
// architecture is the machine's: "32：", "64：", "ARM：", "IA64：" or "etc：".
std::string GetOSName();
// The labels from their parts (the architecture one is what GetOSName uses).
std::string ArchitectureLabel(platform::machine::Architecture architecture);
// Windows version tests: no Windows version matches here; the service pack is always 0; the
// system is not a server edition.
bool IsOSVersion(int32_t major, int32_t minor);
bool IsServicePack(int32_t number);
bool IsServerOS();

// ---- Display and locale ------------------------------------------------------------------

// "%d x %d (%dbpp)" of the desktop's mode; "" when it cannot be read.
std::string GetDisplayModeText();

// The international calling code of the locale's territory (LC_ALL, else LANG: "ja_JP.UTF-8" ->
// "81"); "" when neither names a territory of the table (docs/formats.md).
std::string GetLocaleCountryCode();
// The same from a locale name.
std::string CountryCodeOfLocale(const std::string& locale);

}  // namespace win32only

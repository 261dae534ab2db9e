#pragma once
// The facts about the running Windows version from which its descriptive name is composed.
//
// On Windows they come from GetVersionExA (product type, suite mask, service-pack text), RtlGetNtVersionNumbers
// (major, minor, build), GetSystemInfo (processor architecture), IsWow64Process (WOW64 flag), RtlGetProductInfo
// (product code, asked only for major 6 and above), GetSystemMetrics(SM_SERVERR2) (R2 flag, asked only for 5.2)
// and the values ProductName, CSDVersion and CurrentBuild under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion (a missing value reads as empty text).
// Elsewhere there is no Windows version to query: the gathering reports that the version query failed.

#include <cstdint>
#include <optional>
#include <string>

namespace quorrin {

struct WindowsVersionFacts {
    bool versionQuerySucceeded = false;  // false: nothing else was gathered
    std::uint16_t productType = 0;       // 1 workstation, anything else a server
    std::uint16_t suiteMask = 0;
    std::string servicePack;  // up to its first NUL
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;                  // as reported; only its low 16 bits count
    std::uint16_t processorArchitecture = 0;  // 9 is AMD64
    bool wow64 = false;                       // a 32-bit process on 64-bit Windows
    std::uint32_t productCode = 0;            // 0 when not asked or not answered
    std::int32_t r2 = 0;                      // nonzero on Windows Server 2003 R2
    std::string registryProductName;
    std::string registryCsdVersion;
    std::string registryCurrentBuild;
};

// Gathers the facts of the running system (or those a ScopedWindowsVersionFacts stands in with).
WindowsVersionFacts GatherWindowsVersionFacts();

namespace detail {
// The facts as the running system gives them, asked anew: on Windows by the calls above, elsewhere a failed
// version query.
WindowsVersionFacts QueryRunningSystem();
}  // namespace detail

// For tests: while the object lives, GatherWindowsVersionFacts reports `facts` instead of the running system's.
class ScopedWindowsVersionFacts {
public:
    explicit ScopedWindowsVersionFacts(const WindowsVersionFacts& facts);
    ~ScopedWindowsVersionFacts();
    ScopedWindowsVersionFacts(const ScopedWindowsVersionFacts&) = delete;
    ScopedWindowsVersionFacts& operator=(const ScopedWindowsVersionFacts&) = delete;

private:
    std::optional<WindowsVersionFacts> previous_;
};

}  // namespace quorrin

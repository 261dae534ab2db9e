// The facts of the running Windows version, from the calls that deliver them. The ntdll functions, which the
// headers do not declare, are looked up by name; so is GetSystemMetrics, needed only on version 5.2.
#include "platform/windows_version_facts.h"

#include "platform/windows/windows_calls.h"

namespace quorrin::detail {

namespace {

template <typename Function>
Function Lookup(const wchar_t* module, const char* name)
{
    HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr) {
        handle = LoadLibraryW(module);
    }
    return handle == nullptr ? nullptr
                             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// A text value under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion; empty when the key or the
// value is missing or the value is no text.
std::string RegistryText(const wchar_t* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring text(256, L'\0');
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    LSTATUS status = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    if (status == ERROR_MORE_DATA) {
        text.resize(bytes / sizeof(wchar_t) + 1);
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    text.resize(bytes / sizeof(wchar_t));
    // Up to the first NUL (a stored text usually ends in one).
    if (const std::size_t end = text.find(L'\0'); end != std::wstring::npos) {
        text.resize(end);
    }
    return windows::Utf8FromWide(text);
}

}  // namespace

WindowsVersionFacts QueryRunningSystem()
{
    WindowsVersionFacts facts;
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof version;
    static_assert(sizeof(OSVERSIONINFOEXA) == 156);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
        return facts;
    }
#pragma GCC diagnostic pop
    facts.versionQuerySucceeded = true;
    facts.productType = version.wProductType;
    facts.suiteMask = version.wSuiteMask;
    facts.servicePack.assign(version.szCSDVersion, strnlen(version.szCSDVersion, sizeof version.szCSDVersion));

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    facts.processorArchitecture = system.wProcessorArchitecture;
    BOOL wow64 = FALSE;
    facts.wow64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;

    // The numbers the system really has, whatever compatibility version GetVersionExA reports.
    using NtVersionNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    facts.major = version.dwMajorVersion;
    facts.minor = version.dwMinorVersion;
    facts.build = version.dwBuildNumber;
    if (const auto numbers = Lookup<NtVersionNumbers>(L"ntdll.dll", "RtlGetNtVersionNumbers"); numbers != nullptr) {
        DWORD major = 0;
        DWORD minor = 0;
        DWORD build = 0;
        numbers(&major, &minor, &build);
        facts.major = major;
        facts.minor = minor;
        facts.build = build;
    }
    if (facts.major >= 6) {
        using ProductInfo = BOOLEAN(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
        if (const auto info = Lookup<ProductInfo>(L"ntdll.dll", "RtlGetProductInfo"); info != nullptr) {
            DWORD code = 0;
            info(facts.major, facts.minor, 0, 0, &code);
            facts.productCode = code;
        }
    }
    if (facts.major == 5 && facts.minor == 2) {
        using SystemMetrics = int(WINAPI*)(int);
        if (const auto metrics = Lookup<SystemMetrics>(L"user32.dll", "GetSystemMetrics"); metrics != nullptr) {
            facts.r2 = metrics(SM_SERVERR2);
        }
    }
    facts.registryProductName = RegistryText(L"ProductName");
    facts.registryCsdVersion = RegistryText(L"CSDVersion");
    facts.registryCurrentBuild = RegistryText(L"CurrentBuild");
    return facts;
}

}  // namespace quorrin::detail

/*
 * Turns gathered facts about a Windows system into one descriptive line of text.
 * GetWindowsVersionName gathers the facts, hands out the version numbers and passes the facts to
 * ComposeWindowsVersionName. That takes a base name from NameByVersion, lets EditionByProductCode
 * override the edition or reject the name from major 6 on, and then appends the requested parts in
 * a fixed order: edition, bitness, and a bracket with service pack and build. Composition depends
 * on nothing but its arguments, so it can be exercised with facts from any system.
 */
#include "intake/windows_version_name.h"

namespace quorrin {

namespace {

constexpr std::uint16_t kWorkstation = 1;              // VER_NT_WORKSTATION
// The suite values are single bits and several can be set at once, so they are tested with & and
// the order of the tests decides. The product type above is a plain number compared for equality.
constexpr std::uint16_t kSuiteEnterprise = 0x0002;     // VER_SUITE_ENTERPRISE
constexpr std::uint16_t kSuiteDatacenter = 0x0080;     // VER_SUITE_DATACENTER
constexpr std::uint16_t kSuitePersonal = 0x0200;       // VER_SUITE_PERSONAL
constexpr std::uint16_t kSuiteStorageServer = 0x2000;  // VER_SUITE_STORAGE_SERVER
constexpr std::uint16_t kSuiteHomeServer = 0x8000;     // VER_SUITE_WH_SERVER
constexpr std::uint16_t kArchitectureAmd64 = 9;        // PROCESSOR_ARCHITECTURE_AMD64

// An empty name means the numbers match no known version; an empty edition means the version
// numbers settle none.
struct BaseName {
    std::string name;
    std::string edition;
};

// The name by version numbers and product type; for 5.0 and 5.1 also the edition.
BaseName NameByVersion(const WindowsVersionFacts& f)
{
    const bool workstation = f.productType == kWorkstation;
    if (f.major == 10) {
        if (f.minor == 0) {
            // The server name is passed on as the registry gave it; when that is empty, so is the
            // name.
            return {workstation ? "Windows 10" : f.registryProductName, ""};
        }
        return {};
    }
    if (f.major == 6) {
        switch (f.minor) {
            case 0:
                return {workstation ? "Windows Vista" : "Windows Server 2008", ""};
            case 1:
                return {workstation ? "Windows 7" : "Windows Server 2008 R2", ""};
            case 2:
                return {workstation ? "Windows 8" : "Windows Server 2012", ""};
            case 3:
                return {workstation ? "Windows 8.1" : "Windows Server 2012 R2", ""};
            default:
                return {};
        }
    }
    if (f.major == 5) {
        if (f.minor == 0) {
            if (workstation) {
                return {"Windows 2000", "Professional"};
            }
            // Tested before the enterprise bit because a mask can carry both: 0x0082 holds 0x0080
            // and 0x0002 and must give "Datacenter Server".
            if (f.suiteMask & kSuiteDatacenter) {
                return {"Windows 2000", "Datacenter Server"};
            }
            if (f.suiteMask & kSuiteEnterprise) {
                return {"Windows 2000", "Advanced Server"};
            }
            return {"Windows 2000", "Server"};
        }
        if (f.minor == 1) {
            return {"Windows XP", (f.suiteMask & kSuitePersonal) ? "Home Edition" : "Professional"};
        }
        if (f.minor == 2) {
            // The two server names keep their trailing comma and blank.
            if (f.r2 != 0) {
                return {"Windows Server 2003 R2, ", ""};
            }
            // Comes before the home server bit, so mask 0xA000, which holds both 0x8000 and
            // 0x2000, names a storage server.
            if (f.suiteMask & kSuiteStorageServer) {
                return {"Windows Storage Server 2003", ""};
            }
            if (f.suiteMask & kSuiteHomeServer) {
                return {"Windows Home Server", ""};
            }
            // The edition is part of this name, so it appears even when no edition was asked for.
            // A 5.2 workstation of another architecture falls through to the last name.
            if (workstation && f.processorArchitecture == kArchitectureAmd64) {
                return {"Windows XP Professional x64 Edition", ""};
            }
            return {"Windows Server 2003, ", ""};
        }
        return {};
    }
    if (f.major == 4 && f.minor == 10) {
        return {"Windows 98", ""};
    }
    return {};
}

// The edition for a product code of 6.0 and later; null for a code that names none.
const char* EditionByProductCode(std::uint32_t code)
{
    switch (code) {
        case 1:
            return "Ultimate Edition";
        case 2:
            return "Home Basic Edition";
        case 3:
            return "Home Premium Edition";
        case 4:
            return "Enterprise Edition";
        case 6:
            return "Business Edition";
        case 7:
            return "Standard";
        case 8:
            return "Datacenter Edition";
        case 9:
            return "Small Business Server";
        case 10:
            return "Enterprise Edition";
        case 11:
            return "Starter Edition";
        case 12:
            return "Datacenter Edition (core installation)";
        case 13:
            return "Standard Edition (core installation)";
        case 14:
            return "Enterprise Edition (core installation)";
        case 15:
            return "Enterprise Edition for Itanium-based Systems";
        case 16:
            return "Business N";
        case 17:
            return "Web Server (full installation)";
        case 18:
            return "HPC Edition";
        case 19:
            return "Windows Storage Server 2008 R2 Essentials";
        case 20:
            return "Storage Server Express";
        case 21:
            return "Storage Server Standard";
        case 22:
            return "Storage Server Workgroup";
        case 23:
            return "Storage Server Enterprise";
        case 25:
            return "Small Business Server Premium Edition";
        case 48:
            return "Professional";
        default:
            return nullptr;
    }
}

}  // namespace

std::string ComposeWindowsVersionName(const WindowsVersionFacts& facts, const VersionNameOptions& options)
{
    // Must come before the options, which would otherwise append a blank or " x86" to an empty
    // name.
    if (!facts.versionQuerySucceeded) {
        return {};
    }
    BaseName base = NameByVersion(facts);
    // The lookup runs whether or not the edition was requested, because an unknown code changes
    // the name itself. A known code does not supply a missing name: 10.1 with code 4 stays empty,
    // or becomes " Enterprise Edition" with the edition option.
    if (facts.major >= 6) {
        if (const char* edition = EditionByProductCode(facts.productCode)) {
            base.edition = edition;
        } else {
            base.edition.clear();
            base.name = "获取失败，请检查版本:" + std::to_string(facts.major) + "." + std::to_string(facts.minor);
        }
    }

    std::string name = std::move(base.name);
    if (options.withEdition) {
        // The blank is added even if no edition follows, so "Windows Server 2016 Standard" with
        // edition "Standard" gains just a trailing blank.
        name += " ";
        if (!base.edition.empty() && name.find(base.edition) == std::string::npos) {
            name += base.edition;
        }
    }
    if (options.withBitness) {
        // A 64-bit system: a 32-bit process on it (WOW64), or a process of the system's own 64-bit architecture
        // (AMD64, IA64, ARM64), which is not a WOW64 process and would otherwise be named x86.
        constexpr std::uint16_t kAmd64 = 9;
        constexpr std::uint16_t kIa64 = 6;
        constexpr std::uint16_t kArm64 = 12;
        const std::uint16_t architecture = facts.processorArchitecture;
        const bool system64 = facts.wow64 || architecture == kAmd64 || architecture == kIa64 || architecture == kArm64;
        name += system64 ? " x64" : " x86";
    }
    std::string detail;
    if (options.withServicePack) {
        // The registry is a fallback for an empty text alone. A text of 1 or 2 bytes is not
        // replaced by it and then fails the length test, leaving no service pack.
        const std::string& servicePack = facts.servicePack.empty() ? facts.registryCsdVersion : facts.servicePack;
        if (servicePack.size() >= 3) {
            detail = servicePack;
        }
    }
    if (options.withBuild) {
        // Only the low 16 bits count, read as a signed number.
        const auto build = static_cast<std::int16_t>(facts.build & 0xFFFF);
        // The registry's build is used as text, without the 16-bit cut; it can be empty, which
        // leaves "Build:".
        const std::string buildText = build != 0 ? std::to_string(build) : facts.registryCurrentBuild;
        detail = detail.empty() ? "Build:" + buildText : detail + ",Build:" + buildText;
    }
    // Holds whenever the build was requested, since the label alone makes the text non-empty.
    if (!detail.empty()) {
        name += " (" + detail + ")";
    }
    return name;
}

std::string GetWindowsVersionName(std::int32_t& majorOut, std::int32_t& minorOut, bool withEdition, bool withBitness,
                                  bool withServicePack, bool withBuild)
{
    // Gathered once, so the numbers handed out and the name describe the same facts.
    const WindowsVersionFacts facts = GatherWindowsVersionFacts();
    if (!facts.versionQuerySucceeded) {
        return {};
    }
    // Written after the success check, so a failed query leaves the caller's values alone. An
    // unknown product code does not count as failure here: the numbers are still delivered.
    majorOut = static_cast<std::int32_t>(facts.major);
    minorOut = static_cast<std::int32_t>(facts.minor);
    // The four flags fill VersionNameOptions by position; reordering its fields would silently
    // swap options.
    return ComposeWindowsVersionName(facts, {withEdition, withBitness, withServicePack, withBuild});
}

}  // namespace quorrin

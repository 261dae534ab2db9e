/*
 * Checks the text composed for a Windows version, from hand-built facts to the final string.
 * Version and WithSuite build the facts, NameCase rows pair them with options and an exact
 * expected string, and ExpectNames feeds them to ComposeWindowsVersionName. The last two tests go
 * through GetWindowsVersionName instead, to see what happens to its output numbers as well as its
 * text. Comparisons are exact, so stray blanks and trailing commas in the expected strings are
 * part of the contract.
 */
#include "intake/windows_version_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// Must stay byte for byte the same as the literal in ComposeWindowsVersionName. The tests add
// "<major>.<minor>" to it themselves.
const std::string kFailure = "获取失败，请检查版本:";

// The defaults describe a workstation with product code 1, which maps to "Ultimate Edition". A
// known code matters from major 6 on: with an unknown one the name would turn into the failure
// text, and a row meant to test the version numbers would test that instead.
WindowsVersionFacts Version(std::uint32_t major, std::uint32_t minor, std::uint16_t productType = 1,
                            std::uint32_t productCode = 1)
{
    WindowsVersionFacts facts;
    facts.versionQuerySucceeded = true;
    facts.major = major;
    facts.minor = minor;
    facts.productType = productType;
    facts.productCode = productCode;
    return facts;
}

WindowsVersionFacts WithSuite(WindowsVersionFacts facts, std::uint16_t suiteMask)
{
    // Replaces the whole mask rather than adding to it, so a case needing two suite bits passes
    // them together, as 0x0082 does. The facts came in by value, so the caller's copy is
    // unaffected.
    facts.suiteMask = suiteMask;
    return facts;
}

struct NameCase {
    // Printed when the row fails; without it a failure would point at the shared loop and not at
    // the row.
    const char* what;
    WindowsVersionFacts facts;
    VersionNameOptions options;
    std::string expected;
};

constexpr VersionNameOptions kBare{};
constexpr VersionNameOptions kEdition{.withEdition = true};
constexpr VersionNameOptions kEverything{
    .withEdition = true, .withBitness = true, .withServicePack = true, .withBuild = true};

void ExpectNames(const std::vector<NameCase>& cases)
{
    // EXPECT_EQ does not end the test on a mismatch, so one wrong row does not hide the rows after
    // it.
    for (const NameCase& c : cases) {
        EXPECT_EQ(ComposeWindowsVersionName(c.facts, c.options), c.expected) << c.what;
    }
}

TEST(WindowsVersionName, NamesEveryVersionByItsNumbersAndProductType)
{
    // A product type other than 1 is treated as a server.
    const std::uint16_t server = 3;
    // Code 7 is a known edition, so the registry's product name survives the product code check
    // and comes out unchanged.
    WindowsVersionFacts server10 = Version(10, 0, server, 7);
    server10.registryProductName = "Windows Server 2019 Standard";
    // Carries the storage server bit 0x2000 as well as the R2 flag. Both would give a name, so the
    // row fails if the suite bits are ever tested first.
    WindowsVersionFacts r2 = WithSuite(Version(5, 2, server), 0x2000);
    r2.r2 = 1;
    // Differs from server2003x64 below in product type alone. The pair shows that the XP x64 name
    // needs both a workstation and architecture 9; with one of them missing the name falls through
    // to "Windows Server 2003, ".
    WindowsVersionFacts xp64 = Version(5, 2, 1);
    xp64.processorArchitecture = 9;
    WindowsVersionFacts server2003x64 = Version(5, 2, server);
    server2003x64.processorArchitecture = 9;

    ExpectNames({
        {"10.0 workstation", Version(10, 0), kBare, "Windows 10"},
        {"10.0 server takes the registry's product name", server10, kBare, "Windows Server 2019 Standard"},
        {"10.0 server without a product name", Version(10, 0, server), kBare, ""},
        {"10.1", Version(10, 1), kBare, ""},
        {"6.0 workstation", Version(6, 0), kBare, "Windows Vista"},
        {"6.0 server", Version(6, 0, server), kBare, "Windows Server 2008"},
        {"6.1 workstation", Version(6, 1), kBare, "Windows 7"},
        {"6.1 server", Version(6, 1, server), kBare, "Windows Server 2008 R2"},
        {"6.2 workstation", Version(6, 2), kBare, "Windows 8"},
        {"6.2 server", Version(6, 2, server), kBare, "Windows Server 2012"},
        {"6.3 workstation", Version(6, 3), kBare, "Windows 8.1"},
        {"6.3 server", Version(6, 3, server), kBare, "Windows Server 2012 R2"},
        {"6.4", Version(6, 4), kBare, ""},
        {"5.0 workstation", Version(5, 0), kEdition, "Windows 2000 Professional"},
        {"5.0 datacenter", WithSuite(Version(5, 0, server), 0x0082), kEdition, "Windows 2000 Datacenter Server"},
        {"5.0 enterprise", WithSuite(Version(5, 0, server), 0x0002), kEdition, "Windows 2000 Advanced Server"},
        {"5.0 server", Version(5, 0, server), kEdition, "Windows 2000 Server"},
        {"5.0 bare", Version(5, 0), kBare, "Windows 2000"},
        {"5.1 personal", WithSuite(Version(5, 1), 0x0200), kEdition, "Windows XP Home Edition"},
        {"5.1 otherwise", Version(5, 1), kEdition, "Windows XP Professional"},
        {"5.1 bare", WithSuite(Version(5, 1), 0x0200), kBare, "Windows XP"},
        {"5.2 with the R2 flag, before the suite bits", r2, kBare, "Windows Server 2003 R2, "},
        {"5.2 storage server", WithSuite(Version(5, 2, server), 0xA000), kBare, "Windows Storage Server 2003"},
        {"5.2 home server", WithSuite(Version(5, 2, server), 0x8000), kBare, "Windows Home Server"},
        {"5.2 workstation on AMD64", xp64, kBare, "Windows XP Professional x64 Edition"},
        {"5.2 workstation on x86", Version(5, 2, 1), kBare, "Windows Server 2003, "},
        {"5.2 server on AMD64", server2003x64, kBare, "Windows Server 2003, "},
        {"5.3", Version(5, 3), kBare, ""},
        {"4.10", Version(4, 10), kBare, "Windows 98"},
        {"4.0", Version(4, 0), kBare, ""},
        {"the version query failed", WindowsVersionFacts{}, VersionNameOptions{true, true, true, true}, ""},
    });
}

TEST(WindowsVersionName, TakesTheEditionFromTheProductCodeFromVersionSixOn)
{
    // Codes 4 and 10 share one text, so the mapping can't be reversed from text to code.
    const std::vector<std::pair<std::uint32_t, std::string>> editions = {
        {1, "Ultimate Edition"},
        {2, "Home Basic Edition"},
        {3, "Home Premium Edition"},
        {4, "Enterprise Edition"},
        {6, "Business Edition"},
        {7, "Standard"},
        {8, "Datacenter Edition"},
        {9, "Small Business Server"},
        {10, "Enterprise Edition"},
        {11, "Starter Edition"},
        {12, "Datacenter Edition (core installation)"},
        {13, "Standard Edition (core installation)"},
        {14, "Enterprise Edition (core installation)"},
        {15, "Enterprise Edition for Itanium-based Systems"},
        {16, "Business N"},
        {17, "Web Server (full installation)"},
        {18, "HPC Edition"},
        {19, "Windows Storage Server 2008 R2 Essentials"},
        {20, "Storage Server Express"},
        {21, "Storage Server Standard"},
        {22, "Storage Server Workgroup"},
        {23, "Storage Server Enterprise"},
        {25, "Small Business Server Premium Edition"},
        {48, "Professional"},
    };
    for (const auto& [code, edition] : editions) {
        // The blank between name and edition comes from the edition option, so the expected text
        // supplies it here.
        EXPECT_EQ(ComposeWindowsVersionName(Version(6, 1, 1, code), kEdition), "Windows 7 " + edition) << code;
        // The same code without the edition option: the code is still looked up, but its text must
        // not leak into the name.
        EXPECT_EQ(ComposeWindowsVersionName(Version(6, 1, 1, code), kBare), "Windows 7") << code;
    }
    // Any other code replaces even a name found by the numbers with the failure text.
    for (std::uint32_t code : {0u, 5u, 24u, 26u, 47u, 49u, 0xABCDu}) {
        // The codes include the gaps inside the table, 5 and 24, and the neighbours of its
        // entries, such as 47 and 49 around 48.
        EXPECT_EQ(ComposeWindowsVersionName(Version(6, 1, 1, code), kBare), kFailure + "6.1") << code;
        // The trailing blank is expected: the edition option adds its blank before looking at
        // whether there is an edition to append.
        EXPECT_EQ(ComposeWindowsVersionName(Version(6, 1, 1, code), kEdition), kFailure + "6.1 ") << code;
    }
    // Before version 6 the product code is not asked.
    EXPECT_EQ(ComposeWindowsVersionName(Version(5, 1, 1, 0), kBare), "Windows XP");
}

TEST(WindowsVersionName, ComposesTheEdgeCasesOfEditionBitnessServicePackAndBuild)
{
    WindowsVersionFacts server2003r2 = Version(5, 2, 3);
    server2003r2.r2 = 1;

    // 0x65 is 101, which the edition table does not hold, so these facts yield the failure text.
    // The WOW64 flag then shows that bitness is still appended to it.
    WindowsVersionFacts wow64 = Version(10, 0, 1, 0x65);
    wow64.wow64 = true;

    // Sets the flag and leaves the architecture at its default, which gives x86 in the "32-bit
    // Windows" row. The x64 here can therefore come from the flag alone; windows7Native64 tests
    // the architecture alone in the same way.
    WindowsVersionFacts windows7OnWow64 = Version(6, 1);
    windows7OnWow64.wow64 = true;
    WindowsVersionFacts windows7Native64 = Version(6, 1);
    windows7Native64.processorArchitecture = 9;

    WindowsVersionFacts servicePack = Version(6, 1);
    servicePack.servicePack = "Service Pack 1";
    servicePack.build = 7601;

    // Keeps build 7601 from the copy. The variants below start from it, so each must override the
    // build itself where it wants another.
    WindowsVersionFacts noServicePack = servicePack;
    noServicePack.servicePack.clear();

    // The registry text is a decoy. "S1" is not empty, so the registry is not consulted, and at 2
    // bytes it is then dropped; "Service Pack 9" must not appear.
    WindowsVersionFacts shortServicePack = noServicePack;
    shortServicePack.servicePack = "S1";
    shortServicePack.registryCsdVersion = "Service Pack 9";

    WindowsVersionFacts registryServicePack = noServicePack;
    registryServicePack.registryCsdVersion = "Service Pack 2";

    WindowsVersionFacts flaggedBuild = noServicePack;
    flaggedBuild.build = 0xF0001DB1;  // 7601 with the flag bits the system sets above it

    // 40000 is above the largest signed 16-bit value, 32767, and comes out as 40000 - 65536 =
    // -25536.
    WindowsVersionFacts bigBuild = noServicePack;
    bigBuild.build = 40000;

    WindowsVersionFacts noBuild = noServicePack;
    noBuild.build = 0;
    noBuild.registryCurrentBuild = "19045";

    // The registry build is left empty too, so the fallback has nothing to give and the brackets
    // hold the bare label "Build:".
    WindowsVersionFacts noBuildAnywhere = noServicePack;
    noBuildAnywhere.build = 0x10000;  // low 16 bits zero

    // The product name already ends in the text of code 7, "Standard". The edition is not
    // repeated, but its blank is still added, hence the trailing blank expected below.
    WindowsVersionFacts standardServer = Version(10, 0, 3, 7);
    standardServer.registryProductName = "Windows Server 2016 Standard";

    const VersionNameOptions bitness{.withBitness = true};
    const VersionNameOptions packAndBuild{.withServicePack = true, .withBuild = true};
    const VersionNameOptions packOnly{.withServicePack = true};
    const VersionNameOptions buildOnly{.withBuild = true};

    ExpectNames({
        {"6.3 with code 48", Version(6, 3, 1, 48), kBare, "Windows 8.1"},
        {"6.3 with code 48 and its edition", Version(6, 3, 1, 48), kEdition, "Windows 8.1 Professional"},
        {"10.0 with an unknown code", Version(10, 0, 1, 0x65), kBare, kFailure + "10.0"},
        {"options append to the failure text", wow64, bitness, kFailure + "10.0 x64"},
        {"10.1 with code 4", Version(10, 1, 1, 4), kBare, ""},
        {"10.1 with code 4 and its edition", Version(10, 1, 1, 4), kEdition, " Enterprise Edition"},
        {"2003 R2 keeps its blank and gets another", server2003r2, kEdition, "Windows Server 2003 R2,  "},
        {"an edition the name already holds", standardServer, kEdition, "Windows Server 2016 Standard "},
        {"32-bit process on 64-bit Windows", windows7OnWow64, bitness, "Windows 7 x64"},
        {"64-bit process on 64-bit Windows", windows7Native64, bitness, "Windows 7 x64"},
        {"32-bit Windows", Version(6, 1), bitness, "Windows 7 x86"},
        {"service pack and build", servicePack, packAndBuild, "Windows 7 (Service Pack 1,Build:7601)"},
        {"no service pack anywhere", noServicePack, packAndBuild, "Windows 7 (Build:7601)"},
        {"a 2-byte service pack counts as none", shortServicePack, packAndBuild, "Windows 7 (Build:7601)"},
        {"the registry's service pack", registryServicePack, packOnly, "Windows 7 (Service Pack 2)"},
        {"service pack asked but none", noServicePack, packOnly, "Windows 7"},
        {"only the low 16 bits of the build", flaggedBuild, buildOnly, "Windows 7 (Build:7601)"},
        {"a build above 32767 reads as negative", bigBuild, buildOnly, "Windows 7 (Build:-25536)"},
        {"build 0 takes the registry's", noBuild, buildOnly, "Windows 7 (Build:19045)"},
        {"no build anywhere", noBuildAnywhere, buildOnly, "Windows 7 (Build:)"},
        {"all four, in order", servicePack, kEverything, "Windows 7 Ultimate Edition x86 (Service Pack 1,Build:7601)"},
    });
}

// GetWindowsVersionName with the options named.
std::string NameWith(std::int32_t& major, std::int32_t& minor, const VersionNameOptions& options)
{
    // Passes the caller's variables on by reference, so a test can see whether they were written.
    return GetWindowsVersionName(major, minor, options.withEdition, options.withBitness, options.withServicePack,
                                 options.withBuild);
}

TEST(GetWindowsVersionName, DeliversTheNumbersOnlyWhenTheVersionQuerySucceeds)
{
    // Values no version query would deliver, so an unwanted write shows up.
    std::int32_t major = -1;
    std::int32_t minor = -2;
    {
        // Default facts count as a failed query. All four options are requested, yet the text must
        // stay empty, without a lone blank or " x86".
        ScopedWindowsVersionFacts failed{WindowsVersionFacts{}};
        EXPECT_EQ(NameWith(major, minor, kEverything), "");
        EXPECT_EQ(major, -1);
        EXPECT_EQ(minor, -2);
    }
    {
        // The same variables are reused, so the numbers must now change from -1 and -2 to 6 and 1.
        ScopedWindowsVersionFacts windows7{Version(6, 1)};
        EXPECT_EQ(NameWith(major, minor, kEdition), "Windows 7 Ultimate Edition");
        EXPECT_EQ(major, 6);
        EXPECT_EQ(minor, 1);
    }
}

TEST(GetWindowsVersionName, IsEmptyOnASystemWithoutAWindowsVersion)
{
#if defined(_WIN32)
    // GTEST_SKIP returns from the test, so on Windows the expectations below do not run.
    GTEST_SKIP() << "Windows has a version: the Windows platform tests name it";
#endif
    // No facts are substituted here: the call uses what the system itself reports, and the
    // starting values must survive it.
    std::int32_t major = 7;
    std::int32_t minor = 8;
    EXPECT_EQ(NameWith(major, minor, kBare), "");
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 8);
}

}  // namespace
}  // namespace quorrin

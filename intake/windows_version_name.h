#pragma once
// The descriptive English name of the running Windows version ("Windows 7", "Windows Server 2012 R2"), optionally
// with its edition, bitness, service pack and build.

#include "platform/windows_version_facts.h"

#include <cstdint>
#include <string>

namespace quorrin {

struct VersionNameOptions {
    bool withEdition = false;      // " " and the edition, unless the name already holds it
    bool withBitness = false;      // " x64" on 64-bit Windows (in a 64-bit or a 32-bit process), else " x86"
    bool withServicePack = false;  // " (<service pack>)" when that text has at least 3 bytes
    bool withBuild = false;        // " (Build:<n>)", or ",Build:<n>" inside the service-pack brackets
};

// The name composed from gathered facts; the empty text when the version query failed. Names the version by
// its numbers and product type, replaced by "获取失败，请检查版本:<major>.<minor>" for major 6 and above when the
// product code is not a known edition.
std::string ComposeWindowsVersionName(const WindowsVersionFacts& facts, const VersionNameOptions& options);

// The name of the running system. majorOut and minorOut receive the version numbers when the version query
// succeeds and keep their values otherwise (the name is then empty).
std::string GetWindowsVersionName(std::int32_t& majorOut, std::int32_t& minorOut, bool withEdition, bool withBitness,
                                  bool withServicePack, bool withBuild);

}  // namespace quorrin

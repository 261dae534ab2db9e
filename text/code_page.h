#pragma once
// The system's 8-bit code page: which bytes form one character.
//
// Texts everywhere in this program are byte strings in the code page of the running system. Operations that
// walk a text step over whole characters, so that a search never matches inside a character. Two kinds of
// code page are known:
//   - Utf8: a lead byte announces a sequence of 1 to 4 bytes (malformed bytes count as one character each);
//   - DoubleByte (GBK and the like): a byte of 0x80 or above followed by a non-zero byte is one character.
// The code page in force is taken from the locale once, at first use; tests may force one.

#include <cstddef>
#include <string_view>

namespace quorrin {

enum class CodePageKind { Utf8, DoubleByte };

class CodePage {
public:
    // The code page in force (from the locale's character encoding unless forced).
    static CodePageKind Current();
    // Forces the code page for the rest of the process, or until the next call. For tests and start-up.
    static void Force(CodePageKind kind);
    // Reads the locale again (undoes Force).
    static void ResetFromLocale();

    // Number of bytes of the character that starts at text[pos]; at least 1, never past the end of text.
    static std::size_t CharLength(std::string_view text, std::size_t pos);
    static std::size_t CharLength(CodePageKind kind, std::string_view text, std::size_t pos);

    // Number of bytes of the well-formed character that starts at text[pos], or 0 where the bytes there form none: in
    // UTF-8 a malformed sequence (as CharLength counts it); in a double-byte code page a byte of 0x80 or above that is
    // no lead byte (0x81 to 0xFE) or lacks a trail byte (0x40 to 0x7E, 0x80 to 0xFE) after it. GBK, Big5 and EUC-KR
    // never use a byte below 0x40 as a trail byte, so a "/" after a lead byte stands for itself.
    static std::size_t WellFormedLength(CodePageKind kind, std::string_view text, std::size_t pos);

    // The ideographic (full-width) space in the code page in force: E3 80 80 in UTF-8, A1 A1 in GBK.
    static std::string_view IdeographicSpace();
    static std::string_view IdeographicSpace(CodePageKind kind);
};

// Forces a code page for one scope and restores the previous one after it (tests).
class ScopedCodePage {
public:
    explicit ScopedCodePage(CodePageKind kind) : previous_(CodePage::Current()) { CodePage::Force(kind); }
    ~ScopedCodePage() { CodePage::Force(previous_); }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;

private:
    CodePageKind previous_;
};

}  // namespace quorrin

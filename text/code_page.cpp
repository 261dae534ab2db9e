#include "text/code_page.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>

#if !defined(_WIN32)
#include <langinfo.h>
#include <locale.h>
#endif

namespace quorrin {
namespace {

constexpr int kUnknown = -1;

// The kind in force; kUnknown until the locale has been read. Atomic because the batch worker walks texts
// while the user-interface thread may be the first to ask.
std::atomic<int> g_current{kUnknown};

#if defined(_WIN32)
// On Windows the platform layer hands every text over as UTF-8, converted from the system's UTF-16 names, whatever
// the system's code page: a GBK system's names are UTF-8 here too.
CodePageKind ReadFromLocale() { return CodePageKind::Utf8; }
#else
// Code sets whose characters are a lead byte of 0x80 or above and one trail byte (GB18030's four-byte
// sequences split into two such pairs, which keeps character boundaries intact).
bool IsDoubleByteCodeSet(std::string name)
{
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '-' || c == '_'; }), name.end());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    static constexpr std::string_view kDoubleByte[] = {"GBK",       "GB2312", "GB18030", "CP936", "EUCCN", "BIG5",
                                                       "BIG5HKSCS", "CP950",  "EUCKR",   "CP949", "UHC"};
    return std::find(std::begin(kDoubleByte), std::end(kDoubleByte), name) != std::end(kDoubleByte);
}

CodePageKind ReadFromLocale()
{
    // A private locale object built from LC_ALL / LC_CTYPE / LANG, so the process's global locale (which
    // other code, Qt included, relies on) is left alone.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return CodePageKind::Utf8;  // the named locale is not installed: the C library treats bytes as ASCII
    }
    const char* codeSet = nl_langinfo_l(CODESET, locale);
    const CodePageKind kind =
        codeSet != nullptr && IsDoubleByteCodeSet(codeSet) ? CodePageKind::DoubleByte : CodePageKind::Utf8;
    freelocale(locale);
    return kind;
}
#endif

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of a well-formed UTF-8 sequence at text[pos], or 1 for a byte that starts none (stray continuation
// byte, overlong form, surrogate, value above U+10FFFF, or a sequence cut short).
std::size_t Utf8Length(std::string_view text, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    if (left < length || at(1) < low || at(1) > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(at(i))) {
            return 1;
        }
    }
    return length;
}

}  // namespace

CodePageKind CodePage::Current()
{
    int kind = g_current.load(std::memory_order_acquire);
    if (kind == kUnknown) {
        const int read = static_cast<int>(ReadFromLocale());
        // A concurrent Force wins over the locale.
        if (g_current.compare_exchange_strong(kind, read, std::memory_order_acq_rel)) {
            kind = read;
        }
    }
    return static_cast<CodePageKind>(kind);
}

void CodePage::Force(CodePageKind kind) { g_current.store(static_cast<int>(kind), std::memory_order_release); }

void CodePage::ResetFromLocale() { g_current.store(static_cast<int>(ReadFromLocale()), std::memory_order_release); }

std::size_t CodePage::CharLength(std::string_view text, std::size_t pos) { return CharLength(Current(), text, pos); }

std::size_t CodePage::CharLength(CodePageKind kind, std::string_view text, std::size_t pos)
{
    if (pos >= text.size()) {
        return 1;
    }
    if (kind == CodePageKind::Utf8) {
        return Utf8Length(text, pos);
    }
    if (static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size() && text[pos + 1] != '\0') {
        return 2;
    }
    return 1;
}

std::size_t CodePage::WellFormedLength(CodePageKind kind, std::string_view text, std::size_t pos)
{
    if (pos >= text.size()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return 1;
    }
    if (kind == CodePageKind::Utf8) {
        const std::size_t length = Utf8Length(text, pos);
        return length > 1 ? length : 0;
    }
    if (lead == 0x80 || lead == 0xFF || pos + 1 >= text.size()) {
        return 0;
    }
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 0;
}

std::string_view CodePage::IdeographicSpace() { return IdeographicSpace(Current()); }

std::string_view CodePage::IdeographicSpace(CodePageKind kind)
{
    return kind == CodePageKind::Utf8 ? std::string_view("\xE3\x80\x80", 3) : std::string_view("\xA1\xA1", 2);
}

}  // namespace quorrin

/*
 * Holds a long text as one byte string with a write position, and edits it by character position
 * under the current code page. An edit by position first copies the content into the work buffer,
 * where ByteOffsetOf turns characters into byte offsets. InsertText and DeleteChars then change
 * the stream in place, while the others build new bytes aside and hand them to Rewrite, which puts
 * in a new stream with a new handle. The offsets fit the stream only while it equals the work
 * buffer, so LoadWorkBuffer has to run first. Edits report a failed allocation as false, except
 * Append, which drops the result of Write.
 */
#include "text/text_accumulator.h"

#include "platform/file_system.h"
#include "text/character_walk.h"
#include "text/code_page.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <new>

namespace quorrin {
namespace {

TextAccumulator::StreamHandle NewStreamHandle()
{
    // Counting starts at 1, so the 0 of a default Stream is not a handle given out here. The
    // counter is shared by all objects, which may live on different threads; relaxed order is
    // enough because only distinct numbers matter.
    static std::atomic<TextAccumulator::StreamHandle> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The length of the character at bytes[pos] as the position walks count it (CharToBytePos, ToLower, ToUpper):
// in a double-byte code page a byte above 0x80, not 0x80 itself, starts a two-byte character, whatever byte
// follows. Never past the end of bytes.
std::size_t PositionCharLength(CodePageKind kind, std::string_view bytes, std::size_t pos)
{
    if (kind == CodePageKind::Utf8) {
        return CodePage::CharLength(kind, bytes, pos);
    }
    // With bytes 0x81 0x41 this gives 2, with 0x80 0x41 it gives 1. A lead byte that is the last
    // byte counts as 1, which keeps the walk inside the text.
    return static_cast<unsigned char>(bytes[pos]) > 0x80 && pos + 1 < bytes.size() ? 2 : 1;
}

int ClampToInt(std::size_t value)
{
    return value > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// Reads a whole file; false when it cannot be opened or read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::string read;
    char chunk[65536];
    std::size_t got = 0;
    bool ok = true;
    // Memory running out is caught here so that the file is still closed below.
    try {
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            read.append(chunk, got);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && std::ferror(file) == 0;  // a folder opens but fails to read
    std::fclose(file);
    // The caller's string is touched only after a complete read, so a failure leaves it as it was.
    if (ok) {
        bytes = std::move(read);
    }
    return ok;
}

}  // namespace

TextAccumulator::TextAccumulator() { stream_.handle = NewStreamHandle(); }

TextAccumulator::~TextAccumulator() = default;

std::unique_ptr<TextAccumulator> TextAccumulator::Create()
{
    // The constructor is private, so std::make_unique could not call it. The nothrow form gives a
    // null pointer when the object cannot be allocated.
    return std::unique_ptr<TextAccumulator>(new (std::nothrow) TextAccumulator());
}

void TextAccumulator::Destroy(std::unique_ptr<TextAccumulator> accumulator) { accumulator.reset(); }

std::unique_ptr<TextAccumulator> TextAccumulator::Copy() const
{
    try {
        // The constructor gives the copy a handle of its own; content, position and work buffer
        // are then copied over, but not the handle.
        std::unique_ptr<TextAccumulator> copy(new TextAccumulator());
        copy->stream_.bytes = stream_.bytes;
        copy->stream_.position = stream_.position;
        copy->workBuffer_ = workBuffer_;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TextAccumulator::Write(std::string_view bytes)
{
    try {
        std::string& content = stream_.bytes;
        if (stream_.position == content.size()) {
            // std::string grows its capacity geometrically, so appending stays amortised constant per byte.
            content.append(bytes);
            stream_.position = content.size();
            return true;
        }
        // Bytes up to the old end are overwritten and the rest is appended. With "abcdef",
        // position 4 and "XYZ", overwrite is 2: "ef" becomes "XY", "Z" is appended and the
        // position becomes 7.
        const std::size_t overwrite = std::min(bytes.size(), content.size() - stream_.position);
        content.replace(stream_.position, overwrite, bytes.data(), overwrite);
        content.append(bytes.data() + overwrite, bytes.size() - overwrite);
        stream_.position += bytes.size();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void TextAccumulator::Append(std::string_view text) { Write(text); }

std::string TextAccumulator::GetText()
{
    const std::string_view content = stream_.bytes;
    const CodePageKind kind = CodePage::Current();
    std::size_t end = 0;
    while (end < content.size()) {
        const unsigned char byte = static_cast<unsigned char>(content[end]);
        // Only bytes that start a character are tested, because the walk steps over the later
        // bytes of a multi-byte character.
        if (byte == 0x00 || byte == 0x1A) {
            break;
        }
        if (byte < 0x80) {
            ++end;
            continue;
        }
        const std::size_t length = CodePage::CharLength(kind, content, end);
        // A lead byte whose character is cut off by a zero byte ends the text with the zero.
        if (length == 1 && end + 1 < content.size() && content[end + 1] == '\0') {
            break;
        }
        end += length;
    }
    // The position moves to where the text ended, so an Append after a text cut short overwrites
    // from the stop byte on.
    stream_.position = end;
    try {
        return std::string(content.substr(0, end));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

TextAccumulator::StreamHandle TextAccumulator::GetStreamHandle() const { return stream_.handle; }

bool TextAccumulator::InsertText(std::string_view text) { return InsertText(1, text); }

bool TextAccumulator::InsertText(int position, std::string_view text)
{
    try {
        LoadWorkBuffer();
        // The offset is measured in the work buffer and is valid in the stream because the two
        // were just made equal. The insertion is in place, so the handle stays, and the work
        // buffer keeps the text from before it until it is loaded again.
        const std::size_t at = ByteOffsetOf(position);
        stream_.bytes.insert(at, text);
        stream_.position = at + text.size();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

std::string TextAccumulator::GetTextRange(std::optional<int> start, std::optional<int> length)
{
    if (!start && !length) {
        return GetText();
    }
    try {
        LoadWorkBuffer();
        // Held in 64 bits so that adding the length cannot overflow an int, even for a start near
        // INT_MAX.
        const std::int64_t first = start.value_or(1);
        const std::size_t from = ByteOffsetOf(first);
        // The range ends where the character after it starts: start 2 and length 3 take the bytes
        // from character 2 up to character 5. A length of zero or less gives an end at or before
        // the start, hence the empty text below.
        const std::size_t to = length ? ByteOffsetOf(first + *length) : workBuffer_.size();
        if (to <= from) {
            return {};
        }
        std::string_view range = std::string_view(workBuffer_).substr(from, to - from);
        range = range.substr(0, range.find('\0'));
        return std::string(range);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void TextAccumulator::Clear() { stream_ = Stream{{}, 0, NewStreamHandle()}; }

bool TextAccumulator::DeleteChars(int start, int count)
{
    try {
        LoadWorkBuffer();
        const std::size_t from = ByteOffsetOf(start);
        const std::size_t to = ByteOffsetOf(static_cast<std::int64_t>(start) + count);
        // A count of zero or less removes nothing and still succeeds.
        if (to > from) {
            stream_.bytes.erase(from, to - from);
        }
        // LoadWorkBuffer left the position at the old size, which now may lie past the end; Write
        // subtracts the position from the size and relies on it being within the content.
        stream_.position = stream_.bytes.size();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TextAccumulator::ReplaceChars(int start, int count, std::string_view text)
{
    try {
        LoadWorkBuffer();
        const std::size_t from = ByteOffsetOf(start);
        // Raising the end to at least the start makes a negative count act as zero, so text is
        // then purely inserted. With "abcdef", start 2, count 3 and "X" the result is "aXef".
        const std::size_t to = std::max(from, ByteOffsetOf(static_cast<std::int64_t>(start) + count));
        std::string bytes;
        bytes.reserve(workBuffer_.size() - (to - from) + text.size());
        bytes.append(workBuffer_, 0, from).append(text).append(workBuffer_, to);
        return Rewrite(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

int TextAccumulator::CharCount() { return CountChars(GetText()); }

int TextAccumulator::FindText(std::string_view text, std::optional<int> start)
{
    try {
        LoadWorkBuffer();
        const std::size_t at = FindAtCharacter(workBuffer_, text, ByteOffsetOf(start.value_or(1)));
        if (at == std::string_view::npos) {
            return 0;
        }
        // The byte offset becomes a character position by counting what lies before it. Searching
        // "abcabc" for "bc" from character 3 starts at byte offset 2, matches at offset 4 and
        // returns 5.
        return CountChars(std::string_view(workBuffer_).substr(0, at)) + 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool TextAccumulator::ReplaceAll(std::string_view find, std::string_view replacement, std::optional<int> start,
                                 std::optional<int> count)
{
    try {
        LoadWorkBuffer();
        const std::string_view source = workBuffer_;
        std::size_t from = ByteOffsetOf(start.value_or(1));
        std::string bytes(source.substr(0, from));
        // A negative count is treated as 0, which still rewrites the content unchanged.
        std::int64_t left = count ? std::max(0, *count) : INT64_MAX;
        for (; left > 0; --left) {
            const std::size_t at = FindAtCharacter(source, find, from);
            if (at == std::string_view::npos) {
                break;
            }
            bytes.append(source.substr(from, at - from)).append(replacement);
            // The search goes on in the source after the match, so inserted replacement text is
            // not searched again. Replacing "aa" by "b" in "aaa" gives "ba".
            from = at + find.size();
        }
        bytes.append(source.substr(from));
        return Rewrite(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

int TextAccumulator::CountChars(std::string_view bytes)
{
    const CodePageKind kind = CodePage::Current();
    std::size_t count = 0;
    // A zero byte ends the count only where a character would start.
    for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] != '\0'; pos += CodePage::CharLength(kind, bytes, pos)) {
        ++count;
    }
    return ClampToInt(count);
}

bool TextAccumulator::SetText(std::string_view text)
{
    try {
        // The copy is complete before the old stream is replaced, so text may be a view into this
        // object's own content.
        return Rewrite(std::string(text));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TextAccumulator::LoadFromFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return false;
    }
    return Rewrite(std::move(bytes));
}

bool TextAccumulator::SaveToFile(const std::string& path)
{
    // A path with a zero byte would be cut there when read as a C string, naming another file.
    // Such a path is turned down before the position moves.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    stream_.position = stream_.bytes.size();
    try {
        return ReplaceFileWhole(path, stream_.bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TextAccumulator::RemoveSpaces()
{
    try {
        LoadWorkBuffer();
        const CodePageKind kind = CodePage::Current();
        const std::string_view wideSpace = CodePage::IdeographicSpace(kind);
        const std::string_view source = workBuffer_;
        std::string bytes;
        bytes.reserve(source.size());
        // Stepping by whole characters keeps a wide space from being matched across the halves of
        // two neighbouring characters.
        for (std::size_t pos = 0; pos < source.size();) {
            const std::size_t length = CodePage::CharLength(kind, source, pos);
            const std::string_view character = source.substr(pos, length);
            if (character != " " && character != wideSpace) {
                bytes.append(character);
            }
            pos += length;
        }
        const bool written = Rewrite(std::move(bytes));
        // Counting takes the text, which stops the position at a 0x00 or 0x1A byte; a rewrite ends at the end.
        const bool charactersLeft = CharCount() != 0;
        stream_.position = stream_.bytes.size();
        // False also when the content held nothing but spaces, although the rewrite itself
        // succeeded.
        return written && charactersLeft;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TextAccumulator::LoadWorkBuffer()
{
    // The copy comes first because it may throw; the position then has not moved yet.
    workBuffer_ = stream_.bytes;
    stream_.position = stream_.bytes.size();
}

bool TextAccumulator::TrimBoth() { return Trim(BlankEnds::Both); }

bool TextAccumulator::TrimLeft() { return Trim(BlankEnds::Start); }

bool TextAccumulator::TrimRight() { return Trim(BlankEnds::End); }

bool TextAccumulator::ToLower(std::optional<int> start, std::optional<int> count)
{
    return ChangeCase(start, count, false);
}

bool TextAccumulator::ToUpper(std::optional<int> start, std::optional<int> count)
{
    return ChangeCase(start, count, true);
}

// Measures the work buffer as last loaded, not the stream. In a double-byte code page, with "A", a
// two-byte character and "B", position 3 gives byte 4.
int TextAccumulator::CharToBytePos(int position) const { return ClampToInt(ByteOffsetOf(position) + 1); }

std::size_t TextAccumulator::ByteOffsetOf(std::int64_t position) const
{
    const CodePageKind kind = CodePage::Current();
    std::size_t offset = 0;
    // Stopping at the end bounds the result by the buffer's size, however large the position; a
    // position of 1 or less takes no step and gives 0.
    for (std::int64_t k = 1; k < position && offset < workBuffer_.size(); ++k) {
        offset += PositionCharLength(kind, workBuffer_, offset);
    }
    return offset;
}

bool TextAccumulator::Rewrite(std::string bytes)
{
    // The size is taken before the move, which leaves bytes in an unspecified state. Callers do
    // their allocating before this point, so a failure there leaves the old stream untouched.
    const std::size_t size = bytes.size();
    stream_ = Stream{std::move(bytes), size, NewStreamHandle()};
    return true;
}

bool TextAccumulator::Trim(BlankEnds ends)
{
    try {
        LoadWorkBuffer();
        return Rewrite(std::string(StripBlanks(workBuffer_, ends)));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TextAccumulator::ChangeCase(std::optional<int> start, std::optional<int> count, bool toUpper)
{
    try {
        LoadWorkBuffer();
        const CodePageKind kind = CodePage::Current();
        std::string bytes = workBuffer_;
        std::size_t pos = ByteOffsetOf(start.value_or(1));
        // A count of zero or less changes no letter. Letters keep their length, so offsets found
        // in the work buffer hold in the copy too.
        for (std::int64_t left = count ? *count : INT64_MAX; left > 0 && pos < bytes.size(); --left) {
            const std::size_t length = PositionCharLength(kind, bytes, pos);
            // The second byte of a two-byte character can have the value of an ASCII letter;
            // changing it would turn the character into another one.
            if (length == 1) {
                char& c = bytes[pos];
                if (toUpper && c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                } else if (!toUpper && c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            pos += length;
        }
        return Rewrite(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace quorrin

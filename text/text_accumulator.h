#pragma once
// One long text built in memory out of many pieces.
//
// The content is a growable in-memory byte stream with a current read/write position. `Append` writes only the
// new bytes at that position, so appending n pieces costs time linear in their total length; the content is
// turned into one text only by `GetText`. The folder scan uses Create, Append (each path, "\r\n" after all but
// the last), GetText once, and Destroy. The further editing operations below work on the same content.
//
// Texts are bytes in the system code page. Character positions count from 1 and step over whole characters of
// the code page in force (text/code_page.h); byte positions count from 1 too. Positions, starts, counts and
// lengths are 32-bit signed integers. In a double-byte code page the two kinds of walk differ on the byte 0x80:
// the position walks (CharToBytePos, and so every operation that takes a character position, ToLower and
// ToUpper) start a two-byte character only at a byte above 0x80, whatever byte follows; GetText, CountChars and
// the searches at a byte of 0x80 or above followed by a non-zero byte.
//
// Where the position ends up:
//   - Create and Clear: 0.
//   - Append: just after the bytes written (bytes already there are overwritten).
//   - GetText (and CharCount): on the 0x00 or 0x1A byte where the text ended, else at the end.
//   - InsertText: just after the inserted bytes, so that an Append straight after it overwrites what follows.
//   - Every other operation that reads or rewrites the whole content: at the end.
//
// Operations that "rewrite" the content first copy it into the work buffer (LoadWorkBuffer), compute the new
// bytes from it and replace the stream by a new one holding them (a new GetStreamHandle). When memory runs out
// they return false and the content is left as it was.
//
// Not thread-safe: one thread at a time uses an object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorrin {

enum class BlankEnds;  // text/character_walk.h

class TextAccumulator {
public:
    using StreamHandle = std::int64_t;

    // A new object over a new, empty stream (position 0) with an empty work buffer; null when memory is out.
    static std::unique_ptr<TextAccumulator> Create();
    // Closes the stream (its content is discarded) and releases the work buffer and the object. Letting the
    // owning pointer go does the same.
    static void Destroy(std::unique_ptr<TextAccumulator> accumulator);
    ~TextAccumulator();
    TextAccumulator(const TextAccumulator&) = delete;
    TextAccumulator& operator=(const TextAccumulator&) = delete;

    // An independent object: its own stream holding a copy of the content, at the same position, and a copy
    // of the work buffer. Changing or destroying either object leaves the other alone. Null when memory is out.
    std::unique_ptr<TextAccumulator> Copy() const;

    // Writes the bytes of text at the position; the empty text writes nothing. A failed write (memory
    // exhausted) is not reported.
    void Append(std::string_view text);

    // The content as one text, up to (not including) the first 0x00 or 0x1A byte that starts a character. A
    // byte of 0x80 or above directly before a 0x00 is left out too. A last byte that starts an incomplete
    // character is kept, so the text of appended pieces is always exactly their concatenation (unless one held
    // a 0x1A byte). The content is not changed.
    std::string GetText();

    // Identifies the stream now holding the content; a new stream (Clear, any rewrite) has a new handle.
    StreamHandle GetStreamHandle() const;

    // Loads the work buffer and inserts text before character `position` (0 or 1: at the start; past the end:
    // at the end). True on success.
    bool InsertText(std::string_view text);
    bool InsertText(int position, std::string_view text);

    // With neither argument, the same as GetText. Otherwise loads the work buffer and returns `length`
    // characters from character `start` (start left out: 1; length left out: to the end), ending early at a
    // 0x00 byte.
    std::string GetTextRange(std::optional<int> start = std::nullopt, std::optional<int> length = std::nullopt);

    // Replaces the stream by a new empty one (position 0). The work buffer stays.
    void Clear();

    // Loads the work buffer and deletes `count` characters from character `start`. True on success.
    bool DeleteChars(int start, int count);

    // Rewrites the content with `count` characters from character `start` replaced by text.
    bool ReplaceChars(int start, int count, std::string_view text);

    // CountChars of the text that GetText returns.
    int CharCount();

    // Loads the work buffer and searches the exact bytes of text from character `start` on (left out: 1),
    // matching only at the start of a character. 0 when there is no match (or text is empty), else the
    // character position of the match.
    int FindText(std::string_view text, std::optional<int> start = std::nullopt);

    // Rewrites the content with the exact bytes of `find`, from character `start` on (left out: 1), replaced by
    // `replacement`, at most `count` times (left out: all). Matches start on characters and do not overlap; an
    // empty `find` replaces nothing.
    bool ReplaceAll(std::string_view find, std::string_view replacement, std::optional<int> start = std::nullopt,
                    std::optional<int> count = std::nullopt);

    // The number of characters of bytes before its first 0x00 byte (or its end).
    static int CountChars(std::string_view bytes);

    // Replaces the content by the bytes of text. True when the write succeeded.
    bool SetText(std::string_view text);

    // Replaces the content by all bytes of the file at path. When the file cannot be read, returns false and
    // leaves the content as it was.
    bool LoadFromFile(const std::string& path);

    // Writes all bytes of the content to the file at path, creating or replacing it. The bytes go to a new
    // file beside it that takes the name only once complete and flushed: on failure an existing file is left
    // intact and no partial file remains. True on success.
    bool SaveToFile(const std::string& path);

    // Rewrites the content without any space (0x20) or ideographic space. True when characters are left.
    bool RemoveSpaces();

    // Copies the whole content into the work buffer; the position ends at the end of the content.
    void LoadWorkBuffer();

    // Rewrite the content without its leading and/or trailing spaces (0x20 or ideographic space). A content of
    // spaces only becomes empty under all three. True when the write succeeded.
    bool TrimBoth();
    bool TrimLeft();
    bool TrimRight();

    // Rewrite the content with ASCII letters turned to lower / upper case in `count` characters from character
    // `start` (start left out: 1; count left out: to the end). Multi-byte characters are left unchanged.
    bool ToLower(std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt);
    bool ToUpper(std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt);

    // The byte position (from 1) in the work buffer of character `position`: steps over position - 1
    // characters from the first byte (by the position walk above), stopping at the end of the work buffer (at
    // most its size + 1). A position of 1 or less gives 1.
    int CharToBytePos(int position) const;

private:
    TextAccumulator();

    // The in-memory stream: the content and the read/write position (a byte offset, at most the size).
    struct Stream {
        std::string bytes;
        std::size_t position = 0;
        StreamHandle handle = 0;
    };

    bool Write(std::string_view bytes);
    std::size_t ByteOffsetOf(std::int64_t position) const;
    bool Rewrite(std::string bytes);
    bool Trim(BlankEnds ends);
    bool ChangeCase(std::optional<int> start, std::optional<int> count, bool toUpper);

    Stream stream_;
    std::string workBuffer_;
};

}  // namespace quorrin

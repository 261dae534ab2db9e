// The input bytes as a program of text accumulator operations, run under each code page. Next to the content
// the object holds, a plain model is kept of what it must hold: Append writes at the position and moves it,
// Clear and SetText start anew, InsertText leaves the position behind the inserted bytes. Operations whose
// results are not modelled here are checked for what must hold of any result.

#include "fuzz/fuzz_bodies.h"
#include "text/code_page.h"
#include "text/text_accumulator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace quorrin::fuzz {

namespace {

// Reads the input front to back and never goes back. Past the end Byte gives 0, so an operation
// cut short still gets its numbers.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    // Mostly small numbers around the interesting positions, sometimes any 32-bit value.
    int Number()
    {
        const std::uint8_t kind = Byte();
        if (kind < 0xF0) {
            // Gives -3 to 16, each from twelve values of the byte: 0x17 is 23, 23 % 20 is 3, and
            // the result is 0. Used-up input gives -3.
            return static_cast<int>(kind % 20) - 3;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // The first byte is the highest: 7F FF FF FF gives INT_MAX, the number that makes sums
            // of a start and a count overflow.
            value = (value << 8) | Byte();
        }
        int number = 0;
        // Copies the bits as they are, so 0x80000000 becomes INT_MIN and FF FF FF FF becomes -1.
        std::memcpy(&number, &value, sizeof number);
        return number;
    }

    // The low bit of one byte decides. An even byte, and so used-up input, gives no number and
    // takes nothing more.
    std::optional<int> MaybeNumber()
    {
        if (Byte() & 1) {
            return Number();
        }
        return std::nullopt;
    }

    // One byte sets the length, 0 to 23: 0x1A is 26 and asks for 2 bytes. The bytes are taken as
    // they are, so a piece can hold 0x00, which the callers must look for.
    std::string Piece()
    {
        const std::size_t length = std::min<std::size_t>(Byte() % 24, size_ - std::min(at_, size_));
        std::string piece(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return piece;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What the content must be, while it can be told: it holds no 0x00 byte, so it can be seen whole.
struct Model {
    std::string content;
    // Byte offset from 0 where the next Append writes. It must not pass the content's size, or the
    // subtraction in Write wraps around.
    std::size_t position = 0;
    // Cleared when a piece with a 0x00 byte goes in, because Content then no longer shows
    // everything. Only Clear, or SetText with a piece free of 0x00, sets it again.
    bool known = true;

    // Overwrites what lies after the position and appends the rest. With "abcdef", position 4 and
    // "xyz", two bytes are overwritten and one is added: "abcdxyz", position 7.
    void Write(const std::string& bytes)
    {
        const std::size_t overwrite = std::min(bytes.size(), content.size() - position);
        content.replace(position, overwrite, bytes, 0, overwrite);
        // The second argument is an offset into bytes, not a count: what was already written over
        // is skipped, and nothing is added when all of it fitted.
        content.append(bytes, overwrite);
        position += bytes.size();
    }
};

// The whole content up to its first 0x00 byte, seen through a copy so the object itself is left alone.
std::string Content(const TextAccumulator& accumulator)
{
    // Reading a range moves the position, as case 4 models, so reading the object itself would
    // change what the next operation does.
    const auto copy = accumulator.Copy();
    Check(copy != nullptr, "an object can be copied");
    return copy->GetTextRange(1, INT_MAX);
}

// The byte offset (from 0) of character `position` in the content as it stands.
std::size_t ByteOffset(const TextAccumulator& accumulator, int position)
{
    const auto copy = accumulator.Copy();
    // CharToBytePos walks the work buffer, so the buffer is loaded first, on the copy because
    // loading moves the position. The result counts from 1, hence the subtraction.
    copy->LoadWorkBuffer();
    return static_cast<std::size_t>(copy->CharToBytePos(position) - 1);
}

// An empty part is found in any text, so an empty result passes.
bool IsPart(const std::string& part, const std::string& whole) { return whole.find(part) != std::string::npos; }

void CheckAgainstModel(const TextAccumulator& accumulator, const Model& model)
{
    // After a 0x00 byte only the checks inside the cases still apply, until the model is known
    // again.
    if (!model.known) {
        return;
    }
    Check(Content(accumulator) == model.content, "the content is what the operations made it");
    // The position, seen through where the next Append lands.
    const auto copy = accumulator.Copy();
    // One marker byte other than 0x00 makes the position visible: "abc" at position 1 must become
    // "a", the marker, "c", and at position 3 the marker must come last.
    copy->Append("\x01");
    Model after = model;
    after.Write("\x01");
    Check(Content(*copy) == after.content, "the next Append lands at the position");
}

// Runs one program on a new object and compares it with the model after each step, so a wrong
// result aborts at the operation that caused it and does not surface later.
void RunProgram(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    auto accumulator = TextAccumulator::Create();
    Check(accumulator != nullptr, "an object can be made");
    Check(accumulator->GetText().empty(), "a new object holds the empty text");
    Model model;
    // The limit of 64 steps bounds the time a long input takes, as each step copies the whole
    // content several times.
    for (int steps = 0; !in.Empty() && steps < 64; ++steps) {
        // Gives 0 to 20, one for each case below: 0x2A is 42 and gives 0. Both 0 and 1 append, so
        // content builds up more often than any single other operation runs.
        const std::uint8_t operation = in.Byte() % 21;
        switch (operation) {
            case 0:
            case 1: {
                const std::string piece = in.Piece();
                accumulator->Append(piece);
                model.Write(piece);
                // A clean piece does not make an unknown model known again, as an earlier 0x00
                // byte may still be there.
                model.known = model.known && piece.find('\0') == std::string::npos;
                break;
            }
            case 2: {
                const std::string text = accumulator->GetText();
                Check(text.find('\0') == std::string::npos, "a text holds no 0x00 byte");
                if (model.known) {
                    Check(model.content.compare(0, text.size(), text) == 0, "the text starts the content");
                    // With a 0x1A byte in the content the text may be shorter, so then only the
                    // prefix check above holds.
                    if (model.content.find('\x1A') == std::string::npos) {
                        Check(text == model.content, "the text of appended pieces is all of them");
                    }
                    // GetText leaves the position behind the text it returned, so a shortened text
                    // makes the next Append overwrite what follows it.
                    model.position = text.size();
                }
                Check(accumulator->GetText() == text, "two texts in a row are the same");
                break;
            }
            case 3: {
                const int position = in.Number();
                const std::string piece = in.Piece();
                // Taken before the insertion, because afterwards the same character position is
                // measured in changed content.
                const std::size_t at = ByteOffset(*accumulator, position);
                Check(accumulator->InsertText(position, piece), "an insertion succeeds");
                if (model.known) {
                    Check(at <= model.content.size(), "an insertion lands inside the content");
                    model.content.insert(at, piece);
                    model.position = at + piece.size();
                    model.known = piece.find('\0') == std::string::npos;
                }
                break;
            }
            case 4: {
                const auto start = in.MaybeNumber();
                const auto length = in.MaybeNumber();
                const std::string range = accumulator->GetTextRange(start, length);
                if (model.known) {
                    Check(IsPart(range, model.content), "a range is a part of the content");
                    // With either bound given the position goes to the end of the content; with
                    // neither it goes to the length of the returned text, as after GetText.
                    if (start || length) {
                        model.position = model.content.size();
                    } else {
                        model.position = range.size();
                    }
                }
                break;
            }
            case 5:
                accumulator->Clear();
                // Empty, at position 0 and known again, whatever was written before.
                model = Model{};
                break;
            case 6: {
                const int start = in.Number();
                const int count = in.Number();
                const std::size_t from = ByteOffset(*accumulator, start);
                // The sum is tested in 64 bits before it is formed as an int: start INT_MAX with
                // count 1 has no end position, and the model then cannot foretell the result. Both
                // offsets are taken before the deletion.
                const std::optional<std::size_t> to =
                    static_cast<long long>(start) + count <= INT_MAX && static_cast<long long>(start) + count >= INT_MIN
                        ? std::optional<std::size_t>(ByteOffset(*accumulator, start + count))
                        : std::nullopt;
                Check(accumulator->DeleteChars(start, count), "a deletion succeeds");
                if (model.known && to) {
                    // A negative or zero count puts the end at or before the start, and nothing is
                    // erased. With one-byte characters, start 2 and count 3 give offsets 1 and 4,
                    // so three bytes go.
                    if (*to > from) {
                        model.content.erase(from, *to - from);
                    }
                    model.position = model.content.size();
                } else if (model.known) {
                    // The model takes over what the object holds, so for this step the comparison
                    // below tells only about the position.
                    model.content = Content(*accumulator);
                    model.position = model.content.size();
                }
                break;
            }
            case 7: {
                const int start = in.Number();
                const int count = in.Number();
                const std::string piece = in.Piece();
                const std::size_t before = Content(*accumulator).size();
                Check(accumulator->ReplaceChars(start, count, piece), "a replacement succeeds");
                // Settled before the content is read, since a 0x00 byte in the piece would cut
                // short what Content shows.
                model.known = model.known && piece.find('\0') == std::string::npos;
                if (model.known) {
                    // Which bytes were replaced is not modelled: the result is taken over, after
                    // which only its size and the presence of the piece are checked.
                    model.content = Content(*accumulator);
                    Check(model.content.size() <= before + piece.size(), "a replacement adds only its text");
                    Check(IsPart(piece, model.content), "the replacement text is in the content");
                    model.position = model.content.size();
                }
                break;
            }
            case 8: {
                const int count = accumulator->CharCount();
                Check(count == TextAccumulator::CountChars(accumulator->GetText()), "CharCount counts the text");
                if (model.known) {
                    // The GetText call in the check above has already moved the position behind
                    // its text; this matches it.
                    model.position = accumulator->GetText().size();
                }
                break;
            }
            case 9: {
                const std::string piece = in.Piece();
                const auto start = in.MaybeNumber();
                const int found = accumulator->FindText(piece, start);
                Check(found >= 0, "a search gives a position or 0");
                // In a double-byte code page the searches and the position walks read the byte 0x80 differently,
                // so only without it does the position found lead back to the match.
                const bool walksAgree =
                    CodePage::Current() == CodePageKind::Utf8 || model.content.find('\x80') == std::string::npos;
                if (model.known) {
                    if (found > 0 && walksAgree) {
                        // A found position counts characters from 1, so it is turned into a byte
                        // offset before the bytes are compared.
                        const std::size_t at = ByteOffset(*accumulator, found);
                        Check(model.content.compare(at, piece.size(), piece) == 0, "a match is where it is said");
                        Check(!piece.empty(), "the empty text is never found");
                    }
                    // The search moves the position to the end whether or not it found something.
                    model.position = model.content.size();
                }
                break;
            }
            case 10: {
                const std::string find = in.Piece();
                const std::string replacement = in.Piece();
                const auto start = in.MaybeNumber();
                const auto count = in.MaybeNumber();
                const std::string before = Content(*accumulator);
                Check(accumulator->ReplaceAll(find, replacement, start, count), "a replace-all succeeds");
                // Only the replacement can bring a new 0x00 byte into the content; one in the
                // searched text does not matter.
                model.known = model.known && replacement.find('\0') == std::string::npos;
                if (model.known) {
                    model.content = Content(*accumulator);
                    // A missing count is no limit of zero: only a count that is given and not
                    // positive must leave the content alone.
                    if (find.empty() || (count && *count <= 0)) {
                        Check(model.content == before, "replacing nothing changes nothing");
                    }
                    model.position = model.content.size();
                }
                break;
            }
            case 11: {
                const std::string piece = in.Piece();
                Check(accumulator->SetText(piece), "setting a text succeeds");
                // The old content is gone, so whether the model is known depends on this piece
                // alone.
                model = Model{piece, piece.size(), piece.find('\0') == std::string::npos};
                break;
            }
            case 12: {
                const std::size_t before = Content(*accumulator).size();
                accumulator->RemoveSpaces();
                if (model.known) {
                    model.content = Content(*accumulator);
                    Check(model.content.size() <= before, "removing spaces never adds bytes");
                    // Under the double-byte code page only the size bound above is checked.
                    if (CodePage::Current() == CodePageKind::Utf8) {
                        Check(model.content.find(' ') == std::string::npos, "no space is left");
                    }
                    model.position = model.content.size();
                }
                break;
            }
            case 13:
            case 14:
            case 15: {
                const std::string before = Content(*accumulator);
                const bool ok = operation == 13   ? accumulator->TrimBoth()
                                : operation == 14 ? accumulator->TrimLeft()
                                                  : accumulator->TrimRight();
                Check(ok, "trimming succeeds");
                if (model.known) {
                    model.content = Content(*accumulator);
                    Check(IsPart(model.content, before), "trimming keeps a part of the content");
                    // TrimRight may leave spaces at the start, so it is left out here.
                    if (operation != 15) {
                        Check(model.content.empty() || model.content[0] != ' ', "no space is left at the start");
                    }
                    model.position = model.content.size();
                }
                break;
            }
            case 16:
            case 17: {
                const auto start = in.MaybeNumber();
                const auto count = in.MaybeNumber();
                const std::string before = Content(*accumulator);
                Check(operation == 16 ? accumulator->ToLower(start, count) : accumulator->ToUpper(start, count),
                      "changing case succeeds");
                if (model.known) {
                    model.content = Content(*accumulator);
                    // Counted in bytes: offsets into the content stay valid after a change of
                    // case.
                    Check(model.content.size() == before.size(), "changing case keeps the length");
                    model.position = model.content.size();
                }
                break;
            }
            case 18: {
                // Called on the object itself and not on a copy, so the position moves to the end
                // and the model follows below.
                accumulator->LoadWorkBuffer();
                const int first = in.Number();
                const int second = in.Number();
                const int a = accumulator->CharToBytePos(first);
                const int b = accumulator->CharToBytePos(second);
                Check(a >= 1 && b >= 1, "byte positions count from 1");
                // Different characters may share a byte position, as numbers outside the text do
                // when they are held to its ends. What fails is a reversed order, such as
                // characters 2 and 5 at bytes 4 and 1.
                Check((first <= second) == (a <= b) || a == b, "byte positions follow character positions");
                if (model.known) {
                    // One past the last byte is allowed: 3 bytes of content give at most 4.
                    // ByteOffset then stays within the content, which the model's insert and erase
                    // need.
                    Check(static_cast<std::size_t>(std::max(a, b)) <= model.content.size() + 1,
                          "a byte position stays within the work buffer");
                    model.position = model.content.size();
                }
                break;
            }
            case 19: {
                auto copy = accumulator->Copy();
                Check(copy != nullptr, "an object can be copied");
                // The copy is changed, cleared and destroyed while the model stays as it was, so
                // the comparison after this step shows whether the original was touched.
                copy->Append(in.Piece());
                copy->Clear();
                TextAccumulator::Destroy(std::move(copy));
                break;
            }
            case 20: {
                const std::string piece = in.Piece();
                Check(TextAccumulator::CountChars(piece) <= static_cast<int>(piece.size()),
                      "a character holds at least one byte");
                break;
            }
        }
        CheckAgainstModel(*accumulator, model);
    }
    TextAccumulator::Destroy(std::move(accumulator));
}

}  // namespace

void TextAccumulatorOperations(const std::uint8_t* data, std::size_t size)
{
    for (const CodePageKind kind : {CodePageKind::Utf8, CodePageKind::DoubleByte}) {
        // Named so that it lives through RunProgram; an unnamed temporary would end at once. Both
        // runs read the same bytes from the start on a new object, so nothing carries over from
        // the first.
        const ScopedCodePage codePage(kind);
        RunProgram(data, size);
    }
}

}  // namespace quorrin::fuzz

// The input as the texts a picture and its file give filing (its EXIF date and model, a video's, its file name),
// filed under each code page. Whatever they hold, the target is refused or lies directly in its year (or month) folder
// below the save folder, under a name that every file system takes: no separator in a piece, nothing FAT, exFAT or
// NTFS refuse, nothing malformed, no dot or space at the end of a folder or of the name, and within the longest name
// with room for a number where the date and the extension leave it. The placement key is the same for names that
// differ only in case. Whatever the dates hold, the folders are a year (and a month) of digits: a date that is no real
// date and time goes by the file times.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/input_bytes.h"
#include "organiser/filing_decision.h"
#include "text/code_page.h"

#include <algorithm>
#include <string>

namespace quorrin::fuzz {

namespace {

std::string Piece(InputBytes& input)
{
    const std::vector<std::uint8_t> bytes = input.Take(input.Byte() % 64 == 63 ? 600 : input.Byte() % 40);
    std::string text(bytes.begin(), bytes.end());
    std::replace(text.begin(), text.end(), '\0', ' ');  // texts end at their first NUL
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

void CheckFitPiece(std::string_view piece, std::string_view what) { Check(NameFitText(piece) == piece, what); }

}  // namespace

void FiledName(const std::uint8_t* data, std::size_t size)
{
    for (const CodePageKind kind : {CodePageKind::Utf8, CodePageKind::DoubleByte}) {
        const ScopedCodePage codePage(kind);
        InputBytes input(data, size);
        FileFacts facts;
        facts.dateTaken = Piece(input);
        facts.model = Piece(input);
        facts.videoDate = Piece(input);
        facts.videoModel = Piece(input);
        facts.creationText = "2019-05-04 13:02:11";
        facts.lastWriteText = "2019-05-04 13:02:12";
        std::string name = Piece(input);
        std::replace(name.begin(), name.end(), '/', '_');
        if (name.empty()) {
            name = "IMG_0001.JPG";
        }
        const std::int32_t monthFolders = input.Byte() % 2;
        const FilingTarget target = ChooseTarget("/DCIM/" + name, facts, {"/save", monthFolders == 1});
        Check(target.Path().starts_with("/save/"), "a target below the save folder");
        if (target.refusal != Refusal::None) {
            continue;
        }
        // "/save/" year "/" [month "/"]: the pieces hold no separator.
        const std::string_view within = std::string_view(target.folder).substr(6);
        const std::size_t separators = static_cast<std::size_t>(std::count(within.begin(), within.end(), '/'));
        Check(separators == (monthFolders == 1 ? 2u : 1u), "one folder level per piece");
        const auto digits = [](std::string_view piece) {
            return std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        Check(within.size() == (monthFolders == 1 ? 8u : 5u) && digits(within.substr(0, 4)) &&
                  (monthFolders != 1 || digits(within.substr(5, 2))),
              "a year (and month) folder of digits");
        const std::string leaf = target.stem + (target.extension.empty() ? "" : "." + target.extension);
        Check(leaf.find('/') == std::string::npos, "no separator in the name");
        CheckFitPiece(target.stem, "a stem every file system takes");
        CheckFitPiece(target.extension, "an extension every file system takes");
        CheckFitPiece(within, "folders every file system takes");
        const auto endsWell = [](std::string_view piece) {
            return piece.empty() || (piece.back() != '.' && piece.back() != ' ');
        };
        Check(endsWell(target.extension), "no dot or space at the end of the extension");
        for (std::size_t start = 0, slash = within.find('/'); slash != std::string_view::npos;
             start = slash + 1, slash = within.find('/', start)) {
            Check(endsWell(within.substr(start, slash - start)), "no dot or space at the end of a folder");
        }
        // Where the date and the extension leave room, the model is cut so that any numbered name fits.
        const bool roomy = facts.dateTaken.size() + facts.videoDate.size() + target.extension.size() < 200;
        Check(!roomy || leaf.size() + 8 <= kLongestName, "a name that fits, with room for a number");

        FilingTarget other = target;
        other.stem = Upper(other.stem);
        other.extension = Upper(other.extension);
        Check(PlacementGroupKey(other) == PlacementGroupKey(target), "one key for names that differ in case");
    }
}

}  // namespace quorrin::fuzz

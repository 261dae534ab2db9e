// The real camera samples: every row of the folder's manifest.csv, with the stored bytes of DateTimeOriginal
// and Model that the image object must report.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/gdip_image.h"
#include "tests/support/sample_pictures.h"

namespace quorrin {
namespace {

// Turns each row of a CSV manifest into one parameterized test that loads the named picture and
// compares two of its stored properties byte for byte. ManifestRows reads the whole file, splits
// it with ParseCsv, finds the columns by their header names and decodes the date and model with
// DecodeBytes. The rows feed the suite's instantiation, and RowName names each test. The test body
// then takes one of three paths, for malformed, unreadable and ordinary files.
struct SampleRow {
    std::string file;
    std::string fileType;
    std::string dateTimeOriginal;  // decoded stored bytes; empty when absent
    std::string model;
    std::string notes;

    // A search from position 0 backwards can match only at the start, so a note that mentions the
    // word later on does not count.
    bool Malformed() const { return notes.rfind("MALFORMED", 0) == 0; }
};

void PrintTo(const SampleRow& row, std::ostream* out) { *out << row.file; }

std::optional<std::filesystem::path> SampleFolder() { return testing::SamplePictureFolder(); }

// Rows of a CSV text (fields may be quoted, with "" for a quote inside).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    // Starts with one open row. Each line end opens another, so a text that ends in a newline
    // leaves an empty row, which is dropped after the loop.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must come before the test for a closing quote: "a ""b""" with its outer quotes gives
            // a "b", while a single quote ends the quoted part. Commas and line ends inside quotes
            // are kept as text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end; taken as two, it would add a row with a single empty
            // cell.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    // A last line without a newline still counts, and so does the empty cell after a final comma.
    // An empty text gives no rows at all.
    if (!field.empty() || !rows.back().empty()) {
        rows.back().push_back(field);
    } else {
        rows.pop_back();
    }
    return rows;
}

// The manifest's byte notation: printable ASCII as itself, "\0" NUL, "\\" a backslash, "\xHH" any other byte.
std::string DecodeBytes(const std::string& written)
{
    std::string bytes;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // A backslash at the very end has nothing to escape and stands for itself.
        if (written[i] != '\\' || i + 1 >= written.size()) {
            bytes += written[i];
        } else if (written[i + 1] == '0') {
            bytes += '\0';
            ++i;
        } else if (written[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (written[i + 1] == 'x' && i + 3 < written.size()) {
            // \xE9 gives the byte 233. The index moves on by 3 here and by 1 in the loop, past all
            // four characters.
            bytes += static_cast<char>(std::stoi(written.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            ADD_FAILURE() << "unknown escape in " << written;
            bytes += written[i];
        }
    }
    return bytes;
}

std::vector<SampleRow> ManifestRows()
{
    const auto folder = SampleFolder();
    if (!folder) {
        return {SampleRow{}};  // one row that skips: the samples are not there
    }
    // If the manifest cannot be opened, the text stays empty and so does the list of rows.
    std::ifstream in(*folder / "manifest.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto table = ParseCsv(text.str());
    std::vector<SampleRow> rows;
    if (table.empty()) {
        return rows;
    }
    const auto& header = table.front();
    const auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) {
                return i;
            }
        }
        throw std::runtime_error("manifest.csv has no column " + name);
    };
    const std::size_t file = column("file");
    const std::size_t fileType = column("file_type");
    const std::size_t date = column("date_time_original");
    const std::size_t model = column("model");
    const std::size_t notes = column("notes");
    for (std::size_t r = 1; r < table.size(); ++r) {
        const auto& cells = table[r];
        // A row as long as the header has a cell at each column index found above; shorter ones,
        // such as blank lines, are left out.
        if (cells.size() < header.size()) {
            continue;
        }
        rows.push_back(
            {cells[file], cells[fileType], DecodeBytes(cells[date]), DecodeBytes(cells[model]), cells[notes]});
    }
    return rows;
}

// Test names may hold only letters, digits and underscores and must be unique. The index keeps
// IMG-1.jpg and IMG_1.jpg apart, as both become IMG_1_jpg.
std::string RowName(const ::testing::TestParamInfo<SampleRow>& info)
{
    if (info.param.file.empty()) {
        return "NoSamples";
    }
    std::string name;
    for (const char c : info.param.file) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + "_" + std::to_string(info.index);
}

// Formats that the library does not read: such a file fails to load like any other non-picture.
bool Unreadable(const SampleRow& row) { return row.fileType == "X3F"; }

class SamplePicture : public ::testing::TestWithParam<SampleRow> {};

// An empty expected value means that the property is absent and the record stays zeroed, unless
// countZero is set: then it must be found, with a length of 0.
void ExpectProperty(GdipImage& image, std::int32_t id, const std::string& expected, bool countZero)
{
    PropertyItemRecord record;
    const bool found = image.GetPropertyItem(id, record);
    if (expected.empty() && !countZero) {
        EXPECT_FALSE(found);
        EXPECT_EQ(record.id, 0u);
        EXPECT_EQ(record.length, 0u);
        EXPECT_EQ(record.type, 0u);
        EXPECT_TRUE(record.value.empty());
        return;
    }
    // Leaves only this function on failure, so the test still checks the model after a failed
    // date.
    ASSERT_TRUE(found);
    EXPECT_EQ(record.id, static_cast<std::uint32_t>(id));
    EXPECT_EQ(record.type, 2u);
    // The length includes any stored NUL: a manifest value of Canon\0 expects 6.
    EXPECT_EQ(record.length, expected.size());
    EXPECT_EQ(std::string(record.value.begin(), record.value.end()), expected);
}

TEST_P(SamplePicture, ReportsTheStoredDateAndModel)
{
    const auto folder = SampleFolder();
    if (!folder) {
        GTEST_SKIP() << "no sample pictures (QUORRIN_TESTDATA)";
    }
    const SampleRow& row = GetParam();
    ASSERT_FALSE(row.file.empty());
    const std::string path = (*folder / row.file).string();
    GdipImage image;
    const bool loaded = image.LoadFile(path);

    // Comes before the file type is looked at, so a malformed file may load or fail whatever its
    // format.
    if (row.Malformed()) {
        // Loads or not; either way nothing crashes or hangs, and what is read is whole.
        for (const std::int32_t id : {36867, 272}) {
            PropertyItemRecord record;
            if (image.GetPropertyItem(id, record)) {
                EXPECT_EQ(record.length, record.value.size());
            }
        }
        EXPECT_EQ(loaded, image.NativeImage() != nullptr);
        return;
    }
    if (Unreadable(row)) {
        EXPECT_FALSE(loaded);
        PropertyItemRecord record;
        EXPECT_FALSE(image.GetPropertyItem(36867, record));
        return;
    }
    // Has to stop the test here: a row without date and model expects nothing to be found, and
    // could pass on an image that never loaded.
    ASSERT_TRUE(loaded) << "status " << GdipImage::LastStatus();
    {
        SCOPED_TRACE("DateTimeOriginal");
        ExpectProperty(image, 36867, row.dateTimeOriginal, false);
    }
    {
        SCOPED_TRACE("Model");
        ExpectProperty(image, 272, row.model, row.notes.find("count 0") != std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, SamplePicture, ::testing::ValuesIn(ManifestRows()), RowName);

}  // namespace
}  // namespace quorrin

// The picture tool's words: what a failure means, the names of the library's codes, the format a name asks for.
#include "tools/picture_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/library/guid_text.h"
#include "tools/counted.h"

namespace quorrin {
namespace {

// The same status needs different words at different stages, so every row pairs it with a context.
// kGpFileNotFound, for one, gives "no such file" on Load, a changed or removed file on Decode and
// "no such folder" on Save.
TEST(PictureTexts, SayInWordsWhatAFailedStepMeans)
{
    const struct {
        GpStatus status;
        // Rows list only the leading members that matter to them, and the rest take their
        // defaults. The last row fills in all four because its words quote the property id, 272,
        // in decimal.
        FailureContext context;
        const char* words;
    } cases[] = {
        {kGpFileNotFound, {FailureStage::Load}, "no such file"},
        {kGpUnknownImageFormat, {FailureStage::Load}, "not a picture in a format this tool reads"},
        {kGpUnknownImageFormat,
         {FailureStage::Decode, "HEIC", PixelDecoding::MetadataOnly},
         "cannot decode HEIC pixels: metadata only"},
        {kGpUnknownImageFormat,
         {FailureStage::Decode, "TIFF", PixelDecoding::ReaderMissing},
         "cannot decode TIFF pixels: Qt's TIFF image plugin is not installed (package qt6-image-formats-plugins)"},
        {kGpUnknownImageFormat,
         {FailureStage::Decode, "ICO", PixelDecoding::ReaderMissing},
         "cannot decode ICO pixels: Qt's ICO image plugin is not installed (package libqt6gui6)"},
        {kGpUnknownImageFormat,
         {FailureStage::Decode, "", PixelDecoding::Possible},
         "cannot decode its pixels: the reader does not recognise them"},
        {kGpOutOfMemory, {FailureStage::Decode, "PNG"}, "larger than the 256 MiB picture limit"},
        {kGpGenericError, {FailureStage::Decode, "PNG"}, "cannot decode PNG pixels: damaged picture data"},
        {kGpFileNotFound, {FailureStage::Decode, "JPEG"}, "the file was changed or removed after it was loaded"},
        {kGpFileNotFound, {FailureStage::Save, "PNG"}, "no such folder"},
        {kGpAccessDenied, {FailureStage::Save, "PNG"}, "permission denied"},
        {kGpValueOverflow, {FailureStage::Save, "JPEG"}, "the picture is too large for a JPEG file"},
        {kGpPropertyNotSupported, {FailureStage::Save, "GIF"}, "GIF files cannot hold properties; nothing was written"},
        {kGpPropertyNotFound, {FailureStage::Edit, "", PixelDecoding::Possible, 272}, "has no property 272"},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop run on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.words);
        EXPECT_EQ(FailureWords(c.status, c.context), c.words);
    }
}

TEST(PictureTexts, NameTheLibrarysCodes)
{
    EXPECT_EQ(PixelFormatName(kPixelFormat32bppARGB), "32bppARGB");
    EXPECT_EQ(PixelFormatName(kPixelFormat8bppIndexed), "8bppIndexed");
    EXPECT_EQ(PixelFormatName(kPixelFormat64bppARGB), "64bppARGB");
    // An unknown pixel format gives the empty string, not a number in text, so a caller can tell
    // that there is no name.
    EXPECT_EQ(PixelFormatName(0x12345678), "");
    // The names come out in ascending bit order, whatever the order of the operands: 0x2, then
    // 0x2000, then 0x10000.
    EXPECT_EQ(ImageFlagNames(kImageFlagsHasAlpha | kImageFlagsReadOnly | kImageFlagsHasRealPixelSize),
              "HasAlpha|HasRealPixelSize|ReadOnly");
    EXPECT_EQ(ImageFlagNames(0), "None");
    // Bits without a name are kept as hexadecimal after the named ones, so no set flag is lost
    // from the text.
    EXPECT_EQ(ImageFlagNames(kImageFlagsColorSpaceGRAY | 0x80000000u), "ColorSpaceGRAY|0x80000000");
    EXPECT_EQ(ParameterCategoryName(kEncoderQuality), "Quality");
    EXPECT_EQ(ParameterCategoryName(kEncoderSaveFlag), "SaveFlag");
    // A format's GUID has the same type as a category's, so the compiler accepts it here; the
    // lookup must answer with no name.
    EXPECT_EQ(ParameterCategoryName(kImageFormatPNG), "");
    EXPECT_EQ(ValueTypeName(kEncoderParameterValueTypeLongRange), "LongRange");
    // The category goes in with the value because it decides whether the number is a code at all.
    EXPECT_EQ(EncoderValueName(kEncoderCompression, kEncoderValueCompressionLZW), "CompressionLZW");
    EXPECT_EQ(EncoderValueName(kEncoderColorDepth, 24), "");  // a depth is a number of bits, not a code
    EXPECT_EQ(FormatIdName(kFrameDimensionTime), "time");
    EXPECT_EQ(ImageTypeName(kImageTypeBitmap), "Bitmap");
}

// Each text goes through both lookups, which must not overlap: "jpeg" is a format name but has no
// extension, while "out.jpg" has an extension but is no format name. Case is ignored in both. A
// dot counts only inside the last path component and not at its start, so "folder.png/name" and
// ".png" give no format.
TEST(PictureTexts, TellTheOutputFormatFromANameOrAnExtension)
{
    const struct {
        const char* text;
        const char* named;   // by --format; "" for none
        const char* byName;  // by a file's extension; "" for none
    } cases[] = {
        {"jpeg", "JPEG", ""},
        {"JPG", "JPEG", ""},
        {"Tiff", "TIFF", ""},
        {"{b96b3cb0-0728-11d3-9d7b-0000f81ef32e}", "GIF", ""},
        {"{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}", "", ""},  // the icon format, which no encoder writes
        {"webp", "", ""},
        {"out.jpg", "", "JPEG"},
        {"dir.d/OUT.JPEG", "", "JPEG"},
        {"a.b.png", "", "PNG"},
        {"x.gif", "", "GIF"},
        {"x.TIF", "", "TIFF"},
        {"x.tiff", "", "TIFF"},
        {"x.bmp", "", "BMP"},
        {"x.jfif", "", "JPEG"},
        {"x.JPE", "", "JPEG"},
        {"x.dib", "", "BMP"},
        {"jfif", "JPEG", ""},
        {"Dib", "BMP", ""},
        {"x.webp", "", ""},
        {"noextension", "", ""},
        {"folder.png/name", "", ""},
        {".png", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WrittenFormat* named = FormatNamed(c.text);
        // A null result stands for no format and is turned into "" to match the table. The
        // std::string on the right makes the comparison go by characters, since two plain char
        // pointers would be compared by address.
        EXPECT_EQ(named == nullptr ? "" : named->name, std::string(c.named));
        const WrittenFormat* byName = FormatOfFileName(c.text);
        EXPECT_EQ(byName == nullptr ? "" : byName->name, std::string(c.byName));
    }
    // The extensions are grouped by format, and this exact order is part of the expected text.
    EXPECT_EQ(KnownExtensions(), ".bmp, .dib, .rle, .jpg, .jpeg, .jpe, .jfif, .gif, .tif, .tiff, .png");
    // The predicate picks the formats, and their names are joined with "and" in the order the
    // extension list also follows, GIF before TIFF.
    EXPECT_EQ(FormatsWhere([](const WrittenFormat& format) { return format.severalFrames; }), "GIF and TIFF");
    EXPECT_TRUE(FormatNamed("gif")->severalFrames);
    // This agrees with the failure words above, which say that GIF files cannot hold properties.
    EXPECT_FALSE(FormatNamed("gif")->holdsProperties);
    EXPECT_TRUE(FormatNamed("png")->holdsProperties);
}

TEST(PictureTexts, CountInWordsThatFitTheNumber)
{
    // Zero takes the plural; only exactly one takes the singular. The caller supplies both forms,
    // so no spelling rule is applied.
    EXPECT_EQ(Counted(0, "file", "files"), "0 files");
    EXPECT_EQ(Counted(1, "file", "files"), "1 file");
    EXPECT_EQ(Counted(2, "folder", "folders"), "2 folders");
}

}  // namespace
}  // namespace quorrin

#include "organiser/file_examination.h"

#include "imaging/library/video_reading.h"
#include "organiser/file_time_text.h"
#include "platform/file_system.h"

#include <cerrno>

namespace quorrin {
namespace {

// A property's value as text: its bytes up to the first NUL; "" when the picture has none.
std::string PropertyText(GdipImage& image, std::int32_t id)
{
    PropertyItemRecord record;
    image.GetPropertyItem(id, record);
    std::string text(record.value.begin(), record.value.end());
    const auto nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

}  // namespace

void ExamineFile(const std::string& path, GdipImage& image, const FileTimeReader* readFileTimes, ExaminedFile& examined,
                 bool videoDates)
{
    examined.facts = {};
    examined.unfileable.clear();
    // One open of the source serves its picture, its times and its placement.
    if (!OpenSource(path, examined.source)) {
        // Filed by its file times it would land undated, or moved unread: it is this file's failure instead.
        examined.unfileable = {errno, std::generic_category()};
        return;
    }
    if (examined.source.status.kind != FileStatus::Kind::Regular) {
        examined.unfileable = examined.source.status.kind == FileStatus::Kind::Directory
                                  ? std::error_code(EISDIR, std::generic_category())
                                  : MakeErrorCode(FileProblem::NoContentOfItsOwn);
        examined.source.file = FileDescriptor();
        return;
    }
    // A file whose reading fails on the way would be filed under its file times, its date unread: it fails instead.
    const auto readFailed = [&examined](const std::error_code& error) {
        examined.facts = {};
        examined.unfileable = error;
        examined.source.file = FileDescriptor();
    };
    std::error_code readError;
    image.LoadOpenFile(path, examined.source.file, examined.source.status, &readError);
    if (readError) {
        readFailed(readError);
        return;
    }
    FileFacts& facts = examined.facts;
    facts.dateTaken = PropertyText(image, kTagDateTimeOriginal);
    if (videoDates && !image.IsLoaded()) {
        VideoRecording video;
        if (ReadOpenVideoRecording(examined.source.file, examined.source.status, video, &readError)) {
            facts.videoDate = std::move(video.date);
            facts.videoModel = std::move(video.model);
        } else if (readError) {
            readFailed(readError);
            return;
        }
    }
    // The file times stand in only where neither the picture nor the video has a date.
    if (NeedsFileTimes(facts.dateTaken, facts.videoDate)) {
        if (readFileTimes != nullptr) {
            (*readFileTimes)(path, facts.creationText, facts.lastWriteText);
        } else {
            FileTimeTexts(TimesOf(examined.source.status), facts.creationText, facts.lastWriteText);
        }
    }
    facts.model = PropertyText(image, kTagModel);
}

}  // namespace quorrin

#include "organiser/file_examination.h"

#include "imaging/library/video_reading.h"
#include "organiser/file_time_text.h"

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
    // One open of the source serves its picture, its times and its placement.
    const bool opened = OpenSource(path, examined.source);
    if (opened) {
        image.LoadOpenFile(path, examined.source.file, examined.source.status);
    } else {
        image.LoadFile(path);
    }
    FileFacts& facts = examined.facts;
    facts.dateTaken = PropertyText(image, kTagDateTimeOriginal);
    if (videoDates && !image.IsLoaded()) {
        VideoRecording video;
        if (opened ? ReadOpenVideoRecording(examined.source.file, examined.source.status, video)
                   : ReadVideoRecording(path, video)) {
            facts.videoDate = std::move(video.date);
            facts.videoModel = std::move(video.model);
        }
    }
    // The file times stand in only where neither the picture nor the video has a date.
    if (NeedsFileTimes(facts.dateTaken, facts.videoDate)) {
        if (readFileTimes != nullptr) {
            (*readFileTimes)(path, facts.creationText, facts.lastWriteText);
        } else if (opened && examined.source.status.kind != FileStatus::Kind::Directory) {
            FileTimeTexts(TimesOf(examined.source.status), facts.creationText, facts.lastWriteText);
        } else {
            ReadFileTimeTexts(path, facts.creationText, facts.lastWriteText);
        }
    }
    facts.model = PropertyText(image, kTagModel);
}

}  // namespace quorrin

#pragma once
// What the movie box of an MP4, MOV or 3GP video (the ISO base media container) records of its recording, as stored.

#include <cstdint>
#include <string>

#include "imaging/picture/bmff_boxes.h"

namespace quorrin {

// Texts end before their first NUL; the first found of each is kept.
struct MovieRecords {
    // The QuickTime keys com.apple.quicktime.creationdate and com.apple.quicktime.model, from the item list of a
    // metadata box with keys, directly in the movie box (as cameras write it) or in its user data (as some converters
    // do).
    std::string creationDate;
    std::string keyModel;
    // The model of the user data's ©mod item (QuickTime text, or a data box), or else of a metadata item list's.
    std::string userDataModel;
    // The user data's ©day (QuickTime text, or a data box of a metadata item list): "2019-06-01T15:04:02+0100".
    std::string userDataDate;
    // XMP's exif:DateTimeOriginal, else xmp:CreateDate, from the user data's XMP_ box or the XMP uuid box.
    std::string xmpDate;
    // A camera maker's own record of the wall time and model: Nikon's NCTG tags, the EXIF-style blocks of Canon
    // (the Canon uuid box's CMT1 and CMT2, a CNTH thumbnail's EXIF) and Panasonic (PANA), Sony's real-time XML.
    std::string makerDate;
    std::string makerModel;
    // The file carries a camera maker's records or marks (those above, GoPro's firmware and telemetry boxes, DJI's
    // user data): such cameras write their wall time into the movie header.
    bool cameraMaker = false;
    // The movie header's creation time: seconds since 1904-01-01 00:00 UTC, of a version 0 (32-bit) or version 1
    // (64-bit) header.
    bool hasCreationTime = false;
    std::uint64_t creationTime = 0;
};

// Reads them: the movie box and an XMP uuid box are found among the first top-level boxes by their headers alone (the
// media data is passed, never read); the movie box is walked by its boxes' headers, reading only the movie header and
// the boxes that hold the records above, each up to a limit (a larger one is passed):
//   - at most kMaxBoxesBeforeMovie top-level boxes, and 4096 box headers inside the movie box;
//   - a metadata, XMP or maker box of at most 1 MiB, a text item of at most 64 KiB;
//   - at most 4 MiB read whole in all.
// False when the file has no movie box there.
bool ReadMovieRecords(const ReadOnlyFile& file, MovieRecords& records);

}  // namespace quorrin

#pragma once
// Matroska and WebM (.mkv, .webm): the date a file's segment information says it was made, DateUTC.

#include "imaging/picture/bmff_boxes.h"

namespace quorrin {

struct VideoRecords;

// Whether the file is a Matroska or WebM file (an EBML header whose document type says so); then reads into `records`
// the DateUTC of its segment information (MatroskaDate, a UTC instant). Bounded: the EBML header and the segment
// information are read whole up to 64 KiB each; at most 64 elements of the segment are passed by their headers to
// reach the information (or it is found where the seek head says), the clusters of media never read.
bool ReadMatroskaRecords(const ReadOnlyFile& file, VideoRecords& records);

}  // namespace quorrin

#pragma once
// AVI: the dates a RIFF AVI file keeps of its recording.

#include "imaging/picture/bmff_boxes.h"

namespace quorrin {

struct VideoRecords;

// Whether the file is a RIFF AVI file; then reads into `records` the IDIT text of its header list (AviDate), the
// ICRD text of its INFO list (AviInfoDate; at the top level or in the header list) and, for DV in AVI, the recording
// packs of the first frame (DvPack). Bounded: at most 64 top-level chunks and 8 chunks of the movie list, found by
// their headers; a header list or INFO list of at most 1 MiB read whole; of the first frame at most kMaxDvBytes.
bool ReadAviRecords(const ReadOnlyFile& file, VideoRecords& records);

}  // namespace quorrin

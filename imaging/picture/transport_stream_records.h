#pragma once
// AVCHD (.MTS, .M2TS): the recording date, zone and model a camera writes into the H.264 stream of an MPEG-2
// transport stream, as the MDPM record of an SEI message's unregistered user data.

#include "imaging/picture/bmff_boxes.h"

namespace quorrin {

struct VideoRecords;

// At most this much of a transport stream is read looking for the record: the first frames, however long the clip.
constexpr std::uint64_t kMaxTransportStreamBytes = 4u << 20;

// Whether the file is a transport stream (packets of 188 bytes, or of 192 with a time code before each, as AVCHD
// writes them); then reads into `records` the first MDPM record's date and time (AvchdDate, with its zone when the
// record gives one) and a Sony camera's model. Only the packets of video streams are taken, from the start of the file
// up to kMaxTransportStreamBytes, read in steps and no further than the record.
bool ReadTransportStreamRecords(const ReadOnlyFile& file, VideoRecords& records);

}  // namespace quorrin

#pragma once
// DV: the recording date and time packs of a DV stream (a raw .dv file, or the first frame of DV in AVI).

#include <cstddef>
#include <cstdint>

#include "imaging/picture/video_dates.h"

namespace quorrin {

// How much of a DV stream is looked at: one frame (12 DIF sequences of 12,000 bytes, as a 625-line frame has).
constexpr std::size_t kMaxDvBytes = 144000;

// Whether `data` starts with the header block of a DIF sequence.
bool IsDvStream(const std::uint8_t* data, std::size_t size);
// The first recording date pack (0x62) with the time pack after it (0x63) in the DIF sequences of data[0, size), as
// "yyyy:MM:dd HH:mm:ss" (two-digit years from 90 are of the 1900s); source DvPack. False when there is none or it holds
// no date of the calendar (a pack of 0xFF bytes, as a camera with no clock set writes). Only the video auxiliary blocks
// of the DIF sequences are looked at.
bool ReadDvDate(const std::uint8_t* data, std::size_t size, RecordedDate& date);

}  // namespace quorrin

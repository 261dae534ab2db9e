#include "imaging/picture/dv_records.h"

#include <cstdio>

namespace quorrin {

namespace {

constexpr std::size_t kBlock = 80;
constexpr std::size_t kSequence = 150 * kBlock;
// A DIF sequence: a header block, two subcode blocks, three video auxiliary (VAUX) blocks, then audio and video.
constexpr std::size_t kFirstVauxBlock = 3;
constexpr std::size_t kVauxBlocks = 3;
// A VAUX block: a 3-byte block id, then 15 packs of 5 bytes (the pack's type, then 4 bytes).
constexpr std::size_t kPacksPerBlock = 15;

}  // namespace

bool IsDvStream(const std::uint8_t* data, std::size_t size)
{
    // The header block's id (section type 0, sequence 0, block 0), then the frame's line system (525 or 625 lines).
    return size >= kBlock * 6 && data[0] == 0x1F && data[1] == 0x07 && data[2] == 0x00 &&
           (data[3] == 0x3F || data[3] == 0xBF);
}

bool ReadDvDate(const std::uint8_t* data, std::size_t size, RecordedDate& date)
{
    for (std::size_t sequence = 0; sequence < size; sequence += kSequence) {
        for (std::size_t block = kFirstVauxBlock; block < kFirstVauxBlock + kVauxBlocks; ++block) {
            const std::size_t start = sequence + block * kBlock;
            if (start + kBlock > size || (data[start] & 0xF0) != 0x50) {
                continue;
            }
            for (std::size_t pack = 0; pack + 1 < kPacksPerBlock; ++pack) {
                const std::uint8_t* p = data + start + 3 + pack * 5;
                if (p[0] != 0x62 || p[5] != 0x63) {
                    continue;
                }
                // Date: time zone, day, month (with the weekday above it), year. Time: frames, seconds, minutes, hours.
                const int day = BcdValue(p[2], 0x3F);
                const int month = BcdValue(p[3], 0x1F);
                const int year = BcdValue(p[4], 0xFF);
                const int second = BcdValue(p[7], 0x7F);
                const int minute = BcdValue(p[8], 0x7F);
                const int hour = BcdValue(p[9], 0x3F);
                if (day < 0 || month < 0 || year < 0 || second < 0 || minute < 0 || hour < 0) {
                    continue;
                }
                char text[32];
                std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", year < 90 ? 2000 + year : 1900 + year,
                              month, day, hour, minute, second);
                if (ReadExifDate(text, date)) {
                    date.source = VideoDateSource::DvPack;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace quorrin

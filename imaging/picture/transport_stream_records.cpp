#include "imaging/picture/transport_stream_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "imaging/picture/video_records.h"

namespace quorrin {

namespace {

constexpr std::size_t kPacket = 188;
constexpr std::uint8_t kSync = 0x47;
// Packets are read this many at a time.
constexpr std::size_t kPacketsPerStep = 1024;
// A clip has one video stream, some have a second; more are not followed.
constexpr std::size_t kMaxVideoStreams = 4;
// The unregistered user data's identifier of the record, then its name.
constexpr std::uint8_t kMdpm[20] = {0x17, 0xEE, 0x8C, 0x60, 0xF8, 0x4D, 0x11, 0xD9, 0x8C, 0xD6,
                                    0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66, 'M',  'D',  'P',  'M'};
// A record: its count of entries, then each entry's tag and 4 bytes.
constexpr std::size_t kMaxRecordBytes = 1 + 255 * 5;
// Sony's make in the record's make-and-model entry (0xE0); its model is the text of entries 0xE4 to 0xE6.
constexpr unsigned kSonyMake = 0x0108;

// The packet size (188 or 192) when three packets in a row start where a transport stream's do; 0 otherwise.
std::size_t PacketSize(const std::vector<std::uint8_t>& head)
{
    for (const std::size_t size : {kPacket, kPacket + 4}) {
        const std::size_t sync = size - kPacket;
        if (head.size() >= 2 * size + sync + 1 && head[sync] == kSync && head[size + sync] == kSync &&
            head[2 * size + sync] == kSync) {
            return size;
        }
    }
    return 0;
}

// The record's bytes in a video stream's bytes, emulation-prevention bytes (0x03 after two zeros) taken out.
std::vector<std::uint8_t> Unescaped(const std::vector<std::uint8_t>& stream, std::size_t start)
{
    std::vector<std::uint8_t> record;
    int zeros = 0;
    for (std::size_t at = start; at < stream.size() && record.size() < kMaxRecordBytes; ++at) {
        if (zeros >= 2 && stream[at] == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = stream[at] == 0 ? zeros + 1 : 0;
        record.push_back(stream[at]);
    }
    return record;
}

// Reads the record's date, zone and model; false when it holds no date.
bool ReadRecord(const std::vector<std::uint8_t>& record, VideoRecords& records)
{
    if (record.empty()) {
        return false;
    }
    const std::size_t count = std::min<std::size_t>(record[0], (record.size() - 1) / 5);
    const std::uint8_t* dateEntry = nullptr;
    const std::uint8_t* timeEntry = nullptr;
    unsigned make = 0;
    std::string model;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &record[1 + i * 5];
        if (entry[0] == 0x18 && dateEntry == nullptr) {
            dateEntry = entry;
        } else if (entry[0] == 0x19 && dateEntry != nullptr && timeEntry == nullptr && entry == dateEntry + 5) {
            timeEntry = entry;
        } else if (entry[0] == 0xE0) {
            make = (unsigned{entry[1]} << 8) | entry[2];
        } else if (entry[0] >= 0xE4 && entry[0] <= 0xE6) {
            model.append(reinterpret_cast<const char*>(entry + 1), 4);
        }
    }
    if (make == kSonyMake) {
        records.model = model.substr(0, model.find('\0'));
    }
    if (dateEntry == nullptr || timeEntry == nullptr) {
        return false;
    }
    // The date: the zone, the year's two pairs of digits and the month; the time: day, hours, minutes, seconds. The
    // zone byte: 0x80 unused, 0x40 summer time, 0x20 west of UTC, then the hours and a half-hour bit.
    const int century = BcdValue(dateEntry[2]);
    const int year = BcdValue(dateEntry[3]);
    const int month = BcdValue(dateEntry[4]);
    const int day = BcdValue(timeEntry[1]);
    const int hour = BcdValue(timeEntry[2]);
    const int minute = BcdValue(timeEntry[3]);
    const int second = BcdValue(timeEntry[4]);
    RecordedDate date;
    date.source = VideoDateSource::AvchdDate;
    date.stored = "no date";
    if (century >= 0 && year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0) {
        char text[64];
        const std::uint8_t zone = dateEntry[1];
        std::snprintf(text, sizeof text, "%02d%02d:%02d:%02d %02d:%02d:%02d", century, year, month, day, hour, minute,
                      second);
        ReadExifDate(text, date);
        date.source = VideoDateSource::AvchdDate;
        if ((zone & 0x80) == 0 && date.valid) {
            const int hours = (zone >> 1) & 0x0F;
            const int minutes = (zone & 0x01) != 0 ? 30 : 0;
            date.hasOffset = true;
            date.offsetSeconds = ((zone & 0x20) != 0 ? -1 : 1) * (hours * 3600 + minutes * 60);
            std::snprintf(text, sizeof text, "%c%02d:%02d%s", (zone & 0x20) != 0 ? '-' : '+', hours, minutes,
                          (zone & 0x40) != 0 ? " (summer time)" : "");
            date.stored += text;
        }
    }
    records.dates.push_back(std::move(date));
    return true;
}

}  // namespace

bool ReadTransportStreamRecords(const ReadOnlyFile& file, VideoRecords& records)
{
    // A first packet's sync byte, then the three packets that tell the size.
    std::vector<std::uint8_t> bytes;
    if (!file.Read(0, 5, bytes) || (bytes[0] != kSync && bytes[4] != kSync) ||
        !file.Read(0, std::min<std::uint64_t>(file.Size(), 3 * (kPacket + 4) + 1), bytes)) {
        return false;
    }
    const std::size_t packetSize = PacketSize(bytes);
    if (packetSize == 0) {
        return false;
    }
    records.kind = "MTS";
    const std::size_t sync = packetSize - kPacket;
    // Each video stream's bytes so far (the payloads of its packets, from its first PES packet on), by packet id.
    std::map<unsigned, std::vector<std::uint8_t>> streams;
    std::map<unsigned, std::size_t> searched;
    const std::uint64_t end = std::min(file.Size(), kMaxTransportStreamBytes);
    bool last = false;
    for (std::uint64_t pos = 0; !last;) {
        const std::uint64_t packets = std::min<std::uint64_t>(kPacketsPerStep, (end - pos) / packetSize);
        if (!file.Read(pos, static_cast<std::size_t>(packets * packetSize), bytes)) {
            return true;
        }
        pos += packets * packetSize;
        last = end - pos < packetSize;
        for (std::size_t at = sync; at + kPacket <= bytes.size(); at += packetSize) {
            const std::uint8_t* p = &bytes[at];
            if (p[0] != kSync) {
                last = true;  // out of step: no longer a stream that is read
                break;
            }
            const bool unitStart = (p[1] & 0x40) != 0;
            const unsigned id = ((unsigned{p[1]} & 0x1F) << 8) | p[2];
            const unsigned adaptation = (p[3] >> 4) & 0x03;
            std::size_t payload = 4;
            if (adaptation == 2 || adaptation == 0) {
                continue;  // no payload
            }
            if (adaptation == 3) {
                payload += 1 + std::size_t{p[4]};
            }
            if (payload >= kPacket) {
                continue;
            }
            auto stream = streams.find(id);
            if (stream == streams.end()) {
                // A video stream starts with a PES packet whose stream id is 0xE0 to 0xEF.
                const std::uint8_t* pes = p + payload;
                if (!unitStart || kPacket - payload < 4 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 ||
                    (pes[3] & 0xF0) != 0xE0 || streams.size() == kMaxVideoStreams) {
                    continue;
                }
                stream = streams.emplace(id, std::vector<std::uint8_t>()).first;
            }
            stream->second.insert(stream->second.end(), p + payload, p + kPacket);
        }
        // The record in any stream so far, once the bytes after its name are there too (or the reading ends).
        for (auto& [id, stream] : streams) {
            std::size_t& from = searched[id];
            const auto found = std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(),
                                           std::begin(kMdpm), std::end(kMdpm));
            if (found == stream.end()) {
                from = stream.size() > sizeof kMdpm ? stream.size() - sizeof kMdpm : 0;
                continue;
            }
            const auto at = static_cast<std::size_t>(found - stream.begin());
            if (stream.size() - at - sizeof kMdpm < 2 * kMaxRecordBytes && !last) {
                from = at;  // the rest of the record is still to come
                continue;
            }
            if (ReadRecord(Unescaped(stream, at + sizeof kMdpm), records)) {
                return true;
            }
            from = at + sizeof kMdpm;  // a record without a date: the next one may have it
        }
        // A stream's bytes already searched are let go, but for what a record found next may need.
        for (auto& [id, stream] : streams) {
            std::size_t& from = searched[id];
            if (from > 2 * kMaxRecordBytes) {
                const std::size_t drop = from - sizeof kMdpm;
                stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(drop));
                from -= drop;
            }
        }
    }
    return true;
}

}  // namespace quorrin

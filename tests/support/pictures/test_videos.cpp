#include "tests/support/pictures/test_videos.h"

#include <ctime>

namespace quorrin::testing {

namespace {

std::string BigEndian(std::uint64_t value, int bytes)
{
    std::string text;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        text += static_cast<char>((value >> shift) & 0xFF);
    }
    return text;
}

std::string LittleEndian32(std::uint32_t value)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        text += static_cast<char>((value >> shift) & 0xFF);
    }
    return text;
}

std::string MovieHeader(int version, std::uint64_t creationTime)
{
    // Version and flags, creation and modification time, time scale, duration, then rate, volume, matrix and the rest.
    const int timeBytes = version == 1 ? 8 : 4;
    std::string contents = BigEndian(static_cast<std::uint64_t>(version) << 24, 4) +
                           BigEndian(creationTime, timeBytes) + BigEndian(creationTime + kModifiedLater, timeBytes) +
                           BigEndian(1000, 4) + BigEndian(40, timeBytes);
    contents += std::string(80, '\0');
    return IsoBox("mvhd", contents);
}

// A metadata box with QuickTime keys and their item list; `fullBox` adds the version and flags the ISO form has.
std::string KeysMetadata(const MovieLayout& layout, bool fullBox)
{
    std::string keys;
    std::string items;
    std::uint32_t count = 0;
    const auto add = [&](std::string_view key, const std::string& value) {
        if (value.empty()) {
            return;
        }
        ++count;
        keys += BigEndian(8 + key.size(), 4) + "mdta" + std::string(key);
        // An item named by its key's number, holding a data box: type UTF-8 (1), locale 0, the text.
        items += BigEndian(8 + 16 + value.size(), 4) + BigEndian(count, 4) +
                 IsoBox("data", BigEndian(1, 4) + BigEndian(0, 4) + value);
    };
    add("com.apple.quicktime.creationdate", layout.creationDate);
    add("com.apple.quicktime.model", layout.keyModel);
    if (count == 0) {
        return {};
    }
    const std::string handler = IsoBox("hdlr", std::string(8, '\0') + "mdta" + std::string(13, '\0'));
    return IsoBox("meta", (fullBox ? std::string(4, '\0') : std::string()) + handler +
                              IsoBox("keys", BigEndian(0, 4) + BigEndian(count, 4) + keys) + IsoBox("ilst", items));
}

}  // namespace

std::string MadeVideosFolder() { return QUORRIN_TEST_VIDEOS_DIR; }

std::uint64_t MovieTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::uint64_t>(timegm(&fields) + 2082844800);
}

std::string IsoBox(std::string_view type, std::string_view contents, bool large)
{
    if (large) {
        return BigEndian(1, 4) + std::string(type) + BigEndian(16 + contents.size(), 8) + std::string(contents);
    }
    return BigEndian(8 + contents.size(), 4) + std::string(type) + std::string(contents);
}

std::string MovieBox(const MovieLayout& layout)
{
    std::string contents;
    if (layout.hasMovieHeader) {
        contents += MovieHeader(layout.headerVersion, layout.creationTime);
    }
    contents += IsoBox("trak", IsoBox("tkhd", std::string(84, '\0')));
    std::string userData;
    // QuickTime text: its length, a language code, the text.
    const auto text = [](std::string_view type, const std::string& value) {
        return value.empty() ? std::string() : IsoBox(type, BigEndian(value.size(), 2) + BigEndian(0x55C4, 2) + value);
    };
    userData += text("\xA9mod", layout.userDataModel) +
                text(
                    "\xA9"
                    "day",
                    layout.userDataDate) +
                layout.userDataBoxes;
    if (layout.keysInUserData) {
        userData += KeysMetadata(layout, true);
    } else {
        contents += KeysMetadata(layout, false);
    }
    if (!userData.empty()) {
        contents += IsoBox("udta", userData);
    }
    return IsoBox("moov", contents + layout.movieBoxes);
}

std::string MovieFile(const MovieLayout& layout)
{
    const std::string fileType = IsoBox("ftyp", layout.majorBrand + BigEndian(0x200, 4) + layout.majorBrand + "mp41");
    const std::string media = IsoBox("mdat", std::string(layout.mediaBytes, '\x5A'));
    return fileType + (layout.movieFirst ? MovieBox(layout) + media : media + MovieBox(layout));
}

std::string AviFile(std::string_view date, std::size_t mediaBytes, std::string_view infoDate, std::string_view frame)
{
    const auto chunk = [](std::string_view id, std::string contents) {
        const auto size = static_cast<std::uint32_t>(contents.size());
        if (contents.size() % 2 == 1) {
            contents += '\0';
        }
        return std::string(id) + LittleEndian32(size) + contents;
    };
    std::string header =
        chunk("avih", std::string(56, '\0')) +
        chunk("LIST", "strl" + chunk("strh", std::string(56, '\0')) + chunk("strf", std::string(40, '\0')));
    if (!date.empty()) {
        header += chunk("IDIT", std::string(date) + std::string(1, '\0'));
    }
    const std::string info =
        infoDate.empty() ? std::string() : chunk("LIST", "INFO" + chunk("ICRD", std::string(infoDate) + '\0'));
    const std::string media = frame.empty() ? std::string(mediaBytes, 'M') : chunk("00dc", std::string(frame));
    const std::string body = "AVI " + chunk("LIST", "hdrl" + header) + info + chunk("LIST", "movi" + media);
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string DvSequence(std::string_view datePack, std::string_view timePack)
{
    // 150 blocks of 80 bytes: the header block (PAL), two subcode blocks, three video auxiliary blocks of 15 packs
    // (each a type and 4 bytes; 0xFF for none), then audio and video blocks.
    std::string sequence(150 * 80, '\0');
    const std::string header("\x1F\x07\x00\xBF", 4);
    sequence.replace(0, header.size(), header);
    for (int block = 3; block < 6; ++block) {
        std::string vaux = "\x5F\x07" + std::string(1, static_cast<char>(block - 3)) + std::string(77, '\xFF');
        if (block == 3) {
            vaux.replace(3, 5, "\x60\xFF\xFF\xFF\xFF");
            vaux.replace(8, 5, "\x62" + std::string(datePack));
            vaux.replace(13, 5, "\x63" + std::string(timePack));
        }
        sequence.replace(static_cast<std::size_t>(block) * 80, 80, vaux);
    }
    return sequence;
}

std::string TransportStream(std::string_view record, std::size_t packetSize, std::size_t leadingBytes)
{
    // The SEI message: type 5 (unregistered user data), its size, the identifier, "MDPM", the record; then the
    // trailing bits. The NAL unit's bytes get 0x03 after two zeros wherever the next byte is 3 or less.
    const std::string uuid("\x17\xEE\x8C\x60\xF8\x4D\x11\xD9\x8C\xD6\x08\x00\x20\x0C\x9A\x66", 16);
    const std::string payload = uuid + "MDPM" + std::string(record);
    std::string sei = "\x06\x05";
    std::size_t size = payload.size();
    for (; size >= 255; size -= 255) {
        sei += '\xFF';
    }
    sei += static_cast<char>(size);
    sei += payload + "\x80";
    std::string escaped;
    int zeros = 0;
    for (const char c : sei) {
        if (zeros >= 2 && static_cast<unsigned char>(c) <= 3) {
            escaped += '\x03';
            zeros = 0;
        }
        zeros = c == '\0' ? zeros + 1 : 0;
        escaped += c;
    }
    const std::string start("\x00\x00\x00\x01", 4);
    const std::string stream = start + "\x09\xF0" + std::string(leadingBytes, '\x11') + start + escaped + start +
                               "\x65\x88\x84" + std::string(64, '\x5A');
    // One PES packet (stream id 0xE0, no length, no header fields) in packets of packet id 0x1011.
    const std::string pes = std::string("\x00\x00\x01\xE0\x00\x00\x80\x00\x00", 9) + stream;
    std::string file;
    for (std::size_t at = 0; at < pes.size(); at += 184) {
        std::string packet = std::string(packetSize - 188, '\0') + "\x47" + (at == 0 ? "\x50" : "\x10") + "\x11\x10";
        packet += pes.substr(at, 184);
        packet.resize(packetSize, '\xFF');
        file += packet;
    }
    // A program association packet and some null packets, as streams hold.
    for (int i = 0; i < 3; ++i) {
        file += std::string(packetSize - 188, '\0') + "\x47\x1F\xFF\x10" + std::string(184, '\xFF');
    }
    return file;
}

std::string MatroskaFile(std::int64_t nanoseconds, std::string_view docType, bool seekHead)
{
    // Elements: an id, a size (one byte, marked 0x80, or eight, marked 0x01) and the data.
    const auto element = [](std::string_view id, const std::string& data) {
        return std::string(id) + "\x01" + BigEndian(data.size(), 7) + data;
    };
    const std::string header = element(
        "\x1A\x45\xDF\xA3", element("\x42\x86", std::string(1, '\x01')) + element("\x42\x82", std::string(docType)));
    const std::string info =
        element("\x15\x49\xA9\x66", element("\x2A\xD7\xB1", BigEndian(1000000, 3)) +
                                        element("\x44\x61", BigEndian(static_cast<std::uint64_t>(nanoseconds), 8)));
    const std::string cluster = element("\x1F\x43\xB6\x75", std::string(100, '\x5A'));
    std::string segment;
    if (seekHead) {
        // The seek head's entry: the information's id and its position from the segment's data.
        const auto seek = [&](std::uint64_t position) {
            return element("\x11\x4D\x9B\x74", element("\x4D\xBB", element("\x53\xAB", "\x15\x49\xA9\x66") +
                                                                       element("\x53\xAC", BigEndian(position, 8))));
        };
        const std::size_t headSize = seek(0).size();
        segment = seek(headSize + cluster.size()) + cluster + info;
    } else {
        segment = info + cluster;
    }
    return header + element("\x18\x53\x80\x67", segment);
}

}  // namespace quorrin::testing

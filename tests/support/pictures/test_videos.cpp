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
                           BigEndian(creationTime, timeBytes) + BigEndian(creationTime, timeBytes) +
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
    if (!layout.userDataModel.empty()) {
        // QuickTime text: its length, a language code, the text.
        userData +=
            IsoBox("\xA9mod", BigEndian(layout.userDataModel.size(), 2) + BigEndian(0x55C4, 2) + layout.userDataModel);
    }
    if (layout.keysInUserData) {
        userData += KeysMetadata(layout, true);
    } else {
        contents += KeysMetadata(layout, false);
    }
    if (!userData.empty()) {
        contents += IsoBox("udta", userData);
    }
    return IsoBox("moov", contents);
}

std::string MovieFile(const MovieLayout& layout)
{
    const std::string fileType = IsoBox("ftyp", layout.majorBrand + BigEndian(0x200, 4) + layout.majorBrand + "mp41");
    const std::string media = IsoBox("mdat", std::string(layout.mediaBytes, '\x5A'));
    return fileType + (layout.movieFirst ? MovieBox(layout) + media : media + MovieBox(layout));
}

std::string AviFile(std::string_view date, std::size_t mediaBytes)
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
    const std::string body =
        "AVI " + chunk("LIST", "hdrl" + header) + chunk("LIST", "movi" + std::string(mediaBytes, 'M'));
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace quorrin::testing

// Builds the picture tree that bench/batch_bench.sh files: camera-sized JPEGs with EXIF dates and models spread
// over folders, plus files without EXIF (pictures and videos) that are filed by their file times.
//
//   make_photo_tree_bench FOLDER [PICTURES=2000] [FOLDERS=100] [WITHOUT_EXIF=50] [KILOBYTES=300] [CAMERA_JPEG]
//
// With PICTURES 0 the files without EXIF are all of KILOBYTES bytes (for the case of many small files).
// With CAMERA_JPEG, every picture carries that picture's whole EXIF block (maker notes included, as a camera
// writes it), with its own date and model; without it, a small EXIF block of just those tags.

#include <QBuffer>
#include <QImage>
#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBaseImages = 8;

// A photo-like picture: smooth shading with grain, so that it compresses about as a camera picture does.
QImage PhotoLikeImage(std::mt19937& random, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uniform_int_distribution<int> grain(-18, 18);
    std::uniform_real_distribution<double> phase(0.0, 6.28);
    const double a = phase(random);
    const double b = phase(random);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int base = static_cast<int>(110 + 60 * std::sin(x * 0.004 + a) + 50 * std::cos(y * 0.006 + b));
            const auto channel = [&](int shift) { return std::clamp(base + shift + grain(random), 0, 255); };
            line[x] = qRgb(channel(20), channel(0), channel(-25));
        }
    }
    return image;
}

QByteArray Encode(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// The JPEG at the quality whose size comes closest to the wanted one.
QByteArray EncodeNear(const QImage& image, int wantedBytes)
{
    int low = 5;
    int high = 98;
    QByteArray best = Encode(image, low);
    while (low <= high) {
        const int quality = (low + high) / 2;
        QByteArray bytes = Encode(image, quality);
        if (std::abs(bytes.size() - wantedBytes) < std::abs(best.size() - wantedBytes)) {
            best = bytes;
        }
        if (bytes.size() < wantedBytes) {
            low = quality + 1;
        } else {
            high = quality - 1;
        }
    }
    return best;
}

// The JPEG with an EXIF segment (APP1) inserted after its JFIF segment.
std::string WithExif(const QByteArray& jpeg, Exiv2::ExifData exif, const std::string& date, const std::string& model)
{
    if (exif.findKey(Exiv2::ExifKey("Exif.Image.Make")) == exif.end()) {
        exif["Exif.Image.Make"] = "Bench";
    }
    exif["Exif.Image.Model"] = model;
    exif["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    const std::size_t length = blob.size() + 8;  // length field, "Exif\0\0" and the TIFF block
    if (length > 0xFFFF) {
        std::fprintf(stderr, "the EXIF block does not fit one JPEG segment\n");
        std::exit(1);
    }
    std::string segment = {'\xFF', '\xE1', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    segment.append("Exif\0\0", 6);
    segment.append(reinterpret_cast<const char*>(blob.data()), blob.size());

    const std::string bytes = jpeg.toStdString();
    std::size_t insertAt = 2;  // after SOI
    if (bytes.size() > 6 && static_cast<unsigned char>(bytes[3]) == 0xE0) {
        insertAt = 4 + ((static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]));
    }
    return bytes.substr(0, insertAt) + segment + bytes.substr(insertAt);
}

void Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void SetLastWriteTime(const std::filesystem::path& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [PICTURES] [FOLDERS] [WITHOUT_EXIF] [KILOBYTES] [CAMERA_JPEG]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const int pictures = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int folders = std::max(1, argc > 3 ? std::atoi(argv[3]) : 100);
    const int withoutExif = argc > 4 ? std::atoi(argv[4]) : 50;
    const int kilobytes = argc > 5 ? std::atoi(argv[5]) : 300;
    Exiv2::ExifData cameraExif;
    if (argc > 6) {
        auto camera = Exiv2::ImageFactory::open(argv[6]);
        camera->readMetadata();
        cameraExif = camera->exifData();
    }

    std::mt19937 random(20190504);
    std::vector<QByteArray> bases;
    for (int k = 0; k < kBaseImages; ++k) {
        bases.push_back(EncodeNear(PhotoLikeImage(random, 1600, 1200), kilobytes * 1024));
    }

    const char* models[] = {"Canon EOS 80D", "NIKON D750", "Alpha <7>, Mk#2", "iPhone 12 Pro", "DMC-GX80"};
    std::uniform_int_distribution<int> year(2012, 2023), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
    for (int folder = 0; folder < folders; ++folder) {
        std::filesystem::create_directories(root / ("DCIM_" + std::to_string(100 + folder)));
    }
    for (int k = 0; k < pictures; ++k) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", year(random), month(random), day(random),
                      hour(random), minute(random), minute(random));
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.JPG", k);
        Write(root / ("DCIM_" + std::to_string(100 + k % folders)) / name,
              WithExif(bases[static_cast<std::size_t>(k % kBaseImages)], cameraExif, date, models[k % 5]));
    }

    // Files without EXIF: pictures and videos, filed by their file times.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string video(static_cast<std::size_t>(kilobytes) * 1024, '\0');
    for (char& c : video) {
        c = static_cast<char>(byte(random));
    }
    for (int k = 0; k < withoutExif; ++k) {
        const std::filesystem::path folder = root / ("DCIM_" + std::to_string(100 + k % folders));
        char name[32];
        std::snprintf(name, sizeof name, k % 2 == 0 ? "VID_%05d.mp4" : "SCAN_%05d.jpg", k);
        const std::filesystem::path path = folder / name;
        video[0] = static_cast<char>(k);
        // Without pictures asked for (the case of many small files) every file is of KILOBYTES bytes.
        const bool small = pictures == 0 || k % 2 == 0;
        Write(path, small ? video : bases[static_cast<std::size_t>(k % kBaseImages)].toStdString());
        // Dates 17 days apart, over about nine years: many files share a month folder, as in a real library.
        SetLastWriteTime(path, 1300000000 + static_cast<std::time_t>(k % 200) * 86400 * 17);
    }
    std::printf("%d pictures with EXIF and %d files without in %d folders under %s\n", pictures, withoutExif, folders,
                root.c_str());
    return 0;
}

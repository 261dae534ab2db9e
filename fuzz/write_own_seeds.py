#!/usr/bin/env python3
# Writes the small hand-made seed files of fuzz/corpus/<target>/ (run from the checkout: fuzz/write_own_seeds.py fuzz/corpus).
import struct, zlib, os, sys
out = sys.argv[1]
def tiff(entries_ifd0, entries_exif):
    # little-endian TIFF: IFD0 at 8, then exif IFD, then data
    def ifd_bytes(entries, start, extra_ptr=None):
        ents = list(entries)
        if extra_ptr is not None:
            ents.append((34665, 4, 1, None))
        ents.sort(key=lambda e: e[0])
        n = len(ents)
        data_off = start + 2 + 12*n + 4
        body = struct.pack('<H', n); data = b''
        for tag, typ, count, val in ents:
            if tag == 34665 and val is None:
                body += struct.pack('<HHII', tag, 4, 1, extra_ptr[0]); continue
            if len(val) <= 4:
                body += struct.pack('<HHI', tag, typ, count) + val.ljust(4, b'\0')
            else:
                body += struct.pack('<HHII', tag, typ, count, data_off + len(data)); data += val
                if len(data) % 2: data += b'\0'
        body += struct.pack('<I', 0)
        return body + data
    ifd0_len = len(ifd_bytes(entries_ifd0, 8, [0]))
    exif_off = 8 + ifd0_len
    return b'II*\0' + struct.pack('<I', 8) + ifd_bytes(entries_ifd0, 8, [exif_off]) + ifd_bytes(entries_exif, exif_off)
def ascii(tag, s): b = s.encode() + b'\0'; return (tag, 2, len(b), b)
t = tiff([ascii(272, 'Seed Camera'), ascii(271, 'Maker'), (274, 3, 1, struct.pack('<H', 1))],
         [ascii(36867, '2019:05:01 10:20:30'), (33434, 5, 1, struct.pack('<II', 1, 60))])
def seg(marker, payload): return b'\xff' + bytes([marker]) + struct.pack('>H', len(payload) + 2) + payload
jpeg = b'\xff\xd8' + seg(0xE1, b'Exif\0\0' + t) + seg(0xDB, bytes([0]) + bytes(range(1, 65))) + \
       seg(0xC0, b'\x08\x00\x01\x00\x01\x01\x01\x11\x00') + seg(0xC4, b'\x00' + bytes([0,1]+[0]*14) + b'\x00') + \
       seg(0xDA, b'\x01\x01\x00\x00\x3f\x00') + b'\x00\x00' + b'\xff\xd9'
def box(t, c): return struct.pack('>I', 8 + len(c)) + t + c
def ftyp(major, compat): return box(b'ftyp', major + b'\0\0\0\0' + b''.join(compat))
canon = bytes.fromhex('85C0B687820F11E08111F4CE462B6A48')
cr3 = ftyp(b'crx ', [b'crx ', b'isom']) + box(b'moov', box(b'uuid', canon + box(b'CMT1', tiff([ascii(272, 'Canon EOS R')], [])) +
        box(b'CMT2', tiff([ascii(36867, '2020:01:02 03:04:05')], [])))) + box(b'mdat', b'\0' * 64)
heic = ftyp(b'heic', [b'mif1', b'heic']) + box(b'meta', b'\0' * 4 + box(b'hdlr', b'\0' * 8 + b'pict' + b'\0' * 13)) + box(b'free', b'\0' * 32)
mp4 = ftyp(b'isom', [b'isom', b'mp41']) + box(b'moov', box(b'mvhd', b'\0' * 100)) + box(b'mdat', b'Z' * 64)
jxl = box(b'JXL ', b'\r\n\x87\n') + ftyp(b'jxl ', [b'jxl ']) + box(b'Exif', b'\0\0\0\0' + t)
def riff_chunk(t, c): return t + struct.pack('<I', len(c)) + c + (b'\0' if len(c) % 2 else b'')
vp8l = b'\x2f' + bytes([0, 0, 0, 0]) + b'\x00\x00\x00\x00'  # 1x1 lossless header-ish
vp8x = bytes([0x08, 0, 0, 0]) + (0).to_bytes(3, 'little') + (0).to_bytes(3, 'little')
webp_body = b'WEBP' + riff_chunk(b'VP8X', vp8x) + riff_chunk(b'VP8L', vp8l) + riff_chunk(b'EXIF', t)
webp = b'RIFF' + struct.pack('<I', len(webp_body)) + webp_body
def png_chunk(t, c): return struct.pack('>I', len(c)) + t + c + struct.pack('>I', zlib.crc32(t + c))
png = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0)) + png_chunk(b'eXIf', t) + \
      png_chunk(b'IDAT', zlib.compress(b'\0\0')) + png_chunk(b'IEND', b'')
def pages_tiff(pages):
    # little-endian TIFF of uncompressed RGB pages (width, height, pixel bytes), one directory per page
    out = bytearray(b'II*\0' + struct.pack('<I', 8))
    for i, (w, h, pixels) in enumerate(pages):
        start = len(out)
        n = 9
        bps_off = start + 2 + 12 * n + 4
        data_off = bps_off + 6
        next_off = data_off + len(pixels) + (len(pixels) % 2)
        if i == len(pages) - 1: next_off = 0
        ents = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 3, bps_off), (259, 3, 1, 1), (262, 3, 1, 2),
                (273, 4, 1, data_off), (277, 3, 1, 3), (278, 3, 1, h), (279, 4, 1, len(pixels))]
        out += struct.pack('<H', n)
        for tag, typ, count, val in ents:
            out += struct.pack('<HHI', tag, typ, count) + (struct.pack('<HH', val, 0) if typ == 3 and count == 1 else struct.pack('<I', val))
        out += struct.pack('<I', next_off) + struct.pack('<HHH', 8, 8, 8) + pixels + (b'\0' if len(pixels) % 2 else b'')
    return bytes(out)
two_frame_gif = (b'GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
                 b'\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00'
                 b'\x21\xf9\x04\x00\x19\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x0c\x0a\x00\x3b')
bmp_pixels = bytes([0, 1, 0, 0, 1, 0, 0, 0])
bmp8 = b'BM' + struct.pack('<IHHI', 14 + 40 + 8 + len(bmp_pixels), 0, 0, 14 + 40 + 8) + \
       struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 8, 0, len(bmp_pixels), 2835, 2835, 2, 0) + \
       bytes([0, 0, 255, 0, 255, 128, 0, 0]) + bmp_pixels
def png_file(width, height, colour_type, rows):
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)) + \
           png_chunk(b'IDAT', zlib.compress(b''.join(b'\0' + r for r in rows))) + png_chunk(b'IEND', b'')
rgba_png = png_file(2, 2, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 9, 9, 9, 255])])
grey_png = png_file(3, 1, 0, [bytes([0, 128, 255])])
def png16_file(width, height, colour_type, transparent, samples):
    # 16-bit samples with a transparent colour: decoded with libpng rather than Qt's reader
    rows = [b''.join(struct.pack('>H', v) for x in range(width) for v in samples(x, y)) for y in range(height)]
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 16, colour_type, 0, 0, 0)) + \
           png_chunk(b'tRNS', struct.pack('>' + 'H' * len(transparent), *transparent)) + \
           png_chunk(b'IDAT', zlib.compress(b''.join(b'\0' + r for r in rows))) + png_chunk(b'IEND', b'')
rgb16_png = png16_file(3, 2, 2, (1, 2, 3), lambda x, y: (1, 2, 3) if x == y else (x * 30000, y * 60000, 7))
def icon(images):
    # each image (width, height, stored bytes): a 32-bit bitmap with its mask, or a PNG file
    out = struct.pack('<HHH', 0, 1, len(images)); offset = 6 + 16 * len(images); data = b''
    for w, h, stored in images:
        out += struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(stored), offset); offset += len(stored); data += stored
    return out + data
def icon_bitmap(w, h, bgra):
    return struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0) + bgra + b'\0' * (((w + 31) // 32 * 4) * h)
icons = icon([(1, 1, icon_bitmap(1, 1, bytes([0, 0, 255, 255]))), (2, 1, icon_bitmap(2, 1, bytes([255, 0, 0, 255, 0, 255, 0, 128]))),
              (2, 2, rgba_png)])
tiff_pages = pages_tiff([(2, 1, bytes([255, 0, 0, 0, 255, 0])), (1, 2, bytes([0, 0, 255, 200, 200, 200]))])
# The JPEG seed carrying itself as its embedded EXIF thumbnail (first directory, then the thumbnail's directory).
thumb_tiff = b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 1) + struct.pack('<HHI', 274, 3, 1) + struct.pack('<HH', 1, 0) + \
             struct.pack('<I', 26) + struct.pack('<H', 3) + struct.pack('<HHIHH', 259, 3, 1, 6, 0) + \
             struct.pack('<HHII', 513, 4, 1, 68) + struct.pack('<HHII', 514, 4, 1, len(jpeg)) + struct.pack('<I', 0) + jpeg
jpeg_with_thumbnail = b'\xff\xd8' + seg(0xE1, b'Exif\0\0' + thumb_tiff) + jpeg[2 + 4 + 6 + len(t):]
seeds = {
 'picture_bytes': {'exif.jpg': jpeg, 'exif.tif': t, 'raw.cr3': cr3, 'still.heic': heic, 'video.mp4': mp4, 'exif.jxl': jxl, 'exif.webp': webp, 'exif.png': png},
 'box_reader': {'raw.cr3': cr3, 'still.heic': heic, 'video.mp4': mp4, 'exif.jxl': jxl,
                'large-size.cr3': ftyp(b'crx ', [b'crx ']) + struct.pack('>I', 1) + b'moov' + struct.pack('>Q', 16 + 8 + 40) + box(b'uuid', canon + box(b'CMT1', t[:24]))},
 'picture_recode': {'exif.jpg': jpeg, 'thumbnail.jpg': jpeg_with_thumbnail, 'two-frames.gif': two_frame_gif,
                    'palette.bmp': bmp8, 'alpha.png': rgba_png, 'grey.png': grey_png, 'two-pages.tif': tiff_pages,
                    'transparent-colour-16.png': rgb16_png, 'three-sizes.ico': icons},
 'text_accumulator': {
   'appends': bytes([0, 5]) + b'C:/a\r' + bytes([1, 3]) + b'\n/b' + bytes([2]),
   'double-byte': bytes([11, 8]) + b'\xd5\xd5\xc6\xac \xa1\xa1x' + bytes([12, 8, 18, 3, 5, 13, 2]),
   'edits': bytes([11, 10]) + b'Hello Wrld' + bytes([3, 9, 1, b'X'[0], 0, 1, b'y'[0], 6, 4, 2, 9, 1, b'W'[0], 0, 10, 1, b'l'[0], 2, 76, 76, 0, 16, 0, 0, 17, 1, 4, 1, 6, 7, 5, 4, 1, b'!'[0], 4, 1, 4, 1, 6, 2]),
   'utf8-and-cut': bytes([11, 7]) + b'\xe4\xb8\xad\xe6\x96\x87\xe5' + bytes([2, 14, 15, 9, 2]) + b'\x96\x87' + bytes([0, 2, 0x1a, 0, 2]),
 },
}
for target, files in seeds.items():
    os.makedirs(os.path.join(out, target), exist_ok=True)
    for name, data in files.items():
        open(os.path.join(out, target, name), 'wb').write(data)

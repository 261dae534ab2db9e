#!/usr/bin/env python3
# Writes the small hand-made seed files of fuzz/corpus/<target>/ (run from the checkout: fuzz/write_own_seeds.py fuzz/corpus).
import struct, zlib, os, sys
out = sys.argv[1]
def tiff(entries_ifd0, entries_exif, head=b'II*\0', start=8, between=b''):
    # little-endian TIFF: the header (head, the offset of IFD0, `between`), IFD0 at start, then exif IFD, then data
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
    ifd0_len = len(ifd_bytes(entries_ifd0, start, [0]))
    exif_off = start + ifd0_len
    header = (head + struct.pack('<I', start) + between).ljust(start, b'\0')
    return header + ifd_bytes(entries_ifd0, start, [exif_off]) + ifd_bytes(entries_exif, exif_off)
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
def keys_meta(full, pairs):
    # QuickTime keys and their item list (each item a data box: UTF-8, locale 0); `full` adds the ISO full-box header
    keys = b''.join(struct.pack('>I', 8 + len(k)) + b'mdta' + k for k, _ in pairs)
    items = b''.join(box(struct.pack('>I', i + 1), box(b'data', struct.pack('>II', 1, 0) + v)) for i, (_, v) in enumerate(pairs))
    return box(b'meta', (b'\0' * 4 if full else b'') + box(b'hdlr', b'\0' * 8 + b'mdta' + b'\0' * 13) +
               box(b'keys', struct.pack('>II', 0, len(pairs)) + keys) + box(b'ilst', items))
mvhd1 = box(b'mvhd', bytes([1, 0, 0, 0]) + struct.pack('>QQIQ', 3709099805, 3709099805, 1000, 40) + b'\0' * 80)
keys_mov = ftyp(b'qt  ', [b'qt  ']) + box(b'mdat', b'Z' * 32) + box(b'moov', mvhd1 +
           keys_meta(False, [(b'com.apple.quicktime.creationdate', b'2021-07-14T11:30:05+0200'), (b'com.apple.quicktime.model', b'iPhone 12')]) +
           box(b'udta', box(b'\xa9mod', struct.pack('>HH', 6, 0x55c4) + b'DC-GH5')))
udta_keys_mp4 = ftyp(b'isom', [b'isom', b'mp41']) + box(b'moov', box(b'mvhd', b'\0' * 4 + struct.pack('>I', 3709099805) + b'\0' * 92) +
                box(b'udta', keys_meta(True, [(b'com.apple.quicktime.creationdate', b'2021-07-14T11:30:05Z')]))) + box(b'mdat', b'Z' * 32)
def avi_chunk(t, c): return t + struct.pack('<I', len(c)) + c + (b'\0' if len(c) % 2 else b'')
avi_body = b'AVI ' + avi_chunk(b'LIST', b'hdrl' + avi_chunk(b'avih', b'\0' * 56) + avi_chunk(b'IDIT', b'Wed Jul 14 11:30:05 2021\n\0')) + \
           avi_chunk(b'LIST', b'movi' + b'M' * 32)
avi = b'RIFF' + struct.pack('<I', len(avi_body)) + avi_body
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
# The camera raws that exiv2 parses: Canon CRW (a heap of directories: make and model in 0x2807 inside 0x300a, the
# date in 0x300a), Minolta MRW (a TIFF block), Fujifilm RAF (an embedded JPEG), and the TIFF-based ORF, RW2 and CR2.
def ciff_heap(data, entries):
    # entries: (tag, size, offset); the directory follows the data, its offset in the heap's last four bytes
    directory = struct.pack('<H', len(entries)) + b''.join(struct.pack('<HII', *e) for e in entries)
    return data + directory + struct.pack('<I', len(data))
make_model = b'Canon\0Canon EOS 10D\0'
props = ciff_heap(make_model, [(0x080a, len(make_model), 0)])
image_props = ciff_heap(props + struct.pack('<III', 1262304000, 0, 0), [(0x2807, len(props), 0), (0x180e, 12, len(props))])
crw = b'II' + struct.pack('<I', 26) + b'HEAPCCDR' + struct.pack('<I', 0x00010002) + b'\0' * 8 + \
      ciff_heap(image_props, [(0x300a, len(image_props), 0)])
mrw = b'\0MRM' + struct.pack('>I', 8 + len(t)) + b'\0TTW' + struct.pack('>I', len(t)) + t
raf_head = b'FUJIFILMCCD-RAW 0201FF383501' + b'FinePix S2Pro'.ljust(32, b'\0') + b'0100'.ljust(24, b'\0')
raf = raf_head + struct.pack('>IIIIII', 112, len(jpeg), 0, 0, 0, 0) + b'\0' * 4 + jpeg
raw_entries = ([ascii(272, 'Raw Camera'), ascii(271, 'Maker')], [ascii(36867, '2018:07:06 05:04:03')])
orf = tiff(*raw_entries, head=b'IIRO')
rw2 = tiff(*raw_entries, head=b'IIU\0', start=24)
cr2 = tiff(*raw_entries, start=16, between=b'CR\x02\0' + struct.pack('<I', 0))
# Programs of the image object target: operation, object, then the operation's bytes (see image_object_fuzz.cpp).
image_programs = {
    # load a PNG, clone it, let the original go, save the clone; load the GIF and walk its frames
    'clone-then-let-go': bytes([0, 0, 0, 3, 0, 1, 4, 0, 17, 1, 0, 2, 4, 7, 2, 1, 1, 6, 2, 5, 2, 17, 1]),
    # a multi-page TIFF save into memory, a page added from another object, completed; then one left open
    'multi-page-save': bytes([0, 0, 5, 0, 1, 0, 8, 0, 4, 0, 10, 0, 1, 0, 9, 0, 2, 8, 0, 3, 0, 5, 0]),
    # properties, palette, rotation and a thumbnail of the JPEG and the BMP, a stream handed over
    'edits': bytes([0, 0, 6, 13, 0, 0, 2, 4, ord('N'), ord('e'), ord('w'), 0, 1, 6, 0, 12, 0, 3, 11, 0, 2, 16, 12,
                    0, 1, 3, 14, 1, 0, 2, 0, 255, 0, 0, 0, 255, 0, 15, 2, 1, 1, 1, 16, 2, 2, 2, 7]),
}
def reader_program(content, operations):
    return struct.pack('<H', len(content)) + content + bytes(operations)
def count(n): return [n & 0xff, (n >> 8) & 0xff, n >> 16]
reader_programs = {
    # read the head, map the file, read past the end, seek back, read again
    'raw-file': reader_program(crw, [0] + count(26) + [5, 6, 0] + count(400) + [4, 0xfb, 0xff, 0x7f, 5] + [0] + count(8) + [3]),
    'page-sized': reader_program(bytes(range(256)) * 16, [0] + count(4000) + [5, 3, 3, 4, 0, 0, 0x80, 0, 5, 7, 2] + count(10)),
    # a read larger than the reader's block from inside the file
    'large-read': reader_program(bytes((i * 7 + 1) % 251 for i in range(9000)), [4, 100, 0, 0x80, 0] + [0] + count(70000) + [3, 5, 6, 7] + [1] + count(5000)),
}
# Videos of every container whose records are read: a maker's records in MP4 (Nikon's tags, Canon's uuid with its
# EXIF-style blocks, Sony's XML), ©day and XMP, an AVI with ICRD and DV in it, DV, an AVCHD transport stream, Matroska.
def le_tiff(tag, text):
    v = text.encode() + b'\0'
    return b'II*\0' + struct.pack('<IH', 8, 1) + struct.pack('<HHII', tag, 2, len(v), 26) + struct.pack('<I', 0) + v
nctg = box(b'NCTG', struct.pack('>IHH', 2, 2, 12) + b'NIKON D7000\0' + struct.pack('>IHH', 0x12, 2, 20) + b'2011:09:09 13:31:08\0')
maker_mp4 = ftyp(b'isom', [b'isom', b'mp41']) + box(b'moov', mvhd1 + box(b'udta', box(b'NCDT', nctg) + box(b'\xa9day', struct.pack('>HH', 25, 0x55c4) + b'2019-06-01T15:04:02+01:00') +
            box(b'XMP_', b'<x:xmpmeta><rdf:Description exif:DateTimeOriginal="2018-04-05T06:07:08+09:00"/></x:xmpmeta>')) +
            box(b'uuid', canon + box(b'CMT1', le_tiff(272, 'Canon EOS R5')) + box(b'CMT2', le_tiff(36867, '2021:03:04 05:06:07'))) +
            box(b'meta', b'\0' * 4 + box(b'xml ', b'\0' * 4 + b'<CreationDate value="2019-06-01T15:04:02+01:00"/><Device modelName="ILCE-7M3"/>'))) + box(b'mdat', b'Z' * 32)
def dv_sequence():
    seq = bytearray(150 * 80)
    seq[0:4] = b'\x1f\x07\x00\xbf'
    for block in range(3, 6):
        vaux = bytearray(b'\x5f\x07' + bytes([block - 3]) + b'\xff' * 77)
        if block == 3:
            vaux[3:18] = b'\x62\xff\xe4\x12\x05\x63\xc0\x00\x30\x18\x60\xff\xff\xff\xff'
        seq[block * 80:block * 80 + 80] = vaux
    return bytes(seq)
dv = dv_sequence()
avi_dv_body = b'AVI ' + avi_chunk(b'LIST', b'hdrl' + avi_chunk(b'avih', b'\0' * 56)) + avi_chunk(b'LIST', b'INFO' + avi_chunk(b'ICRD', b'2013-05-02T22:01+09:00\0')) + \
              avi_chunk(b'LIST', b'movi' + avi_chunk(b'00dc', dv))
avi_dv = b'RIFF' + struct.pack('<I', len(avi_dv_body)) + avi_dv_body
def transport_stream(record):
    sei = b'\x06\x05' + bytes([20 + len(record)]) + bytes.fromhex('17ee8c60f84d11d98cd60800200c9a66') + b'MDPM' + record + b'\x80'
    pes = b'\0\0\x01\xe0\0\0\x80\0\0' + b'\0\0\0\x01\x09\xf0\0\0\0\x01' + sei + b'\0\0\0\x01\x65\x88' + b'Z' * 32
    out = b''
    for at in range(0, len(pes), 184):
        out += b'\0\0\0\0\x47' + (b'\x50' if at == 0 else b'\x10') + b'\x11\x10' + pes[at:at + 184].ljust(184, b'\xff')
    return out + (b'\0\0\0\0\x47\x1f\xff\x10' + b'\xff' * 184) * 3
mts = transport_stream(b'\x04\x18\x12\x20\x12\x03\x19\x04\x15\x16\x17\xe0\x01\x08\x11\x11\xe4HDR-')
def ebml(i, data): return i + b'\x01' + struct.pack('>Q', len(data))[1:] + data
mkv = ebml(b'\x1a\x45\xdf\xa3', ebml(b'\x42\x82', b'matroska')) + ebml(b'\x18\x53\x80\x67',
      ebml(b'\x11\x4d\x9b\x74', ebml(b'\x4d\xbb', ebml(b'\x53\xab', b'\x15\x49\xa9\x66') + ebml(b'\x53\xac', struct.pack('>Q', 0)))) +
      ebml(b'\x15\x49\xa9\x66', ebml(b'\x44\x61', struct.pack('>q', 679999805000000000))) + ebml(b'\x1f\x43\xb6\x75', b'Z' * 32))
seeds = {
 'picture_bytes': {'exif.jpg': jpeg, 'exif.tif': t, 'raw.cr3': cr3, 'still.heic': heic, 'video.mp4': mp4, 'exif.jxl': jxl, 'exif.webp': webp, 'exif.png': png,
                   'raw.crw': crw, 'raw.mrw': mrw, 'raw.raf': raf, 'raw.orf': orf, 'raw.rw2': rw2, 'raw.cr2': cr2},
 'image_object': image_programs,
 'file_reader': reader_programs,
 'box_reader': {'raw.cr3': cr3, 'still.heic': heic, 'video.mp4': mp4, 'exif.jxl': jxl, 'keys.mov': keys_mov,
                'user-data-keys.mp4': udta_keys_mp4, 'dated.avi': avi, 'makers.mp4': maker_mp4, 'dv-info.avi': avi_dv,
                'sequence.dv': dv, 'avchd.mts': mts, 'dated.mkv': mkv,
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

/*
 * Turns or mirrors a JPEG picture by moving its blocks of coefficients, and works out the EXIF
 * orientation that goes with the result. TransformJpeg checks its input, allocates one zeroed
 * block of state, lets Run do the libjpeg work in it, copies the finished bytes out and frees what
 * was made, on success and failure alike. Run reads the headers, decides what part of the picture
 * goes out, reserves the target arrays, reads the coefficients, and has MoveBlocks fill the target
 * before the writer is finished. A libjpeg error jumps back into Run and becomes a status.
 * MotionOf gives the shared description of a rotate-flip code that the block moving, the
 * whole-block test and the orientation arithmetic build on.
 */
#include "imaging/picture/jpeg_transform.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace quorrin {

namespace {

// A 2 x 2 matrix of -1, 0 and 1: where a pixel's offset from the picture's centre goes.
struct Motion2 {
    int a, b, c, d;  // x' = a x + b y, y' = c x + d y

    // The product applies `o` first and the left matrix second, so the order of the factors
    // matters.
    Motion2 operator*(const Motion2& o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
    bool operator==(const Motion2&) const = default;
};

// The mirror stands on the left because BlockMotion mirrors after transposing. A quarter turn
// clockwise, {true, true, false}, gives {0, -1, 1, 0}: x' = -y, y' = x.
Motion2 MatrixOf(const BlockMotion& motion)
{
    const Motion2 transpose = motion.transpose ? Motion2{0, 1, 1, 0} : Motion2{1, 0, 0, 1};
    const Motion2 mirror{motion.mirrorX ? -1 : 1, 0, 0, motion.mirrorY ? -1 : 1};
    return mirror * transpose;
}

// What the EXIF orientations show: the stored picture moved as each says (1 as stored, 6 turned a quarter clockwise).
constexpr BlockMotion kOrientations[8] = {
    {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
    {true, false, false},  {true, true, false},  {true, true, true},  {true, false, true},
};

// libjpeg's errors end the transformation: back to the setjmp, whose frame holds nothing to destroy.
struct ErrorExit {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and Exit casts it
    // to the whole ErrorExit to reach `jump`.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that its error_exit does not return. The 1 is what setjmp yields in Run when it
// comes back a second time.
[[noreturn]] void Exit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }

// These two replace libjpeg's own handlers, which would print to standard error.
void Quiet(j_common_ptr, int) {}
void QuietOutput(j_common_ptr) {}

// A damaged progressive file may hold any number of scans; a real one has a dozen.
void LimitScans(j_common_ptr info)
{
    // Run installs this as the source's progress monitor, which libjpeg calls while it reads
    // coefficients. Leaving through Exit makes too many scans end like a libjpeg error.
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > 1000) {
        Exit(info);
    }
}

// Where the turned picture is written: one growing block of our own (libjpeg's memory destination hands back its
// block only when the picture is complete, so after a failure half-way the block it had grown to could not be freed).
struct Destination {
    // First for the same reason as in ErrorExit: the callbacks cast libjpeg's `dest` pointer back
    // to the whole Destination.
    jpeg_destination_mgr manager;
    unsigned char* data;
    std::size_t capacity;
    std::size_t limit;  // the most it may grow to
    std::size_t size;   // once complete
};

// libjpeg calls this when writing begins. The block starts at 65536 bytes and belongs to the Work,
// so a later jump leaves it to be freed by TransformJpeg.
void StartWriting(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->capacity = 1 << 16;
    destination->data = static_cast<unsigned char*>(std::malloc(destination->capacity));
    if (destination->data == nullptr) {
        Exit(reinterpret_cast<j_common_ptr>(info));
    }
    destination->manager.next_output_byte = destination->data;
    destination->manager.free_in_buffer = destination->capacity;
}

boolean GrowWriting(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    // free_in_buffer is not consulted here, as libjpeg does not keep it up to date when it calls
    // this function.
    const std::size_t used = destination->capacity;  // the whole block is full when libjpeg asks for more
    // Doubling goes 65536, 131072, 262144 and so on; the step that would pass the limit ends the
    // transformation instead.
    if (used * 2 > destination->limit) {
        Exit(reinterpret_cast<j_common_ptr>(info));
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(destination->data, used * 2));
    if (grown == nullptr) {
        Exit(reinterpret_cast<j_common_ptr>(info));  // the old block stays, and is freed with the work
    }
    destination->data = grown;
    destination->capacity = used * 2;
    // Writing goes on right behind the bytes already there; realloc may have moved the block, so
    // the old pointer can't be kept.
    destination->manager.next_output_byte = grown + used;
    destination->manager.free_in_buffer = destination->capacity - used;
    // TRUE tells libjpeg to carry on; FALSE would ask it to suspend the writing.
    return TRUE;
}

// Called when the picture is complete. A block of 131072 bytes with 31072 still free holds a
// picture of 100000 bytes.
void EndWriting(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->size = destination->capacity - destination->manager.free_in_buffer;
}

// The plain-C state of one transformation, so that a jump out of libjpeg skips no destructor.
struct Work {
    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    ErrorExit sourceErrors;
    ErrorExit targetErrors;
    jpeg_progress_mgr progress;
    // This flag and the next tell TransformJpeg which libjpeg objects exist and must be destroyed,
    // however far Run came.
    bool sourceMade = false;
    bool targetMade = false;
    Destination destination;
    // Taken from the source's image pool, not the target's, so they last only until the source is
    // finished or destroyed.
    jvirt_barray_ptr targetArrays[MAX_COMPONENTS];
};

// For a non-negative `a` and a positive `b`: 13 blocks in units of 2 need 7 units.
long RoundUpDivide(long a, long b) { return (a + b - 1) / b; }

// Fills the target's blocks from the source's: block (x, y) of a target component comes from the source block its
// motion maps there, transposed and with the mirrored frequencies' signs changed.
void MoveBlocks(Work& work, jvirt_barray_ptr* sourceArrays, const BlockMotion& motion, const int* targetWidths,
                const int* targetHeights, const int* regionWidths, const int* regionHeights)
{
    j_decompress_ptr source = &work.source;
    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& from = source->comp_info[c];
        // libjpeg pads its coefficient arrays to whole multiples of the sampling factor, so blocks
        // up to this padded size can be asked for, beyond the component's own.
        const long sourceRows = RoundUpDivide(from.height_in_blocks, from.v_samp_factor) * from.v_samp_factor;
        const long sourceColumns = RoundUpDivide(from.width_in_blocks, from.h_samp_factor) * from.h_samp_factor;
        // Rows are visited in rising order because the target arrays are requested without
        // zeroing, and libjpeg refuses a writing access that skips rows not yet written. For the
        // same reason each block of a row has to be filled.
        for (int y = 0; y < targetHeights[c]; ++y) {
            JBLOCKROW row = (*source->mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(source), work.targetArrays[c], static_cast<JDIMENSION>(y), 1, TRUE)[0];
            for (int x = 0; x < targetWidths[c]; ++x) {
                // Undo the mirrorings (within the moved region), then the transposition.
                int mx = x;
                int my = y;
                // The region's size as it is after the transposition. For a clockwise quarter turn
                // of 4 by 3 blocks the moved width is 3; target block (0, 0) gives mx = 2, my = 0,
                // hence source block (0, 2), the bottom left one. Blocks beyond the region are
                // padding and are not mirrored.
                const int movedWidth = motion.transpose ? regionHeights[c] : regionWidths[c];
                const int movedHeight = motion.transpose ? regionWidths[c] : regionHeights[c];
                if (motion.mirrorX && x < movedWidth) {
                    mx = movedWidth - 1 - x;
                }
                if (motion.mirrorY && y < movedHeight) {
                    my = movedHeight - 1 - y;
                }
                const int sx = motion.transpose ? my : mx;
                const int sy = motion.transpose ? mx : my;
                JCOEF* out = row[x];
                // A position past the padded source array gets zero coefficients; asking libjpeg
                // for a row outside the array would be an error.
                if (sx >= sourceColumns || sy >= sourceRows) {
                    std::memset(out, 0, sizeof(JBLOCK));
                    continue;
                }
                const JCOEF* in =
                    (*source->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(source), sourceArrays[c],
                                                       static_cast<JDIMENSION>(sy), 1, FALSE)[0][sx];
                for (int v = 0; v < DCTSIZE; ++v) {
                    for (int u = 0; u < DCTSIZE; ++u) {
                        const JCOEF value = motion.transpose ? in[u * DCTSIZE + v] : in[v * DCTSIZE + u];
                        // Odd horizontal frequencies change sign under mirrorX and odd vertical
                        // ones under mirrorY; where both apply, the two changes cancel. With a
                        // transposition and mirrorX, the target's u = 1, v = 0 is the negated
                        // in[8].
                        const bool negate = ((motion.mirrorX && (u & 1)) != (motion.mirrorY && (v & 1)));
                        out[v * DCTSIZE + u] = negate ? static_cast<JCOEF>(-value) : value;
                    }
                }
            }
        }
    }
}

// The steps that call libjpeg. Returns the status; the caller frees what `work` holds.
GpStatus Run(Work& work, std::span<const std::uint8_t> jpeg, std::int32_t rotateFlipType, bool trim,
             std::size_t memoryLimit, int& width, int& height)
{
    j_decompress_ptr source = &work.source;
    j_compress_ptr target = &work.target;
    source->err = jpeg_std_error(&work.sourceErrors.manager);
    work.sourceErrors.manager.error_exit = Exit;
    work.sourceErrors.manager.emit_message = Quiet;
    work.sourceErrors.manager.output_message = QuietOutput;
    target->err = jpeg_std_error(&work.targetErrors.manager);
    work.targetErrors.manager.error_exit = Exit;
    work.targetErrors.manager.emit_message = Quiet;
    work.targetErrors.manager.output_message = QuietOutput;
    // Both jump points have to be set before the first libjpeg call that can fail, and they stay
    // valid only while Run is active, which is why the libjpeg work is kept inside it.
    if (setjmp(work.sourceErrors.jump) != 0 || setjmp(work.targetErrors.jump) != 0) {
        return kGpGenericError;
    }
    // Creating the object clears the structure except for its error manager, so `err` is set
    // before this and the memory limit and progress monitor after it.
    jpeg_create_decompress(source);
    work.sourceMade = true;
    source->mem->max_memory_to_use = static_cast<long>(memoryLimit);
    work.progress.progress_monitor = LimitScans;
    source->progress = &work.progress;
    jpeg_mem_src(source, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // Markers are kept only if asked for before the header is read. 0xFFFF covers the longest
    // segment, so comments and the APP0 to APP15 segments are saved whole.
    jpeg_save_markers(source, JPEG_COM, 0xFFFF);
    for (int marker = 0; marker < 16; ++marker) {
        jpeg_save_markers(source, JPEG_APP0 + marker, 0xFFFF);
    }
    if (jpeg_read_header(source, TRUE) != JPEG_HEADER_OK) {
        return kGpUnknownImageFormat;
    }
    jpeg_calc_output_dimensions(source);  // the components' sizes in blocks

    const BlockMotion motion = MotionOf(rotateFlipType);
    // A picture of one component is not interleaved, so its unit is a single 8 x 8 block whatever
    // its sampling factors say.
    const int mcuWidth = source->num_components > 1 ? source->max_h_samp_factor * DCTSIZE : DCTSIZE;
    const int mcuHeight = source->num_components > 1 ? source->max_v_samp_factor * DCTSIZE : DCTSIZE;
    // Both flags are in the source's terms. Mirroring comes after transposing, so in a transposed
    // picture mirrorY reverses source columns and mirrorX source rows. A clockwise quarter turn
    // thus needs whole rows.
    const bool wholeColumns = (!motion.transpose && motion.mirrorX) || (motion.transpose && motion.mirrorY);
    const bool wholeRows = (!motion.transpose && motion.mirrorY) || (motion.transpose && motion.mirrorX);
    long regionWidth = source->image_width;  // the part of the picture that goes out
    long regionHeight = source->image_height;
    // With units of 16 pixels, a mirrored width of 100 becomes 96, the last 4 columns being
    // dropped.
    if (wholeColumns && regionWidth % mcuWidth != 0) {
        regionWidth -= regionWidth % mcuWidth;
    }
    if (wholeRows && regionHeight % mcuHeight != 0) {
        regionHeight -= regionHeight % mcuHeight;
    }
    const bool trimmed = regionWidth != static_cast<long>(source->image_width) ||
                         regionHeight != static_cast<long>(source->image_height);
    // A mirrored side shorter than one unit, such as 10 pixels in units of 16, is trimmed to 0 and
    // can't be transformed even with `trim`.
    if ((trimmed && !trim) || regionWidth == 0 || regionHeight == 0) {
        return kGpNotImplemented;
    }

    // The coefficients of both pictures, counted before any is read.
    std::size_t needed = 0;
    int targetWidths[MAX_COMPONENTS] = {};
    int targetHeights[MAX_COMPONENTS] = {};
    int regionWidths[MAX_COMPONENTS] = {};
    int regionHeights[MAX_COMPONENTS] = {};
    const long targetWidth = motion.transpose ? regionHeight : regionWidth;
    const long targetHeight = motion.transpose ? regionWidth : regionHeight;
    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& component = source->comp_info[c];
        // In a transposed picture the horizontal and vertical sampling factors change places, so
        // the target's sizes are computed with them swapped.
        const int h = motion.transpose ? component.v_samp_factor : component.h_samp_factor;
        const int v = motion.transpose ? component.h_samp_factor : component.v_samp_factor;
        const int maxH = motion.transpose ? source->max_v_samp_factor : source->max_h_samp_factor;
        const int maxV = motion.transpose ? source->max_h_samp_factor : source->max_v_samp_factor;
        // At a target width of 100 with 2 x 1 luminance sampling, luminance needs 13 blocks,
        // padded to 14 below, and chrominance with factor 1 needs 7.
        const long blocksWide = RoundUpDivide(targetWidth * h, static_cast<long>(maxH) * DCTSIZE);
        const long blocksHigh = RoundUpDivide(targetHeight * v, static_cast<long>(maxV) * DCTSIZE);
        targetWidths[c] = static_cast<int>(RoundUpDivide(blocksWide, h) * h);
        targetHeights[c] = static_cast<int>(RoundUpDivide(blocksHigh, v) * v);
        // The region's sizes stay in the source's orientation and unpadded, since MoveBlocks
        // mirrors within the real picture and swaps them itself.
        regionWidths[c] = static_cast<int>(RoundUpDivide(regionWidth * component.h_samp_factor,
                                                         static_cast<long>(source->max_h_samp_factor) * DCTSIZE));
        regionHeights[c] = static_cast<int>(RoundUpDivide(regionHeight * component.v_samp_factor,
                                                          static_cast<long>(source->max_v_samp_factor) * DCTSIZE));
        // Counts one more group of blocks each way than the padding needs: a component 7 blocks
        // wide with factor 2 counts as (4 + 1) * 2 = 10.
        const std::size_t sourceBlocks =
            static_cast<std::size_t>(RoundUpDivide(component.width_in_blocks, component.h_samp_factor) + 1) *
            static_cast<std::size_t>(component.h_samp_factor) *
            static_cast<std::size_t>(RoundUpDivide(component.height_in_blocks, component.v_samp_factor) + 1) *
            static_cast<std::size_t>(component.v_samp_factor);
        needed +=
            (sourceBlocks + static_cast<std::size_t>(targetWidths[c]) * static_cast<std::size_t>(targetHeights[c])) *
            sizeof(JBLOCK);
        // Tested while adding up, before libjpeg allocates the arrays' storage.
        if (needed > memoryLimit) {
            return kGpOutOfMemory;
        }
        // A request only registers the array. It has to come before jpeg_read_coefficients, which
        // gives storage to the arrays requested so far, the source's and these together.
        work.targetArrays[c] = (*source->mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(source), JPOOL_IMAGE, FALSE, static_cast<JDIMENSION>(targetWidths[c]),
            static_cast<JDIMENSION>(targetHeights[c]), static_cast<JDIMENSION>(v));
    }
    jvirt_barray_ptr* sourceArrays = jpeg_read_coefficients(source);
    if (sourceArrays == nullptr) {
        return kGpGenericError;
    }

    // The target's error manager, set at the start of Run, survives this call, which clears the
    // rest of the structure.
    jpeg_create_compress(target);
    work.targetMade = true;
    // Copies size, sampling and quantisation tables from the source, so the changes for the turned
    // picture must follow it.
    jpeg_copy_critical_parameters(source, target);
    target->image_width = static_cast<JDIMENSION>(targetWidth);
    target->image_height = static_cast<JDIMENSION>(targetHeight);
    if (motion.transpose) {
        for (int c = 0; c < target->num_components; ++c) {
            jpeg_component_info& component = target->comp_info[c];
            std::swap(component.h_samp_factor, component.v_samp_factor);
        }
        // Coefficient (u, v) of a transposed block was quantised as (v, u), so each table is
        // transposed too. Only the part above the diagonal is walked; walking it all would swap
        // each pair back.
        for (JQUANT_TBL* table : target->quant_tbl_ptrs) {
            if (table == nullptr) {
                continue;
            }
            for (int row = 0; row < DCTSIZE; ++row) {
                for (int column = row + 1; column < DCTSIZE; ++column) {
                    std::swap(table->quantval[row * DCTSIZE + column], table->quantval[column * DCTSIZE + row]);
                }
            }
        }
    }
    // Huffman tables are built from the moved coefficients instead of using libjpeg's default
    // ones.
    target->optimize_coding = TRUE;
    if (source->progressive_mode) {
        jpeg_simple_progression(target);
    }
    work.destination.manager.init_destination = StartWriting;
    work.destination.manager.empty_output_buffer = GrowWriting;
    work.destination.manager.term_destination = EndWriting;
    work.destination.limit = memoryLimit;
    target->dest = &work.destination.manager;
    // Starts the file but doesn't yet read the arrays, whose contents are encoded in
    // jpeg_finish_compress. Saved markers can be written only after this call, and the blocks may
    // still be filled.
    jpeg_write_coefficients(target, work.targetArrays);
    for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr; marker = marker->next) {
        const bool jfif =
            marker->marker == JPEG_APP0 && marker->data_length >= 5 && std::memcmp(marker->data, "JFIF", 5) == 0;
        const bool adobe =
            marker->marker == JPEG_APP0 + 14 && marker->data_length >= 5 && std::memcmp(marker->data, "Adobe", 5) == 0;
        // Copying these too would put two JFIF or Adobe segments into the result.
        if ((jfif && target->write_JFIF_header) || (adobe && target->write_Adobe_marker)) {
            continue;  // the writer makes its own
        }
        jpeg_write_marker(target, marker->marker, marker->data, marker->data_length);
    }
    MoveBlocks(work, sourceArrays, motion, targetWidths, targetHeights, regionWidths, regionHeights);
    // Encodes the target arrays, so it must precede jpeg_finish_decompress, which releases the
    // source's image pool that holds them.
    jpeg_finish_compress(target);
    jpeg_finish_decompress(source);
    // The caller's width and height are set only once both pictures are finished; an earlier
    // return or jump leaves them as they were.
    width = static_cast<int>(targetWidth);
    height = static_cast<int>(targetHeight);
    return kGpOk;
}

}  // namespace

// The flip follows the rotation, so it toggles mirrorX: a quarter turn is a transposition and
// mirrorX, and with FlipX the two mirrorings cancel, leaving the transposition. Codes not listed,
// no motion among them, give the default of nothing moved.
BlockMotion MotionOf(std::int32_t rotateFlipType)
{
    switch (rotateFlipType) {
        case kRotate90FlipNone:
            return {true, true, false};
        case kRotate180FlipNone:
            return {false, true, true};
        case kRotate270FlipNone:
            return {true, false, true};
        case kRotateNoneFlipX:
            return {false, true, false};
        case kRotate90FlipX:
            return {true, false, false};
        case kRotate180FlipX:
            return {false, false, true};
        case kRotate270FlipX:
            return {true, true, true};
        default:
            return {};
    }
}

// Applies the same rule as Run, but from the marker segments alone, so a caller can learn
// beforehand whether trimming will be needed.
bool NeedsWholeBlocks(const JpegSegments& segments, std::int32_t rotateFlipType)
{
    const BlockMotion motion = MotionOf(rotateFlipType);
    const bool wholeColumns = (!motion.transpose && motion.mirrorX) || (motion.transpose && motion.mirrorY);
    const bool wholeRows = (!motion.transpose && motion.mirrorY) || (motion.transpose && motion.mirrorX);
    return (wholeColumns && segments.width % McuWidth(segments) != 0) ||
           (wholeRows && segments.height % McuHeight(segments) != 0);
}

GpStatus TransformJpeg(std::span<const std::uint8_t> jpeg, std::int32_t rotateFlipType, bool trim,
                       std::size_t memoryLimit, std::vector<std::uint8_t>& out, int& width, int& height) noexcept
{
    if (rotateFlipType < kRotateNoneFlipNone || rotateFlipType > kRotate270FlipX) {
        return kGpInvalidParameter;
    }
    // 0xFF 0xD8 is the start-of-image marker. Too short or foreign input is turned away before any
    // libjpeg object exists.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return kGpUnknownImageFormat;
    }
    // Zeroed memory means that neither libjpeg object counts as made and the output block is null,
    // so the cleanup below works after a failure at any stage.
    auto* work = static_cast<Work*>(std::calloc(1, sizeof(Work)));
    if (work == nullptr) {
        return kGpOutOfMemory;
    }
    GpStatus status = Run(*work, jpeg, rotateFlipType, trim, memoryLimit, width, height);
    if (status == kGpOk) {
        // The function is noexcept, so a failed allocation for `out` has to become a status here.
        try {
            out.assign(work->destination.data, work->destination.data + work->destination.size);
        } catch (...) {
            status = kGpOutOfMemory;
        }
    }
    // Reached after success, an early return or a jump. libjpeg doesn't own the output block,
    // which is therefore freed separately.
    if (work->targetMade) {
        jpeg_destroy_compress(&work->target);
    }
    if (work->sourceMade) {
        jpeg_destroy_decompress(&work->source);
    }
    std::free(work->destination.data);
    std::free(work);
    return status;
}

int OrientationAfter(int orientation, std::int32_t rotateFlipType)
{
    const BlockMotion shown = orientation >= 1 && orientation <= 8 ? kOrientations[orientation - 1] : BlockMotion{};
    const Motion2 turn = MatrixOf(MotionOf(rotateFlipType));
    const Motion2 inverse{turn.a, turn.c, turn.b, turn.d};  // these matrices are orthogonal
    // Shown after = turn * shown * turn^-1 (the stored picture is turned, then shown as the new orientation says).
    const Motion2 after = turn * MatrixOf(shown) * inverse;
    for (int i = 0; i < 8; ++i) {
        if (MatrixOf(kOrientations[i]) == after) {
            return i + 1;
        }
    }
    // The eight orientations cover each combination of quarter turns and mirrorings, so the loop
    // finds a match before this.
    return 1;
}

}  // namespace quorrin

/*
 * Decodes the pictures that an index describes from one pixel file and hands them to a sink,
 * keeping totals of bytes, skips and errors and printing progress when verbose. A pass is started
 * once, fed entries one by one and then finished. run_pair_driver does this after loading both
 * files, while a caller with loaded data can drive the pass itself. The pass holds one working
 * image and one stretch index, reused from picture to picture, so a sink must copy or move out
 * what it wants to keep before the next entry.
 */
#include "picpair8/pair_driver.h"

#include <algorithm>
#include <cstdio>

#include "common/checked_size.h"
#include "picpair8/decode8.h"
#include "picpair8/pair_index.h"

namespace {

// The count was stored as the file's first 16-bit word less one: a word of 0 arrives here as -1
// and selects the 4bpp warning, while a word of 5 is reported as 4.
void report_pixel_file_count(const DATFILE* datf, const PAIR_FORMAT& format)
{
    const char* kind = format.pixel_stage.file_kind;
    if (datf->count == -1) {
        printf("The %s file informs of 4bpp content.\n", kind);
        printf("Warning - this is 8bpp extractor!\n");
    } else {
        printf("The %s file informs of %ld%s.\n", kind, static_cast<long>(datf->count), format.count_words);
    }
}

void report_byte_statistics(uint32_t readcount, const DATFILE* datf, const PAIR_FORMAT& format)
{
    printf("Done.\n");
    printf("Processed %lu of %lu bytes of %s file.\n", static_cast<unsigned long>(readcount),
           static_cast<unsigned long>(datf->filelength), format.pixel_stage.file_kind);
    // The subtraction wraps and the cast brings the sign back: 1000 bytes in the file and 1010
    // processed give -10, printed as 10 overlapping. Pictures that share bytes are each counted in
    // full, which is how the total can pass the file's length.
    const int32_t rest = static_cast<int32_t>(datf->filelength - readcount);
    if (rest >= 0)
        printf("Bytes skipped: %lld\n", static_cast<long long>(rest));
    else
        printf("Bytes overlapping: %lld\n", -static_cast<long long>(rest));
}

// The picture decoded with its indices (into `rows`, when given), saying
// whether it has transparent pixels and whether a drawn pixel holds 0; a
// picture that draws 0 is decoded a second time for its mask, added to
// *parts. Returns what decode8_picture returns, DECODE_NO_MEMORY (with
// *consumed 0) when the mask cannot be had either. Kept out of
// pass_pair_picture, whose every other picture (the classic tools' all)
// it would otherwise slow.
[[gnu::noinline]] int decode_telling_ambiguity(PAIR_PASS* pass, const TABFILE_ITEM& item, const PICTURE_RASTER* rows,
                                               int* parts, uint32_t* consumed, ENTRY_PICTURE* picture)
{
    uint64_t drawn = 0;
    IMAGEITEM& image = pass->image;
    const int result = decode8_picture_counted(&image, consumed, pass->datf, item.offset, item.width, item.height,
                                               *parts, &pass->stretches, rows, &drawn);
    if (!entry::decoded(entry_status_of_decode(result)))
        return result;
    // Built only after the decoding, because sizing the buffer may have moved it. Used when the
    // sink gave no rows of its own.
    const PICTURE_RASTER own{image.data.data(), ptrdiff_t(item.width), 0};
    // A 10 x 4 picture with 30 pixels drawn has 10 transparent ones; an 11th zero among its
    // indices must then have been drawn, and only a mask can tell it from the background.
    picture->transparent = drawn < uint64_t{item.width} * item.height;
    picture->background_drawn = decode8_zero_drawn(rows != nullptr ? *rows : own, item.width, item.height, drawn);
    if (!picture->background_drawn || (*parts & DECODE_MASK))
        return result;
    // The mask alone, decoded again: the same runs draw the same pixels.
    // Few pictures draw their background index, and this costs less than
    // a mask for every picture.
    *parts |= DECODE_MASK;
    // The second decoding's size goes into a throwaway, so the picture's bytes are not counted
    // twice.
    uint32_t again = 0;
    if (decode8_picture(&image, &again, pass->datf, item.offset, item.width, item.height, DECODE_MASK, &pass->stretches,
                        nullptr) == DECODE_NO_MEMORY) {
        *consumed = 0;
        return DECODE_NO_MEMORY;
    }
    return result;
}

}  // namespace

void report_no_memory(uint64_t bytes)
{
    printf(" Error - cannot allocate %llu bytes of memory.\n", static_cast<unsigned long long>(bytes));
}

// The pass keeps pointers to the format, the pixel data, the sink and the summary, so they must
// outlive it. Only the summary's count is set here; its other totals continue from what the caller
// put there.
bool start_pair_pass(PAIR_PASS* pass, const PAIR_FORMAT& format, const DATFILE* datf, uint64_t tab_length,
                     uint32_t count, int verbose, PICTURE_SINK& sink, PAIR_SUMMARY* summary)
{
    pass->format = &format;
    pass->datf = datf;
    pass->sink = &sink;
    pass->verbose = verbose;
    pass->summary = summary;
    summary->count = count;
    // The smaller of the two sizes keeps the index inside the buffer when the declared length
    // exceeds the data held.
    const uint32_t length = uint32_t(std::min<uint64_t>(datf->filelength, datf->data.size()));
    stretch_index_init(&pass->stretches, datf->data.data(), length, stretch_block_size(length, tab_length));
    if (verbose)
        pass->progress = console_progress_start(stdout);
    const uint64_t missing = sink.begin(count);
    if (missing != 0) {
        if (verbose)
            report_no_memory(missing);
        // With this false, later calls for pictures and for the finish do nothing, so a sink that
        // could not get its memory is never given an entry.
        pass->started = false;
        return false;
    }
    pass->started = true;
    return true;
}

void pass_pair_picture(PAIR_PASS* pass, uint32_t picnum, const TABFILE_ITEM& item)
{
    if (!pass->started)
        return;
    PAIR_ENTRY entry;
    entry.number = picnum;
    entry.offset = item.offset;
    entry.width = int32_t(item.width);
    entry.height = int32_t(item.height);
    // An entry the sink does not want leaves no trace: it is not decoded, not counted as skipped
    // and not passed to take.
    const int want = pass->sink->want(entry);
    if (want == 0)
        return;
    const int verbose = pass->verbose;
    PAIR_SUMMARY* summary = pass->summary;
    if (verbose)
        printf("\rPreparing picture%6lu from %06lx, %ux%u...", static_cast<unsigned long>(picnum),
               static_cast<unsigned long>(item.offset), static_cast<unsigned>(item.width),
               static_cast<unsigned>(item.height));
    ENTRY_PICTURE picture;
    bool decoded = false;
    // The offset test comes first, so a bad offset with a zero size is counted once.
    if (item.offset >= pass->datf->filelength) {
        if (verbose)
            printf("%s", pass->format->offset_skip);
        ++summary->skipnum;
        entry.status = entry::Status::Skipped;
    } else if (uint64_t{item.width} * item.height == 0) {
        if (verbose)
            printf(" Skipped - Picture dimensions are invalid.\n");
        ++summary->skipnum;
        entry.status = entry::Status::Skipped;
    } else {
        // If the sink wants something but neither part, parts is 0: the picture is only measured,
        // its bytes and errors are still counted, and the sink gets no picture.
        int parts = (want & PICTURE_INDICES ? DECODE_INDICES : 0) | (want & PICTURE_MASK ? DECODE_MASK : 0);
        PICTURE_RASTER raster;
        picture.in_raster =
            (parts & DECODE_INDICES) && pass->sink->indices_raster(entry, item.width, item.height, &raster);
        const PICTURE_RASTER* rows = picture.in_raster ? &raster : nullptr;
        // Ambiguity is judged by counting zeros among the indices, so it needs them decoded. The
        // call may add the mask to parts, which the lines below then read to offer it to the sink.
        const int result = (want & PICTURE_AMBIGUOUS_MASK) && (parts & DECODE_INDICES)
                               ? decode_telling_ambiguity(pass, item, rows, &parts, &entry.bytes, &picture)
                               : decode8_picture(&pass->image, &entry.bytes, pass->datf, item.offset, item.width,
                                                 item.height, parts, &pass->stretches, rows);
        entry.status = entry_status_of_decode(result);
        decoded = parts != 0 && entry::decoded(entry.status);
        if (decoded) {
            IMAGEITEM& image = pass->image;
            picture.width = image.width;
            picture.height = image.height;
            picture.indices = (parts & DECODE_INDICES) && !picture.in_raster ? image.data.data() : nullptr;
            picture.mask = parts & DECODE_MASK ? image.alpha.data() : nullptr;
            picture.indices_buffer = &image.data;
            picture.mask_buffer = &image.alpha;
        }
        // Added whatever the result: a damaged picture counts the bytes it consumed, and one
        // without memory adds 0.
        summary->readcount += entry.bytes;
        if (entry.status == entry::Status::Leak) {
            if (verbose)
                printf(" Error - colour leak out of picture size.\n");
            ++summary->errnum;
        } else if (entry.status == entry::Status::Truncated) {
            if (verbose)
                printf(" Error - end of DAT buffer, picture truncated.\n");
            ++summary->errnum;
        } else if (entry.status == entry::Status::NoMemory) {
            // Both buffers of the largest pictures a caller can ask for exceed 64 bits.
            uint64_t bytes = UINT64_MAX;
            checked_mul(uint64_t{item.width} * item.height,
                        uint64_t((parts & DECODE_INDICES ? 1 : 0) + (parts & DECODE_MASK ? 1 : 0)), &bytes);
            if (verbose)
                report_no_memory(bytes);
            ++summary->errnum;
        }
    }
    // Skipped and failed entries reach the sink too, with a null picture, so it can record their
    // status.
    pass->sink->take(entry, decoded ? &picture : nullptr);
    if (verbose)
        console_progress_shown(pass->progress, stdout);
}

void finish_pair_pass(PAIR_PASS* pass)
{
    if (pass->started && pass->verbose)
        printf("\rImages decoded, %lu skipped, %lu errors.\n", static_cast<unsigned long>(pass->summary->skipnum),
               static_cast<unsigned long>(pass->summary->errnum));
}

// Loads the index before the pixel file and returns the first failing stage's code, leaving
// *summary untouched. After both loads the result is 0 even if pictures fail or the sink cannot
// begin; picture errors are found in summary->errnum.
int run_pair_driver(const PAIR_FORMAT& format, const char* pixfname, const char* tabfname, int verbose,
                    PICTURE_SINK& sink, PAIR_SUMMARY* summary)
{
    PAIR_INDEX index;
    announce_load_stage(kTabStage, verbose);
    if (const int failed = end_load_stage(kTabStage, tabfname, read_pair_index(&index, tabfname, format), verbose))
        return failed;
    DATFILE datf;
    announce_load_stage(format.pixel_stage, verbose);
    if (const int failed = end_load_stage(format.pixel_stage, pixfname, read_datfile_data(&datf, pixfname), verbose))
        return failed;

    const uint32_t count = uint32_t(index.count);
    if (verbose) {
        printf("\n");
        printf("The TAB file informs of %lu pictures.\n", static_cast<unsigned long>(count));
        if (!pair_index_complete(index, format)) {
            printf("Warning - the TAB file contains incomplete entry at end.\n");
            printf(" The truncated entry will be skipped.\n");
        }
        report_pixel_file_count(&datf, format);
        printf("Decoding images ...");
    }
    *summary = PAIR_SUMMARY{};
    // The pixel file's 2-byte header counts as processed.
    summary->readcount = 2;
    PAIR_PASS pass;
    if (start_pair_pass(&pass, format, &datf, index.filelength, count, verbose, sink, summary)) {
        for (uint32_t picnum = 0; picnum < count; ++picnum)
            pass_pair_picture(&pass, picnum, pair_index_entry(index, picnum));
        finish_pair_pass(&pass);
    }
    // Printed even when the pass did not start; the total is then just the 2 header bytes.
    if (verbose)
        report_byte_statistics(summary->readcount, &datf, format);
    return 0;
}

#include "tools/pixdump/pair/pair_entries.h"

#include "picpair8/pair_driver.h"
#include "picpair8/pair_format.h"
#include "tools/pixdump4/walk4.h"

const char* entry_status_name(int status)
{
    switch (status) {
    case ENTRY_OK:
        return "ok";
    case ENTRY_SKIPPED:
        return "skipped";
    case ENTRY_LEAK:
        return "leak";
    case ENTRY_TRUNCATED:
        return "truncated";
    case ENTRY_EMPTY:
        return "empty";
    case ENTRY_END:
        return "end";
    case ENTRY_NO_MEMORY:
        return "no memory";
    default:
        return "unknown";
    }
}

namespace {

int entry_status_8bpp(int status)
{
    switch (status) {
    case PICTURE_OK:
        return ENTRY_OK;
    case PICTURE_SKIPPED_OFFSET:
    case PICTURE_SKIPPED_SIZE:
        return ENTRY_SKIPPED;
    case PICTURE_LEAK:
        return ENTRY_LEAK;
    case PICTURE_TRUNCATED:
        return ENTRY_TRUNCATED;
    default:
        return ENTRY_NO_MEMORY;
    }
}

struct PASS_8BPP_SINK : PAIR_SINK {
    ENTRY_SINK* sink = nullptr;

    int want(uint32_t picnum, const TABFILE_ITEM&) override
    {
        if (!sink->wants_pixels(picnum))
            return PICTURE_DECODE;
        return PICTURE_DECODE | PICTURE_INDICES | (sink->wants_mask() ? PICTURE_MASK : 0);
    }
    void take(PAIR_PICTURE& p) override
    {
        PAIR_ENTRY entry;
        entry.number = p.picnum;
        entry.offset = p.entry.offset;
        entry.width = int32_t(p.entry.width);
        entry.height = int32_t(p.entry.height);
        entry.bytes = p.consumed;
        entry.status = entry_status_8bpp(p.status);
        const bool decoded = entry.status == ENTRY_OK || entry_damaged(entry.status);
        if (!decoded || p.image == nullptr) {
            sink->take(entry, nullptr);
            return;
        }
        ENTRY_PICTURE picture;
        picture.width = p.image->width;
        picture.height = p.image->height;
        picture.indices = p.image->data.data();
        picture.mask = sink->wants_mask() ? p.image->alpha.data() : nullptr;
        picture.background = 0;
        sink->take(entry, &picture);
    }
};

int run_8bpp(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    const PAIR_FORMAT& format = pair->kind == PAIR_KIND_JTY ? kJtyPair : kDatPair;
    PASS_8BPP_SINK pass_sink;
    pass_sink.sink = &sink;
    PAIR_SUMMARY summary;
    PAIR_PASS pass;
    if (start_pair_pass(&pass, format, &pair->dat, pair->index.filelength, pair->count, 0, pass_sink, &summary)) {
        for (uint32_t picnum = 0; picnum < pair->count; ++picnum)
            pass_pair_picture(&pass, picnum, pair_index_entry(pair->index, picnum));
        finish_pair_pass(&pass);
    }
    return ENTRIES_DONE;
}

struct WALK_4BPP_SINK : PICTURE4_SINK {
    ENTRY_SINK* sink = nullptr;

    int want(int32_t picnum, const TAB4_ENTRY&) override
    {
        if (!sink->wants_pixels(uint32_t(picnum)))
            return PICTURE_DECODE;
        return PICTURE_DECODE | PICTURE_INDICES | (sink->wants_mask() ? PICTURE_MASK : 0);
    }
    static PAIR_ENTRY entry_of(int32_t picnum, const TAB4_ENTRY& tab)
    {
        PAIR_ENTRY entry;
        entry.number = uint32_t(picnum);
        entry.offset = tab.offset;
        entry.width = tab.width;
        entry.height = tab.height;
        return entry;
    }
    void take(const PICTURE4& p) override
    {
        PAIR_ENTRY entry = entry_of(p.picnum, p.entry);
        entry.bytes = p.consumed;
        if (p.entry.width == 0 || p.entry.height == 0) {
            entry.status = ENTRY_EMPTY;
        } else {
            entry.status = p.status == PICTURE_TRUNCATED ? ENTRY_TRUNCATED : ENTRY_OK;
        }
        if (p.pixels == nullptr || entry.status == ENTRY_EMPTY) {
            sink->take(entry, nullptr);
            return;
        }
        ENTRY_PICTURE picture;
        picture.width = uint32_t(p.width);
        picture.height = uint32_t(p.height);
        picture.indices = p.pixels;
        picture.mask = p.mask;
        picture.background = 255;
        sink->take(entry, &picture);
    }
    void ended(int32_t picnum, const TAB4_ENTRY& tab, int) override
    {
        PAIR_ENTRY entry = entry_of(picnum, tab);
        entry.status = ENTRY_END;
        sink->take(entry, nullptr);
    }
};

int run_4bpp(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    WALK_4BPP_SINK walk_sink;
    walk_sink.sink = &sink;
    uint32_t total = 0;
    rewind(pair->tab_stream.get());
    const int end = walk_tab_4bpp(pair->tab_stream.get(), pair->dat_stream.get(), pair->dat_length, walk_sink,
                                  &total, 0);
    return end == WALK4_NO_MEMORY ? ENTRIES_NO_MEMORY : ENTRIES_DONE;
}

}  // namespace

int run_pair_entries(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    if (pair->kind == PAIR_KIND_4BPP)
        return run_4bpp(pair, sink);
    return run_8bpp(pair, sink);
}

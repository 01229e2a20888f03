// The one vocabulary of what became of an entry: its names as pixdump.json
// holds them, read back, and the 8bpp decoder's result bits mapped into it.
#include <gtest/gtest.h>

#include "common/entry_status.h"
#include "picpair8/decode8.h"

namespace {

using entry::Status;

TEST(EntryStatus, EveryNameReadsBackAsItsStatusAndNoOtherTextDoes)
{
    const struct {
        Status status;
        const char* name;
    } cases[] = {{Status::Ok, "ok"},       {Status::Skipped, "skipped"}, {Status::Leak, "leak"},
                 {Status::Truncated, "truncated"}, {Status::Empty, "empty"},     {Status::End, "end"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(entry::status_name(c.status), c.name);
        // Starts at a status the table leaves out, so a call that returned true without storing
        // anything would fail the comparison below.
        Status read = Status::NoMemory;
        EXPECT_TRUE(entry::status_from_name(c.name, &read)) << c.name;
        EXPECT_EQ(read, c.status) << c.name;
    }
    // Kept out of the table because this name goes one way: it can be printed, but the loop below
    // expects the same text to be refused when read.
    EXPECT_STREQ(entry::status_name(Status::NoMemory), "out of memory");
    // Near misses in case and a trailing space show that matching is exact.
    for (const char* text : {"out of memory", "OK", "Skipped", "", "ok ", "unknown"}) {
        // No text here names this status, so finding it unchanged shows that a refusal leaves the
        // caller's value alone.
        Status read = Status::Empty;
        EXPECT_FALSE(entry::status_from_name(text, &read)) << text;
        EXPECT_EQ(read, Status::Empty) << text;
    }
}

TEST(EntryStatus, DecoderBitsMapLeakBeforeTruncatedAndNoMemoryAlone)
{
    EXPECT_EQ(entry_status_of_decode(0), Status::Ok);
    EXPECT_EQ(entry_status_of_decode(DECODE_LEAK), Status::Leak);
    EXPECT_EQ(entry_status_of_decode(DECODE_TRUNCATED), Status::Truncated);
    // With both bits set, one status must win, and the leak hides the truncation.
    EXPECT_EQ(entry_status_of_decode(DECODE_LEAK | DECODE_TRUNCATED), Status::Leak);
    EXPECT_EQ(entry_status_of_decode(DECODE_NO_MEMORY), Status::NoMemory);
    EXPECT_TRUE(entry::decoded(Status::Truncated) && entry::damaged(Status::Leak));
    EXPECT_FALSE(entry::decoded(Status::Skipped) || entry::decoded(Status::NoMemory) || entry::damaged(Status::Ok));
}

}  // namespace

// A byte sink for the PNG row writer (pixfmt::PngByteSink) that takes
// `room` bytes and then refuses, as an output that fills would.
#ifndef TESTS_SUPPORT_ROOM_SINK_H
#define TESTS_SUPPORT_ROOM_SINK_H

#include <cstddef>
#include <vector>

namespace testing_support {

struct RoomSink {
    size_t room = 0;
    std::vector<unsigned char> bytes;  // what it took
};

inline int room_sink(void* user, const unsigned char* data, size_t length)
{
    auto* sink = static_cast<RoomSink*>(user);
    if (sink->bytes.size() + length > sink->room)
        return 1;
    sink->bytes.insert(sink->bytes.end(), data, data + length);
    return 0;
}

}  // namespace testing_support

#endif

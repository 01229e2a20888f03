#include "common/files.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <cstring>
#include <new>
#include <stdexcept>
#ifdef _WIN32
#include <sys/stat.h>
#include <io.h>
#define PIXDUMP_FTELL64 _ftelli64
#define PIXDUMP_FSEEK64 _fseeki64
#else
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>
#define PIXDUMP_FTELL64 ftello
#define PIXDUMP_FSEEK64 fseeko
#endif

#include "common/stdio_file.h"

int32_t file_length(const char* path)
{
    StdioFile file = open_input_file(path);
    if (!file)
        return -1;
    return file_length_opened(file.get());
}

int32_t file_length_opened(FILE* fp)
{
    if (fp == nullptr)
        return -1;
    const long pos = ftell(fp);
    fseek(fp, 0, SEEK_END);
    const long length = ftell(fp);
    fseek(fp, pos, SEEK_SET);
    // The length is a 32-bit quantity throughout the file formats.
    return static_cast<int32_t>(static_cast<uint32_t>(length));
}

int64_t file_length_opened64(FILE* fp)
{
    if (fp == nullptr)
        return -1;
    const int64_t pos = PIXDUMP_FTELL64(fp);
    // A stream that cannot seek, such as a pipe, gives -1 here; read_whole_file_into then falls
    // back to 64 KiB for its first block.
    if (pos < 0 || PIXDUMP_FSEEK64(fp, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = PIXDUMP_FTELL64(fp);
    if (PIXDUMP_FSEEK64(fp, pos, SEEK_SET) != 0)
        return -1;
    return length;
}

int64_t stream_file_size(FILE* fp)
{
    if (fp == nullptr)
        return -1;
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(fp), &st) != 0)
        return -1;
#else
    struct stat st;
    if (fstat(fileno(fp), &st) != 0)
        return -1;
#endif
    // A pipe or device may report a size of 0, which would pass for an empty file; -1 keeps them
    // apart.
    if ((st.st_mode & S_IFMT) != S_IFREG || st.st_size < 0)
        return -1;
    return int64_t(st.st_size);
}

namespace {

template <class Buffer>
int read_stream_into(FILE* fp, size_t count, Buffer* out, int* error)
{
    int ignored = 0;
    int& err = error != nullptr ? *error : ignored;
    err = 0;
    // In blocks, so that a count larger than the file takes no more memory than its bytes.
    constexpr size_t kBlock = size_t{1} << 20;
    while (count > 0) {
        const size_t before = out->size();
        // Suppose read_within reserved exactly 11 bytes for a 10-byte file under a limit of 100:
        // 101 bytes are asked for, the spare capacity cuts that to 11, and fread's 10 already
        // shows the end.
        size_t want = count < kBlock ? count : kBlock;
        // Room the caller reserved (the file's measured length) is filled
        // before the buffer grows: a last block past it would double the
        // buffer for the few bytes that show the end.
        if (out->capacity() > before && out->capacity() - before < want)
            want = out->capacity() - before;
        try {
            out->resize(before + want);
        } catch (const std::bad_alloc&) {
            out->resize(before);
            err = ENOMEM;
            return 2;
        } catch (const std::length_error&) {
            out->resize(before);
            err = ENOMEM;
            return 2;
        }
        // fread need not set errno, so a value left by an earlier call must not pass for the
        // cause; EIO stands in when none is given.
        errno = 0;
        const size_t got = fread(out->data() + before, 1, want, fp);
        out->resize(before + got);
        count -= got;
        if (got < want) {
            if (ferror(fp)) {
                err = errno != 0 ? errno : EIO;
                return 3;
            }
            break;
        }
    }
    return 0;
}

}  // namespace

int read_stream_bytes(FILE* fp, size_t count, std::vector<unsigned char>* out, int* error)
{
    return read_stream_into(fp, count, out, error);
}

int read_stream_bytes(FILE* fp, size_t count, ByteBuffer* out, int* error)
{
    return read_stream_into(fp, count, out, error);
}

namespace {

template <class Buffer>
int read_within(const char* path, size_t limit, Buffer* out, int64_t* length, int* error)
{
    int ignored = 0;
    int& err = error != nullptr ? *error : ignored;
    out->clear();
    if (length != nullptr)
        *length = -1;
    if (names_a_pipe(path)) {
        err = ESPIPE;
        return 1;
    }
    errno = 0;
    StdioFile file = open_input_file(path);
    if (!file) {
        err = errno != 0 ? errno : ENOENT;
        return 1;
    }
    const int64_t size = stream_file_size(file.get());
    if (length != nullptr)
        *length = size;
    if (size < 0) {
        // A device (or what fstat cannot measure) has no length to refuse
        // before it is read, and may never end: no file of ours is one.
        err = ESPIPE;
        return 1;
    }
    if (uint64_t(size) > limit) {
        err = EFBIG;
        return 4;
    }
    {
        try {
            out->reserve(size_t(size) + 1);
        } catch (const std::exception&) {
            err = ENOMEM;
            return 2;
        }
    }
    // One byte past the measured size shows the end: a file that reads on
    // (still being written, or a system file whose size reads as 0 and that
    // never ends) is refused there, having cost no more than it said.
    const size_t wanted = size_t(size) + 1;
    const int r = read_stream_bytes(file.get(), wanted, out, &err);
    if (r != 0) {
        out->clear();
        return r;
    }
    if (out->size() > size_t(size)) {
        out->clear();
        err = 0;
        return 5;
    }
    if (out->size() > limit) {
        out->clear();
        err = EFBIG;
        return 4;
    }
    return 0;
}

}  // namespace

bool names_a_pipe(const char* path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat st;
    // A name that cannot be looked up counts as no pipe, so that read_within goes on to the open
    // and reports its errno.
    return stat(path, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
#endif
}

int read_whole_file_within(const char* path, size_t limit, std::vector<unsigned char>* out, int64_t* length, int* error)
{
    return read_within(path, limit, out, length, error);
}

int read_whole_file_within(const char* path, size_t limit, ByteBuffer* out, int64_t* length, int* error)
{
    return read_within(path, limit, out, length, error);
}

// A path ending in a separator gives an empty string. The backslash is looked for only when there
// is no slash, so "dir/a\b.tab" gives "a\b.tab".
const char* filename_from_path(const char* pathname)
{
    if (pathname == nullptr)
        return nullptr;
    // A forward slash wins over a backslash that follows it.
    if (const char* slash = strrchr(pathname, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(pathname, '\\'))
        return backslash + 1;
    return pathname;
}

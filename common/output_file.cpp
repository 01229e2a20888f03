// One output file from open to commit: the temporary or the name it is
// written under, the writes, the close, and what is removed on failure.
// How each mode reaches the name is in output_modes.cpp, the table a stop
// signal walks in output_pending.cpp.
#include "common/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "common/output_internal.h"
#include "common/output_pending.h"
#include "common/output_sys.h"

namespace output_internal {

namespace {

std::string temporary_name(const std::string& path, int attempt)
{
    const std::string folder = folder_of(path);
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%d-%d.tmp", sys_getpid(), attempt);
    return folder + "." + path.substr(folder.size()) + suffix;
}

bool write_failed(const OutputFile* out)
{
    return out->error != 0;
}

}  // namespace

int fail(OutputFile* out, int result)
{
    if (out->error == 0)
        out->error = errno != 0 ? errno : EIO;
    return result;
}

int unless_stopping(int result)
{
    return result != OUTPUT_OK && g_stopping.load() ? OUTPUT_STOPPED : result;
}

bool open_at(OutputFile* out, OpenHow how)
{
    const bool made = how == OPEN_CREATE;
    if (made) {
        install_cleanup_handlers();
        ++g_creating;
        out->slot = register_pending(out->temp_path.c_str());
        if (out->slot >= 0)
            g_pending[out->slot].file.store(kCreating);
        if (g_stopping.load()) {
            unregister_pending(out);
            --g_creating;
            errno = EINTR;
            return false;
        }
    }
    // A stop signal that comes during the open (the likeliest moment, the
    // open being the slowest step) on another thread waits for it; on this
    // one, it finds the name as kCreating and knows it for ours by a
    // descriptor of this process.
    out->fd = sys_open(out->temp_path.c_str(), how);
    const int open_error = errno;
    if (out->fd >= 0 && out->slot >= 0)
        g_pending[out->slot].file.store(slot_file(out->fd));
    if (made)
        --g_creating;
    if (out->fd < 0) {
        unregister_pending(out);
        errno = open_error;
        return false;
    }
    if (made && g_stopping.load()) {
        // The handler may have passed this entry already.
        out->open = true;
        close_and_remove(out);
        errno = EINTR;
        return false;
    }
    out->open = true;
    return true;
}

bool open_through(OutputFile* out, const std::string& name, OpenHow how)
{
    out->temp_path = name;
    out->through = true;
    return open_at(out, how);
}

bool open_temporary(OutputFile* out)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        out->temp_path = temporary_name(out->target, attempt);
        if (open_at(out, OPEN_CREATE))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool open_unnamed_or_temporary(OutputFile* out, const OutputSystem& system)
{
    install_cleanup_handlers();
    out->fd = open_unnamed(folder_of(out->target), system);
    if (out->fd >= 0) {
        out->unnamed = true;
        out->open = true;
        return true;
    }
    return open_temporary(out);
}

// The name goes before the descriptor is closed, so that the signal handler
// finds the file while it can still know it.
void close_and_remove(OutputFile* out)
{
    const bool remove = !out->through && !out->unnamed && !out->temp_path.empty() && out->open;
    if (!kRemovesOpenFiles) {
        if (out->fd >= 0)
            sys_close(out->fd);
        out->fd = -1;
    }
    if (remove)
        sys_unlink(out->temp_path.c_str());
    unregister_pending(out);
    if (out->fd >= 0)
        sys_close(out->fd);
    out->fd = -1;
    out->open = false;
    out->unnamed = false;
    out->temp_path.clear();
}

int close_output(OutputFile* out)
{
    if (!out->open || write_failed(out)) {
        if (out->error == 0)
            out->error = EBADF;
        close_and_remove(out);
        return OUTPUT_CANNOT_WRITE;
    }
    if (out->unnamed)
        return OUTPUT_OK;
    if (out->batch != nullptr && !add_to_batch(out->batch, out->temp_path, out->fd)) {
        out->error = ENOMEM;
        close_and_remove(out);
        return OUTPUT_CANNOT_WRITE;
    }
    errno = 0;
    // Out of the table before the descriptor closes (a batch knows it now).
    const int fd = out->fd;
    if (out->temp_path == out->target || out->through) {
        unregister_pending(out);
    } else if (out->slot >= 0) {
        // A temporary stays in the table until it is renamed: known by what it is, not its descriptor.
        PendingSlot& slot = g_pending[out->slot];
        if (sys_fstat(fd, &slot.made) == 0)
            slot.file.store(kClosed);
        else
            slot.file.store(kNoFile);
    }
    out->fd = -1;
    if (sys_close(fd) != 0) {
        fail(out, OUTPUT_CANNOT_WRITE);
        if (!out->through)
            sys_unlink(out->temp_path.c_str());
        unregister_pending(out);
        out->open = false;
        out->temp_path.clear();
        return OUTPUT_CANNOT_WRITE;
    }
    return OUTPUT_OK;
}

void forget(OutputFile* out)
{
    unregister_pending(out);
    out->open = false;
    out->unnamed = false;
    out->temp_path.clear();
}

int refuse_placing(OutputFile* out, int result, int error)
{
    out->error = error;
    if (out->unnamed) {
        sys_close(out->fd);
        out->fd = -1;
    } else {
        sys_unlink(out->temp_path.c_str());
    }
    forget(out);
    return result;
}

int output_open_on(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch,
                   const OutputSystem& system)
{
    return unless_stopping(open_output(out, path, mode, use, batch, system));
}

int output_commit_on(OutputFile* out, const OutputSystem& system)
{
    const int closed = close_output(out);
    return unless_stopping(closed == OUTPUT_OK ? place_output(out, system) : closed);
}

}  // namespace output_internal

using namespace output_internal;

OutputFile::~OutputFile()
{
    output_abandon(this);
}

int output_open(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch)
{
    return output_open_on(out, path, mode, use, batch, OutputSystem{});
}

int output_open_named(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use)
{
    return unless_stopping(open_output(out, path, mode, use, nullptr, OutputSystem{}, true));
}

int output_write(OutputFile* out, const void* data, size_t size)
{
    if (out->fd < 0 || out->error != 0) {
        if (out->error == 0)
            out->error = EBADF;
        return OUTPUT_CANNOT_WRITE;
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const long put = sys_write(out->fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            // Later writes fail too; what was made is removed at commit or
            // abandon, the descriptor kept open till then so that a stop
            // signal meanwhile still knows the file.
            return fail(out, OUTPUT_CANNOT_WRITE);
        }
        p += put;
        size -= size_t(put);
    }
    return OUTPUT_OK;
}

int output_commit(OutputFile* out)
{
    return output_commit_on(out, OutputSystem{});
}

void output_abandon(OutputFile* out)
{
    if (!out->open)
        return;
    close_and_remove(out);
}

int output_remove_stale(const std::string& path, std::error_code* error)
{
    namespace fs = std::filesystem;
    error->clear();
    const fs::file_status status = fs::symlink_status(fs::path(path), *error);
    if (status.type() == fs::file_type::not_found) {
        error->clear();
        return OUTPUT_OK;
    }
    if (status.type() != fs::file_type::regular)
        return *error ? OUTPUT_CANNOT_REMOVE : OUTPUT_NOT_REGULAR;
    return fs::remove(fs::path(path), *error) ? OUTPUT_OK : OUTPUT_CANNOT_REMOVE;
}

int output_remove_stale_folder(const std::string& path, std::error_code* error)
{
    error->clear();
    std::filesystem::remove_all(std::filesystem::path(path), *error);
    return *error ? OUTPUT_CANNOT_REMOVE : OUTPUT_OK;
}

int save_output_file(const std::string& path, const void* data, size_t size, OutputMode mode, int* error, OutputUse use,
                     OutputBatch* batch)
{
    OutputFile out;
    int result = output_open(&out, path, mode, use, batch);
    if (result == OUTPUT_OK)
        result = output_write(&out, data, size);
    if (result == OUTPUT_OK)
        result = output_commit(&out);
    else
        output_abandon(&out);
    if (error != nullptr)
        *error = result == OUTPUT_OK ? 0 : out.error;
    return result;
}

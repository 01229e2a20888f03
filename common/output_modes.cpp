// How each mode reaches the name (output_file.h lists them): what is looked
// at under the name first, what the file is written under, and how it is
// put in place at commit.
#include <cerrno>

#include "common/name_lookup.h"
#include "common/output_file.h"
#include "common/output_internal.h"
#include "common/output_sys.h"

namespace output_internal {

namespace {

// What a name that holds no regular file gives: a folder is refused, a
// device or pipe is written through at `through` where the use allows one,
// a name that cannot be checked is refused. kPlainName for a regular file,
// a link or nothing, which each mode takes its own way.
constexpr int kPlainName = -1;

int name_of_no_file(OutputFile* out, NameKind kind, const std::string& through)
{
    switch (kind) {
    case NAME_FOLDER:
        out->error = EISDIR;
        return OUTPUT_CANNOT_CREATE;
    case NAME_OTHER:
        if (out->use == OUTPUT_WITH_OTHERS)
            return OUTPUT_NOT_REGULAR;
        return open_through(out, through, OPEN_DEVICE) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
    case NAME_UNKNOWN:
        return fail(out, OUTPUT_CANNOT_CREATE);
    default:
        return kPlainName;
    }
}

int open_replace(OutputFile* out, NameKind kind)
{
    if (kind == NAME_LINK) {
        // Followed: the file it leads to is replaced, the link stays.
        if (!resolve_link(out->path.c_str(), &out->target))
            return fail(out, OUTPUT_CANNOT_CREATE);
        kind = name_kind(out->target.c_str());
        // One that leads to a link still is written through, as a device is.
        if (kind == NAME_LINK)
            kind = NAME_OTHER;
    }
    const int other = name_of_no_file(out, kind, out->target);
    if (other != kPlainName)
        return other;
    if (kind == NAME_REGULAR && !sys_writable(out->target.c_str()))
        return fail(out, OUTPUT_CANNOT_CREATE);
    return open_temporary(out) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
}

// Something had the name: a device or pipe is written through where allowed.
int taken_name(OutputFile* out, NameKind kind)
{
    const int other = name_of_no_file(out, kind, out->path);
    if (other != kPlainName)
        return other;
    out->error = EEXIST;
    return OUTPUT_EXISTS;
}

int open_new(OutputFile* out, const OutputSystem& system)
{
    const NameKind kind = name_kind(out->path.c_str());
    if (kind != NAME_ABSENT)
        return taken_name(out, kind);
    return open_unnamed_or_temporary(out, system) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
}

int open_new_in_place(OutputFile* out)
{
    out->temp_path = out->path;
    if (open_at(out, OPEN_CREATE))
        return OUTPUT_OK;
    out->temp_path.clear();
    if (errno != EEXIST)
        return fail(out, OUTPUT_CANNOT_CREATE);
    return taken_name(out, name_kind(out->path.c_str()));
}

int open_classic(OutputFile* out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        out->temp_path = out->path;
        if (open_at(out, OPEN_CREATE))
            return OUTPUT_OK;
        out->temp_path.clear();
        if (errno != EEXIST)
            return fail(out, OUTPUT_CANNOT_CREATE);
        switch (name_kind(out->path.c_str())) {
        case NAME_ABSENT:
            continue;  // gone again meanwhile: create it once more
        case NAME_FOLDER:
            out->error = EISDIR;
            return OUTPUT_CANNOT_CREATE;
        case NAME_REGULAR:
            if (!sys_writable(out->path.c_str()))
                return fail(out, OUTPUT_CANNOT_CREATE);
            return open_temporary(out) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
        case NAME_UNKNOWN:
            return fail(out, OUTPUT_CANNOT_CREATE);
        default:
            // A link, a device or a pipe: written through as a plain write would.
            return open_through(out, out->path, OPEN_THROUGH) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
        }
    }
    return fail(out, OUTPUT_CANNOT_CREATE);
}

}  // namespace

int open_output(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch,
                const OutputSystem& system, bool named)
{
    output_abandon(out);
    std::string name = path;
    if (!named && (mode == OUTPUT_REPLACE || mode == OUTPUT_NEW) && output_name(path, &name) != OUTPUT_OK) {
        out->path = path;
        out->target = path;
        out->error = EEXIST;
        return OUTPUT_AMBIGUOUS;
    }
    out->path = name;
    out->target = name;
    out->temp_path.clear();
    out->error = 0;
    out->mode = mode;
    out->use = use;
    out->batch = mode == OUTPUT_NEW_IN_PLACE ? batch : nullptr;
    out->through = false;
    out->unnamed = false;
    errno = 0;
    switch (mode) {
    case OUTPUT_NEW:
        return open_new(out, system);
    case OUTPUT_NEW_IN_PLACE:
        return open_new_in_place(out);
    case OUTPUT_IN_PLACE:
        return open_classic(out);
    case OUTPUT_REPLACE:
    default:
        return open_replace(out, name_kind(path.c_str()));
    }
}

int place_output(OutputFile* out, const OutputSystem& system)
{
    if (out->through || out->temp_path == out->target) {
        forget(out);
        return OUTPUT_OK;
    }
    if (out->unnamed) {
        errno = 0;
        if (!link_unnamed(out->fd, out->target.c_str()))
            return refuse_placing(out, errno == EEXIST ? OUTPUT_EXISTS : OUTPUT_CANNOT_CREATE,
                                  errno != 0 ? errno : EIO);
        const int fd = out->fd;
        out->fd = -1;
        if (sys_close(fd) != 0) {
            // Ours, made just now: it goes again.
            const int error = errno;
            sys_unlink(out->target.c_str());
            forget(out);
            out->error = error;
            return OUTPUT_CANNOT_WRITE;
        }
        forget(out);
        return OUTPUT_OK;
    }
    if (out->mode == OUTPUT_NEW) {
        errno = 0;
        if (!sys_publish(out->temp_path.c_str(), out->target.c_str(), system))
            return refuse_placing(out, errno == EEXIST ? OUTPUT_EXISTS : OUTPUT_CANNOT_CREATE,
                                  errno != 0 ? errno : EIO);
        forget(out);
        return OUTPUT_OK;
    }
    // Replacing: what holds the name is looked at again just before, and
    // only a regular file (or nothing) is renamed over.
    const NameKind now = name_kind(out->target.c_str());
    if (now != NAME_ABSENT && now != NAME_REGULAR)
        return refuse_placing(out, OUTPUT_NOT_REGULAR, now == NAME_FOLDER ? EISDIR : EEXIST);
    errno = 0;
    if (!sys_replace(out->temp_path.c_str(), out->target.c_str()))
        return refuse_placing(out, OUTPUT_CANNOT_CREATE, errno != 0 ? errno : EIO);
    forget(out);
    return OUTPUT_OK;
}

}  // namespace output_internal

int output_name(const std::string& path, std::string* name)
{
    *name = path;
#ifdef _WIN32
    return OUTPUT_OK;
#else
    std::string found;
    switch (find_input_file(path, &found)) {
    case FILE_LOOKUP_OTHER_CASE:
        *name = found;
        return OUTPUT_OK;
    case FILE_LOOKUP_AMBIGUOUS:
        return OUTPUT_AMBIGUOUS;
    default:
        return OUTPUT_OK;
    }
#endif
}

/*
 * Turns statuses into text with one switch and text back into statuses by comparing against that
 * switch's output, so both directions share one spelling.
 */
#include "common/entry_status.h"

namespace entry {

const char* status_name(Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::Skipped:
        return "skipped";
    case Status::Leak:
        return "leak";
    case Status::Truncated:
        return "truncated";
    case Status::Empty:
        return "empty";
    case Status::End:
        return "end";
    case Status::NoMemory:
        return "out of memory";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

bool status_from_name(const std::string& name, Status* status)
{
    // A new status must be listed here too before its name reads back.
    for (Status s : {Status::Ok, Status::Skipped, Status::Leak, Status::Truncated, Status::Empty, Status::End}) {
        if (name == status_name(s)) {
            *status = s;
            return true;
        }
    }
    return false;
}

}  // namespace entry

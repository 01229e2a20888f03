// Owner of a libspng context, for the PNG reader and writer.
#ifndef FORMATS_SPNG_CONTEXT_H
#define FORMATS_SPNG_CONTEXT_H

#include <spng.h>

#include <memory>

namespace pixfmt {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

// Null when the context cannot be allocated.
inline SpngContext new_spng_context(int flags)
{
    return SpngContext(spng_ctx_new(flags));
}

}  // namespace pixfmt

#endif

// The method 2 packer: the parse's matches as bit and byte codes, in
// chunks written in turn.
#ifndef RNC_PACK2_H
#define RNC_PACK2_H

#include "rnc/pack_internal.h"
#include "rnc/pack_parse.h"

namespace rnc_pack_internal {

struct Packer2 : PackState {
    using PackState::PackState;

    void pack(const Parse& parsed);
};

}  // namespace rnc_pack_internal

#endif

/*
 * Matches four leading bytes against the signature; the stream version peeks at them and hands
 * them to the buffer version.
 */
#include "common/rnc.h"

int32_t rnc_compressed_buf(const unsigned char* buff)
{
    if (buff[0] != 'R' || buff[1] != 'N' || buff[2] != 'C')
        return 0;
    return buff[3] == 0 ? 255 : buff[3];
}

int32_t rnc_compressed_file(FILE* fp)
{
    unsigned char head[4];
    const long pos = ftell(fp);
    const size_t got = fread(head, 1, sizeof head, fp);
    fseek(fp, pos, SEEK_SET);
    if (got < sizeof head)
        return 0;
    return rnc_compressed_buf(head);
}

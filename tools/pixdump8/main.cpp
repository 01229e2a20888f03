// pixdump8: every picture of an 8bpp TAB/DAT pair as a BMP file.
#include "picpair8/pair_tool.h"

int main(int argc, char** argv)
{
    const PAIR_TOOL tool = {"Zephrin Engine DAT/TAB Pair Extractor for 8bpp graphic", "pixdump8", &kDatPair};
    return run_pair_tool(argc, argv, tool);
}

// pixdumpj: every picture of a JTY/TAB pair as a BMP file.
#include "picpair8/pair_tool.h"
#include "tools/pixdumpj/pixdumpj.h"

int main(int argc, char** argv)
{
    const PAIR_TOOL tool = {"Zephrin Engine JTY/TAB Pair Extractor", "pixdumpj", ".jty", create_images_jtytab_idx};
    return run_pair_tool(argc, argv, tool);
}

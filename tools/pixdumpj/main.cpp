// pixdumpj: every picture of a JTY/TAB pair as a BMP file.
#include "picpair8/pair_tool.h"

int main(int argc, char** argv)
{
    const PAIR_TOOL tool = {"Zephrin Engine JTY/TAB Pair Extractor", "pixdumpj", &kJtyPair};
    return run_pair_tool(argc, argv, tool);
}

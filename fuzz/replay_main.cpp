// Runs fuzz inputs through a target without libFuzzer: each argument is a
// file or a folder of files. Used for the regression cases and the seeds.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int replay_file(const std::string& path)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) {
        fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> data;
    int c;
    while ((c = fgetc(fp)) != EOF)
        data.push_back(static_cast<uint8_t>(c));
    fclose(fp);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

int replay(const std::string& path, int* count)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "no such input: %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        ++*count;
        return replay_file(path);
    }
    int failed = 0;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] != '.')  // ".", ".." and notes such as .keep
                failed |= replay(path + "/" + name, count);
        }
        closedir(dir);
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int failed = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i)
        failed |= replay(argv[i], &count);
    fprintf(stderr, "replayed %d inputs\n", count);
    return failed;
}

// Runs a fuzz target on every file of its corpus, without libFuzzer: so that what fuzzing once
// found stays fixed, in the normal test run. Usage: TARGET_replay FILE_OR_FOLDER...

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

static int Replay(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    return 1;
}

int main(int argc, char **argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat info;
        if (stat(argv[i], &info) != 0) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(info.st_mode)) {
            replayed += Replay(argv[i]);
            continue;
        }
        DIR *folder = opendir(argv[i]);
        for (dirent *entry; folder != nullptr && (entry = readdir(folder)) != nullptr;)
            if (entry->d_name[0] != '.')
                replayed += Replay(std::string(argv[i]) + "/" + entry->d_name);
        if (folder != nullptr)
            closedir(folder);
    }
    std::fprintf(stderr, "replay: %d inputs, no failure\n", replayed);
    return replayed > 0 ? 0 : 1;
}

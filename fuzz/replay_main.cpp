// Runs the fuzz target over files and directories of saved inputs, so that
// builds without libFuzzer still exercise the corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Resolved at link time, so each replay program runs the one target it is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// False means only that the file could not be opened; a failed check inside the target aborts the
// whole process.
bool Replay(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        // With the error code overload a missing path yields false instead of throwing, then fails
        // to open in Replay and is reported.
        if (std::filesystem::is_directory(path, error)) {
            // Subdirectories are not entered, and an unopenable file here is passed over
            // uncounted.
            for (const auto &entry : std::filesystem::directory_iterator(path, error))
                if (entry.is_regular_file() && Replay(entry.path()))
                    ++replayed;
        } else if (Replay(path)) {
            ++replayed;
        } else {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    }
    // An empty corpus directory must not pass as a successful run.
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs replayed\n");
        return 1;
    }
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}

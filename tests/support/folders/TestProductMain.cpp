// A stand-in for a product in end-to-end tests: it appends one line to "started.txt" beside its
// own executable, naming its file, its size in bytes and its arguments, then ends. When it was
// started with VELMARO_UPDATE_PASSWORD in its environment it also writes "inherited.txt".
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char* argv[])
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = std::filesystem::absolute(argv[0], error);
    }
    const std::uintmax_t size = std::filesystem::file_size(self, error);
    std::ofstream log(self.parent_path() / "started.txt", std::ios::app | std::ios::binary);
    log << self.filename().string() << '\t' << (error ? 0 : size);
    for (int i = 1; i < argc; ++i) {
        log << '\t' << argv[i];
    }
    log << '\n';
    if (std::getenv("VELMARO_UPDATE_PASSWORD") != nullptr) {
        std::ofstream(self.parent_path() / "inherited.txt") << "password inherited\n";
    }
    return 0;
}

// A benchmark's own working directory: made fresh and entered, then left and removed.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

// The constructor moves the whole process into the new folder, so relative paths resolve there
// until the destructor returns to the saved one.
class ScratchDirectory {
public:
    // The random suffix keeps runs under the same name apart.
    explicit ScratchDirectory(std::string_view name)
        : original_(std::filesystem::current_path()),
          directory_(std::filesystem::temp_directory_path() /
                     (std::string(name) + "-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(directory_);
        std::filesystem::current_path(directory_);
    }
    ~ScratchDirectory()
    {
        // The error_code overloads report failure without throwing from the destructor; leaving
        // comes first because some systems refuse to remove a current directory.
        std::error_code error;
        std::filesystem::current_path(original_, error);
        std::filesystem::remove_all(directory_, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
    std::filesystem::path original_;
    std::filesystem::path directory_;
};

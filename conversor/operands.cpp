/*
 * Turns one command-line operand into the list of files to convert, or into a Failure that says
 * why there are none. expandOperand tries a folder first, then a missing name with no extension,
 * then a literal path, and only last a wildcard. Folders and wildcards share matchingFiles, which
 * filters one directory, without descending, through matchesWildcard.
 */
#include "operands.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "conversor_messages.h"
#include "extraction_log.h"
#include "file_io.h"

namespace fs = std::filesystem;
using namespace conversor_messages;

namespace {

constexpr std::string_view kWildcards = "*?";
constexpr std::string_view kGraphicsPattern = "grafico_*.bin";

bool sameCharacter(char patternCharacter, char nameCharacter)
{
#ifdef _WIN32
    // std::tolower is undefined for negative values other than EOF, hence the cast through
    // unsigned char for bytes above 127.
    const auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return fold(patternCharacter) == fold(nameCharacter);
#else
    return patternCharacter == nameCharacter;
#endif
}

bool hasWildcard(const fs::path& part)
{
    return part.string().find_first_of(kWildcards) != std::string::npos;
}

// The regular files of `folder` whose names match `pattern`, each as folder / name, sorted.
std::vector<fs::path> matchingFiles(const fs::path& folder, std::string_view pattern)
{
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code overloads keep this from throwing: a folder that cannot be opened yields an
    // empty list, which expandOperand turns into a Failure.
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->is_regular_file(error) && matchesWildcard(pattern, name))
            files.push_back(folder.empty() ? fs::path(name) : folder / name);
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Greedy with one backtrack point: the last "*" seen absorbs one more character each retry.
    size_t p = 0, n = 0;
    size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        // A "*" in the pattern must not match as a literal, even against a "*" in the name, or it
        // would stand for that one character only.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && sameCharacter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // With "*ab" and "aab", "b" fails at the second "a", so the star takes the first "a"
            // and matching resumes at index 1.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Result<std::vector<fs::path>> expandOperand(const fs::path& operand)
{
    std::error_code error;
    if (fs::is_directory(operand, error)) {
        std::vector<fs::path> files = matchingFiles(operand, kGraphicsPattern);
        if (files.empty()) return Failure(kNoGraphicsInFolder);
        return files;
    }
    // A name with no extension that is not there was meant as a folder: said so, not as a file
    // of an unknown kind.
    if (!hasWildcard(operand) && lowerExtension(operand).empty() && !fs::exists(fs::symlink_status(operand, error))) {
        // A trailing separator leaves filename() empty, so "x/" takes its name from the parent
        // path, "x".
        const fs::path name = operand.filename().empty() ? operand.parent_path().filename() : operand.filename();
        if (lowerCase(utf8FromPath(name)) == kGraphicsDirectory) return Failure(kNoGraphicsFolder);
        return Failure(kNoSuchName);
    }
    // Existence comes before expansion, so a file really named "a*.bin" stands for itself alone.
    if (fs::exists(operand, error) || !hasWildcard(operand)) return std::vector<fs::path>{operand};
    if (hasWildcard(operand.parent_path())) return Failure(kNoMatch);
    std::vector<fs::path> files = matchingFiles(operand.parent_path(), operand.filename().string());
    if (files.empty()) return Failure(kNoMatch);
    return files;
}

// The census: what FileCensus finds of many names in few folders, each folder listed once.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cwctype>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "file_io.h"
#include "file_steps.h"
#include "message.h"
#include "shared_messages.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kFoldsCase = true;
#else
constexpr bool kFoldsCase = false;
#endif

}  // namespace

#ifdef _WIN32
namespace {

// The folder's entries from one listing, each with its identity and kind as fileIdentity and
// isPlaceForAFile would find them: the volume's serial number taken once from the folder, each
// file's index from the listing itself. A link or other reparse point is left to be looked at
// alone. False when the folder cannot be listed (`absent` when it is not there).
bool listWithIdentities(const fs::path& folder, std::map<std::string, std::optional<FileCensus::Facts>>& entries, bool& absent)
{
    HANDLE directory = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool listed = GetFileInformationByHandle(directory, &information) != 0;
    std::vector<uint64_t> buffer(8 * 1024);  // 64 KiB, aligned as the entries must be
    const size_t size = buffer.size() * sizeof(uint64_t);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (listed) {
        if (!GetFileInformationByHandleEx(directory, kind, buffer.data(), static_cast<DWORD>(size))) {
            listed = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0; listed;) {
            const size_t nameAt = at + offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
            if (nameAt > size) {
                listed = false;
                break;
            }
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
            if (entry->FileNameLength > size - nameAt) {
                listed = false;
                break;
            }
            const std::wstring wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (wide != L"." && wide != L"..") {
                const auto [facts, first] = entries.try_emplace(lowerCase(utf8FromPath(fs::path(wide))));
                // Two names in other cases (a folder that tells them apart): which one a name
                // reaches is the system's to say, so neither is answered from the listing.
                if (!first) facts->second.reset();
                else if ((entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                {
                    const bool file = (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
                    facts->second = FileCensus::Facts{
                        file_steps::identityOfFile(information.dwVolumeSerialNumber, static_cast<uint64_t>(entry->FileId.QuadPart)),
                        file, false, false,
                        file && (entry->FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0
                            ? std::optional(FileStamp{static_cast<uint64_t>(entry->EndOfFile.QuadPart), entry->LastWriteTime.QuadPart})
                            : std::nullopt};
                }
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    CloseHandle(directory);
    return listed;
}

}  // namespace
#endif

const FileCensus::Folder& FileCensus::folderOf(std::basic_string_view<fs::path::value_type> folderText)
{
    if (const auto known = folders_.find(folderText); known != folders_.end()) return known->second;
    const auto known = folders_.try_emplace(fs::path::string_type(folderText)).first;
    Folder& listing = known->second;
    const fs::path folder(known->first);
    // The identity fileIdentity gives a missing name there, up to the name (in lower case where
    // names are in either case).
    fs::path resolved = resolvedPath(folder) / "";
#ifdef _WIN32
    std::wstring folded = resolved.wstring();
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
    resolved = fs::path(folded);
    listing.missingPrefix = "n:" + utf8FromPath(resolved);
    bool absent = false;
    listing.listed = listWithIdentities(folder, listing.entries, absent) || absent;
    if (!listing.listed || absent) listing.entries.clear();
#else
    listing.missingPrefix = "n:" + utf8FromPath(resolved);
    std::error_code error;
    std::vector<std::string> names;
    // A folder that is not there holds no file; one that cannot be read whole tells nothing.
    if (!file_steps::listNames(folder, names, error)) {
        listing.listed = error == std::errc::no_such_file_or_directory;
        return listing;
    }
    for (std::string& name : names) listing.entries.try_emplace(lowerCase(std::move(name)));
    listing.listed = true;
#endif
    return listing;
}

const FileCensus::Facts& FileCensus::of(const fs::path& filePath)
{
    if (const auto known = facts_.find(filePath.native()); known != facts_.end()) return known->second;
    const std::optional<size_t> plain = file_steps::plainNameAt(filePath);
    const fs::path::string_type& text = filePath.native();
    const std::string name = plain ? std::string(text.begin() + static_cast<std::ptrdiff_t>(*plain), text.end()) : std::string();
    const Folder* listing = nullptr;
    if (plain) {
        const std::basic_string_view<fs::path::value_type> whole(text);
        listing = &folderOf(*plain == 0 ? fs::path(".").native() : whole.substr(0, *plain == 1 ? 1 : *plain - 1));
    }
    bool missing = false;
    const std::optional<Facts>* told = nullptr;  // what the listing told of the name
    if (listing && listing->listed && listing->entries.empty()) {
        missing = true;
    } else if (listing && listing->listed) {
        const auto entry = listing->entries.find(lowerCase(name));
        missing = entry == listing->entries.end();
        if (!missing) told = &entry->second;
    }
    Facts facts;
    if (missing) {
        // The folder's resolved name is normal already, and a plain name adds nothing to undo.
        facts = {listing->missingPrefix + (kFoldsCase ? lowerCase(name) : name), true, true, false, std::nullopt};
    } else if (told && *told) {
        facts = **told;
    } else {
#ifndef _WIN32
        struct stat status {};
        if (!filePath.empty() && lstat(filePath.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
            facts = {file_steps::identityOfFile(status.st_dev, status.st_ino), S_ISREG(status.st_mode), false, false,
                     S_ISREG(status.st_mode) ? std::optional(file_steps::stampOf(status)) : std::nullopt};
        } else
#endif
        {
            std::error_code error;
            const fs::file_type type = fs::symlink_status(filePath, error).type();
#ifdef _WIN32
            const std::optional<FileStamp> stamp = fileStampOf(filePath);
#else
            const std::optional<FileStamp> stamp;  // here a link or no file: lstat above took every regular one
#endif
            facts = {fileIdentity(filePath), isPlaceForAFile(filePath), type == fs::file_type::not_found,
                     type == fs::file_type::symlink, stamp};
        }
    }
    return facts_.emplace(filePath.native(), std::move(facts)).first->second;
}

Status checkOutputsApart(FileCensus& census, std::span<const fs::path> inputs, std::span<const fs::path> outputs)
{
    std::map<std::string, const fs::path*> files;  // identity -> the name the run gave
    for (const fs::path& input : inputs) files.emplace(census.of(input).identity, &input);
    for (const fs::path& output : outputs) {
        const auto [found, added] = files.emplace(census.of(output).identity, &output);
        if (!added) return Failure(kOutputIsAnotherFile, utf8FromPath(output), utf8FromPath(*found->second));
    }
    return {};
}

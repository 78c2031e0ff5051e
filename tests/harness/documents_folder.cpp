/*
 * Redirects the current user's Documents folder to another directory while an object lives, and
 * undoes it afterwards. The constructor saves both registry values before it changes anything,
 * then prepares the directory and writes its path under both keys. The destructor writes back the
 * saved bytes and types, or deletes a value that did not exist before, and only then removes the
 * directory. Failures while removing files are ignored; failures in the setup show in ready_.
 */
#include "tests/harness/documents_folder.h"

#include <windows.h>

namespace {
const wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

bool readValue(const wchar_t *key, unsigned long *type, std::vector<unsigned char> *data) {
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kExplorer) + key).c_str(), 0, KEY_QUERY_VALUE, &handle))
        return false;
    DWORD size = 0;
    // The first query passes no buffer and learns only the size; the second fills the vector
    // resized to it.
    bool read = RegQueryValueExW(handle, L"Personal", nullptr, type, nullptr, &size) == ERROR_SUCCESS;
    if (read) {
        data->resize(size);
        read = RegQueryValueExW(handle, L"Personal", nullptr, type, data->data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(handle);
    return read;
}

bool writeValue(const wchar_t *key, unsigned long type, const void *data, size_t size) {
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kExplorer) + key).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &handle, nullptr))
        return false;
    const bool written =
        RegSetValueExW(handle, L"Personal", 0, type, static_cast<const BYTE *>(data), DWORD(size)) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

void deleteValue(const wchar_t *key) {
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kExplorer) + key).c_str(), 0, KEY_SET_VALUE, &handle)) return;
    RegDeleteValueW(handle, L"Personal");
    RegCloseKey(handle);
}
} // namespace

void removeTreeW(const std::wstring &path) {
    // One trailing backslash is dropped, so "C:\a\" and "C:\a" both search "C:\a\*".
    const std::wstring folder = !path.empty() && path.back() == L'\\' ? path.substr(0, path.size() - 1) : path;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTreeW(child);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring profileFolderW() {
    wchar_t profile[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs, so a length of MAX_PATH or
    // more counts as no answer.
    return length > 0 && length < MAX_PATH ? std::wstring(profile, length) : std::wstring();
}

DocumentsAt::DocumentsAt(const std::wstring &folder, bool keep) : folder_(folder), keep_(keep) {
    user_.present = readValue(L"User Shell Folders", &user_.type, &user_.data);
    shell_.present = readValue(L"Shell Folders", &shell_.type, &shell_.data);
    if (!keep_) removeTreeW(folder_);
    // The registry counts bytes and includes the terminator: a path of 10 characters gives 22.
    const size_t size = (folder_.size() + 1) * sizeof(wchar_t);
    const DWORD attributes = GetFileAttributesW(folder_.c_str());
    const bool there = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    ready_ = (there || CreateDirectoryW(folder_.c_str(), nullptr)) &&
             writeValue(L"User Shell Folders", REG_EXPAND_SZ, folder_.c_str(), size) &&
             writeValue(L"Shell Folders", REG_SZ, folder_.c_str(), size);
}

DocumentsAt::~DocumentsAt() {
    for (const auto &[key, saved] : {std::pair<const wchar_t *, const Saved *>{L"User Shell Folders", &user_},
                                     std::pair<const wchar_t *, const Saved *>{L"Shell Folders", &shell_}}) {
        if (saved->present) writeValue(key, saved->type, saved->data.data(), saved->data.size());
        else deleteValue(key);
    }
    if (!keep_) removeTreeW(folder_);
}

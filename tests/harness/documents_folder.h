// The user's Documents folder moved for a scope, as a player's may be named: through the
// Personal values under HKCU's "User Shell Folders" and "Shell Folders", which Wine's shell reads
// as Windows' does. Both values and the folder are put back at the end, whatever failed meanwhile.
#pragma once
#include <string>
#include <vector>

// Removes a folder and everything in it, named in UTF-16 (a name the code page may not hold).
void removeTreeW(const std::wstring &path);

// The user's profile folder (%USERPROFILE%), in UTF-16.
std::wstring profileFolderW();

class DocumentsAt {
  public:
    // folder: a full path, made empty (removed first if a killed run left it) and removed at the
    // end; with keep, what it holds is kept at both ends (a folder that later runs look into).
    explicit DocumentsAt(const std::wstring &folder, bool keep = false);
    ~DocumentsAt();
    DocumentsAt(const DocumentsAt &) = delete;
    DocumentsAt &operator=(const DocumentsAt &) = delete;
    bool ready() const { return ready_; } // the folder is made and the shell points at it
    const std::wstring &folder() const { return folder_; }

  private:
    struct Saved {
        bool present = false;
        unsigned long type = 0;
        std::vector<unsigned char> data;
    };
    std::wstring folder_;
    Saved user_, shell_;
    bool ready_ = false;
    bool keep_ = false;
};

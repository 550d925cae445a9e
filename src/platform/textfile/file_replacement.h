#pragma once
// A file written under a temporary name beside the one it replaces and moved into place only
// when complete, so that a failure, a full disk or a killed program never leaves half a file
// where the old one was. The temporary is readable by its owner only while it is written.
//
// A temporary is named ".<file name>.kavot-<process id>-<random>.tmp": the next replacement in
// the same folder removes those whose process no longer runs, and nothing else.

#include <QString>

namespace textfile {

// Who may read the file once it is in place.
enum class file_access {
    as_new_file,  // a file replaced keeps its permissions, a new one gets the user's (umask)
    owner_only,   // the owner alone, whatever the old file allowed
};

// The cause of a failed file operation (an errno value) as the user is told it.
QString failure_cause(int error_number);

// Removes the temporaries in `folder` left behind by processes that no longer run.
void remove_stale_temporaries(const QString& folder);

class file_replacement {
  public:
    file_replacement() = default;
    ~file_replacement();  // an uncommitted temporary is removed, the old file stays
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Creates the temporary beside `path` (beside a symbolic link's target, which is what gets
    // replaced); false, with error(), when the folder does not allow it or `path` is a folder.
    bool open(const QString& path, file_access access = file_access::as_new_file);
    // The temporary's name, for a writer that opens it itself.
    const QString& temporary_path() const { return temporary_; }
    // Appends to the temporary; false (with error()) once a write failed.
    bool write(const char* data, qsizetype size);
    // Puts the temporary, synced to the disk, in the old file's place.
    bool commit();

    QString error() const { return error_; }
    // For a writer that failed on its own: the cause told for `error_number`.
    void fail(int error_number);

  private:
    void discard();

    QString target_;
    QString temporary_;
    file_access access_ = file_access::as_new_file;
    int descriptor_ = -1;
    QString error_;
};

}  // namespace textfile

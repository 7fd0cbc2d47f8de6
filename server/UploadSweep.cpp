/*
 * Brings the upload folder and the database back into agreement. It empties the temporary folder,
 * forgets uploads with a missing file, then deletes files that no remaining upload names. The
 * order matters: what is left of a forgotten upload becomes an orphan and goes in the last pass.
 */
#include "UploadSweep.h"

#include <set>

#include "AppCommands.h"
#include "Database.h"

namespace tovira::server {

namespace fs = std::filesystem;

SweepReport sweepUploads(Database& database, const fs::path& uploadDir) {
    SweepReport report;
    std::error_code ignored;
    const fs::path temporaries = AppCommands::temporaryFolder(uploadDir);
    for (const auto& entry : fs::directory_iterator(temporaries, ignored))
        report.temporaries += static_cast<int>(fs::remove_all(entry.path(), ignored) > 0);

    // Stored paths are relative to the asset base, whose "upload/" is `uploadDir`.
    const fs::path base = uploadDir.parent_path();
    // Full paths in normal form, to compare with the folder walk: for "data/upload", a stored
    // "upload/a.gif" becomes "data/upload/a.gif".
    std::set<fs::path> named;
    for (const StoredUpload& upload : database.storedUploads()) {
        bool whole = true;
        for (const std::string& path : upload.paths) whole = whole && fs::is_regular_file(base / path, ignored);
        if (whole) {
            for (const std::string& path : upload.paths) named.insert((base / path).lexically_normal());
        } else {
            database.forgetUpload(upload);
            ++report.incompleteUploads;
        }
    }
    // Collected first and removed afterwards, so that the walk does not run over a folder that is
    // changing.
    std::vector<fs::path> orphans;
    for (auto it = fs::recursive_directory_iterator(uploadDir, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (!it->is_directory(ignored) && !named.contains(it->path().lexically_normal())) orphans.push_back(it->path());
    }
    for (const fs::path& orphan : orphans) report.orphanFiles += static_cast<int>(fs::remove(orphan, ignored));
    return report;
}

}  // namespace tovira::server

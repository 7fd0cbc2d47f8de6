#pragma once
#include <filesystem>

namespace tovira::server {

class Database;

// What a crash can leave behind, cleared at start before any request: temporaries
// of uploads in flight, rows whose files never reached their place (or lost one),
// and files in the served upload folder that no row names.
struct SweepReport {
    int temporaries = 0;
    int incompleteUploads = 0;
    int orphanFiles = 0;
};

SweepReport sweepUploads(Database& database, const std::filesystem::path& uploadDir);

}  // namespace tovira::server

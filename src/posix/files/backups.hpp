// The backup of a file kept before a save replaces it, and the name it takes: the host's one rule
// for backup names (BackupCandidate) applied in the file's directory.
#pragma once

#include <string>

#include "posix/files/file_steps.hpp"
#include "posix/files/record_file.hpp"
#include "posix/system/system_calls.hpp"

// Keeps a whole copy of the regular file at `target`, none of `records`, beside it under its
// first free backup name (FirstFreeBackup): copied under the temporary name a save of the file
// would use, so that the next save or load of it tidies what a killed backup left, and renamed
// without replacing anything. Complete and on the disk before this returns, or not there at all
// and the failure raised. Returns the backup's path.
std::string CopyToBackup(SystemCalls& calls, const OpenRecordFiles& records,
                         const SaveTarget& target);

// The path the next backup of the target would take now; empty when that cannot be told.
std::string NextBackupPath(SystemCalls& calls, const SaveTarget& target);

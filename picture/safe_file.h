#pragma once

#include "picture/bmp_encoder.h"

#include <functional>
#include <string>

namespace glass {

// Writes a file under exactly this name (UTF-8) through `write`, replacing any file of that name
// only once everything is written: on a failure the earlier file stays as it was and nothing
// partial is left. A replaced file keeps its permission bits. A device or a pipe, which cannot be
// replaced, is written in place; a pipe that nobody reads is refused at once rather than waited
// on. Throws FileError when the file cannot be created or a write falls short; `write` may throw
// as well.
void writeFileSafely(const std::string &fileName,
                     const std::function<void(const ByteSink &)> &write);

// What marks this process's temporary files: "glasspattern-<host>-<pid>-". A file is written
// under such a name beside its place and renamed into place once complete.
std::string temporaryTag();
// Removes the temporary files that processes of this program on this host left in `folder`
// when they were killed: those whose process is gone. Others' files, and those of processes
// still running, stay.
void clearStaleTemporaries(const std::string &folder);

// Where writeFileSafely puts a file of this name: a link's target, where it exists, else the name.
std::string fileToReplace(const std::string &fileName);
// The permission bits writeFileSafely gives a file of this name: those of the file it replaces,
// or 0666 less the umask.
unsigned modeForFile(const std::string &fileName);

} // namespace glass

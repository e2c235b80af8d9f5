#include "picture/safe_file.h"

#include "base/system_reason.h"

#include "picture/buffered_sink.h"
#include "picture/file_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glass {

namespace {

FileError cannotCreate(const std::string &fileName, int code)
{
    return FileError(FileError::Kind::Create, fileName, systemReason(code), code);
}

FileError cannotWrite(const std::string &fileName, int code)
{
    return FileError(FileError::Kind::Write, fileName, systemReason(code), code);
}

// A name the system could never create, found before anything is written.
void checkName(const std::string &fileName)
{
    if (fileName.empty())
        throw FileError(FileError::Kind::Create, fileName, "the name is empty", ENOENT);
    if (fileName.size() >= PATH_MAX)
        throw cannotCreate(fileName, ENAMETOOLONG);
    for (std::size_t start = 0; start < fileName.size();) {
        const std::size_t end = std::min(fileName.find('/', start), fileName.size());
        if (end - start > NAME_MAX)
            throw cannotCreate(fileName, ENAMETOOLONG);
        start = end + 1;
    }
}

// The permission bits a new file gets: 0666 less the process's umask, read without changing it.
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    return mode_t(0644);
}

void writeThrough(int handle, const std::string &fileName,
                  const std::function<void(const ByteSink &)> &write)
{
    // A short write throws with the system's reason.
    BufferedSink sink([&](const char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(handle, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw cannotWrite(fileName, written < 0 ? errno : ENOSPC);
            data += written;
            size -= std::size_t(written);
        }
    });
    write([&sink](const char *data, std::size_t size) { sink.put(data, size); });
    sink.flush();
}

// A device or a pipe is written where it is.
void writeInPlace(const std::string &fileName, const std::function<void(const ByteSink &)> &write)
{
    // Not blocking on the open: a pipe without a reader fails at once (ENXIO) instead of waiting.
    const int handle = ::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0 && errno == ENXIO)
        throw FileError(FileError::Kind::Create, fileName, "no program is reading the pipe", ENXIO);
    if (handle < 0)
        throw cannotCreate(fileName, errno);
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    try {
        writeThrough(handle, fileName, write);
    } catch (...) {
        ::close(handle);
        throw;
    }
    if (::close(handle) != 0)
        throw cannotWrite(fileName, errno);
}

} // namespace

std::string temporaryTag()
{
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::string name = host;
    std::replace(name.begin(), name.end(), '-', '_'); // the tag's own separator
    return "glasspattern-" + name + "-" + std::to_string(getpid()) + "-";
}

void clearStaleTemporaries(const std::string &folder)
{
    const std::string tag = temporaryTag();
    const std::string ours = tag.substr(0, tag.rfind('-', tag.size() - 2) + 1); // without the pid
    DIR *entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = readdir(entries)) {
        const std::string name = entry->d_name;
        const std::size_t at = name.find(ours);
        if (at == std::string::npos || (at != 1 && name.compare(name.size() - 5, 5, ".part") != 0))
            continue;
        const char *digits = name.c_str() + at + ours.size();
        char *end = nullptr;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '-' || pid <= 0)
            continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) // its process is gone
            std::remove(((folder.empty() ? std::string() : folder + "/") + name).c_str());
    }
    closedir(entries);
}

std::string fileToReplace(const std::string &fileName)
{
    char resolved[PATH_MAX];
    return realpath(fileName.c_str(), resolved) != nullptr ? std::string(resolved) : fileName;
}

unsigned modeForFile(const std::string &fileName)
{
    struct stat existing {
    };
    return stat(fileName.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
}

void writeFileSafely(const std::string &fileName,
                     const std::function<void(const ByteSink &)> &write)
{
    checkName(fileName);
    struct stat link {
    };
    struct stat existing {
    };
    if (lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        stat(fileName.c_str(), &existing) != 0 && errno == ELOOP)
        throw cannotCreate(fileName, ELOOP); // replacing would break the links
    const bool exists = stat(fileName.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(FileError::Kind::Create, fileName, "it is a folder", EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return writeInPlace(fileName, write);

    // Written beside the file it replaces, under a short name of its own, and renamed into place
    // only when complete. Only a file that replaces another is flushed to disk before the rename,
    // so a crash leaves the old or the new one; a new name has nothing earlier to lose.
    const std::string target = exists ? fileToReplace(fileName) : fileName;
    const std::size_t slash = target.rfind('/');
    std::string part = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       "." + temporaryTag() + "XXXXXX";
    const int handle = mkostemp(part.data(), O_CLOEXEC);
    if (handle < 0)
        throw cannotCreate(fileName, errno);
    bool open = true;
    try {
        writeThrough(handle, fileName, write);
        if (fchmod(handle, exists ? existing.st_mode & 07777 : newFileMode()) != 0 ||
            (exists && fsync(handle) != 0))
            throw cannotWrite(fileName, errno);
        open = false;
        if (::close(handle) != 0)
            throw cannotWrite(fileName, errno);
    } catch (...) {
        if (open)
            ::close(handle);
        std::remove(part.c_str());
        throw;
    }
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(part.c_str());
        throw cannotCreate(fileName, error);
    }
}

} // namespace glass

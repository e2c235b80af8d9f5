#include "safe_file.h"

#include "file_error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lowerFirst(std::string reason)
{
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = char(reason[0] - 'A' + 'a');
    return reason;
}

FileError cannotCreate(const std::string &fileName, const std::string &reason)
{
    return FileError(FileError::Kind::Create, fileName, lowerFirst(reason));
}

FileError cannotWrite(const std::string &fileName, const std::string &reason)
{
    return FileError(FileError::Kind::Write, fileName, lowerFirst(reason));
}

// Writes go straight to the file; a short one stops the encoder with the file's own reason.
ByteSink sinkFor(QFileDevice &file, const std::string &fileName)
{
    return [&file, &fileName](const char *data, std::size_t size) {
        if (file.write(data, qint64(size)) != qint64(size))
            throw cannotWrite(fileName, file.errorString().toStdString());
        return true;
    };
}

// A name the system could never create, found before anything is written.
void checkName(const std::string &fileName)
{
    if (fileName.empty())
        throw cannotCreate(fileName, "the name is empty");
    if (fileName.size() >= PATH_MAX)
        throw cannotCreate(fileName, std::strerror(ENAMETOOLONG));
    for (std::size_t start = 0; start < fileName.size();) {
        const std::size_t end = std::min(fileName.find('/', start), fileName.size());
        if (end - start > NAME_MAX)
            throw cannotCreate(fileName, std::strerror(ENAMETOOLONG));
        start = end + 1;
    }
}

void writeInPlace(const std::string &fileName, const std::function<void(const ByteSink &)> &write)
{
    // Not blocking on the open: a pipe without a reader fails at once (ENXIO) instead of waiting.
    const int handle = ::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        throw cannotCreate(fileName, errno == ENXIO ? "no program is reading the pipe"
                                                    : std::strerror(errno));
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        throw cannotCreate(fileName, file.errorString().toStdString());
    }
    write(sinkFor(file, fileName));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw cannotWrite(fileName, file.errorString().toStdString());
}

} // namespace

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
        throw cannotCreate(fileName, std::strerror(ELOOP)); // replacing would break the links
    const bool exists = stat(fileName.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw cannotCreate(fileName, "it is a folder");
    if (exists && !S_ISREG(existing.st_mode))
        return writeInPlace(fileName, write);

    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(fileName, file.errorString().toStdString());
    write(sinkFor(file, fileName)); // on a throw, the unfinished file is discarded
    if (exists && fchmod(file.handle(), existing.st_mode & 07777) != 0)
        throw cannotWrite(fileName, std::strerror(errno));
    if (!file.commit())
        throw file.error() == QFileDevice::RenameError
            ? cannotCreate(fileName, file.errorString().toStdString())
            : cannotWrite(fileName, file.errorString().toStdString());
}

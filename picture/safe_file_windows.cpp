// Windows' safe save: the same promises as on POSIX systems, through the wide-character file
// functions, so that a name in UTF-8 reaches the file system whole.
#include "picture/safe_file.h"

#include "base/system_reason.h"
#include "picture/buffered_sink.h"
#include "picture/file_error.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <windows.h>

namespace glass {

namespace {

std::wstring wide(const std::string &text)
{
    // A length of zero makes MultiByteToWideChar fail, so empty text is answered here.
    if (text.empty())
        return {};
    // This first call only measures. With the length given explicitly, the count has no
    // terminating null, so it is exactly the size of the result.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

// The C library's number for the system's last error, for the same reasons as elsewhere.
int lastError()
{
    // Reads the thread's last error, so it must run before another system call can replace it.
    // Codes not listed become EIO.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

FileError cannotCreate(const std::string &fileName, int code)
{
    return FileError(FileError::Kind::Create, fileName, systemReason(code), code);
}

// For failures once the temporary file is open: writing, flushing, closing. A failed move into
// place is reported as Create instead.
FileError cannotWrite(const std::string &fileName, int code)
{
    return FileError(FileError::Kind::Write, fileName, systemReason(code), code);
}

std::string folderOf(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    // The slash stays on, so "a/b.bmp" gives "a/" and a bare name gives "", and a file name can be
    // appended directly to either.
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

std::string temporaryTag()
{
    char host[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof host;
    if (!GetComputerNameA(host, &size))
        host[0] = '\0';
    std::string name = host;
    for (char &c : name)
        c = c == '-' ? '_' : c; // the tag's own separator
    return "glasspattern-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-";
}

void clearStaleTemporaries(const std::string &folder)
{
    const std::string tag = temporaryTag();
    // The search for '-' starts at the pid's last digit, skipping the final dash:
    // "glasspattern-my_pc-42-" becomes "glasspattern-my_pc-". Dashes within the host name would
    // not disturb this, as only the last one before the pid counts.
    const std::string ours = tag.substr(0, tag.rfind('-', tag.size() - 2) + 1); // without the pid
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wide(prefix + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, nullptr, 0, nullptr, nullptr);
        // The length -1 makes the measured size include the terminating null, hence one less here.
        // A failed conversion leaves an empty name, which the test below skips.
        std::string name(std::size_t(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name.data(), size, nullptr, nullptr);
        // A match at 1 is a name with just the leading dot before the tag; a match anywhere else
        // counts only if the name also ends in ".part".
        const std::size_t at = name.find(ours);
        if (at == std::string::npos ||
            (at != 1 && (name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0)))
            continue;
        const char *digits = name.c_str() + at + ours.size();
        char *end = nullptr;
        const unsigned long pid = std::strtoul(digits, &end, 10);
        // The pid must be a nonzero number followed by a dash: ".glasspattern-my_pc-42-0.part"
        // gives 42.
        if (end == digits || *end != '-' || pid == 0)
            continue;
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
        // OpenProcess reports an invalid parameter for a pid that no process has. Any other
        // failure, such as denied access, may mean a live process, so the file stays.
        if (process == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) // it is gone
            DeleteFileW(wide(prefix + name).c_str());
        if (process != nullptr)
            CloseHandle(process);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

std::string fileToReplace(const std::string &fileName)
{
    return fileName;
}

unsigned modeForFile(const std::string &)
{
    return 0666; // Windows keeps no permission bits of this kind
}

void writeFileSafely(const std::string &fileName,
                     const std::function<void(const ByteSink &)> &write)
{
    if (fileName.empty())
        throw FileError(FileError::Kind::Create, fileName, "the name is empty", ENOENT);
    const std::wstring target = wide(fileName);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw FileError(FileError::Kind::Create, fileName, "it is a folder", EISDIR);

    // Written beside the file it replaces under a name of its own, and moved into place only
    // when complete; a file that replaces another is flushed to disk first.
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring part;
    // CREATE_NEW refuses a name already taken, so each clash moves on to the next number. Any
    // other error ends the search at once, as does a clash once n passes 1000.
    for (unsigned n = 0; handle == INVALID_HANDLE_VALUE; ++n) {
        part = wide(folderOf(fileName) + "." + temporaryTag() + std::to_string(n) + ".part");
        handle = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || n > 1000))
            throw cannotCreate(fileName, lastError());
    }
    bool open = true;
    try {
        // A short write throws with the system's reason.
        BufferedSink sink([&](const char *data, std::size_t size) {
            while (size > 0) {
                // WriteFile takes a 32-bit count, so larger blocks go in pieces of at most 1 GiB;
                // the loop also carries on after a partial write.
                const DWORD part =
                    DWORD(size < (std::size_t{1} << 30) ? size : std::size_t{1} << 30);
                DWORD written = 0;
                if (!WriteFile(handle, data, part, &written, nullptr) || written == 0)
                    throw cannotWrite(fileName, written == 0 ? ENOSPC : lastError());
                data += written;
                size -= written;
            }
        });
        write([&sink](const char *data, std::size_t size) { sink.put(data, size); });
        // Bytes still in the sink must reach the handle before it is flushed to disk and closed.
        sink.flush();
        if (exists && !FlushFileBuffers(handle))
            throw cannotWrite(fileName, lastError());
        // Cleared before closing, so that a failed close does not make the handler close the
        // handle again.
        open = false;
        if (!CloseHandle(handle))
            throw cannotWrite(fileName, lastError());
    } catch (...) {
        if (open)
            CloseHandle(handle);
        // The file was opened without sharing, so it can be deleted only after its handle is
        // closed.
        DeleteFileW(part.c_str());
        throw;
    }
    if (!MoveFileExW(part.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Saved first, because DeleteFileW may change the last error.
        const int error = lastError();
        DeleteFileW(part.c_str());
        throw cannotCreate(fileName, error);
    }
}

} // namespace glass

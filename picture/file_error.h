#pragma once

#include "base/printable_text.h"
#include "base/user_error.h"

#include <string>

namespace glass {

// A file that could not be created or written: what() says which and why, "cannot create
// 'x.png': permission denied"; the file name and the system's reason are kept apart for tools
// that word it otherwise.
class FileError : public UserError
{
public:
    enum class Kind { Create, Write };

    // `code` is the system's errno for the reason, or 0 where none fits.
    FileError(Kind kind, std::string fileName, std::string reason, int code = 0)
        : UserError((kind == Kind::Create ? "cannot create " : "cannot write ") +
                    printable(fileName) + ": " + reason),
          m_kind(kind), m_fileName(std::move(fileName)), m_reason(std::move(reason)), m_code(code)
    {}

    Kind kind() const { return m_kind; }
    const std::string &fileName() const { return m_fileName; }
    const std::string &reason() const { return m_reason; } // lower case, e.g. "permission denied"
    int code() const { return m_code; }

private:
    Kind m_kind;
    std::string m_fileName;
    std::string m_reason;
    int m_code;
};

} // namespace glass

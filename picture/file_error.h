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

    FileError(Kind kind, std::string fileName, std::string reason)
        : UserError((kind == Kind::Create ? "cannot create " : "cannot write ") +
                    printable(fileName) + ": " + reason),
          m_kind(kind), m_fileName(std::move(fileName)), m_reason(std::move(reason))
    {}

    Kind kind() const { return m_kind; }
    const std::string &fileName() const { return m_fileName; }
    const std::string &reason() const { return m_reason; } // lower case, e.g. "permission denied"

private:
    Kind m_kind;
    std::string m_fileName;
    std::string m_reason;
};

} // namespace glass

#pragma once

#include <stdexcept>
#include <string>

namespace glass {

// An error the user caused; what() is the exact UTF-8 text the user reads.
class UserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Memory for a picture or a grid could not be had; what() says what and how large.
class MemoryError : public UserError
{
public:
    using UserError::UserError;
};

} // namespace glass

#pragma once

#include <stdexcept>

namespace glass {

// A bad option or value on the command line; what() is the message for the user.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace glass

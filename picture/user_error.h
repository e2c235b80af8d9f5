#pragma once

#include <stdexcept>
#include <string>

// An error the user caused; what() is the exact UTF-8 text the user reads.
class UserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

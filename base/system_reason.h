#pragma once

#include <cstring>
#include <string>

namespace glass {

// The system's reason for error number `error`, in the lower case of a message's second half:
// "permission denied".
inline std::string systemReason(int error)
{
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
        reason[0] = char(reason[0] - 'A' + 'a');
    return reason;
}

} // namespace glass

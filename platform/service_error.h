// What a platform service throws when it detects that it could not do what it was asked. The
// windows' error traps catch it (and anything else) and show their own message.
#pragma once

#include <stdexcept>

namespace trindle::platform {

class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace trindle::platform

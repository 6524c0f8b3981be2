// The failure of loading or saving a text file; the File menu turns it into its message.
#pragma once

#include <stdexcept>

namespace trindle::files {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace trindle::files

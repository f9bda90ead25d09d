/*
 * Turns a status into one line of text for a person, the code's name followed by the context.
 */
#include "lib/foundation/core/Status.h"

namespace Zelk {

std::string Status::ToString() const {
    const char* name = "OK";
    switch (code_) {
        case Code::Ok:
            // Ok returns here, so it gets no colon or context; the other codes go on to the shared
            // line below.
            return name;
        case Code::NotFound:
            name = "Not found";
            break;
        case Code::Corruption:
            name = "Corruption";
            break;
        case Code::InvalidArgument:
            name = "Invalid argument";
            break;
        case Code::IOError:
            name = "IO error";
            break;
    }
    return std::string(name) + ": " + context_;
}

}  // namespace Zelk

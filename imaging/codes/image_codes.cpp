#include "imaging/codes/image_codes.h"

#include <string>

namespace quorrin {

const char* StatusName(GpStatus status)
{
    static const char* const names[] = {"Ok",
                                        "GenericError",
                                        "InvalidParameter",
                                        "OutOfMemory",
                                        "ObjectBusy",
                                        "InsufficientBuffer",
                                        "NotImplemented",
                                        "Win32Error",
                                        "WrongState",
                                        "Aborted",
                                        "FileNotFound",
                                        "ValueOverflow",
                                        "AccessDenied",
                                        "UnknownImageFormat",
                                        "FontFamilyNotFound",
                                        "FontStyleNotFound",
                                        "NotTrueTypeFont",
                                        "UnsupportedGdiplusVersion",
                                        "GdiplusNotInitialized",
                                        "PropertyNotFound",
                                        "PropertyNotSupported",
                                        "ProfileNotFound"};
    if (status >= 0 && static_cast<std::size_t>(status) < std::size(names)) {
        return names[status];
    }
    thread_local std::string other;
    other = "Status " + std::to_string(status);
    return other.c_str();
}

}  // namespace quorrin

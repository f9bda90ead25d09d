/*
 * Gives enumeration values their names by indexing one table per type. The tables rely on
 * position, so a new enumerator needs its name at the matching place, or the names after it shift.
 * Each overload ends in Name, which handles values outside the table.
 */
#include "lib/network/NetworkTypes.h"

namespace Zelk::Network {

namespace {
// N is deduced from the table, so the range check follows its length. `first` is the value that
// names[0] stands for.
template <size_t N>
std::string Name(const char* const (&names)[N], int32_t value, int32_t first = 0) {
    const int32_t i = value - first;
    if (i >= 0 && i < static_cast<int32_t>(N)) return names[i];
    // Prints the value itself, not the shifted index.
    return std::to_string(value);
}
}  // namespace

std::string ToString(NetworkType value) {
    static const char* const names[] = {"VM", "Dev", "Test", "QualityAssurance", "Staging", "Production"};
    return Name(names, static_cast<int32_t>(value));
}
std::string ToString(PlatformType value) {
    static const char* const names[] = {"Others", "Unknown", "IOS", "Android", "Kindle"};
    // The table starts at -1: Others (-1) gives index 0, Kindle (3) gives index 4, and 4 falls
    // outside and prints "4".
    return Name(names, static_cast<int32_t>(value), -1);
}
std::string ToString(ProtocolType value) {
    static const char* const names[] = {"Http", "Https"};
    return Name(names, static_cast<int32_t>(value));
}
std::string ToString(ErrorLevel value) {
    static const char* const names[] = {"None",           "Warning",        "Critical", "Others",
                                        "ClientUpdate",   "Maintenance",    "Ban",      "Inquiry",
                                        "BreakSharedKey", "AccountNotFound"};
    // Server code 52001 is level 5, "Maintenance"; level 12 prints "12".
    return Name(names, static_cast<int32_t>(value));
}
std::string ToString(ClientErrorType value) {
    static const char* const names[] = {"None",
                                        "Timeout",
                                        "NotFound",
                                        "WWW",
                                        "FailedEncrypt",
                                        "FailedCompress",
                                        "CreateHash",
                                        "InvalidResponseHeader",
                                        "InvalidResponseHash",
                                        "FailedDecompress",
                                        "FailedDecrypt",
                                        "FailedParse",
                                        "DisagreementResourceVersion",
                                        "Unknown"};
    return Name(names, static_cast<int32_t>(value));
}

}  // namespace Zelk::Network

#pragma once
// Instants on the local clock, as the program writes dates: "yyyy-MM-dd HH:mm:ss".

#include <cstdint>
#include <string>

namespace quorrin {

// The local "yyyy-MM-dd HH:mm:ss" of an instant given in seconds since 1970-01-01 00:00 UTC, with the time zone rules
// in force at that instant (the offset of that day, summer or winter, not the one of today). False, text untouched,
// when the instant lies outside the calendar.
bool LocalTimeText(std::int64_t seconds, std::string& text);

}  // namespace quorrin

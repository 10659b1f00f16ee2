#pragma once
// Date and time texts of FreeRADIUS detail files: the header line that opens
// each record ("Tue Mar  5 14:03:09 2024") and the text a date attribute is
// written as ("Mar  5 2024 14:03:09 UTC").
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/time.hpp"

namespace vexlon::capture {

// True when the line begins with a weekday abbreviation and a blank ("Mon ",
// ..., "Sun "); letter case matters and no leading blank is allowed.
bool IsTimestampLine(std::string_view line);

// The instant a header line names. A header without a zone is read as UTC; with
// a zone abbreviation, UTC is UTC, the local zone's abbreviations give the local
// offset and any other abbreviation names a zone with offset zero. A line that
// does not read gives the current time.
util::Timestamp ParseDetailTimestamp(std::string_view line);

// The instant of a date attribute's text, in seconds since 1970, when the text
// names one without doubt: a decimal number of seconds, or "Mar  5 2024
// 14:03:09 UTC" with UTC, GMT or an abbreviation of the local zone. Texts whose
// zone is unknown, and instants outside what a RADIUS date holds (0 to 2^32-1),
// give nothing.
std::optional<uint32_t> ParseDetailDate(std::string_view text);

}  // namespace vexlon::capture

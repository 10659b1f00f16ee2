#pragma once
// The built-in dictionaries: the RFC and vendor files compiled into the
// program, loaded at start-up before any dictionary the user names.
#include <memory>
#include <span>
#include <string_view>

#include "radius/dictionary.hpp"
#include "radius/embedded_files.hpp"
#include "util/error.hpp"

namespace vexlon::radius {

// Load order: the RFC files first, then the vendor files. Where files overlap,
// the later definition wins.
inline constexpr std::string_view kEmbeddedRFCDictionaries[] = {
    "dictionary.rfc2865", "dictionary.rfc2866", "dictionary.rfc2867", "dictionary.rfc2868",
    "dictionary.rfc2869", "dictionary.rfc3162", "dictionary.rfc3576", "dictionary.rfc3580",
    "dictionary.rfc4675", "dictionary.rfc5176", "dictionary.rfc6911",
};
inline constexpr std::string_view kEmbeddedVendorDictionaries[] = {
    "dictionary.mikrotik", "dictionary.cisco", "dictionary.juniper", "dictionary.nokia.sr",  "dictionary.huawei",
    "dictionary.cambium",  "dictionary.ubnt",  "dictionary.3gpp",    "dictionary.microsoft",
};

// A new dictionary holding every built-in file. A file that fails to load costs
// a warning and its definitions from the failing line on; loading never fails.
std::unique_ptr<Dictionary> LoadEmbeddedDictionaries();
// The same over another set of files (tests leave one out to see the warning).
std::unique_ptr<Dictionary> LoadEmbeddedDictionaries(std::span<const EmbeddedFile> files);

// Reads the built-in file `name` ("dictionary.rfc2865") into dict.
util::Status LoadEmbeddedDict(Dictionary& dict, std::string_view name);
util::Status LoadEmbeddedDict(Dictionary& dict, std::span<const EmbeddedFile> files, std::string_view name);

}  // namespace vexlon::radius

/*
 * Loads dictionary files compiled into the program, finding each by name in a list of embedded
 * files and parsing it from memory through Dictionary::ParseReader. LoadEmbeddedDictionaries fills
 * a fresh dictionary with the RFC list and then the vendor list, so vendor definitions replace
 * overlapping RFC ones. A file that fails only logs a warning, and loading goes on with the rest.
 */
#include "radius/embedded.hpp"

#include <spanstream>
#include <string>

#include "util/log.hpp"

namespace vexlon::radius {
namespace {

// The files live in one folder of the built-in tree; messages name them by it.
constexpr std::string_view kEmbeddedFolder = "dictionaries/";

void LoadAll(Dictionary& dict, std::span<const EmbeddedFile> files, std::span<const std::string_view> names,
             std::string_view warning) {
  // Each failure is logged with the file name and error text; the loop never stops early.
  for (std::string_view name : names) {
    if (auto st = LoadEmbeddedDict(dict, files, name); !st) {
      util::log::Warn(warning, {{"name", name}, {"error", st.error().Message()}});
    }
  }
}

}  // namespace

util::Status LoadEmbeddedDict(Dictionary& dict, std::span<const EmbeddedFile> files, std::string_view name) {
  const EmbeddedFile* file = nullptr;
  // Linear search with exact-case comparison; the first file with a matching name is used.
  for (const EmbeddedFile& f : files) {
    if (f.name == name) {
      file = &f;
      break;
    }
  }
  if (file == nullptr) {
    // The message reads like a failed file open under the built-in folder, and the NotFound kind
    // lets callers tell a missing file apart from a parse error.
    util::Error missing("open " + std::string(kEmbeddedFolder) + std::string(name) + ": file does not exist",
                        util::ErrorKind::NotFound);
    return util::Wrap("reading embedded " + std::string(name), missing);
  }
  // The stream reads the embedded bytes in place rather than copying them into a string.
  std::ispanstream in(std::span<const char>(file->data.data(), file->data.size()));
  // Definitions read before a failing line stay in dict.
  if (auto st = dict.ParseReader(in); !st) return util::Wrap("parsing embedded " + std::string(name), st.error());
  return {};
}

util::Status LoadEmbeddedDict(Dictionary& dict, std::string_view name) {
  return LoadEmbeddedDict(dict, EmbeddedDictionaryFiles(), name);
}

std::unique_ptr<Dictionary> LoadEmbeddedDictionaries(std::span<const EmbeddedFile> files) {
  auto dict = std::make_unique<Dictionary>();
  LoadAll(*dict, files, kEmbeddedRFCDictionaries, "Failed to load embedded dictionary");
  LoadAll(*dict, files, kEmbeddedVendorDictionaries, "Failed to load embedded vendor dictionary");
  return dict;
}

std::unique_ptr<Dictionary> LoadEmbeddedDictionaries() { return LoadEmbeddedDictionaries(EmbeddedDictionaryFiles()); }

}  // namespace vexlon::radius

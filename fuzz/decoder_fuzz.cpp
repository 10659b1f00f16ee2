// Feeds arbitrary datagrams to the decoder with the built-in dictionaries loaded:
// every input must decode or fail cleanly with its reason, never read out of
// bounds.
// Links: vexlon_radius
#include <cstddef>
#include <cstdint>

#include "radius/decoder.hpp"
#include "radius/embedded.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto dict = vexlon::radius::LoadEmbeddedDictionaries();
  static const vexlon::radius::Decoder decoder(*dict);
  auto result = decoder.Decode({data, size});
  if (result) {
    for (const auto& avp : (*result)->Attributes()) {
      std::string text = avp.StringValue();
      (void)text;
    }
  } else {
    // Every failure carries its reason, and its message is written from it.
    const auto* problem = vexlon::radius::DecodeProblemOf(result.error());
    if (problem == nullptr || vexlon::radius::DecodeError(*problem).Message() != result.error().Message()) {
      __builtin_trap();
    }
  }
  return 0;
}

// Feeds arbitrary text to the dictionary parser: every input must load or fail
// with an error, never crash, loop or read out of bounds.
//
// The parser follows $INCLUDE lines, so the target runs in a scratch directory
// holding a few small dictionaries that include one another, and inputs with a
// "/" are passed over: without one, an include can only reach those files or
// the directories "." and "..", never a device that reads forever.
// Links: vexlon_radius
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spanstream>
#include <string>

#include "radius/decoder.hpp"
#include "radius/dictionary.hpp"

namespace {

constexpr const char* kFiles[] = {"a.dict", "b.dict", "bad.dict"};
char g_dir[] = "/tmp/vexlon-dict-fuzz-XXXXXX";

void WriteFile(const char* name, const char* text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

void RemoveScratch() {
  for (const char* f : kFiles) unlink((std::string(g_dir) + "/" + f).c_str());
  rmdir(g_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Corpus paths given relative to the start directory stop working after
  // the change of directory: pass them as absolute paths.
  if (mkdtemp(g_dir) == nullptr || chdir(g_dir) != 0) std::abort();
  std::atexit(RemoveScratch);
  WriteFile("a.dict",
            "VENDOR Acme 99 format=2,1\nBEGIN-VENDOR Acme\nATTRIBUTE Rate 8 string\n$INCLUDE b.dict\nEND-VENDOR\n");
  WriteFile("b.dict", "ATTRIBUTE Tunnel-Type 64 uint32 has_tag\nVALUE Tunnel-Type VLAN 13\n$INCLUDE a.dict\n");
  WriteFile("bad.dict", "VALUE Only Two\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::memchr(data, '/', size) != nullptr) return 0;
  vexlon::radius::Dictionary dict;
  std::ispanstream in(std::span<const char>(reinterpret_cast<const char*>(data), size));
  auto st = dict.ParseReader(in);
  if (!st && st.error().Message().empty()) std::abort();
  // Whatever was defined must be usable: every name resolves, and a packet
  // using the defined vendors decodes or fails cleanly.
  for (const auto& name : dict.AttrNames()) {
    if (dict.LookupAttrByName(name) == nullptr) std::abort();
  }
  const uint8_t packet[] = {1,  1, 0, 41, 0,  0, 0, 0,   0,   0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  26,
                            12, 0, 0, 0,  99, 8, 6, 'a', 'b', 'c', 'd', 64, 6, 1, 0, 0, 13, 1, 3, 'x'};
  vexlon::radius::Decoder decoder(dict);
  if (auto pkt = decoder.Decode(packet)) {
    for (const auto& avp : (*pkt)->Attributes()) (void)avp.StringValue();
  }
  return 0;
}

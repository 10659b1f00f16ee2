#pragma once
// The benchmark mix: what a NAS and its RADIUS server exchange — an
// Access-Request with 12 attributes (two vendor-specific), its Access-Accept,
// an Accounting-Request (Interim-Update) with 18 attributes and its response.
#include <string>
#include <vector>

#include "support/wire.hpp"

namespace vexlon::bench {

inline std::vector<std::vector<uint8_t>> PacketMix() {
  using testing::WireBuilder;
  std::vector<std::vector<uint8_t>> mix;
  for (int user = 0; user < 64; ++user) {
    std::string name = (user % 4 == 0 ? "guest" : "user") + std::to_string(user) + "@example.net";
    std::string nas = "10.0." + std::to_string(user % 8) + ".1";
    std::string session = "sess-" + std::to_string(100000 + user);
    mix.push_back(WireBuilder(1, static_cast<uint8_t>(user))
                      .String(1, name)
                      .Raw(2, std::vector<uint8_t>(16, 0x5a))
                      .IPv4(4, nas)
                      .U32(5, static_cast<uint32_t>(user))
                      .U32(6, 2)
                      .U32(7, 1)
                      .String(30, "00-11-22-33-44-55:corp")
                      .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + user))
                      .String(32, "nas-" + std::to_string(user % 8))
                      .U32(61, 15)
                      .VendorString(14988, 8, "10M/10M")
                      .VendorString(9, 1, "shell:priv-lvl=15")
                      .Bytes());
    mix.push_back(WireBuilder(user % 5 == 0 ? 3 : 2, static_cast<uint8_t>(user))
                      .String(1, name)
                      .U32(6, 2)
                      .String(18, user % 5 == 0 ? "Authentication failed" : "Welcome")
                      .U32(27, 3600)
                      .Bytes());
    mix.push_back(WireBuilder(4, static_cast<uint8_t>(user))
                      .String(1, name)
                      .IPv4(4, nas)
                      .U32(5, static_cast<uint32_t>(user))
                      .U32(6, 2)
                      .U32(7, 1)
                      .IPv4(8, "100.64.0." + std::to_string(user + 1))
                      .String(30, "00-11-22-33-44-55:corp")
                      .String(31, "aa-bb-cc-dd-ee-" + std::to_string(10 + user))
                      .String(32, "nas-" + std::to_string(user % 8))
                      .U32(40, 3)
                      .U32(42, 123456789)
                      .U32(43, 987654321)
                      .String(44, session)
                      .U32(45, 1)
                      .U32(46, 3600)
                      .U32(47, 1000)
                      .U32(48, 2000)
                      .U32(61, 15)
                      .Bytes());
    mix.push_back(WireBuilder(5, static_cast<uint8_t>(user)).Bytes());
  }
  return mix;
}

}  // namespace vexlon::bench

/*
 * Builds the RADIUS datagrams the benchmarks decode, each a byte vector from a
 * testing::WireBuilder chain: the constructor takes code and identifier, each call appends one
 * attribute, and Bytes() finishes the datagram. PacketMix returns 64 users times four packets, 256
 * in all, and SubscriberMix returns 300,000, three for each of 100,000 subscribers. Every value is
 * computed from the user number alone, so each call yields the same bytes and callers can cycle
 * through them by index. SubscriberName fixes the name format that SubscriberMix and the filter
 * texts typed against it both rely on.
 */
#pragma once
// The benchmark mixes. PacketMix: what a NAS and its RADIUS server exchange —
// an Access-Request with 12 attributes (two vendor-specific), its
// Access-Accept, an Accounting-Request (Interim-Update) with 18 attributes and
// its response. SubscriberMix: a broadband network's many subscribers, for a
// full store that a filter narrows.
#include <cstdio>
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
    // Code 1 with the user number as identifier, which fits the octet because users stop at 63.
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
    // Every fifth user gets code 3 (Access-Reject) with a failure message and the rest code 2.
    // Users divisible by 20 are both guests and rejected, so 4 of the 64 (0, 20, 40, 60).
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
    // The response carries no attributes, only the header WireBuilder writes.
    mix.push_back(WireBuilder(5, static_cast<uint8_t>(user)).Bytes());
  }
  // Order per user is request, reply, accounting request, accounting response, so index 4u+k is
  // packet kind k of user u.
  return mix;
}

// Subscriber i of SubscriberMix is called "user-%05d.isp": a filter typed
// character by character ("user-1", "user-12", ...) narrows the list tenfold
// at each digit.
inline std::string SubscriberName(int i) {
  // The buffer of 32 holds the 15 characters of "user-99999.isp" plus its terminator.
  char name[32];
  // Zero padding keeps every name five digits long, e.g. 42 becomes "user-00042.isp".
  std::snprintf(name, sizeof name, "user-%05d.isp", i);
  return name;
}

// Below 100,000, so every subscriber number fits the five digits of SubscriberName.
inline constexpr int kSubscribers = 100000;

// Every subscriber once as an Access-Request, its Access-Accept and an
// Accounting-Request (Start, Interim-Update or Stop), each packet with twelve
// standard attributes and two vendor-specific ones, behind 1000 NAS addresses
// (10.0.0.1 ... 10.0.3.250). Subscribers come in a scattered order (a stride
// prime to their number), so any screenful of a filtered list shows several
// of them and the next character typed changes what is on screen.
inline std::vector<std::vector<uint8_t>> SubscriberMix() {
  using testing::WireBuilder;
  std::vector<std::vector<uint8_t>> mix;
  // Three packets per subscriber, 300,000 in all, reserved up front so the vector never
  // reallocates while filling.
  mix.reserve(3 * kSubscribers);
  constexpr long kStride = 7919;
  for (long k = 0; k < kSubscribers; ++k) {
    // Because 7919 shares no factor with 100,000 (it is odd and does not end in 5), k*7919 mod
    // 100,000 visits each user once as k runs. For example k=1 gives 7919 and k=13 gives 102947 %
    // 100000 = 2947. The largest product, about 7.9e8, fits a long.
    const int user = static_cast<int>(k * kStride % kSubscribers);
    // The identifier wraps every 256 packets, e.g. k=300 gives 44, so identifiers repeat across
    // subscribers.
    const auto id = static_cast<uint8_t>(k);
    const std::string name = SubscriberName(user);
    const int nas_index = user % 1000;
    // For user 12345: nas_index 345, 345/250 = 1 and 345%250+1 = 96, giving 10.0.1.96. Index 999
    // gives the last address, 10.0.3.250.
    const std::string nas = "10.0." + std::to_string(nas_index / 250) + "." + std::to_string(nas_index % 250 + 1);
    // Each pair is 10 + x%90, always two decimal digits from 10 to 99. For user 12345 this gives
    // 25, 22, 43 and 55, i.e. "00-1b-25-22-43-55".
    const std::string mac = "00-1b-" + std::to_string(10 + user % 90) + "-" + std::to_string(10 + user / 1000 % 90) +
                            "-" + std::to_string(10 + user / 100 % 90) + "-" + std::to_string(10 + user % 100 % 90);
    // For user 12345: 12345%48 = 9 and 100 + 12345%3000 = 445, giving "ge-0/0/9.445".
    const std::string port_id = "ge-0/0/" + std::to_string(user % 48) + "." + std::to_string(100 + user % 3000);
    const std::string session = "sess-" + std::to_string(0x10000000 + user);
    // For user 12345: 12345/250 = 49 and 12345%250+1 = 96, giving 100.64.49.96. The third octet
    // wraps at 256, so users 0 and 64000 share 100.64.0.1.
    const std::string framed = "100.64." + std::to_string(user / 250 % 256) + "." + std::to_string(user % 250 + 1);
    mix.push_back(WireBuilder(1, id)
                      .String(1, name)
                      .Raw(2, std::vector<uint8_t>(16, 0x5a))
                      .IPv4(4, nas)
                      .U32(5, static_cast<uint32_t>(user % 65536))
                      .U32(6, 2)
                      .U32(7, 1)
                      .String(30, "bng-" + std::to_string(nas_index) + ":internet")
                      .String(31, mac)
                      .String(32, "bng-" + std::to_string(nas_index))
                      .String(44, session)
                      .U32(61, 15)
                      .String(87, port_id)
                      .VendorString(9, 1, "client-mac-address=" + mac)
                      .VendorString(9, 2, port_id)
                      .Bytes());
    mix.push_back(WireBuilder(2, id)
                      .String(1, name)
                      .U32(6, 2)
                      .U32(7, 1)
                      .IPv4(8, framed)
                      .IPv4(9, "255.255.255.255")
                      .String(11, "internet-in")
                      .U32(12, 1492)
                      .String(18, "Welcome")
                      .String(25, "class-" + std::to_string(user % 7))
                      .U32(27, 86400)
                      .U32(28, 3600)
                      .U32(85, 300)
                      .VendorString(14988, 8, "50M/10M")
                      .VendorString(9, 1, "ip:addr-pool=pool-" + std::to_string(user % 16))
                      .Bytes());
    // Users with remainder 0 get status 1, remainder 1 gets 3 and remainder 2 gets 2. For example
    // 12345 (remainder 0) gets 1, and its session time below is 0.
    const uint32_t status = static_cast<uint32_t>(user % 3 == 0 ? 1 : user % 3 == 1 ? 3 : 2);
    mix.push_back(WireBuilder(4, id)
                      .String(1, name)
                      .IPv4(4, nas)
                      .U32(5, static_cast<uint32_t>(user % 65536))
                      .IPv4(8, framed)
                      .String(31, mac)
                      .U32(40, status)
                      .U32(42, static_cast<uint32_t>(user) * 1000)
                      .U32(43, static_cast<uint32_t>(user) * 4000)
                      .String(44, session)
                      .U32(46, status == 1 ? 0 : 300)
                      .U32(55, 1765800000 + static_cast<uint32_t>(user))
                      .String(87, port_id)
                      .VendorString(9, 1, "connect-progress=LAN Ses Up")
                      .VendorString(9, 2, port_id)
                      .Bytes());
  }
  // 300,000 datagrams, three per subscriber in the stride order above.
  return mix;
}

}  // namespace vexlon::bench

#pragma once
// One accounting session as a NAS reports it (Start, Interim-Update, Stop), for
// tests that send it to a real RADIUS server: each attribute as radclient reads
// it and as vexlon shows it when the local time zone is UTC.
#include <cstdint>
#include <string>
#include <vector>

namespace vexlon::testing {

struct AccountingAttribute {
  const char* name;
  const char* sent;   // radclient's value text
  const char* shown;  // the display value (the JSON value for all but integers without a name)
};

struct AccountingRecord {
  const char* status;  // Acct-Status-Type name
  uint32_t status_value;
  std::vector<AccountingAttribute> attributes;  // Acct-Status-Type included, in sending order

  // The request in radclient's input format.
  std::string RadclientInput() const {
    std::string text;
    for (const auto& a : attributes) text += std::string(a.name) + " = " + a.sent + "\n";
    return text;
  }
};

inline const std::vector<AccountingRecord>& AccountingSession() {
  static const std::vector<AccountingRecord> session = {
      {"Start",
       1,
       {
           {"User-Name", "\"bob@example.com\"", "bob@example.com"},
           {"Acct-Status-Type", "Start", "Start"},
           {"Acct-Session-Id", "\"vx-0001\"", "vx-0001"},
           {"NAS-IP-Address", "192.0.2.1", "192.0.2.1"},
           {"NAS-Port", "7", "7"},
           {"NAS-Port-Type", "Ethernet", "Ethernet"},
           {"Framed-IP-Address", "10.20.30.40", "10.20.30.40"},
           {"Calling-Station-Id", "\"00-11-22-33-44-55\"", "00-11-22-33-44-55"},
           {"Called-Station-Id", "\"ap-1:vexlon\"", "ap-1:vexlon"},
           {"Class", "0x706c616e2d676f6c64", "0x706c616e2d676f6c64"},
           {"Event-Timestamp", "\"Dec 15 2026 02:07:45 UTC\"", "2026-12-15T02:07:45Z"},
           {"Framed-IPv6-Prefix", "2001:db8:1::/64", "2001:db8:1::/64"},
           {"Acct-Delay-Time", "0", "0"},
       }},
      {"Interim-Update",
       3,
       {
           {"User-Name", "\"bob@example.com\"", "bob@example.com"},
           {"Acct-Status-Type", "Interim-Update", "Interim-Update"},
           {"Acct-Session-Id", "\"vx-0001\"", "vx-0001"},
           {"NAS-IP-Address", "192.0.2.1", "192.0.2.1"},
           {"Framed-IP-Address", "10.20.30.40", "10.20.30.40"},
           {"Acct-Session-Time", "600", "600"},
           {"Acct-Input-Octets", "123456", "123456"},
           {"Acct-Output-Octets", "654321", "654321"},
           {"Acct-Input-Packets", "100", "100"},
           {"Acct-Output-Packets", "200", "200"},
           {"Event-Timestamp", "\"Dec 15 2026 02:17:45 UTC\"", "2026-12-15T02:17:45Z"},
       }},
      {"Stop",
       2,
       {
           {"User-Name", "\"bob@example.com\"", "bob@example.com"},
           {"Acct-Status-Type", "Stop", "Stop"},
           {"Acct-Session-Id", "\"vx-0001\"", "vx-0001"},
           {"NAS-IP-Address", "192.0.2.1", "192.0.2.1"},
           {"Framed-IP-Address", "10.20.30.40", "10.20.30.40"},
           {"Acct-Session-Time", "1200", "1200"},
           {"Acct-Input-Octets", "223456", "223456"},
           {"Acct-Output-Octets", "754321", "754321"},
           {"Acct-Input-Gigawords", "1", "1"},
           {"Acct-Terminate-Cause", "User-Request", "User-Request"},
           {"Event-Timestamp", "\"Dec 15 2026 02:27:45 UTC\"", "2026-12-15T02:27:45Z"},
       }},
  };
  return session;
}

}  // namespace vexlon::testing

#pragma once
// A real FreeRADIUS 3 server for tests: its own configuration in a private
// directory (the system's configuration and service are never touched), an
// accounting, an authentication and a dynamic-authorization (CoA and
// Disconnect, acknowledged) listener on free loopback ports, and two
// detail writers: the package's stock detail module (one file per client and
// day, no packet header lines, accounting only) and a second instance that
// also logs the packet's type, addresses and ports, and logs every
// Access-Request and its answer as well. Every user is accepted. Requests are
// sent with the package's radclient. Header-only: the
// support sources are listed one by one.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace vexlon::testing {

class FreeRadiusServer {
 public:
  static constexpr const char* kServer = "/usr/sbin/freeradius";
  static constexpr const char* kClient = "/usr/bin/radclient";
  static constexpr const char* kStockConfig = "/etc/freeradius/3.0";
  static constexpr const char* kSecret = "vexlon-test-secret";

  // Why the peer cannot run on this machine, or "" when it can.
  static std::string MissingReason() {
    if (::access(kServer, X_OK) != 0)
      return "FreeRADIUS is not installed (no /usr/sbin/freeradius: package freeradius)";
    if (::access(kClient, X_OK) != 0)
      return "radclient is not installed (no /usr/bin/radclient: package freeradius-utils)";
    return "";
  }

  explicit FreeRadiusServer(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Writes the configuration, starts the server in the foreground and waits
  // until it answers a first Accounting-Request, which also creates both
  // detail files.
  bool Start(std::string& error) {
    port_ = static_cast<uint16_t>(FreeUDPPort());
    auth_port_ = static_cast<uint16_t>(FreeUDPPort());
    while (auth_port_ == port_ && port_ != 0) auth_port_ = static_cast<uint16_t>(FreeUDPPort());
    coa_port_ = static_cast<uint16_t>(FreeUDPPort());
    while ((coa_port_ == port_ || coa_port_ == auth_port_) && coa_port_ != 0) {
      coa_port_ = static_cast<uint16_t>(FreeUDPPort());
    }
    if (port_ == 0 || auth_port_ == 0 || coa_port_ == 0) {
      error = "no free UDP port on 127.0.0.1";
      return false;
    }
    WriteConfig();
    server_ = Process::Program({kServer, "-f", "-x", "-l", "stdout", "-d", (dir_ / "raddb").string()},
                               (dir_ / "server.log").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!server_->Running()) {
        error = "FreeRADIUS exited during start-up:\n" + Log();
        return false;
      }
      if (Send("User-Name = \"warm-up\"\nAcct-Status-Type = Accounting-On\nNAS-IP-Address = 192.0.2.254\n", 1, last)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    error = "FreeRADIUS did not answer within 20 s: " + last + "\n" + Log();
    return false;
  }

  // Sends one Accounting-Request (attributes in radclient's "Name = value"
  // lines) and waits for the Accounting-Response.
  bool SendAccounting(const std::string& attributes, std::string& error) { return Send(attributes, 3, error); }
  // Sends one Access-Request and waits for its Access-Accept.
  bool SendAuthentication(const std::string& attributes, std::string& error) {
    return Send(attributes, 3, error, "auth");
  }
  // Sends one CoA-Request ("coa") or Disconnect-Request ("disconnect") to the
  // dynamic-authorization listener and waits for its ACK.
  bool SendDynamicAuthorization(const std::string& kind, const std::string& attributes, std::string& error) {
    return Send(attributes, 3, error, kind);
  }

  // The stock module's file: radacct/<client address>/detail-<date>.
  std::filesystem::path StockDetailFile() const {
    std::filesystem::path dir = dir_ / "radacct" / "127.0.0.1";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (entry.path().filename().string().starts_with("detail-")) return entry.path();
    }
    return dir / "detail-missing";
  }
  std::filesystem::path HeaderDetailFile() const { return dir_ / "radacct" / "with-header" / "detail"; }
  uint16_t port() const { return port_; }  // accounting
  uint16_t auth_port() const { return auth_port_; }
  uint16_t coa_port() const { return coa_port_; }

  std::string Log() const {
    std::ifstream f(dir_ / "server.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  bool Send(const std::string& attributes, int timeout_s, std::string& error, const std::string& type = "acct") {
    auto request = dir_ / ("request-" + std::to_string(++requests_));
    std::ofstream(request) << attributes;
    const uint16_t port = type == "auth" ? auth_port_ : type == "acct" ? port_ : coa_port_;
    auto client = Process::Program({kClient, "-r", "1", "-t", std::to_string(timeout_s), "-f", request.string(),
                                    "127.0.0.1:" + std::to_string(port), type, kSecret});
    auto result = client->Wait((timeout_s + 5) * 1000);
    if (result.status == 0) return true;
    error = "radclient to port " + std::to_string(port) + " exited with " + std::to_string(result.status) + ": " +
            result.out + result.err;
    return false;
  }

  // The stock file when this user may read it, else the text given.
  static std::string StockOr(const char* relative, const std::string& fallback) {
    std::ifstream f(std::filesystem::path(kStockConfig) / relative);
    if (!f) return fallback;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  void WriteConfig() {
    auto raddb = dir_ / "raddb";
    std::filesystem::create_directories(raddb / "mods-enabled");
    std::filesystem::create_directories(dir_ / "radacct");
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::create_directories(dir_ / "log");
    std::ofstream(raddb / "dictionary") << StockOr("dictionary", "# no local dictionary entries\n");
    // The package's own modules; where its configuration is not readable by
    // this user, the same settings written out.
    std::ofstream(raddb / "mods-enabled" / "detail")
        << StockOr("mods-available/detail",
                   "detail {\n"
                   "\tfilename = ${radacctdir}/%{%{Packet-Src-IP-Address}:-%{Packet-Src-IPv6-Address}}/detail-%Y%m%d\n"
                   "\tescape_filenames = no\n\tpermissions = 0600\n\theader = \"%t\"\n}\n");
    std::ofstream(raddb / "mods-enabled" / "always")
        << StockOr("mods-available/always", "always ok {\n\trcode = ok\n}\n");
    std::string d = dir_.string();
    std::ofstream(raddb / "radiusd.conf")
        << "prefix = /usr\nexec_prefix = /usr\nsysconfdir = /etc\n"
        << "localstatedir = " << d << "\nsbindir = /usr/sbin\nlogdir = " << d << "/log\n"
        << "raddbdir = " << raddb.string() << "\nradacctdir = " << d << "/radacct\n"
        << "name = freeradius\nconfdir = ${raddbdir}\nmodconfdir = ${confdir}/mods-config\n"
        << "certdir = ${confdir}/certs\ncadir = ${confdir}/certs\nrun_dir = " << d << "/run\n"
        << "db_dir = ${raddbdir}\nlibdir = /usr/lib/freeradius\npidfile = ${run_dir}/radiusd.pid\n"
        << "max_request_time = 30\ncleanup_delay = 5\nmax_requests = 1024\nhostname_lookups = no\n"
        << "log {\n\tdestination = stdout\n\tcolourise = no\n\tfile = ${logdir}/radius.log\n"
        << "\tsyslog_facility = daemon\n\tstripped_names = no\n\tauth = no\n}\n"
        << "checkconfig = ${sbindir}/checkrad\n"
        // No user or group: the server stays the user that runs the tests.
        << "security {\n\tallow_core_dumps = no\n\tmax_attributes = 200\n\treject_delay = 0\n"
        << "\tstatus_server = no\n}\n"
        << "thread pool {\n\tstart_servers = 1\n\tmax_servers = 4\n\tmin_spare_servers = 1\n"
        << "\tmax_spare_servers = 2\n\tmax_requests_per_server = 0\n}\n"
        << "client loopback {\n\tipaddr = 127.0.0.1\n\tsecret = " << kSecret << "\n}\n"
        << "modules {\n\t$INCLUDE ${confdir}/mods-enabled/detail\n\t$INCLUDE ${confdir}/mods-enabled/always\n"
        << "\tdetail detail_header {\n\t\tfilename = ${radacctdir}/with-header/detail\n"
        << "\t\theader = \"%t\"\n\t\tpermissions = 0600\n\t\tlog_packet_header = yes\n\t}\n}\n"
        << "server vexlon {\n\tlisten {\n\t\ttype = acct\n\t\tipaddr = 127.0.0.1\n\t\tport = " << port_
        << "\n\t}\n\tlisten {\n\t\ttype = auth\n\t\tipaddr = 127.0.0.1\n\t\tport = " << auth_port_
        << "\n\t}\n\tlisten {\n\t\ttype = coa\n\t\tipaddr = 127.0.0.1\n\t\tport = " << coa_port_
        << "\n\t}\n\trecv-coa {\n\t\tok\n\t}\n\tsend-coa {\n\t\tok\n\t}\n\tauthorize {\n\t\tdetail_header\n\t\tupdate "
           "control {\n\t\t\t&Auth-Type := Accept\n\t\t}\n\t}\n"
        << "\tpost-auth {\n\t\tdetail_header\n\t}\n"
        << "\taccounting {\n\t\tdetail\n\t\tdetail_header\n\t\tok\n\t}\n}\n";
  }

  std::filesystem::path dir_;
  uint16_t port_ = 0;
  uint16_t auth_port_ = 0;
  uint16_t coa_port_ = 0;  // CoA and Disconnect
  int requests_ = 0;
  std::unique_ptr<Process> server_;
};

}  // namespace vexlon::testing

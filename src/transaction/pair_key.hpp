#pragma once
// What a request and its answer share: the client's and the server's address
// and port and the identifier (through the UDP mirror, the sender, the
// identifier and the request family). Addresses are kept as words, so that a
// key compares and hashes as a few integers: every packet looks one up.
#include <cstdint>

#include "transaction/hash_index.hpp"

namespace vexlon::transaction {

struct PairKey {
  uint64_t client[2] = {0, 0};
  uint64_t server[2] = {0, 0};
  // Ports, identifier, family (only through the mirror), address lengths.
  uint64_t rest = 0;

  friend bool operator==(const PairKey&, const PairKey&) = default;
  uint64_t Hash() const {
    return Hasher().Add(client[0]).Add(client[1]).Add(server[0]).Add(server[1]).Add(rest).Done();
  }
  // A second hash from another seed: with Hash, 128 bits that tell keys
  // apart where keeping the key itself would cost too much room.
  uint64_t Check() const {
    return Hasher(0x9ae16a3b2f90404fULL).Add(client[0]).Add(client[1]).Add(server[0]).Add(server[1]).Add(rest).Done();
  }
};

}  // namespace vexlon::transaction

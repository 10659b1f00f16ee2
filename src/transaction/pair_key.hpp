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
  uint64_t Hash() const { return HashWords(client[0], client[1], server[0], server[1], rest); }
  // A second fingerprint, made otherwise than Hash: with it, 128 bits that
  // tell keys apart where keeping the key itself would cost too much room.
  // Three multiplications side by side: every answered transaction takes one.
  uint64_t Check() const {
    return (client[0] * 0x9ae16a3b2f90404fULL) ^ client[1] ^ (server[0] * 0xc3a5c85c97cb3127ULL) ^ (server[1] << 1) ^
           (rest * 0xb492b66fbe98f273ULL);
  }
};

}  // namespace vexlon::transaction

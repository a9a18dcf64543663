#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orv::test {

// Whether OpenSSL accepts `signature` (DER ECDSA over SHA-256) of `message` for the PEM public key.
bool verifiesSignature(std::string_view publicKeyPem, std::span<const uint8_t> message,
                       std::span<const uint8_t> signature);

// The uncompressed X9.62 point of a PEM public key; empty when OpenSSL cannot read the PEM.
std::vector<uint8_t> publicPointOfPem(std::string_view publicKeyPem);

}  // namespace orv::test

#pragma once
// The whole public surface of veilbox: hybrid KEM (kem), HKDF (kdf), key identifiers and sealed
// blobs (keys), sealed key pairs (kem::seal_keypair / open_keypair), the AEAD (aead), sealed
// envelopes (envelope), the random source and secret buffers. Errors turn into text with the
// to_string of their module.
#include "veilbox/aead.hpp"
#include "veilbox/bytes.hpp"
#include "veilbox/envelope.hpp"
#include "veilbox/kdf.hpp"
#include "veilbox/kem.hpp"
#include "veilbox/keypair.hpp"
#include "veilbox/keys.hpp"
#include "veilbox/random.hpp"

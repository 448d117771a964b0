// The SNMPv3 security layer of the management library: random bytes, MD5 and
// SHA-1 hashes, keyed hashes (HMAC, RFC 2104), the password-to-key derivation
// and key localisation of RFC 3414, DES-CBC (RFC 3414) and AES-128-CFB
// (RFC 3826).
//
// The hashes, HMAC, ciphers, random bytes and the constant-time compare come
// from the system's libcrypto (OpenSSL 3), typed by its own headers; the
// keys from the SNMP library's generate_Ku and generate_kul.  The library
// never links libcrypto: it is loaded by name on first need and reached
// through a process-wide table of entry points (snmp_crypto_bind), so that a
// machine without it still serves SNMPv1, v2c and SNMPv3 requests without
// authentication.  Every operation runs under the library lock: the
// cryptographic work of all threads is serialised, and the few contexts the
// layer keeps (digests, DES, AES) are process-wide.
//
// Results: 0 success, -1 failure, -66 the cryptographic services are not
// available (nothing was done), -38 a keyed-hash check that failed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prnmgr/core/pmc_lock.h"

// An arc of a protocol identifier; the same width as the SNMP library's.
using PmsOidArc = unsigned long;

constexpr int PMS_SC_OK = 0;
constexpr int PMS_SC_FAILURE = -1;
constexpr int PMS_SC_AUTH_FAILURE = -38;
constexpr int PMS_SC_UNAVAILABLE = -66;

// Protocol identifiers have exactly 10 arcs.
constexpr std::size_t PMS_USM_PROTOCOL_ARCS = 10;
extern const PmsOidArc pms_usm_hmac_md5_protocol[PMS_USM_PROTOCOL_ARCS];   // 1.3.6.1.6.3.10.1.1.2
extern const PmsOidArc pms_usm_hmac_sha1_protocol[PMS_USM_PROTOCOL_ARCS];  // 1.3.6.1.6.3.10.1.1.3
extern const PmsOidArc pms_usm_des_protocol[PMS_USM_PROTOCOL_ARCS];        // 1.3.6.1.6.3.10.1.2.2
extern const PmsOidArc pms_usm_aes_protocol[PMS_USM_PROTOCOL_ARCS];        // 1.3.6.1.6.3.10.1.2.4

// Keys of the SNMP library's session records have room for 64 bytes.
constexpr std::size_t PMS_USM_KEY_BUFFER = 64;
// The length of a message's authentication code.
constexpr std::size_t PMS_USM_MAC_LENGTH = 12;

// The process-wide library lock: guards the one-time binding, every
// cryptographic operation and the SNMP library's request lock count.
CPmcLock& pms_library_lock();

// Binds libcrypto once per process.  False when the library does not load or
// an entry point every operation needs is missing (the next call tries again);
// true otherwise, with the crypto flag telling whether the cryptographic entry
// points are all there.
bool snmp_crypto_bind();
// 1 when every cryptographic entry point is bound, else 0.
int snmp_crypto_flag();

namespace NPmsSecurity {

// Fills the buffer with random bytes from the system's generator.
int random_bytes(std::uint8_t* buffer, std::size_t count);

// The hash of the protocol's algorithm (MD5 for HMAC-MD5, SHA-1 for
// HMAC-SHA-1).  *length holds the room of `out` on entry, the hash's length
// on return.
int hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* input, std::size_t length, std::uint8_t* out,
         std::size_t* out_length);

// 16 for HMAC-MD5, 20 for HMAC-SHA-1, -1 for any other protocol.
int key_length(const PmsOidArc* protocol, std::size_t arcs);

// HMAC over the message, cut to *out_length bytes (at most the hash's
// length, which a larger request receives).
int keyed_hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
               const std::uint8_t* message, std::size_t message_length, std::uint8_t* out, std::size_t* out_length);
// 0 when the 12-byte code is the message's; -38 for another code, a code of
// another length or any failure on the way.
int check_keyed_hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
                     const std::uint8_t* message, std::size_t message_length, const std::uint8_t* code,
                     std::size_t code_length);

// RFC 3414 password to key: the pass phrase repeated over 1048576 bytes,
// hashed once.  A pass phrase shorter than 8 characters fails, as the SNMP
// library's agents refuse it too (RFC 3414 section 11.2).
int password_to_key(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* phrase, std::size_t phrase_length,
                    std::uint8_t* ku, std::size_t* ku_length);

// RFC 3414 key localisation: hash(Ku | engine ID | Ku), Ku cut to the
// protocol's key length; `out` must hold that length.
int localize_key(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* ku, std::size_t ku_length,
                 const std::uint8_t* engine_id, std::size_t engine_id_length, std::uint8_t* out,
                 std::size_t* out_length);

// Privacy: DES-CBC with an 8-byte key and IV (plaintext padded to a multiple
// of 8 with bytes whose value is the pad length; ciphertext must be a
// multiple of 8), or AES-128-CFB with a 16-byte key and IV (any length).  The
// keys and IVs may be longer; their first bytes are used.  *out_length holds
// the room of `out` on entry, the output length on return.
int encrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length);
int decrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length);

}  // namespace NPmsSecurity

// Releases the contexts and the module, as an unload of the management
// library does; the next operation binds again.
void snmp_crypto_unload();

// Test support: the file name the binder loads (null: the system's
// "libcrypto.so.3"); takes effect at the next binding (after an unload).
void snmp_crypto_set_library_for_testing(const char* file_name);
// Test support: makes the random generator fail, as a system without an
// entropy source would.
void snmp_crypto_fail_random_for_testing(bool fail);

// The SNMPv3 security layer: libcrypto bound at run time, and the SNMP
// library's key derivation.
#include "prnmgr/core/pms_security.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

// The SNMP library's key derivation and localisation.
#include "prnmgr/core/pms_netsnmp_library.h"

// Turns protocol identifiers and raw buffers into hashes, authentication codes, keys and
// ciphertext. An operation that needs libcrypto takes the library lock, binds the table g_api if
// no module is loaded yet, and answers PMS_SC_UNAVAILABLE unless g_crypto_flag says that the whole
// table was found. Hashes and ciphers then run on process-wide contexts that are built on first
// use and kept between calls; key derivation goes to the SNMP library instead. Table, flag and
// contexts share that one lock, so code touching them must hold it. Unloading frees the contexts
// before the table and module go away, and the next operation binds afresh.
const PmsOidArc pms_usm_hmac_md5_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
const PmsOidArc pms_usm_hmac_sha1_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
const PmsOidArc pms_usm_des_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 2};
const PmsOidArc pms_usm_aes_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 4};

// Operations hold this lock while calling functions that take it again (check_keyed_hash calls
// keyed_hash, and both may reach snmp_crypto_bind), so it has to be re-entrant. As a
// function-local static it is constructed on first use, whichever thread comes first.
CPmcLock& pms_library_lock() {
  static CPmcLock lock;
  return lock;
}

namespace {

// libcrypto's entry points, typed by its own headers.
struct CryptoFunctions {
  // Required: every operation's failure path clears the thread's error queue,
  // which the SNMP library's own use of libcrypto shares.
  decltype(&::ERR_clear_error) ERR_clear_error;
  // Optional: the cryptographic entry points proper.
  decltype(&::RAND_bytes) RAND_bytes;
  decltype(&::EVP_MD_fetch) EVP_MD_fetch;
  decltype(&::EVP_MD_free) EVP_MD_free;
  decltype(&::EVP_Digest) EVP_Digest;
  decltype(&::HMAC) HMAC;
  decltype(&::CRYPTO_memcmp) CRYPTO_memcmp;
  decltype(&::EVP_CIPHER_fetch) EVP_CIPHER_fetch;
  decltype(&::EVP_CIPHER_free) EVP_CIPHER_free;
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
  decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
  decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding;
  decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
  decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
  decltype(&::OSSL_LIB_CTX_new) OSSL_LIB_CTX_new;
  decltype(&::OSSL_LIB_CTX_free) OSSL_LIB_CTX_free;
  decltype(&::OSSL_PROVIDER_load) OSSL_PROVIDER_load;
  decltype(&::OSSL_PROVIDER_unload) OSSL_PROVIDER_unload;
};

// Ties an exported symbol's name to the g_api field that receives its address. The binder stores
// whatever dlsym returns for the name, so a name paired with the wrong field would compile and
// then call the wrong function.
struct Entry {
  const char* name;
  void** slot;
};

// The tables below hold addresses of this object's fields, so binding and clearing act on this one
// instance. A field is null until it is bound.
CryptoFunctions g_api{};

// Views a typed function pointer as the void* that dlsym returns, so that one loop can fill fields
// of different types. This relies on the POSIX rule that a function's address fits in a void*.
template <class F>
void** slot(F& function) {
  return reinterpret_cast<void**>(&function);
}

// One missing name here makes the whole binding fail and the module is closed again.
const Entry kRequired[] = {
    {"ERR_clear_error", slot(g_api.ERR_clear_error)},
};

// One missing name here keeps the module bound but sets g_crypto_flag to 0. A new field of
// CryptoFunctions needs a row here or above, or it stays null and the flag does not show it.
const Entry kOptional[] = {
    {"RAND_bytes", slot(g_api.RAND_bytes)},
    {"EVP_MD_fetch", slot(g_api.EVP_MD_fetch)},
    {"EVP_MD_free", slot(g_api.EVP_MD_free)},
    {"EVP_Digest", slot(g_api.EVP_Digest)},
    {"HMAC", slot(g_api.HMAC)},
    {"CRYPTO_memcmp", slot(g_api.CRYPTO_memcmp)},
    {"EVP_CIPHER_fetch", slot(g_api.EVP_CIPHER_fetch)},
    {"EVP_CIPHER_free", slot(g_api.EVP_CIPHER_free)},
    {"EVP_CIPHER_CTX_new", slot(g_api.EVP_CIPHER_CTX_new)},
    {"EVP_CIPHER_CTX_free", slot(g_api.EVP_CIPHER_CTX_free)},
    {"EVP_CipherInit_ex", slot(g_api.EVP_CipherInit_ex)},
    {"EVP_CIPHER_CTX_set_padding", slot(g_api.EVP_CIPHER_CTX_set_padding)},
    {"EVP_CipherUpdate", slot(g_api.EVP_CipherUpdate)},
    {"EVP_CipherFinal_ex", slot(g_api.EVP_CipherFinal_ex)},
    {"OSSL_LIB_CTX_new", slot(g_api.OSSL_LIB_CTX_new)},
    {"OSSL_LIB_CTX_free", slot(g_api.OSSL_LIB_CTX_free)},
    {"OSSL_PROVIDER_load", slot(g_api.OSSL_PROVIDER_load)},
    {"OSSL_PROVIDER_unload", slot(g_api.OSSL_PROVIDER_unload)},
};

constexpr const char* kDefaultLibrary = "libcrypto.so.3";

// Published only after both tables are bound, so a reader that sees it set
// may read the table without the lock.
std::atomic<void*> g_module{nullptr};
// 1 only while every row of both tables is bound. It is a plain int, so it is read and written
// under the library lock.
int g_crypto_flag = 0;
std::string& library_name() {
  static std::string name = kDefaultLibrary;
  return name;
}
// Atomic because the test hook sets it without taking the library lock.
std::atomic<bool> g_fail_random{false};

void clear_table() {
  for (const Entry& e : kRequired) *e.slot = nullptr;
  for (const Entry& e : kOptional) *e.slot = nullptr;
}

// Does nothing while the table is unbound, so failure paths may call it without checking first.
void clear_errors() {
  if (g_api.ERR_clear_error != nullptr) g_api.ERR_clear_error();
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------
enum class Algorithm { kMd5, kSha1 };

// The two digests, fetched once.
struct HashContext {
  EVP_MD* md5 = nullptr;
  EVP_MD* sha1 = nullptr;
  // True only when both digests are set; there is no state in which just one of them is usable.
  bool acquired = false;
};

// One way of getting a cipher: a library context (null: the default one) with
// the providers it loads, and the algorithm's name.
struct CipherRow {
  bool private_context;  // a context of its own with the legacy provider
  const char* algorithm;
};

// DES sits in the legacy provider, which the default context may not load.
const CipherRow kDesRows[] = {
    {false, "DES-CBC"},
    {true, "DES-CBC"},
};
// AES-128-CFB belongs to OpenSSL's default provider, so no private context is needed as a second
// choice.
const CipherRow kAesRows[] = {
    {false, "AES-128-CFB"},
};

// A cipher with all that keeps it alive. For a row without a private context, libctx and both
// providers stay null. `row` means something only while `acquired` is true.
struct CipherContext {
  OSSL_LIB_CTX* libctx = nullptr;
  OSSL_PROVIDER* providers[2] = {nullptr, nullptr};
  EVP_CIPHER* cipher = nullptr;
  EVP_CIPHER_CTX* state = nullptr;
  bool acquired = false;
  std::size_t row = 0;
};

HashContext g_hashing;
CipherContext g_des;
CipherContext g_aes;

// Accepts a half-filled context and leaves an empty one, so a second release does nothing. An
// empty context makes no call through g_api.
void release_hash_context(HashContext& c) {
  if (c.md5 != nullptr) g_api.EVP_MD_free(c.md5);
  if (c.sha1 != nullptr) g_api.EVP_MD_free(c.sha1);
  c = HashContext{};
}

// Both digests or neither: where libcrypto offers only one of them, operations on the other fail
// as well. A failure is not remembered, so the next call fetches again.
bool acquire_hash_context(HashContext& c) {
  if (c.acquired) return true;
  release_hash_context(c);
  c.md5 = g_api.EVP_MD_fetch(nullptr, "MD5", nullptr);
  c.sha1 = g_api.EVP_MD_fetch(nullptr, "SHA1", nullptr);
  if (c.md5 == nullptr || c.sha1 == nullptr) {
    release_hash_context(c);
    clear_errors();
    return false;
  }
  c.acquired = true;
  return true;
}

// Goes from the dependent objects to their owners: cipher state, cipher, providers, and last the
// library context they were loaded into. Freeing the context earlier would leave the others
// pointing into it. Null members are skipped, which lets a partly built context be released too.
void release_cipher_context(CipherContext& c) {
  if (c.state != nullptr) g_api.EVP_CIPHER_CTX_free(c.state);
  if (c.cipher != nullptr) g_api.EVP_CIPHER_free(c.cipher);
  for (OSSL_PROVIDER*& provider : c.providers) {
    if (provider != nullptr) g_api.OSSL_PROVIDER_unload(provider);
    provider = nullptr;
  }
  if (c.libctx != nullptr) g_api.OSSL_LIB_CTX_free(c.libctx);
  c = CipherContext{};
}

// Replaces whatever the context held with the given row's cipher. On failure the context is left
// empty and `acquired` stays false, which is how with_cipher knows to move on.
bool acquire_cipher_context(CipherContext& c, const CipherRow& row, std::size_t index) {
  release_cipher_context(c);
  if (row.private_context) {
    c.libctx = g_api.OSSL_LIB_CTX_new();
    if (c.libctx == nullptr) return false;
    // Loading a provider explicitly stops OpenSSL from falling back to the default one in that
    // context, so both are loaded. The results are not tested here: without the legacy provider
    // the fetch of DES-CBC below returns null, and that fails the row.
    c.providers[0] = g_api.OSSL_PROVIDER_load(c.libctx, "legacy");
    c.providers[1] = g_api.OSSL_PROVIDER_load(c.libctx, "default");
  }
  // A null libctx selects the process's default library context.
  c.cipher = g_api.EVP_CIPHER_fetch(c.libctx, row.algorithm, nullptr);
  c.state = g_api.EVP_CIPHER_CTX_new();
  if (c.cipher == nullptr || c.state == nullptr) {
    release_cipher_context(c);
    clear_errors();
    return false;
  }
  c.acquired = true;
  c.row = index;
  return true;
}

// The whole input through the context's cipher, without padding: the
// output is exactly as long as the input.
bool run_whole(CipherContext& c, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
               std::size_t length, std::uint8_t* out, bool encrypting) {
  // EVP_CipherUpdate takes the length as an int; a larger value would change in the cast below.
  if (length > 0x7FFFFFFF) return false;
  // Sets key, IV and direction anew for each call, so nothing carries over from an earlier message
  // although the state object is reused.
  if (g_api.EVP_CipherInit_ex(c.state, c.cipher, nullptr, key, iv, encrypting ? 1 : 0) != 1) return false;
  // Padding is on by default in OpenSSL. Left on, encrypting 16 bytes with DES would give 24, and
  // decrypting would try to strip pad bytes from the last block.
  if (g_api.EVP_CIPHER_CTX_set_padding(c.state, 0) != 1) return false;
  int written = 0, last = 0;
  // Empty input skips the update and `written` stays 0; the final call then adds nothing and the
  // result counts as a success of length 0.
  if (length != 0 && g_api.EVP_CipherUpdate(c.state, out, &written, in, static_cast<int>(length)) != 1) return false;
  if (g_api.EVP_CipherFinal_ex(c.state, out + written, &last) != 1) return false;
  return static_cast<std::size_t>(written + last) == length;
}

// Runs `work` with the kind's context, trying the rows in order from the one
// already acquired; a failing row is released and the next one tried.
template <class Work, std::size_t N>
int with_cipher(CipherContext& c, const CipherRow (&rows)[N], Work work) {
  // Starting at the remembered row avoids retrying one that has already failed. With DES acquired
  // on row 1, a failure there ends the loop; the context is then empty, so the next call starts
  // again at row 0.
  std::size_t first = c.acquired ? c.row : 0;
  for (std::size_t i = first; i < N; ++i) {
    if (!c.acquired && !acquire_cipher_context(c, rows[i], i)) continue;
    // `work` may run once for each row, so it has to produce its whole output from the start each
    // time.
    if (work(c)) return PMS_SC_OK;
    release_cipher_context(c);
    clear_errors();
  }
  return PMS_SC_FAILURE;
}

// ---------------------------------------------------------------------------
// Protocols
// ---------------------------------------------------------------------------
bool same_protocol(const PmsOidArc* protocol, std::size_t arcs, const PmsOidArc* known) {
  // The arc count is compared first, so memcmp never reads past a shorter identifier.
  return protocol != nullptr && arcs == PMS_USM_PROTOCOL_ARCS &&
         std::memcmp(protocol, known, sizeof(PmsOidArc) * PMS_USM_PROTOCOL_ARCS) == 0;
}

// Knows only the two authentication protocols. For the DES and AES identifiers, as for unknown
// ones, it returns false and leaves *algorithm unset, so callers must test the result before using
// it.
bool auth_algorithm(const PmsOidArc* protocol, std::size_t arcs, Algorithm* algorithm) {
  if (same_protocol(protocol, arcs, pms_usm_hmac_md5_protocol)) {
    *algorithm = Algorithm::kMd5;
    return true;
  }
  if (same_protocol(protocol, arcs, pms_usm_hmac_sha1_protocol)) {
    *algorithm = Algorithm::kSha1;
    return true;
  }
  return false;
}

std::size_t digest_length(Algorithm algorithm) { return algorithm == Algorithm::kMd5 ? 16 : 20; }

// The longer of the two digest lengths, SHA-1's, so that one buffer size serves both algorithms.
constexpr std::size_t kMaxDigest = 20;

// Call with the library lock held, since it reads the flag. Binding comes first because it is what
// sets the flag.
bool services_available() { return snmp_crypto_bind() && g_crypto_flag == 1; }

// The pointer is borrowed from g_hashing: callers must not free it, and it lasts only until the
// context is released.
const EVP_MD* digest_of(Algorithm algorithm) {
  if (!acquire_hash_context(g_hashing)) return nullptr;
  return algorithm == Algorithm::kMd5 ? g_hashing.md5 : g_hashing.sha1;
}

// The digest of the input into `out` (room for kMaxDigest).
bool digest(Algorithm algorithm, const std::uint8_t* input, std::size_t length, std::uint8_t* out) {
  const EVP_MD* md = digest_of(algorithm);
  unsigned int written = 0;
  if (md == nullptr || g_api.EVP_Digest(input, length, out, &written, md, nullptr) != 1 ||
      written != digest_length(algorithm)) {
    clear_errors();
    return false;
  }
  return true;
}

// HMAC (RFC 2104) of the message into `out` (room for kMaxDigest).
bool hmac(Algorithm algorithm, const std::uint8_t* key, std::size_t key_length, const std::uint8_t* message,
          std::size_t message_length, std::uint8_t* out) {
  // Gives HMAC a valid address when the key or the message is empty. The length passed along is
  // still 0, so this byte never enters the result.
  static const std::uint8_t kNoKey[1] = {0};
  const EVP_MD* md = digest_of(algorithm);
  if (md == nullptr || key_length > 0x7FFFFFFF) return false;
  unsigned int written = 0;
  if (g_api.HMAC(md, key_length != 0 ? key : kNoKey, static_cast<int>(key_length),
                 message != nullptr ? message : kNoKey, message_length, out, &written) == nullptr ||
      written != digest_length(algorithm)) {
    clear_errors();
    return false;
  }
  return true;
}

int run_des(const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, bool encrypting) {
  // A short last block is padded with bytes whose value is the pad length
  // (RFC 3414 section 8.1.1.2: any pad will do; a whole block adds none).
  std::string padded;
  if (encrypting && length % 8 != 0) {
    // For 13 bytes, total is (13 + 7) / 8 * 8 = 16, and three bytes of value 3 are appended. The
    // work is done on a copy because the caller's buffer is read-only and ends at `length`.
    std::size_t total = (length + 7) / 8 * 8;
    padded.assign(reinterpret_cast<const char*>(input), length);
    padded.append(total - length, static_cast<char>(total - length));
    input = reinterpret_cast<const std::uint8_t*>(padded.data());
    length = total;
  }
  int result = with_cipher(g_des, kDesRows,
                           [&](CipherContext& c) { return run_whole(c, key, iv, input, length, out, encrypting); });
  if (!padded.empty()) std::fill(padded.begin(), padded.end(), '\0');
  return result;
}

int run_aes(const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, bool encrypting) {
  return with_cipher(g_aes, kAesRows,
                     [&](CipherContext& c) { return run_whole(c, key, iv, input, length, out, encrypting); });
}

// Shared path of encrypt and decrypt. The protocol is judged before libcrypto is looked for, so an
// unknown identifier gives PMS_SC_FAILURE even on a machine without the library. Arguments are
// checked last, so missing services hide a bad argument.
int run_cipher(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
               const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
               std::uint8_t* out, std::size_t* out_length, bool encrypting) {
  CPmcLockGuard guard(pms_library_lock());
  bool des = same_protocol(protocol, arcs, pms_usm_des_protocol);
  bool aes = same_protocol(protocol, arcs, pms_usm_aes_protocol);
  if (!des && !aes) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  std::size_t size = des ? 8 : 16;
  if (key == nullptr || iv == nullptr || out_length == nullptr || key_length < size || iv_length < size) {
    return PMS_SC_FAILURE;
  }
  if (input == nullptr && length != 0) return PMS_SC_FAILURE;
  // The output size is settled before anything is written: AES keeps the input's length, DES
  // encryption rounds 13 up to 16 and leaves 16 as it is, and DES decryption refuses a length that
  // is not a multiple of 8.
  std::size_t produced = length;
  if (des) {
    if (encrypting) {
      produced = (length + 7) / 8 * 8;
    } else if (length % 8 != 0) {
      return PMS_SC_FAILURE;
    }
  }
  if (*out_length < produced || (out == nullptr && produced != 0)) return PMS_SC_FAILURE;
  int result =
      des ? run_des(key, iv, input, length, out, encrypting) : run_aes(key, iv, input, length, out, encrypting);
  // On failure *out_length keeps the caller's value, but `out` may already have been partly
  // written.
  if (result == PMS_SC_OK) *out_length = produced;
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------
bool snmp_crypto_bind() {
  // Fast path without the lock. The acquire load pairs with the release store at the end, so a
  // thread that sees the module also sees the filled table.
  if (g_module.load(std::memory_order_acquire) != nullptr) return true;
  CPmcLockGuard guard(pms_library_lock());
  // Another thread may have finished the binding while this one waited. The lock already orders
  // the memory, so a relaxed load is enough.
  if (g_module.load(std::memory_order_relaxed) != nullptr) return true;
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call; RTLD_LOCAL keeps
  // libcrypto's symbols from satisfying lookups of libraries loaded later.
  void* module = dlopen(library_name().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return false;
  for (const Entry& e : kRequired) {
    *e.slot = dlsym(module, e.name);
    // The table is cleared before the module is closed, so no field keeps an address inside an
    // unloaded library. g_module is still null, so the next call tries again.
    if (*e.slot == nullptr) {
      clear_table();
      dlclose(module);
      return false;
    }
  }
  // A missing cryptographic entry point leaves the rest unbound: the binding
  // holds, and every operation answers that the services are not available.
  g_crypto_flag = 1;
  for (const Entry& e : kOptional) {
    *e.slot = dlsym(module, e.name);
    if (*e.slot == nullptr) {
      g_crypto_flag = 0;
      break;
    }
  }
  // Stored even when the flag is 0. A libcrypto lacking an optional entry point therefore counts
  // as bound, and only an unload leads to another attempt.
  g_module.store(module, std::memory_order_release);
  return true;
}

int snmp_crypto_flag() {
  // Held across both steps, so that an unload cannot come between binding and reading the flag.
  CPmcLockGuard guard(pms_library_lock());
  return snmp_crypto_bind() ? g_crypto_flag : 0;
}

void snmp_crypto_unload() {
  CPmcLockGuard guard(pms_library_lock());
  void* module = g_module.load(std::memory_order_relaxed);
  if (module == nullptr) return;
  // Contexts are only built once the flag is 1, so with 0 there is nothing to release. The release
  // functions call through g_api, so they must run before the table is cleared and the module
  // closed.
  if (g_crypto_flag == 1) {
    release_cipher_context(g_aes);
    release_cipher_context(g_des);
    release_hash_context(g_hashing);
  }
  g_module.store(nullptr, std::memory_order_release);
  clear_table();
  g_crypto_flag = 0;
  dlclose(module);
}

void snmp_crypto_set_library_for_testing(const char* file_name) {
  CPmcLockGuard guard(pms_library_lock());
  // The name is copied into the string, so the caller's buffer need not outlive the call. A module
  // that is already loaded stays in use.
  library_name() = file_name == nullptr ? kDefaultLibrary : file_name;
}

void snmp_crypto_fail_random_for_testing(bool fail) { g_fail_random.store(fail); }

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
namespace NPmsSecurity {

// A null buffer fails even for a count of 0, while a valid buffer with count 0 succeeds without
// asking the generator. The upper limit is there because RAND_bytes takes the count as an int.
int random_bytes(std::uint8_t* buffer, std::size_t count) {
  CPmcLockGuard guard(pms_library_lock());
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (buffer == nullptr || count > 0x7FFFFFFF) return PMS_SC_FAILURE;
  if (g_fail_random.load()) return PMS_SC_FAILURE;
  if (count == 0) return PMS_SC_OK;
  if (g_api.RAND_bytes(buffer, static_cast<int>(count)) != 1) {
    clear_errors();
    return PMS_SC_FAILURE;
  }
  return PMS_SC_OK;
}

// Unlike keyed_hash, this does not truncate: `out` needs room for the full digest, 16 or 20 bytes,
// and less is a failure.
int hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* input, std::size_t length, std::uint8_t* out,
         std::size_t* out_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (out == nullptr || out_length == nullptr || *out_length < digest_length(algorithm)) return PMS_SC_FAILURE;
  if (input == nullptr && length != 0) return PMS_SC_FAILURE;
  if (!digest(algorithm, input, length, out)) return PMS_SC_FAILURE;
  *out_length = digest_length(algorithm);
  return PMS_SC_OK;
}

// Needs neither the lock nor libcrypto, so it also answers on a machine where the library is
// missing.
int key_length(const PmsOidArc* protocol, std::size_t arcs) {
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  return static_cast<int>(digest_length(algorithm));
}

int keyed_hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
               const std::uint8_t* message, std::size_t message_length, std::uint8_t* out, std::size_t* out_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (out == nullptr || out_length == nullptr || *out_length == 0) return PMS_SC_FAILURE;
  if ((key == nullptr && key_length != 0) || (message == nullptr && message_length != 0)) return PMS_SC_FAILURE;
  // HMAC writes its full 16 or 20 bytes, so it goes into a local buffer first; the caller's may be
  // shorter. With room for 12 the first 12 bytes are copied, with room for 64 and SHA-1 all 20.
  std::uint8_t code[kMaxDigest];
  if (!hmac(algorithm, key, key_length, message, message_length, code)) return PMS_SC_FAILURE;
  std::size_t n = *out_length < digest_length(algorithm) ? *out_length : digest_length(algorithm);
  std::memcpy(out, code, n);
  *out_length = n;
  return PMS_SC_OK;
}

// Missing services are reported as PMS_SC_UNAVAILABLE, so a caller can tell them from a wrong
// code. The other failures, an unknown protocol or a null key with a length included, come back as
// PMS_SC_AUTH_FAILURE.
int check_keyed_hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
                     const std::uint8_t* message, std::size_t message_length, const std::uint8_t* code,
                     std::size_t code_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_AUTH_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (code == nullptr || code_length != PMS_USM_MAC_LENGTH) return PMS_SC_AUTH_FAILURE;
  // Room for 12 bytes makes keyed_hash truncate to the length sent in a message. Both digests are
  // longer than that, so on success all 12 bytes are filled before the comparison.
  std::uint8_t computed[PMS_USM_MAC_LENGTH];
  std::size_t n = sizeof computed;
  if (keyed_hash(protocol, arcs, key, key_length, message, message_length, computed, &n) != PMS_SC_OK) {
    return PMS_SC_AUTH_FAILURE;
  }
  // In constant time: how much of a forged code is right stays unknown.
  return g_api.CRYPTO_memcmp(computed, code, PMS_USM_MAC_LENGTH) == 0 ? PMS_SC_OK : PMS_SC_AUTH_FAILURE;
}

int password_to_key(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* phrase, std::size_t phrase_length,
                    std::uint8_t* ku, std::size_t* ku_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (phrase == nullptr || phrase_length == 0 || ku == nullptr || ku_length == nullptr ||
      *ku_length < digest_length(algorithm)) {
    return PMS_SC_FAILURE;
  }
  // The SNMP library's derivation (RFC 3414 A.2), which itself hashes with
  // libcrypto.
  std::size_t n = *ku_length;
  int result = NPmsNetSnmp::Library().generate_Ku(protocol, static_cast<u_int>(arcs), phrase, phrase_length, ku, &n);
  if (result != SNMPERR_SUCCESS || n != digest_length(algorithm)) {
    clear_errors();
    return PMS_SC_FAILURE;
  }
  *ku_length = digest_length(algorithm);
  return PMS_SC_OK;
}

// Binds a user's key to one SNMP engine, so the same pass phrase gives a different key for each
// engine ID.
int localize_key(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* ku, std::size_t ku_length,
                 const std::uint8_t* engine_id, std::size_t engine_id_length, std::uint8_t* out,
                 std::size_t* out_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  std::size_t size = digest_length(algorithm);
  if (ku == nullptr || ku_length < size || out == nullptr || out_length == nullptr || *out_length < size) {
    return PMS_SC_FAILURE;
  }
  if (engine_id == nullptr && engine_id_length != 0) return PMS_SC_FAILURE;
  // The SNMP library's localisation (RFC 3414 A.2.2).
  static const std::uint8_t kNoEngine[1] = {0};
  std::size_t n = *out_length;
  // Passes `size` rather than ku_length, so a key kept in a larger buffer is cut to the digest's
  // length: with MD5, the first 16 of 64 bytes. An empty engine ID goes in as a valid address with
  // length 0.
  int result = NPmsNetSnmp::Library().generate_kul(protocol, static_cast<u_int>(arcs),
                                                   engine_id != nullptr ? engine_id : kNoEngine, engine_id_length, ku,
                                                   size, out, &n);
  if (result != SNMPERR_SUCCESS || n != size) {
    clear_errors();
    return PMS_SC_FAILURE;
  }
  *out_length = size;
  return PMS_SC_OK;
}

// DES may need more room than the input: 13 bytes of plaintext take 16 bytes of output, while AES
// takes 13.
int encrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length) {
  return run_cipher(protocol, arcs, key, key_length, iv, iv_length, input, length, out, out_length, true);
}

// Pad bytes are not removed. A 13-byte plaintext encrypted with DES comes back as 16 bytes with
// *out_length 16, so the caller has to find the end from the content itself.
int decrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length) {
  return run_cipher(protocol, arcs, key, key_length, iv, iv_length, input, length, out, out_length, false);
}

}  // namespace NPmsSecurity

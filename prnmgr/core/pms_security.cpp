// The SNMPv3 security layer over libcrypto, bound at run time.
#include "prnmgr/core/pms_security.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

const PmsOidArc pms_usm_hmac_md5_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
const PmsOidArc pms_usm_hmac_sha1_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
const PmsOidArc pms_usm_des_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 2};
const PmsOidArc pms_usm_aes_protocol[PMS_USM_PROTOCOL_ARCS] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 4};

CPmcLock& pms_library_lock() {
  static CPmcLock lock;
  return lock;
}

namespace {

// libcrypto's entry points, with its public signatures; its objects are
// opaque here.
struct CryptoFunctions {
  // Required: every operation's failure path clears the thread's error queue,
  // which the SNMP library's own use of libcrypto shares.
  void (*ERR_clear_error)();
  // Optional: the cryptographic entry points proper.
  int (*RAND_bytes)(unsigned char* buffer, int count);
  void* (*EVP_MD_fetch)(void* libctx, const char* algorithm, const char* properties);
  void (*EVP_MD_free)(void* md);
  void* (*EVP_MD_CTX_new)();
  void (*EVP_MD_CTX_free)(void* ctx);
  int (*EVP_DigestInit_ex)(void* ctx, const void* md, void* engine);
  int (*EVP_DigestUpdate)(void* ctx, const void* data, std::size_t count);
  int (*EVP_DigestFinal_ex)(void* ctx, unsigned char* out, unsigned int* length);
  void* (*EVP_CIPHER_fetch)(void* libctx, const char* algorithm, const char* properties);
  void (*EVP_CIPHER_free)(void* cipher);
  void* (*EVP_CIPHER_CTX_new)();
  void (*EVP_CIPHER_CTX_free)(void* ctx);
  int (*EVP_CipherInit_ex)(void* ctx, const void* cipher, void* engine, const unsigned char* key,
                           const unsigned char* iv, int encrypt);
  int (*EVP_CIPHER_CTX_set_padding)(void* ctx, int padding);
  int (*EVP_CipherUpdate)(void* ctx, unsigned char* out, int* out_length, const unsigned char* in, int length);
  void* (*OSSL_LIB_CTX_new)();
  void (*OSSL_LIB_CTX_free)(void* libctx);
  void* (*OSSL_PROVIDER_load)(void* libctx, const char* name);
  int (*OSSL_PROVIDER_unload)(void* provider);
};

struct Entry {
  const char* name;
  void** slot;
};

CryptoFunctions g_api{};

template <class F>
void** slot(F& function) {
  return reinterpret_cast<void**>(&function);
}

const Entry kRequired[] = {
    {"ERR_clear_error", slot(g_api.ERR_clear_error)},
};

const Entry kOptional[] = {
    {"RAND_bytes", slot(g_api.RAND_bytes)},
    {"EVP_MD_fetch", slot(g_api.EVP_MD_fetch)},
    {"EVP_MD_free", slot(g_api.EVP_MD_free)},
    {"EVP_MD_CTX_new", slot(g_api.EVP_MD_CTX_new)},
    {"EVP_MD_CTX_free", slot(g_api.EVP_MD_CTX_free)},
    {"EVP_DigestInit_ex", slot(g_api.EVP_DigestInit_ex)},
    {"EVP_DigestUpdate", slot(g_api.EVP_DigestUpdate)},
    {"EVP_DigestFinal_ex", slot(g_api.EVP_DigestFinal_ex)},
    {"EVP_CIPHER_fetch", slot(g_api.EVP_CIPHER_fetch)},
    {"EVP_CIPHER_free", slot(g_api.EVP_CIPHER_free)},
    {"EVP_CIPHER_CTX_new", slot(g_api.EVP_CIPHER_CTX_new)},
    {"EVP_CIPHER_CTX_free", slot(g_api.EVP_CIPHER_CTX_free)},
    {"EVP_CipherInit_ex", slot(g_api.EVP_CipherInit_ex)},
    {"EVP_CIPHER_CTX_set_padding", slot(g_api.EVP_CIPHER_CTX_set_padding)},
    {"EVP_CipherUpdate", slot(g_api.EVP_CipherUpdate)},
    {"OSSL_LIB_CTX_new", slot(g_api.OSSL_LIB_CTX_new)},
    {"OSSL_LIB_CTX_free", slot(g_api.OSSL_LIB_CTX_free)},
    {"OSSL_PROVIDER_load", slot(g_api.OSSL_PROVIDER_load)},
    {"OSSL_PROVIDER_unload", slot(g_api.OSSL_PROVIDER_unload)},
};

constexpr const char* kDefaultLibrary = "libcrypto.so.3";

// Published only after both tables are bound, so a reader that sees it set
// may read the table without the lock.
std::atomic<void*> g_module{nullptr};
int g_crypto_flag = 0;
std::string& library_name() {
  static std::string name = kDefaultLibrary;
  return name;
}
std::atomic<bool> g_fail_random{false};

void clear_table() {
  for (const Entry& e : kRequired) *e.slot = nullptr;
  for (const Entry& e : kOptional) *e.slot = nullptr;
}

void clear_errors() {
  if (g_api.ERR_clear_error != nullptr) g_api.ERR_clear_error();
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------
enum class Algorithm { kMd5, kSha1 };

// The hashing context: both digests and one digest state.
struct HashContext {
  void* md5 = nullptr;
  void* sha1 = nullptr;
  void* state = nullptr;
  bool acquired = false;
};

// One way of getting a cipher: a library context (null: the default one) with
// the providers it loads, and the algorithm's name.
struct CipherRow {
  bool private_context;  // a context of its own with the legacy provider
  const char* algorithm;
};

const CipherRow kDesRows[] = {
    {false, "DES-ECB"},
    {true, "DES-ECB"},
};
const CipherRow kAesRows[] = {
    {false, "AES-128-ECB"},
};

struct CipherContext {
  void* libctx = nullptr;
  void* providers[2] = {nullptr, nullptr};
  void* cipher = nullptr;
  void* state = nullptr;
  bool acquired = false;
  std::size_t row = 0;
};

HashContext g_hashing;
CipherContext g_des;
CipherContext g_aes;

void release_hash_context(HashContext& c) {
  if (c.state != nullptr) g_api.EVP_MD_CTX_free(c.state);
  if (c.md5 != nullptr) g_api.EVP_MD_free(c.md5);
  if (c.sha1 != nullptr) g_api.EVP_MD_free(c.sha1);
  c = HashContext{};
}

bool acquire_hash_context(HashContext& c) {
  if (c.acquired) return true;
  release_hash_context(c);
  c.md5 = g_api.EVP_MD_fetch(nullptr, "MD5", nullptr);
  c.sha1 = g_api.EVP_MD_fetch(nullptr, "SHA1", nullptr);
  c.state = g_api.EVP_MD_CTX_new();
  if (c.md5 == nullptr || c.sha1 == nullptr || c.state == nullptr) {
    release_hash_context(c);
    clear_errors();
    return false;
  }
  c.acquired = true;
  return true;
}

void release_cipher_context(CipherContext& c) {
  if (c.state != nullptr) g_api.EVP_CIPHER_CTX_free(c.state);
  if (c.cipher != nullptr) g_api.EVP_CIPHER_free(c.cipher);
  for (void*& provider : c.providers) {
    if (provider != nullptr) g_api.OSSL_PROVIDER_unload(provider);
    provider = nullptr;
  }
  if (c.libctx != nullptr) g_api.OSSL_LIB_CTX_free(c.libctx);
  c = CipherContext{};
}

bool acquire_cipher_context(CipherContext& c, const CipherRow& row, std::size_t index) {
  release_cipher_context(c);
  if (row.private_context) {
    c.libctx = g_api.OSSL_LIB_CTX_new();
    if (c.libctx == nullptr) return false;
    c.providers[0] = g_api.OSSL_PROVIDER_load(c.libctx, "legacy");
    c.providers[1] = g_api.OSSL_PROVIDER_load(c.libctx, "default");
  }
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

// One block through the context's block cipher (ECB, no padding).
bool cipher_block(CipherContext& c, const std::uint8_t* key, const std::uint8_t* in, std::uint8_t* out, int block,
                  bool encrypting) {
  if (g_api.EVP_CipherInit_ex(c.state, c.cipher, nullptr, key, nullptr, encrypting ? 1 : 0) != 1) return false;
  if (g_api.EVP_CIPHER_CTX_set_padding(c.state, 0) != 1) return false;
  int written = 0;
  if (g_api.EVP_CipherUpdate(c.state, out, &written, in, block) != 1) return false;
  return written == block;
}

// Runs `work` with the kind's context, trying the rows in order from the one
// already acquired; a failing row is released and the next one tried.
template <class Work, std::size_t N>
int with_cipher(CipherContext& c, const CipherRow (&rows)[N], Work work) {
  std::size_t first = c.acquired ? c.row : 0;
  for (std::size_t i = first; i < N; ++i) {
    if (!c.acquired && !acquire_cipher_context(c, rows[i], i)) continue;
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
  return protocol != nullptr && arcs == PMS_USM_PROTOCOL_ARCS &&
         std::memcmp(protocol, known, sizeof(PmsOidArc) * PMS_USM_PROTOCOL_ARCS) == 0;
}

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

constexpr std::size_t kMaxDigest = 20;
constexpr std::size_t kHmacBlock = 64;

bool services_available() { return snmp_crypto_bind() && g_crypto_flag == 1; }

struct Part {
  const std::uint8_t* data;
  std::size_t length;
};

// The digest of the parts, in order, into `out` (room for kMaxDigest).
bool digest(Algorithm algorithm, std::initializer_list<Part> parts, std::uint8_t* out) {
  if (!acquire_hash_context(g_hashing)) return false;
  void* md = algorithm == Algorithm::kMd5 ? g_hashing.md5 : g_hashing.sha1;
  bool ok = g_api.EVP_DigestInit_ex(g_hashing.state, md, nullptr) == 1;
  for (const Part& p : parts) {
    if (!ok) break;
    if (p.length != 0) ok = g_api.EVP_DigestUpdate(g_hashing.state, p.data, p.length) == 1;
  }
  unsigned int written = 0;
  ok = ok && g_api.EVP_DigestFinal_ex(g_hashing.state, out, &written) == 1 && written == digest_length(algorithm);
  if (!ok) {
    // The state may be half-used; the next use starts from a fresh context.
    release_hash_context(g_hashing);
    clear_errors();
  }
  return ok;
}

bool hmac(Algorithm algorithm, const std::uint8_t* key, std::size_t key_length, const std::uint8_t* message,
          std::size_t message_length, std::uint8_t* out) {
  std::uint8_t block[kHmacBlock] = {};
  if (key_length > kHmacBlock) {
    if (!digest(algorithm, {{key, key_length}}, block)) return false;
  } else if (key_length != 0) {
    std::memcpy(block, key, key_length);
  }
  std::uint8_t pad[kHmacBlock];
  for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x36;
  std::uint8_t inner[kMaxDigest];
  if (!digest(algorithm, {{pad, kHmacBlock}, {message, message_length}}, inner)) return false;
  for (std::size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x5C;
  return digest(algorithm, {{pad, kHmacBlock}, {inner, digest_length(algorithm)}}, out);
}

int run_des(const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, bool encrypting) {
  return with_cipher(g_des, kDesRows, [&](CipherContext& c) {
    std::uint8_t chain[8];
    std::memcpy(chain, iv, 8);
    for (std::size_t at = 0; at < length; at += 8) {
      std::uint8_t block[8];
      std::size_t n = length - at < 8 ? length - at : 8;
      if (encrypting) {
        // A short last block is padded with bytes whose value is the pad length.
        std::uint8_t plain[8];
        std::memcpy(plain, input + at, n);
        std::memset(plain + n, static_cast<int>(8 - n), 8 - n);
        for (int i = 0; i < 8; ++i) block[i] = plain[i] ^ chain[i];
        if (!cipher_block(c, key, block, out + at, 8, true)) return false;
        std::memcpy(chain, out + at, 8);
      } else {
        if (!cipher_block(c, key, input + at, block, 8, false)) return false;
        for (int i = 0; i < 8; ++i) {
          std::uint8_t cipher_byte = input[at + i];
          out[at + i] = block[i] ^ chain[i];
          chain[i] = cipher_byte;
        }
      }
    }
    return true;
  });
}

int run_aes(const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, bool encrypting) {
  return with_cipher(g_aes, kAesRows, [&](CipherContext& c) {
    std::uint8_t chain[16];
    std::memcpy(chain, iv, 16);
    for (std::size_t at = 0; at < length; at += 16) {
      std::uint8_t stream[16];
      if (!cipher_block(c, key, chain, stream, 16, true)) return false;
      std::size_t n = length - at < 16 ? length - at : 16;
      for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t in_byte = input[at + i];
        out[at + i] = in_byte ^ stream[i];
        // The chaining block is always the ciphertext.
        chain[i] = encrypting ? out[at + i] : in_byte;
      }
    }
    return true;
  });
}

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
  if (result == PMS_SC_OK) *out_length = produced;
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------
bool snmp_crypto_bind() {
  if (g_module.load(std::memory_order_acquire) != nullptr) return true;
  CPmcLockGuard guard(pms_library_lock());
  if (g_module.load(std::memory_order_relaxed) != nullptr) return true;
  void* module = dlopen(library_name().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return false;
  for (const Entry& e : kRequired) {
    *e.slot = dlsym(module, e.name);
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
  g_module.store(module, std::memory_order_release);
  return true;
}

int snmp_crypto_flag() {
  CPmcLockGuard guard(pms_library_lock());
  return snmp_crypto_bind() ? g_crypto_flag : 0;
}

void snmp_crypto_unload() {
  CPmcLockGuard guard(pms_library_lock());
  void* module = g_module.load(std::memory_order_relaxed);
  if (module == nullptr) return;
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
  library_name() = file_name == nullptr ? kDefaultLibrary : file_name;
}

void snmp_crypto_fail_random_for_testing(bool fail) { g_fail_random.store(fail); }

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
namespace NPmsSecurity {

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

int hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* input, std::size_t length, std::uint8_t* out,
         std::size_t* out_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (out == nullptr || out_length == nullptr || *out_length < digest_length(algorithm)) return PMS_SC_FAILURE;
  if (input == nullptr && length != 0) return PMS_SC_FAILURE;
  if (!digest(algorithm, {{input, length}}, out)) return PMS_SC_FAILURE;
  *out_length = digest_length(algorithm);
  return PMS_SC_OK;
}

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
  std::uint8_t code[kMaxDigest];
  if (!hmac(algorithm, key, key_length, message, message_length, code)) return PMS_SC_FAILURE;
  std::size_t n = *out_length < digest_length(algorithm) ? *out_length : digest_length(algorithm);
  std::memcpy(out, code, n);
  *out_length = n;
  return PMS_SC_OK;
}

int check_keyed_hash(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
                     const std::uint8_t* message, std::size_t message_length, const std::uint8_t* code,
                     std::size_t code_length) {
  CPmcLockGuard guard(pms_library_lock());
  Algorithm algorithm;
  if (!auth_algorithm(protocol, arcs, &algorithm)) return PMS_SC_AUTH_FAILURE;
  if (!services_available()) return PMS_SC_UNAVAILABLE;
  if (code == nullptr || code_length != PMS_USM_MAC_LENGTH) return PMS_SC_AUTH_FAILURE;
  std::uint8_t computed[PMS_USM_MAC_LENGTH];
  std::size_t n = sizeof computed;
  if (keyed_hash(protocol, arcs, key, key_length, message, message_length, computed, &n) != PMS_SC_OK) {
    return PMS_SC_AUTH_FAILURE;
  }
  return std::memcmp(computed, code, PMS_USM_MAC_LENGTH) == 0 ? PMS_SC_OK : PMS_SC_AUTH_FAILURE;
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
  if (!acquire_hash_context(g_hashing)) return PMS_SC_FAILURE;
  void* md = algorithm == Algorithm::kMd5 ? g_hashing.md5 : g_hashing.sha1;
  bool ok = g_api.EVP_DigestInit_ex(g_hashing.state, md, nullptr) == 1;
  // The pass phrase repeated over 1048576 bytes, fed in blocks of 64.
  constexpr std::size_t kTotal = 1048576;
  std::uint8_t block[64];
  std::size_t index = 0;
  for (std::size_t count = 0; ok && count < kTotal; count += sizeof block) {
    for (std::uint8_t& b : block) b = phrase[index++ % phrase_length];
    ok = g_api.EVP_DigestUpdate(g_hashing.state, block, sizeof block) == 1;
  }
  unsigned int written = 0;
  ok = ok && g_api.EVP_DigestFinal_ex(g_hashing.state, ku, &written) == 1 && written == digest_length(algorithm);
  std::memset(block, 0, sizeof block);
  if (!ok) {
    release_hash_context(g_hashing);
    clear_errors();
    return PMS_SC_FAILURE;
  }
  *ku_length = digest_length(algorithm);
  return PMS_SC_OK;
}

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
  if (!digest(algorithm, {{ku, size}, {engine_id, engine_id_length}, {ku, size}}, out)) return PMS_SC_FAILURE;
  *out_length = size;
  return PMS_SC_OK;
}

int encrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length) {
  return run_cipher(protocol, arcs, key, key_length, iv, iv_length, input, length, out, out_length, true);
}

int decrypt(const PmsOidArc* protocol, std::size_t arcs, const std::uint8_t* key, std::size_t key_length,
            const std::uint8_t* iv, std::size_t iv_length, const std::uint8_t* input, std::size_t length,
            std::uint8_t* out, std::size_t* out_length) {
  return run_cipher(protocol, arcs, key, key_length, iv, iv_length, input, length, out, out_length, false);
}

}  // namespace NPmsSecurity

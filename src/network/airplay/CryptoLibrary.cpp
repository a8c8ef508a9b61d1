// OpenSSL's libcrypto, loaded on first use: only the AirTunes receiver's key
// needs it, and the library's mapping and symbols would otherwise cost every
// start. This file gives the key code the entry points it calls, each
// forwarding to the library opened privately (RTLD_LOCAL) the first time one
// is needed.

#include "core/LazyLibrary.h"

#include <cstddef>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

LAZY_LIBRARY(Crypto, PEMTAR_CRYPTO_LIBRARY, "AIRTUNES")

// Without the library a call fails as the library's own calls fail: null or
// 0, or does nothing.
#define CRYPTO_FORWARD(result, name, failure, params, args)                                        \
  LAZY_FORWARD(Crypto(), result, name, failure, params, args)
#define CRYPTO_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Crypto(), name, params, args)

CRYPTO_FORWARD(OSSL_DECODER_CTX*, OSSL_DECODER_CTX_new_for_pkey, nullptr,
               (EVP_PKEY * *pkey, const char* input_type, const char* input_struct,
                const char* keytype, int selection, OSSL_LIB_CTX* libctx, const char* propquery),
               (pkey, input_type, input_struct, keytype, selection, libctx, propquery))
CRYPTO_FORWARD_VOID(OSSL_DECODER_CTX_free, (OSSL_DECODER_CTX * ctx), (ctx))
CRYPTO_FORWARD(int, OSSL_DECODER_from_data, 0,
               (OSSL_DECODER_CTX * ctx, const unsigned char** pdata, size_t* pdata_len),
               (ctx, pdata, pdata_len))
CRYPTO_FORWARD(OSSL_ENCODER_CTX*, OSSL_ENCODER_CTX_new_for_pkey, nullptr,
               (const EVP_PKEY* pkey, int selection, const char* output_type,
                const char* output_struct, const char* propquery),
               (pkey, selection, output_type, output_struct, propquery))
CRYPTO_FORWARD_VOID(OSSL_ENCODER_CTX_free, (OSSL_ENCODER_CTX * ctx), (ctx))
CRYPTO_FORWARD(int, OSSL_ENCODER_to_data, 0,
               (OSSL_ENCODER_CTX * ctx, unsigned char** pdata, size_t* pdata_len),
               (ctx, pdata, pdata_len))
CRYPTO_FORWARD(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_from_name, nullptr,
               (OSSL_LIB_CTX * libctx, const char* name, const char* propquery),
               (libctx, name, propquery))
CRYPTO_FORWARD_VOID(EVP_PKEY_CTX_free, (EVP_PKEY_CTX * ctx), (ctx))
CRYPTO_FORWARD(int, EVP_PKEY_keygen_init, 0, (EVP_PKEY_CTX * ctx), (ctx))
CRYPTO_FORWARD(int, EVP_PKEY_CTX_set_rsa_keygen_bits, 0, (EVP_PKEY_CTX * ctx, int bits),
               (ctx, bits))
CRYPTO_FORWARD(int, EVP_PKEY_generate, 0, (EVP_PKEY_CTX * ctx, EVP_PKEY** ppkey), (ctx, ppkey))
CRYPTO_FORWARD_VOID(EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
CRYPTO_FORWARD_VOID(CRYPTO_clear_free, (void* ptr, size_t num, const char* file, int line),
                    (ptr, num, file, line))
